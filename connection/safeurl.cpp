#include "safeurl.h"

#include <QRegularExpression>

namespace {
const QRegularExpression &userInfoPattern()
{
    // "scheme://user:password@" up to the last '@' of the authority: a
    // password may itself hold an unencoded '@'.
    static const QRegularExpression re(QStringLiteral("(^|[^A-Za-z0-9+.-])([A-Za-z][A-Za-z0-9+.-]*://)[^/?#\\s]*@"));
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

QUrl SafeUrl::withoutUserInfo(const QUrl &url)
{
    QUrl copy(url);
    copy.setUserInfo(QString());
    return copy;
}

QString SafeUrl::withoutUserInfo(const QString &url)
{
    QString text(url);
    text.replace(userInfoPattern(), QStringLiteral("\\1\\2"));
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
