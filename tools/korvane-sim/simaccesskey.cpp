/*
 * Checks the access key carried in a User-Agent and builds such headers. Both directions go
 * through key(), so a header that userAgent() makes from well-formed values passes check() when
 * the pass phrase matches and the domain, if any, is in the list.
 */
#include "simaccesskey.h"

#include <QCryptographicHash>
#include <QRegularExpression>

SimAccessKey::Result SimAccessKey::check(const QByteArray &userAgent, const QString &passphrase,
                                         const QStringList &domains)
{
    // Anchored at both ends and lower case for the hex fields, so any other text, an empty one
    // included, gives Malformed rather than Absent.
    static const QRegularExpression format(QStringLiteral(
        "^LUMORA-(\\S+) \\(OS ([^;]*); access_time (\\d{14}); nonce ([0-9a-f]{10}); "
        "access_key ([0-9a-f]{64})\\)$"));
    Result result;
    const QRegularExpressionMatch m = format.match(QString::fromUtf8(userAgent));
    if (!m.hasMatch()) {
        result.status = SimRequest::AccessKey::Malformed;
        return result;
    }
    result.version = m.captured(1);
    result.accessTime = m.captured(3);
    result.nonce = m.captured(4);
    const QString sent = m.captured(5);
    result.status = SimRequest::AccessKey::Invalid;
    // The key without a domain is tried first, and a match there leaves result.domain empty.
    if (key(result.accessTime, result.nonce, passphrase) == sent) {
        result.status = SimRequest::AccessKey::Valid;
        return result;
    }
    for (const QString &domain : domains) {
        // An empty domain would only repeat the comparison above.
        if (!domain.isEmpty() && key(result.accessTime, result.nonce, passphrase, domain) == sent) {
            result.status = SimRequest::AccessKey::Valid;
            result.domain = domain;
            return result;
        }
    }
    return result;
}

QString SimAccessKey::key(const QString &accessTime, const QString &nonce, const QString &passphrase,
                          const QString &domain)
{
    // Order matters: the fields are joined without separators before hashing.
    const QString input = QStringLiteral("LUMORA") + accessTime + nonce + passphrase + domain;
    return QString::fromLatin1(
        QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QByteArray SimAccessKey::userAgent(const QString &version, const QString &accessTime,
                                   const QString &nonce, const QString &passphrase,
                                   const QString &domain)
{
    return QStringLiteral("LUMORA-%1 (OS debian_6.1.0_x86_64; access_time %2; nonce %3; access_key %4)")
        .arg(version, accessTime, nonce, key(accessTime, nonce, passphrase, domain))
        .toUtf8();
}
