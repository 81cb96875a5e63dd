#include "videoplugin.h"

#include "logger.h"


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

VideoPlugin::~VideoPlugin()
{
    logLine(QStringLiteral("[INFO] VideoPlugin :: destroy ") + QString::number(video_id));
    release_display();
}

void VideoPlugin::wzsendmove_javascript(const QString &event_type)
{
    QJsonObject m;
    m.insert(QStringLiteral("mesg_type"), QStringLiteral("video_plugins_position"));
    m.insert(QStringLiteral("event_type"), event_type);
    emit send_mesg(m);
}
