// The probe cache: what discovery learned (services, profile, media flavour,
// video source, speed limits) as a JSON object tied to its endpoint and user
// name, never holding the password. A driver that loads one is ready after
// the camera's clock.
#include "onvif.h"

#include "domparser.h"
#include "logger.h"
#include "onvif_ptz.h"
#include "onvifrequests.h"

#include <QDateTime>
#include <QJsonValue>

#include <cmath>

namespace {

int integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return -1;
    const double d = value.toDouble();
    return std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 1e9 ? int(d) : -1;
}

float limitOf(const QJsonObject &limits, const char *key)
{
    const QJsonValue v = limits.value(QLatin1String(key));
    return v.isDouble() && std::isfinite(v.toDouble()) ? float(v.toDouble()) : 1.0f;
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QJsonObject Onvif::exportProbeCache()
{
    if (services.isEmpty())
        return QJsonObject();
    const QString profile = ptzConfig && !ptzConfig->profileTokens().isEmpty() ? ptzConfig->profileTokens().first()
                                                                                : cachedProfileToken;
    if (profile.isEmpty())
        return QJsonObject();
    QString source = parser ? parser->sourceTokenMap().value(profile) : QString();
    if (source.isEmpty())
        source = videoSourceToken;

    QJsonObject table;
    for (auto it = services.cbegin(); it != services.cend(); ++it)
        table.insert(it.key(), it.value());
    QJsonObject defaults{{QStringLiteral("profile_token"), profile}, {QStringLiteral("media_flavor"), mediaFlavorKey()}};
    if (!source.isEmpty())
        defaults.insert(QStringLiteral("video_source_token"), source);
    const double x = ptzConfig ? ptzConfig->continuousPanMax() : limitX;
    const double y = ptzConfig ? ptzConfig->continuousTiltMax() : limitY;
    const double z = ptzConfig ? ptzConfig->continuousZoomMax() : limitZ;
    const QJsonObject limits{{QStringLiteral("x_max"), x}, {QStringLiteral("y_max"), y}, {QStringLiteral("z_max"), z}};

    return QJsonObject{
        {QStringLiteral("cache_format"), 1},
        {QStringLiteral("created_utc"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("driver"), QStringLiteral("onvif")},
        {QStringLiteral("target"),
         QJsonObject{{QStringLiteral("proto"), proto},
                     {QStringLiteral("ip"), ip},
                     {QStringLiteral("port"), port},
                     {QStringLiteral("user"), user}}},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("onvif"), QJsonObject{{QStringLiteral("services_dictionnary"), table},
                                                           {QStringLiteral("defaults"), defaults},
                                                           {QStringLiteral("limits"), limits}}}}},
    };
}

bool Onvif::checkProbeCacheHeader(const QJsonObject &cache, QString &error) const
{
    if (integerOf(cache.value(QLatin1String("cache_format"))) != 1) {
        error = QStringLiteral("Invalid cache_format (expected 1)");
        return false;
    }
    if (!sameText(cache.value(QLatin1String("driver")).toString(), QStringLiteral("onvif"))) {
        error = QStringLiteral("Cache driver mismatch (expected onvif)");
        return false;
    }
    const QJsonObject target = cache.value(QLatin1String("target")).toObject();
    auto text = [&target](const char *key) { return target.value(QLatin1String(key)).toString(); };
    if (!sameText(text("proto"), proto) || !sameText(text("ip"), ip) || !sameText(text("port"), port)
        || !sameText(text("user"), user)) {
        error = QStringLiteral("Cache target mismatch (proto/ip/port/user)");
        return false;
    }
    return true;
}

bool Onvif::loadProbeCache(const QJsonObject &cache, QString *errorOut)
{
    QString error;
    const bool ok = [&]() {
        if (!checkProbeCacheHeader(cache, error))
            return false;
        const QJsonObject onvif = cache.value(QLatin1String("data")).toObject().value(QLatin1String("onvif")).toObject();
        if (onvif.isEmpty()) {
            error = QStringLiteral("Missing data.onvif");
            return false;
        }
        const QJsonObject table = onvif.value(QLatin1String("services_dictionnary")).toObject();
        if (table.isEmpty()) {
            error = QStringLiteral("Missing data.onvif.services_dictionnary");
            return false;
        }
        services.clear();
        for (auto it = table.constBegin(); it != table.constEnd(); ++it)
            services.insert(it.key(), it.value().toString());
        if (!services.contains(OnvifRequests::deviceNs))
            services.insert(OnvifRequests::deviceNs, deviceServiceUrl());

        const QJsonObject defaults = onvif.value(QLatin1String("defaults")).toObject();
        cachedProfileToken = defaults.value(QLatin1String("profile_token")).toString();
        videoSourceToken = defaults.value(QLatin1String("video_source_token")).toString();
        const QString flavor = defaults.value(QLatin1String("media_flavor")).toString();
        if (!flavor.isEmpty())
            setMediaFlavorFromKey(flavor);
        if (cachedProfileToken.isEmpty()) {
            error = QStringLiteral("Missing data.onvif.defaults.profile_token");
            return false;
        }
        if (videoSourceToken.isEmpty())
            logVerbose(QStringLiteral("[INFO] ONVIF :: probe cache: no video_source_token stored (focus/imaging "
                                      "commands may be unavailable until runtime resolution)"));

        const QJsonObject limits = onvif.value(QLatin1String("limits")).toObject();
        if (!limits.isEmpty()) {
            limitX = limitOf(limits, "x_max");
            limitY = limitOf(limits, "y_max");
            limitZ = limitOf(limits, "z_max");
        }
        cacheLoaded = true;
        if (mediaFlavor == 0)
            mediaFlavor = detectMediaFlavor();
        logVerbose(QStringLiteral("[INFO] ONVIF :: probe cache loaded. profile=") + cachedProfileToken
                   + QStringLiteral(" media=") + mediaFlavorName());
        return true;
    }();
    if (errorOut)
        *errorOut = error;
    return ok;
}

void Onvif::applyCachedStateAsReady()
{
    probing = false;
    authenticated = true;
    initialized = true;
    probeStep = 8;
    profilesReady = true;
    ptzReady = true;
    setConnected(true);
    if (mediaFlavor == 0)
        mediaFlavor = detectMediaFlavor();
    logVerbose(QStringLiteral("[INFO] ONVIF :: applyCachedStateAsReady :: media=") + mediaFlavorName());
}
