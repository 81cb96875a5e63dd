#include "overlayproxyprobe.h"

#include "logger.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>

namespace {

void probe_log(const QString &text)
{
    logLine(QStringLiteral("[INFO] VideoPlugin :: create & set display :: ") + text);
}

void log_entries(const QList<QNetworkProxy> &list)
{
    for (const QNetworkProxy &p : list) {
        probe_log(QStringLiteral("proxy hostname    + ") + p.hostName());
        probe_log(QStringLiteral("proxy port        + ") + QString::number(p.port()));
    }
}

} // namespace

std::optional<QNetworkProxy> OverlayProxyProbe::probe(const QUrl &stream)
{
    if (!QNetworkProxyFactory::usesSystemConfiguration())
        return std::nullopt;
    const QNetworkProxyQuery query{stream};
    return choose(QNetworkProxyFactory::systemProxyForQuery(query), QNetworkProxyFactory::proxyForQuery(query));
}

std::optional<QNetworkProxy> OverlayProxyProbe::choose(const QList<QNetworkProxy> &system,
                                                       const QList<QNetworkProxy> &best)
{
    if (!system.isEmpty()) {
        probe_log(QStringLiteral("Check system proxy"));
        log_entries(system);
    }
    if (best.isEmpty())
        return std::nullopt;
    probe_log(QStringLiteral("Check best proxy for query"));
    log_entries(best);
    for (const QNetworkProxy &p : best) {
        if (p.type() == QNetworkProxy::NoProxy)
            continue;
        probe_log(QStringLiteral("Proxy to use    + ") + p.hostName() + QStringLiteral(" / ")
                  + QString::number(p.port()));
        return p;
    }
    return std::nullopt;
}
