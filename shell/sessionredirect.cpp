#include "sessionredirect.h"

#include "safeurl.h"

QString SessionRedirect::address(const QString &server, const QString &session_id, const QString &redirection)
{
    const QString base64 = QString::fromLatin1(redirection.toUtf8().toBase64());
    return SafeUrl::withQuery(server + QStringLiteral("/bin/wzredirect.php"),
                              {{QStringLiteral("PHPSESSID"), session_id}, {QStringLiteral("REDIRECTION"), base64}});
}

QString SessionRedirect::page_of(const QUrl &source)
{
    QString page = source.path(QUrl::FullyDecoded);
    const QString query = source.query();
    if (!query.isEmpty())
        page += QLatin1Char('?') + query;
    return page;
}

QString SessionRedirect::server_of(const QString &proto, const QString &address, const QString &port)
{
    return SafeUrl::serverRoot(proto, address, port);
}
