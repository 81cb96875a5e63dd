/*
 * Represents one overlay by a description that outlives any canvas and a canvas that may not exist
 * yet. Setters write the description first and then pass the change to the canvas, so a value set
 * early is not lost. The description is also what a full-screen copy is built from. Events go the
 * other way: slots pack them as JSON objects told apart by "mesg_type" and emit them through
 * send_mesg.
 */
#include "videoplugin.h"

#include "beststreamshadow.h"
#include "canvas.h"
#include "logger.h"

#include <QBuffer>
#include <QJsonObject>

namespace {

// Height comes before width, and left before top. These are four doubles in a row, so a swapped
// pair would compile without a warning.
OverlayDescription constructed(const QString &codec, const QString &ip, const QString &proto, const QString &url,
                               int video_id, double height, double width, double left, double top, int videoport)
{
    OverlayDescription d;
    d.codec = codec;
    d.ip = ip;
    d.proto = proto;
    d.url = url;
    d.video_id = video_id;
    d.height = height;
    d.width = width;
    d.left = left;
    d.top = top;
    d.videoport = videoport;
    return d;
}

// A later page value handed to the canvas's configuration, once there is a canvas.
template <typename Change>
void update_config(Canvas *canvas, Change change)
{
    // With no canvas the change is dropped here; the setter has already stored the value in the
    // description.
    if (canvas)
        reconfigure(*canvas, change);
}

} // namespace

VideoPlugin::VideoPlugin(const OverlayDescription &description) : QObject(nullptr), m_description(description)
{
    // The port is settled from the protocol at construction. set_videoport and set_proto do not
    // repeat this step and store what they are given.
    m_description.videoport = OverlayDescription::default_port(description.proto, description.videoport);
}

VideoPlugin::VideoPlugin(const QString &codec, const QString &ip, const QString &proto, const QString &url,
                         int video_id, double height, double width, double left, double top, int videoport)
    : VideoPlugin(constructed(codec, ip, proto, url, video_id, height, width, left, top, videoport))
{
}

void VideoPlugin::set_videoinfos(bool value)
{
    m_description.videoinfos = value;
    update_config(canvas, [&](ViewConfig &c) { c.video_infos = value; });
}

void VideoPlugin::set_aspect_ratio(bool value)
{
    m_description.aspect_ratio = value;
    update_config(canvas, [&](ViewConfig &c) { c.aspect_ratio = value; });
}

void VideoPlugin::set_zoom(bool value)
{
    m_description.zoom = value;
    update_config(canvas, [&](ViewConfig &c) { c.zoom_enabled = value; });
}

void VideoPlugin::set_videobuffer(int value)
{
    m_description.videobuffer = value;
    // The description keeps the page's number while the canvas gets it limited to 0 to 3000 ms:
    // 5000 is stored as 5000 and used as 3000, and -20 is used as 0.
    update_config(canvas, [&](ViewConfig &c) { c.buffer_size_in_ms = qBound(0, value, 3000); });
}

void VideoPlugin::set_auth_token(const QString &value)
{
    m_description.auth_token = value;
    update_config(canvas, [&](ViewConfig &c) { c.auth_token = value; });
}

void VideoPlugin::set_codec(const QString &value)
{
    m_description.codec = value;
    update_config(canvas, [&](ViewConfig &c) { c.codec = value; });
}

void VideoPlugin::set_ip(const QString &value)
{
    m_description.ip = value;
    update_config(canvas, [&](ViewConfig &c) { c.set_ip(value); });
}

void VideoPlugin::set_proto(const QString &value)
{
    m_description.proto = value;
    update_config(canvas, [&](ViewConfig &c) { c.set_proto(value); });
}

void VideoPlugin::set_videoport(int value)
{
    m_description.videoport = value;
    update_config(canvas, [&](ViewConfig &c) { c.set_port(QString::number(value)); });
}

void VideoPlugin::set_url(const QString &new_url)
{
    m_description.url = new_url;
    update_config(canvas, [&](ViewConfig &c) {
        c.set_request(new_url);
        // The id is read from the address that set_request has just updated, so the order matters.
        // A URL without a view id leaves the earlier plugin id in place.
        const QString id = c.stream_address.view_id();
        if (!id.isEmpty())
            c.set_plugin_id(id);
    });
}

