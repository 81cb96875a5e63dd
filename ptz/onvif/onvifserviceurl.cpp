#include "onvifserviceurl.h"

#include "httpaddress.h"

namespace {

int effectivePort(const QUrl &url)
{
    const int fallback = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return url.port(fallback);
}

} // namespace

QString OnvifServiceUrl::deviceServiceUrl() const
{
    return HttpAddress::build(m_scheme, m_host, m_port, QStringLiteral("/onvif/device_service"));
}

QString OnvifServiceUrl::buildServiceUrlFromPath(const QString &path) const
{
    return buildServiceUrlFromPath(m_scheme, m_host, m_port, path);
}

QString OnvifServiceUrl::buildServiceUrlFromPath(const QString &scheme, const QString &host, const QString &port,
                                                 const QString &path)
{
    QString rest = path.trimmed();
    if (rest.isEmpty())
        return QString();
    if (rest.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return rest;
    if (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    if (rest.startsWith(QLatin1String("onvif/"), Qt::CaseInsensitive))
        rest.remove(0, 6);
    return HttpAddress::build(scheme, host, port, QStringLiteral("/onvif/") + rest);
}

QString OnvifServiceUrl::normalizeServiceUrl(const QString &raw, QString *rewrittenFrom) const
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return QString();
    if (!text.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return buildServiceUrlFromPath(text);
    const QUrl url(text, QUrl::TolerantMode);
    // An absolute address that does not parse could still name another host
    // to the transport: it is not used.
    if (!url.isValid())
        return QString();
    // Encoded text: the transport gets no blank or raw byte in an address.
    if (!shouldRewriteServiceHost(url))
        return url.toString(QUrl::FullyEncoded);
    QUrl rewritten(deviceServiceUrl(), QUrl::TolerantMode);
    rewritten.setPath(url.path(QUrl::FullyDecoded), QUrl::DecodedMode);
    rewritten.setQuery(url.query(QUrl::FullyEncoded));
    rewritten.setFragment(url.fragment(QUrl::FullyEncoded));
    if (rewrittenFrom)
        *rewrittenFrom = text;
    return rewritten.toString(QUrl::FullyEncoded);
}

bool OnvifServiceUrl::shouldRewriteServiceHost(const QUrl &url) const
{
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return false;
    const QUrl device(deviceServiceUrl(), QUrl::TolerantMode);
    if (!device.isValid())
        return false;
    const bool same = url.scheme().compare(device.scheme(), Qt::CaseInsensitive) == 0
        && url.host().trimmed().compare(device.host().trimmed(), Qt::CaseInsensitive) == 0
        && effectivePort(url) == effectivePort(device);
    return !same;
}
