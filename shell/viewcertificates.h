#pragma once

#include "certificatememory.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebEngineCertificateError>

class WebCertificatePrompter;
class WebView;

// The certificate question of one view's pages; what passes without a
// question is CertificateMemory's rule. Errors of the same host and port that
// arrive while the question is open take its answer; a refusal stops the page
// and shows "Connexion bloquée".
class ViewCertificates : public QObject
{
    Q_OBJECT
public:
    explicit ViewCertificates(WebView *view);

    void handle(QWebEngineCertificateError error);

    // Who asks the question; none: a message box. Not owned.
    static void set_certificate_prompter(WebCertificatePrompter *prompter);
    static WebCertificatePrompter *certificate_prompter();
    // Host-and-port key of a certificate error's address ("host:port", 443 by default).
    static QString certificate_key(const QUrl &url);
    static QString certificate_error_text(int type);
    static bool is_soft_certificate_error(int type);
    static QString blocked_page(const QString &host, const QString &reason, int blocked);

private:
    WebView *m_view = nullptr;
    CertificateMemory m_memory;
    // The errors of a host and port that wait for the question open for it.
    QHash<QString, QList<QWebEngineCertificateError>> m_pendingCertificateErrors;
};