VideoPlugin::~VideoPlugin()
{
    logLine(QStringLiteral("[INFO] VideoPlugin :: destroy ") + QString::number(m_description.video_id));
    release_display();
}

OverlayGeometry VideoPlugin::geometry() const
{
    // Made afresh at each call around the current canvas, which may be null, so callers should not
    // keep it across a change of canvas.
    return OverlayGeometry(canvas);
}

bool VideoPlugin::move_display(int x, int y)
{
    // The size is sent along with the position and comes from the description, which is why
    // resize_display has to keep it current.
    return geometry().move(x, y, m_description.width, m_description.height);
}

bool VideoPlugin::resize_display(int w, int h)
{
    // The new size is recorded only after it has been applied; a refused resize leaves the old one
    // for the next move.
    if (!geometry().resize(w, h))
        return false;
    m_description.width = w;
    m_description.height = h;
    return true;
}

VideoPlugin *VideoPlugin::create_best_stream_shadow() const
{
    // Uses the description as it stands now, later setter changes included. The caller owns the
    // result and must expect null.
    return BestStreamShadow::create(m_description);
}

// Messages for the page.
void VideoPlugin::wztimestampupdate_javascript(QString timestamp, QString fps, QString speed)
{
    QJsonObject m;
    m.insert(QStringLiteral("mesg_type"), QStringLiteral("video_timestamp"));
    m.insert(QStringLiteral("video_id"), m_description.video_id);
    m.insert(QStringLiteral("timestamp"), timestamp);
    m.insert(QStringLiteral("fps"), fps);
    // The key is spelled "bandwith" in the message itself, so the page receives exactly this text;
    // correcting it here alone would change the message format.
    m.insert(QStringLiteral("bandwith"), speed);
    emit send_mesg(m);
}

void VideoPlugin::wzsnapshot_javascript(QString, QImage image)
{
    logText("[INFO] VideoPlugin :: wzsnapshot_javascript");
    // The image is encoded in memory as JPEG and then as base64, because JSON has no type for raw
    // bytes.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    QJsonObject m;
    m.insert(QStringLiteral("mesg_type"), QStringLiteral("video_snapshot"));
    m.insert(QStringLiteral("video_id"), m_description.video_id);
    m.insert(QStringLiteral("jpeg_data_64"), QString::fromLatin1(jpeg.toBase64()));
    emit send_mesg(m);
}

void VideoPlugin::wzchange_cameraid_javascript(int plugin_id, int camera_id)
{
    logText("[INFO] VideoPlugin :: wzchange_cameraid_javascript");
    QJsonObject m;
    m.insert(QStringLiteral("mesg_type"), QStringLiteral("camera_switch"));
    // This message carries the ids passed in by the caller, not the video_id of this overlay.
    m.insert(QStringLiteral("plugin_id"), plugin_id);
    m.insert(QStringLiteral("camera_id"), camera_id);
    emit send_mesg(m);
}

void VideoPlugin::get_status_message(QString message)
{
    QJsonObject m;
    m.insert(QStringLiteral("mesg_type"), QStringLiteral("plugin_message"));
    m.insert(QStringLiteral("message"), message);
    m.insert(QStringLiteral("video_id"), m_description.video_id);
    emit send_mesg(m);
}

// Accepts click events and does nothing with them.
void VideoPlugin::send_clic_event(QString, int, int, int) {}

// An overlay does not know its siblings, so it passes the request on as a signal, as
// show_all_plugins does.
void VideoPlugin::hide_all_plugins()
{
    logText("[INFO] VideoPlugin :: hide_all_plugins");
    emit send_hide_all_plugins();
}

void VideoPlugin::show_all_plugins()
{
    logText("[INFO] VideoPlugin :: show_all_plugins");
    emit send_show_all_plugins();
}

void VideoPlugin::wzsendmove_javascript(const QString &event_type)
{
    // Has no video_id: the page learns which kind of event took place, not which overlay it came
    // from.
    QJsonObject m;
    m.insert(QStringLiteral("mesg_type"), QStringLiteral("video_plugins_position"));
    m.insert(QStringLiteral("event_type"), event_type);
    emit send_mesg(m);
}
