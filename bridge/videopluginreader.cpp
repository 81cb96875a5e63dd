/*
 * Turns a page's JSON message into an OverlayDescription, and that into a VideoPlugin which has no
 * canvas yet. Once installed, read_video_plugin is the entry point: it checks the message type,
 * has read_overlay_description collect the keys, and logs the best stream if there is one. Keys go
 * through JSONparser's lenient readers, or through the local helpers where a key has several
 * accepted forms or its own fallback. Absent keys become defaults rather than errors, and the
 * address and geometry are judged later, in VideoPlugin::create_and_set_display.
 */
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
        // Truncated before the range test, so 12.9 gives 12 and 2147483647.5 still fits as
        // 2147483647.
        const double t = std::trunc(v.toDouble());
        // The range is tested on the double because converting one that does not fit in an int is
        // undefined behaviour.
        if (std::isfinite(t) && t >= double(std::numeric_limits<int>::min())
            && t <= double(std::numeric_limits<int>::max()))
            return int(t);
        return -1;
    }
    if (v.isString()) {
        bool ok = false;
        // Stricter than the number form: the text "12.9" is not an integer and gives -1, where the
        // number 12.9 gives 12.
        const int id = v.toString().toInt(&ok, 10);
        return ok ? id : -1;
    }
    return -1;
}

// Takes a number or its text, and 1.0 for anything else: "1.5" gives 1.5, while "1,5" or a missing
// key gives 1.0.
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

// Only a JSON true or the exact text "true" turns this on; "TRUE" and the number 1 both give
// false.
bool read_videoinfos(const QJsonObject &message)
{
    const QJsonValue v = message.value(QStringLiteral("videoinfos"));
    if (v.isBool())
        return v.toBool();
    if (v.isString())
        return v.toString() == QLatin1String("true");
    return false;
}

// Only "medium" and "low", in lower case, select a smaller value. A missing key reads as "high"
// and ends at 1024, as does any unknown word.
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

// The first key present decides, even when its value is false: dewarp360_enable false beside
// 360dewarp_enable true gives false.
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

OverlayDescription read_overlay_description(const QJsonObject &message, const QString &session_id)
{
    // These short readers hold the message by reference and are used only within this call; each
    // fixes how a key of its kind is read and what replaces it.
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
    // -1 marks a missing integer. Later steps rely on it being below zero: a videoport of 0 or
    // less is replaced by the protocol's port, and a negative videobuffer is raised to 0.
    const auto integer = [&message](const char *key) {
        return JSONparser::read_int(message, QLatin1String(key), -1);
    };

    OverlayDescription d;
    d.codec = text("codec");
    d.ip = text("ip");
    d.proto = text("proto");
    d.url = text("url");
    d.video_id = read_video_id(message);
    d.height = real("height", -1);
    d.width = real("width", -1);
    d.left = real("left", -1);
    d.top = real("top", -1);
    d.videoport = integer("videoport");

    d.eventsnapshoturl = text("eventsnapshoturl");
    d.overlaytext = text("overlaytext");
    d.wztextoverlay = text("wztextoverlay");
    d.wzshapes = text("wzshapes");
    d.videoinfos = read_videoinfos(message);
    d.videobuffer = integer("videobuffer");
    d.videoloop = flag("videoloop", false);
    d.fullscreen_enable = flag("fullscreen_enable", true);
    d.dewarp360_enable = read_dewarp(message);
    d.zoom = flag("zoom", false);
    d.send_timestamp = flag("send_timestamp", false);
    d.eventtype = text("eventtype");
    d.eventurl = text("eventurl");
    d.ptz_adaptative_vector = flag("ptz_adaptative_vector", false);
    d.ptz_pantilt_speed = real("ptz_pantilt_speed", 1.0);
    d.ptz_zoom_speed = real("ptz_zoom_speed", 0.5);
    // Filled from the direct PTZ key, although the field sits with the general PTZ settings.
    d.ptz_channel = number_text("direct_ptz_channel");

    d.onvif_proto = text("onvif_proto", QStringLiteral("http"));
    d.onvif_ip = text("onvif_ip");
    d.onvif_port = number_text("onvif_port");
    d.onvif_user = text("onvif_user");
    d.onvif_password = text("onvif_password");
    d.onvif_speed_ratio = read_ratio(message, QStringLiteral("onvif_ptz_speed_ratio"));
    d.onvif_zoomspeed_ratio = read_ratio(message, QStringLiteral("onvif_ptz_zoomspeed_ratio"));

    // Lower-cased here, so later comparisons of the driver name need not care how the page wrote
    // it.
    d.direct_driver = text("direct_ptz_driver").toLower();
    d.direct_proto = text("direct_ptz_proto", QStringLiteral("http"));
    d.direct_ip = text("direct_ptz_ip");
    d.direct_port = number_text("direct_ptz_port");
    d.direct_user = text("direct_ptz_user");
    d.direct_password = text("direct_ptz_password");
    d.direct_speed_ratio = read_ratio(message, QStringLiteral("direct_ptz_speed_ratio"));
    d.direct_zoomspeed_ratio = read_ratio(message, QStringLiteral("direct_ptz_zoomspeed_ratio"));

    d.session_id = session_id;
    d.videoquality = read_quality(message);
    d.aspect_ratio = flag("aspect_ratio", false);
    // The best stream is all or nothing: without its address none of it is kept.
    const QString best_url = text("best_videostream_url");
    if (!best_url.isEmpty()) {
        d.best_videostream_url = best_url;
        d.best_stream_codec = text("best_stream_codec");
        d.best_stream_resolution = text("best_stream_resolution");
        // Can still be -1 with a best stream present, since only the address decides whether the
        // group is kept.
        d.best_stream_id = integer("best_stream_id");
    }
    return d;
}

// The type is tested before anything is allocated. An empty type is logged as an error, while
// another type returns null silently, as that message is simply not for this reader.
VideoPlugin *read_video_plugin(const QJsonObject &message, const QString &session_id)
{
    const QString type = JSONparser().get_mesg_type(message);
    if (type.isEmpty()) {
        logText("[ERROR] JSONparser :: mesg_type :: data is empty");
        return nullptr;
    }
    if (type != QLatin1String("video_overlay_load"))
        return nullptr;

    auto *plugin = new VideoPlugin(read_overlay_description(message, session_id));
    // A reference into the new plugin's own description, valid only while the plugin lives.
    const OverlayDescription &d = plugin->description();
    if (d.has_best_stream())
        logLine(QStringLiteral("[INFO] JSONparser :: create_video_plugin :: best stream detected :: id=")
                + QString::number(d.best_stream_id) + QStringLiteral(" codec=")
                + PageInput::log_text(d.best_stream_codec) + QStringLiteral(" res=")
                + PageInput::log_text(d.best_stream_resolution) + QStringLiteral(" url=")
                + PageInput::log_text(d.best_videostream_url));
    return plugin;
}
