#include "sessionredirect.h"

QString SessionRedirect::address(const QString &server, const QString &session_id, const QString &redirection)
{
    const QByteArray base64 = redirection.toUtf8().toBase64();
    return server + QStringLiteral("/bin/wzredirect.php?PHPSESSID=")
        + QString::fromLatin1(QUrl::toPercentEncoding(session_id)) + QStringLiteral("&REDIRECTION=")
        + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(base64)));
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
    return proto + QStringLiteral("://") + address + QLatin1Char(':') + port;
}
