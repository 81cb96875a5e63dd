#pragma once

#include "simrequest.h"

#include <QString>
#include <QStringList>

// The server side of the User-Agent access key: recomputes the key from the
// product word, the access time, the nonce and the shared pass phrase (and,
// for VPN requests, a domain) and compares it with the one sent.
class SimAccessKey
{
public:
    struct Result
    {
        SimRequest::AccessKey status = SimRequest::AccessKey::Absent;
        QString version;
        QString accessTime;
        QString nonce;
        QString domain;  // the domain that made the key match, if one did
    };

    static Result check(const QByteArray &userAgent, const QString &passphrase,
                        const QStringList &domains = {});

    static QString key(const QString &accessTime, const QString &nonce, const QString &passphrase,
                       const QString &domain = {});
    // A well-formed User-Agent text, for tests and tools.
    static QByteArray userAgent(const QString &version, const QString &accessTime, const QString &nonce,
                                const QString &passphrase, const QString &domain = {});
};
