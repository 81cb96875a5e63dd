#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What an ONVIF SOAP 1.2 request is made of: the envelope, the WS-Security
// UsernameToken with its password digest, the Created time stamp on the
// camera's clock and the content type naming the action.
class OnvifSoap
{
public:
    static QByteArray buildEnvelope(const QByteArray &header, const QByteArray &body);
    // An empty Created text is the current UTC time; an empty nonce is a fresh
    // one from the system's secure generator.
    static QByteArray buildSecurityHeader(const QString &user, const QString &password, const QString &created,
                                          const QByteArray &nonce = QByteArray());
    // Base64 of SHA-1 (nonce + Created + password).
    static QString passwordDigest(const QByteArray &nonce, const QString &created, const QString &password);
    static QByteArray makeNonce();
    // The camera's clock now: its time text when it was read plus the
    // milliseconds a monotonic clock measured since; empty when the time
    // text does not parse.
    static QString deviceCreatedTime(const QString &deviceTime, qint64 elapsedMs);
    static QString formatCreated(const QDateTime &utc);
    static QString currentCreated();
    static QString soapContentType(const QString &action);
    // The five XML entities.
    static QString xmlEscape(const QString &text);
    // The request with the text of its Password and Nonce elements masked, for
    // the log.
    static QString maskedForLog(const QByteArray &request);
    // The opening request, sent without a security header.
    static QByteArray systemDateAndTimeRequest();
};
