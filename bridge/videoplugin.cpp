#include "videoplugin.h"

#include "displayinterface.h"
#include "logger.h"

#include <QBuffer>
#include <QJsonObject>

VideoPlugin::VideoPlugin(const QString &codec, const QString &ip, const QString &proto,
                         const QString &url, int video_id, double height, double width,
                         double left, double top, int videoport)
    : QObject(nullptr), codec(codec), ip(ip), proto(proto), url(url), video_id(video_id),
      videoport(videoport), height(height), width(width), left(left), top(top)
{
    if (this->videoport <= 0 && !proto.isEmpty()) {
        if (proto == QLatin1String("https"))
            this->videoport = 443;
        else if (proto == QLatin1String("http"))
            this->videoport = 80;
    }
}

void VideoPlugin::set_ptz_speeds(double pantilt, double zoom_speed)
{
    ptz_pantilt_speed = pantilt;
    ptz_zoom_speed = zoom_speed;
}

void VideoPlugin::set_onvif_ptz(const QString &proto, const QString &ip, const QString &port,
                                const QString &user, const QString &password, double speed_ratio,
                                double zoomspeed_ratio, const QString &channel)
{
    onvif_proto = proto;
    onvif_ip = ip;
    onvif_port = port;
    onvif_user = user;
    onvif_password = password;
    onvif_speed_ratio = speed_ratio;
    onvif_zoomspeed_ratio = zoomspeed_ratio;
    ptz_channel = channel;
}

void VideoPlugin::set_direct_ptz(const QString &driver, const QString &proto, const QString &ip,
                                 const QString &port, const QString &user, double speed_ratio,
                                 double zoomspeed_ratio, const QString &password,
                                 const QString &channel)
{
    direct_driver = driver;
    direct_proto = proto;
    direct_ip = ip;
    direct_port = port;
    direct_user = user;
    direct_password = password;
    direct_speed_ratio = speed_ratio;
    direct_zoomspeed_ratio = zoomspeed_ratio;
    ptz_channel = channel;
}

void VideoPlugin::set_videoinfos(bool value)
{
    videoinfos = value;
    if (display)
        display->set_video_infos(value);
}

void VideoPlugin::set_aspect_ratio(bool value)
{
    aspect_ratio = value;
    if (display)
        display->set_aspect_ratio(value);
}

void VideoPlugin::set_zoom(bool value)
{
    zoom = value;
    if (display)
        display->set_zoom_enabled(value);
}

void VideoPlugin::set_videobuffer(int value)
{
    videobuffer = value;
    if (display)
        display->set_buffer_size_in_ms(qBound(0, value, 3000));
}

void VideoPlugin::set_auth_token(const QString &value)
{
    auth_token = value;
    if (display)
        display->set_auth_token(value);
}

void VideoPlugin::set_codec(const QString &value)
{
    codec = value;
    if (display)
        display->set_codec(value);
}

void VideoPlugin::set_ip(const QString &value)
{
    ip = value;
    if (display)
        display->set_ip(value);
}

void VideoPlugin::set_proto(const QString &value)
{
    proto = value;
    if (display)
        display->set_proto(value);
}

void VideoPlugin::set_videoport(int value)
{
    videoport = value;
    if (display)
        display->set_port(QString::number(value));
}

void VideoPlugin::set_url(const QString &new_url)
{
    url = new_url;
    if (!display)
        return;
    display->set_request(new_url);
    const QString id = display->get_stream_address().view_id();
    if (!id.isEmpty())
        display->set_plugin_id(id);
}

VideoPlugin::~VideoPlugin()
{
    logLine(QStringLiteral("[INFO] VideoPlugin :: destroy ") + QString::number(video_id));
    release_display();
}

DisplayInterface *VideoPlugin::get_display() const
{
    return display;
}

// Messages for the page.
void VideoPlugin::wztimestampupdate_javascript(QString timestamp, QString fps, QString speed)
{
    QJsonObject m;
    m.insert(QStringLiteral("mesg_type"), QStringLiteral("video_timestamp"));
    m.insert(QStringLiteral("video_id"), video_id);
    m.insert(QStringLiteral("timestamp"), timestamp);
    m.insert(QStringLiteral("fps"), fps);
    m.insert(QStringLiteral("bandwith"), speed);
    emit send_mesg(m);
}

void VideoPlugin::wzsnapshot_javascript(QString, QImage image)
{
    logText("[INFO] VideoPlugin :: wzsnapshot_javascript");
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    QJsonObject m;
    m.insert(QStringLiteral("mesg_type"), QStringLiteral("video_snapshot"));
    m.insert(QStringLiteral("video_id"), video_id);
    m.insert(QStringLiteral("jpeg_data_64"), QString::fromLatin1(jpeg.toBase64()));
    emit send_mesg(m);
}

void VideoPlugin::wzchange_cameraid_javascript(int plugin_id, int camera_id)
{
    logText("[INFO] VideoPlugin :: wzchange_cameraid_javascript");
    QJsonObject m;
    m.insert(QStringLiteral("mesg_type"), QStringLiteral("camera_switch"));
    m.insert(QStringLiteral("plugin_id"), plugin_id);
    m.insert(QStringLiteral("camera_id"), camera_id);
    emit send_mesg(m);
}

void VideoPlugin::get_status_message(QString message)
{
    QJsonObject m;
    m.insert(QStringLiteral("mesg_type"), QStringLiteral("plugin_message"));
    m.insert(QStringLiteral("message"), message);
    m.insert(QStringLiteral("video_id"), video_id);
    emit send_mesg(m);
}

void VideoPlugin::send_clic_event(QString, int, int, int) {}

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
    QJsonObject m;
    m.insert(QStringLiteral("mesg_type"), QStringLiteral("video_plugins_position"));
    m.insert(QStringLiteral("event_type"), event_type);
    emit send_mesg(m);
}
