#pragma once

#include <QList>
#include <QSslCertificate>
#include <QUrl>

class QWidget;

// Which client certificate a page's server gets when several could apply. The
// page installs a list dialog by default; tests install one that answers.
class ClientCertificatePrompter
{
public:
    virtual ~ClientCertificatePrompter() = default;

    // Runs modally; the index of the chosen certificate, or -1 for none.
    virtual int choose(QWidget *parent, const QUrl &host, const QList<QSslCertificate> &certificates) = 0;
};
