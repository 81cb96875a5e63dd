#include "videopluginreader.h"

#include "jsonparser.h"
#include "logger.h"
#include "pageinput.h"
#include "videoplugin.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// A number truncated toward zero, or a decimal string; -1 otherwise or out of range.
int read_video_id(const QJsonObject &message)
{
    const QJsonValue v = message.value(QStringLiteral("video_id"));
    if (v.isDouble()) {
        const double t = std::trunc(v.toDouble());
        if (std::isfinite(t) && t >= double(std::numeric_limits<int>::min())
            && t <= double(std::numeric_limits<int>::max()))
            return int(t);
        return -1;
    }
    if (v.isString()) {
        bool ok = false;
        const int id = v.toString().toInt(&ok, 10);
        return ok ? id : -1;
    }
    return -1;
}

double read_ratio(const QJsonObject &message, const QString &key)
{
    const QJsonValue v = message.value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok && std::isfinite(d) ? d : 1.0;
    }
    return 1.0;
}

bool read_videoinfos(const QJsonObject &message)
{
    const QJsonValue v = message.value(QStringLiteral("videoinfos"));
    if (v.isBool())
        return v.toBool();
    if (v.isString())
        return v.toString() == QLatin1String("true");
    return false;
}

int read_quality(const QJsonObject &message)
{
    const QString q = JSONparser::read_text(message, QStringLiteral("videoquality"),
                                            QStringLiteral("high"));
    if (q == QLatin1String("medium"))
        return 4;
    if (q == QLatin1String("low"))
        return 1;
    return 1024;
}

bool read_dewarp(const QJsonObject &message)
{
    if (message.contains(QStringLiteral("dewarp360_enable")))
        return JSONparser::read_flag(message, QStringLiteral("dewarp360_enable"), false);
    if (message.contains(QStringLiteral("360dewarp_enable")))
        return JSONparser::read_flag(message, QStringLiteral("360dewarp_enable"), false);
    return false;
}

} // namespace

void install_video_plugin_reader()
{
    JSONparser::set_video_plugin_reader(&read_video_plugin);
}

VideoPlugin *read_video_plugin(const QJsonObject &message, const QString &session_id)
{
    const QString type = JSONparser().get_mesg_type(message);
    if (type.isEmpty()) {
        logText("[ERROR] JSONparser :: mesg_type :: data is empty");
        return nullptr;
    }
    if (type != QLatin1String("video_overlay_load"))
        return nullptr;

    const auto text = [&message](const char *key, const QString &def = QString()) {
        return JSONparser::read_text(message, QLatin1String(key), def);
    };
    const auto flag = [&message](const char *key, bool def) {
        return JSONparser::read_flag(message, QLatin1String(key), def);
    };
    const auto real = [&message](const char *key, double def) {
        return JSONparser::read_real(message, QLatin1String(key), def);
    };
    const auto number_text = [&message](const char *key) {
        return JSONparser::read_number_text(message, QLatin1String(key), -1);
    };

    const QString codec = text("codec");
    const QString ip = text("ip");
    const QString proto = text("proto");
    const QString url = text("url");
    const int video_id = read_video_id(message);
    const double height = real("height", -1);
    const double width = real("width", -1);
    const double left = real("left", -1);
    const double top = real("top", -1);
    const int videoport = JSONparser::read_int(message, QStringLiteral("videoport"), -1);

    const QString eventsnapshoturl = text("eventsnapshoturl");
    const QString overlaytext = text("overlaytext");
    const QString wztextoverlay = text("wztextoverlay");
    const QString wzshapes = text("wzshapes");
    const bool videoinfos = read_videoinfos(message);
    const int videobuffer = JSONparser::read_int(message, QStringLiteral("videobuffer"), -1);
    const bool videoloop = flag("videoloop", false);
    const bool fullscreen_enable = flag("fullscreen_enable", true);
    const bool dewarp = read_dewarp(message);
    const bool zoom = flag("zoom", false);
    const bool send_timestamp = flag("send_timestamp", false);
    const QString eventtype = text("eventtype");
    const QString eventurl = text("eventurl");
    const bool adaptative = flag("ptz_adaptative_vector", false);
    const double pantilt_speed = real("ptz_pantilt_speed", 1.0);
    const double zoom_speed = real("ptz_zoom_speed", 0.5);
    const QString channel = number_text("direct_ptz_channel");
    const int quality = read_quality(message);
    const bool aspect_ratio = flag("aspect_ratio", false);
    const QString best_url = text("best_videostream_url");
    const QString best_codec = text("best_stream_codec");
    const QString best_resolution = text("best_stream_resolution");
    const int best_id = JSONparser::read_int(message, QStringLiteral("best_stream_id"), -1);

    auto *plugin = new VideoPlugin(codec, ip, proto, url, video_id, height, width, left, top,
                                   videoport);
    plugin->set_eventsnapshoturl(eventsnapshoturl);
    plugin->set_overlaytext(overlaytext);
    plugin->set_wztextoverlay(wztextoverlay);
    plugin->set_wzshapes(wzshapes);
    plugin->set_videoinfos(videoinfos);
    plugin->set_videobuffer(videobuffer);
    plugin->set_videoloop(videoloop);
    plugin->set_fullscreen_enable(fullscreen_enable);
    plugin->set_dewarp360_enable(dewarp);
    plugin->set_zoom(zoom);
    plugin->set_send_timestamp(send_timestamp);
    plugin->set_eventtype(eventtype);
    plugin->set_eventurl(eventurl);
    plugin->set_ptz_adaptative_vector(adaptative);
    plugin->set_ptz_speeds(pantilt_speed, zoom_speed);
    plugin->set_onvif_ptz(text("onvif_proto", QStringLiteral("http")), text("onvif_ip"),
                          number_text("onvif_port"), text("onvif_user"), text("onvif_password"),
                          read_ratio(message, QStringLiteral("onvif_ptz_speed_ratio")),
                          read_ratio(message, QStringLiteral("onvif_ptz_zoomspeed_ratio")), channel);
    plugin->set_direct_ptz(text("direct_ptz_driver").toLower(),
                           text("direct_ptz_proto", QStringLiteral("http")), text("direct_ptz_ip"),
                           number_text("direct_ptz_port"), text("direct_ptz_user"),
                           read_ratio(message, QStringLiteral("direct_ptz_speed_ratio")),
                           read_ratio(message, QStringLiteral("direct_ptz_zoomspeed_ratio")),
                           text("direct_ptz_password"), channel);
    plugin->set_session_id(session_id);
    plugin->set_videoquality(quality);
    plugin->set_aspect_ratio(aspect_ratio);
    if (!best_url.isEmpty()) {
        plugin->set_best_videostream_url(best_url);
        plugin->set_best_stream_codec(best_codec);
        plugin->set_best_stream_resolution(best_resolution);
        plugin->set_best_stream_id(best_id);
        logLine(QStringLiteral("[INFO] JSONparser :: create_video_plugin :: best stream detected :: id=")
                + QString::number(best_id) + QStringLiteral(" codec=") + PageInput::log_text(best_codec)
                + QStringLiteral(" res=") + PageInput::log_text(best_resolution) + QStringLiteral(" url=")
                + PageInput::log_text(best_url));
    }
    return plugin;
}
