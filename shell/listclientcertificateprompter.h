#pragma once

#include "clientcertificateprompter.h"

// The choice of a client certificate as a list of their subjects and issuers.
class ListClientCertificatePrompter : public ClientCertificatePrompter
{
public:
    int choose(QWidget *parent, const QUrl &host, const QList<QSslCertificate> &certificates) override;
};
