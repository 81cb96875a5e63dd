#include "videoplugin.h"

#include "canvas.h"
#include "logger.h"

#include <QGuiApplication>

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
    if (canvas)
        canvas->set_video_infos(value);
}

void VideoPlugin::set_aspect_ratio(bool value)
{
    aspect_ratio = value;
    if (canvas)
        canvas->set_aspect_ratio(value);
}

void VideoPlugin::set_zoom(bool value)
{
    zoom = value;
    if (canvas)
        canvas->set_zoom_enabled(value);
}

void VideoPlugin::set_videobuffer(int value)
{
    videobuffer = value;
    if (canvas)
        canvas->set_buffer_size_in_ms(qBound(0, value, 3000));
}

void VideoPlugin::set_auth_token(const QString &value)
{
    auth_token = value;
    if (canvas)
        canvas->set_auth_token(value);
}

void VideoPlugin::set_codec(const QString &value)
{
    codec = value;
    if (canvas)
        canvas->set_codec(value);
}

void VideoPlugin::set_ip(const QString &value)
{
    ip = value;
    if (canvas)
        canvas->set_ip(value);
}

void VideoPlugin::set_proto(const QString &value)
{
    proto = value;
    if (canvas)
        canvas->set_proto(value);
}

void VideoPlugin::set_videoport(int value)
{
    videoport = value;
    if (canvas)
        canvas->set_port(QString::number(value));
}

void VideoPlugin::set_url(const QString &new_url)
{
    url = new_url;
    if (!canvas)
        return;
    canvas->set_request(new_url);
    const QStringList parts = new_url.split(QLatin1Char('&'), Qt::KeepEmptyParts);
    for (QString part : parts) {
        if (part.contains(QLatin1String("id="))) {
            part.remove(QLatin1String("id="));
            canvas->set_plugin_id(part);
        }
    }
}
