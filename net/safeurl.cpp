#include "safeurl.h"

#include "httpaddress.h"

#include <QRegularExpression>

namespace {
const QRegularExpression &userInfoPattern()
{
    // "scheme://user:password@" up to the last '@' of the authority: a
    // password may itself hold an unencoded '@'. The character before the
    // scheme is looked at, not taken, so that an address right after another
    // one's '@' is cleaned too.
    static const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9+.-])([A-Za-z][A-Za-z0-9+.-]*://)[^/?#\\s]*@"));
    return re;
}

const QRegularExpression &secretItemPattern()
{
    static const QRegularExpression re(
        QStringLiteral("([?&;](?:key|api_key|apikey|access_key|password|passwd|pwd|pass|token|"
                       "session|sessionid|session_key|phpsessid|auth|wzaccount64|wzaccount|userkey|password64|"
                       "session_auto_key|auto_key)=)[^&#\\s]*"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
} // namespace

QString SafeUrl::hostAndPort(const QString &authorityAndRest)
{
    QString authority = authorityAndRest;
    const int end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0)
        authority.truncate(end);
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority.remove(0, at + 1);
    return authority;
}

QString SafeUrl::serverRoot(const QString &url)
{
    const int separator = url.indexOf(QLatin1String("://"));
    if (separator <= 0) {
        const QUrl parsed(url);
        return parsed.scheme() + QStringLiteral("://") + parsed.authority(QUrl::FullyEncoded | QUrl::RemoveUserInfo);
    }
    return url.left(separator).toLower() + QStringLiteral("://") + hostAndPort(url.mid(separator + 3));
}

QUrl SafeUrl::withoutUserInfo(const QUrl &url)
{
    QUrl copy(url);
    copy.setUserInfo(QString());
    return copy;
}

QString SafeUrl::withoutUserInfo(const QString &url)
{
    QString text(url);
    text.replace(userInfoPattern(), QStringLiteral("\\1"));
    return text;
}

QString SafeUrl::forLog(const QString &url)
{
    QString text = withoutUserInfo(url);
    text.replace(secretItemPattern(), QStringLiteral("\\1***"));
    return text;
}

QString SafeUrl::forLog(const QUrl &url)
{
    return forLog(withoutUserInfo(url).toString());
}

QString SafeUrl::serverRoot(const QString &scheme, const QString &host, const QString &port)
{
    return scheme + QStringLiteral("://") + HttpAddress::authority(host, port);
}

QString SafeUrl::serverRoot(const QUrl &url)
{
    const int port = url.port();
    return serverRoot(url.scheme(), url.host(), port < 0 ? QString() : QString::number(port));
}

QByteArray SafeUrl::query(const Items &items)
{
    return HttpAddress::query(items).toLatin1();
}

QString SafeUrl::withQuery(const QString &address, const Items &items)
{
    return HttpAddress::withQuery(address, items);
}
