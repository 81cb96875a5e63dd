#include "httpaddress.h"

#include "hostport.h"

#include <QHostAddress>

namespace {

bool is_bare_ipv6(const QString &host)
{
    if (host.startsWith(QLatin1Char('[')) || host.count(QLatin1Char(':')) < 2)
        return false;
    QHostAddress address;
    return address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

// The host text names its own port ("10.0.0.5:8081", "[::1]:8081").
bool has_port(const QString &host)
{
    if (host.startsWith(QLatin1Char('[')))
        return host.indexOf(QLatin1String("]:")) > 0;
    return host.contains(QLatin1Char(':'));
}

QByteArray encoded(const QString &text, const QByteArray &keep)
{
    return QUrl::toPercentEncoding(text, keep);
}

} // namespace

QString HttpAddress::root(const QString &scheme, const QString &host, const QString &port)
{
    const QString name = scheme.toLower();
    if (name != QLatin1String("http") && name != QLatin1String("https"))
        return QString();
    const QString bare = is_bare_ipv6(host) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (!HostPort::is_host(bare))
        return QString();
    if (!port.isEmpty() && !has_port(bare) && !HostPort::is_port(port))
        return QString();
    return name + QStringLiteral("://") + authority(host, port);
}

QString HttpAddress::authority(const QString &host, const QString &port)
{
    QString text = is_bare_ipv6(host) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (!port.isEmpty() && !has_port(text))
        text += QLatin1Char(':') + port;
    return text;
}

QString HttpAddress::build(const QString &scheme, const QString &host, const QString &port, const QString &path)
{
    const QString server = root(scheme, host, port);
    if (server.isEmpty() || path.isEmpty())
        return server;
    QUrl request;
    request.setPath(path, QUrl::TolerantMode);
    return server + request.path(QUrl::FullyEncoded);
}

QString HttpAddress::query(const Items &items, const QByteArray &keep)
{
    QByteArray text;
    for (const auto &item : items) {
        if (!text.isEmpty())
            text += '&';
        text += encoded(item.first, QByteArray()) + '=' + encoded(item.second, keep);
    }
    return QString::fromLatin1(text);
}

QString HttpAddress::withQuery(const QString &address, const Items &items, const QByteArray &keep)
{
    return withQuery(address, query(items, keep));
}

QString HttpAddress::withQuery(const QString &address, const QString &query)
{
    if (address.isEmpty())
        return QString();
    return address + QLatin1Char('?') + query;
}

QUrl HttpAddress::appendQuery(QUrl address, const Items &items, const QByteArray &keep)
{
    QString text = address.query(QUrl::FullyEncoded);
    if (address.hasQuery())
        text += QLatin1Char('&');
    address.setQuery(text + query(items, keep), QUrl::TolerantMode);
    return address;
}
