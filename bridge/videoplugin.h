#pragma once

#include "streamaddress.h"

#include <QJsonObject>
#include <QObject>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class Canvas;
class DisplayInterface;
class QWidget;

// One native live-video overlay laid over a server page.
class VideoPlugin : public QObject
{
    Q_OBJECT
public:
    // A videoport of 0 or less becomes 443 for "https" and 80 for "http".
    VideoPlugin(const QString &codec, const QString &ip, const QString &proto, const QString &url,
                int video_id, double height, double width, double left, double top, int videoport);
    ~VideoPlugin() override;

    // Creates the canvas as a frameless top-level window placed at the page's
    // left and top inside tab_geometry (screen coordinates), fills its
    // parameters and wires its signals. false, without a canvas, when the
    // stream address is refused (PageInput::stream_address) or the page's
    // geometry is (not finite, outside the int range, or larger than the
    // virtual desktop).
    bool create_and_set_display(QWidget *parent, const QRect &tab_geometry, bool show);
    // The stream's address of the page's proto, ip, videoport and url, through
    // the page check; refusal as PageInput::stream_address gives it.
    StreamAddress stream_address(QString *refusal) const;
    // The size of the virtual desktop: no overlay is larger. Empty without a screen.
    static QSize desktop_size();
    DisplayInterface *get_display() const;
    Canvas *get_canvas() const { return canvas; }
    bool has_best_stream() const { return !best_videostream_url.isEmpty(); }
    bool show_display();
    bool hide_display();
    bool is_hidden() const;
    bool is_active_window() const;
    bool move_display(int x, int y);
    bool resize_display(int w, int h);
    bool stop_display();
    bool is_stream_started() const;
    qint64 get_window_id() const;
    bool set_digital_zoom(int level, double x, double y);
    double get_zoom_center_x() const;
    double get_zoom_center_y() const;
    int get_zoom_level() const;
    void request_snapshot(const QString &session, const QString &upload_uri);
    void request_snapshot_full(const QString &session, const QString &upload_uri);
    void apply_stream_parameters(bool start);
    // A new overlay on the best stream, not displayed; null without one.
    VideoPlugin *create_best_stream_shadow() const;

    // The window flags of an overlay canvas on the given platform.
    static Qt::WindowFlags window_flags(const QString &platform);

    void set_eventsnapshoturl(const QString &value) { eventsnapshoturl = value; }
    void set_overlaytext(const QString &value) { overlaytext = value; }
    void set_wztextoverlay(const QString &value) { wztextoverlay = value; }
    void set_wzshapes(const QString &value) { wzshapes = value; }
    void set_eventtype(const QString &value) { eventtype = value; }
    void set_eventurl(const QString &value) { eventurl = value; }
    void set_session_id(const QString &value) { session_id = value; }
    void set_videoinfos(bool value);
    void set_aspect_ratio(bool value);
    void set_zoom(bool value);
    void set_videobuffer(int value);
    void set_videoloop(bool value) { videoloop = value; }
    void set_fullscreen_enable(bool value) { fullscreen_enable = value; }
    void set_dewarp360_enable(bool value) { dewarp360_enable = value; }
    void set_send_timestamp(bool value) { send_timestamp_enabled = value; }
    void set_ptz_adaptative_vector(bool value) { ptz_adaptative_vector = value; }
    void set_videoquality(int value) { videoquality = value; }
    void set_ptz_speeds(double pantilt, double zoom_speed);
    void set_onvif_ptz(const QString &proto, const QString &ip, const QString &port,
                       const QString &user, const QString &password, double speed_ratio,
                       double zoomspeed_ratio, const QString &channel);
    void set_direct_ptz(const QString &driver, const QString &proto, const QString &ip,
                        const QString &port, const QString &user, double speed_ratio,
                        double zoomspeed_ratio, const QString &password, const QString &channel);
    void set_best_videostream_url(const QString &value) { best_videostream_url = value; }
    void set_best_stream_codec(const QString &value) { best_stream_codec = value; }
    void set_best_stream_resolution(const QString &value) { best_stream_resolution = value; }
    void set_best_stream_id(int value) { best_stream_id = value; }
    void set_auth_token(const QString &value);
    void set_codec(const QString &value);
    void set_ip(const QString &value);
    void set_proto(const QString &value);
    void set_videoport(int value);
    void set_url(const QString &new_url);
    void set_video_id(int value) { video_id = value; }

    QString get_codec() const { return codec; }
    QString get_ip() const { return ip; }
    QString get_proto() const { return proto; }
    QString get_url() const { return url; }
    int get_video_id() const { return video_id; }
    int get_videoport() const { return videoport; }
    double get_height() const { return height; }
    double get_width() const { return width; }
    double get_left() const { return left; }
    double get_top() const { return top; }
    QString get_eventsnapshoturl() const { return eventsnapshoturl; }
    QString get_overlaytext() const { return overlaytext; }
    QString get_wztextoverlay() const { return wztextoverlay; }
    QString get_wzshapes() const { return wzshapes; }
    QString get_eventtype() const { return eventtype; }
    QString get_eventurl() const { return eventurl; }
    QString get_session_id() const { return session_id; }
    QString get_auth_token() const { return auth_token; }
    bool is_videoinfos() const { return videoinfos; }
    bool is_aspect_ratio() const { return aspect_ratio; }
    bool is_zoom() const { return zoom; }
    int get_videobuffer() const { return videobuffer; }
    bool is_videoloop() const { return videoloop; }
    bool is_fullscreen_enable() const { return fullscreen_enable; }
    bool is_dewarp360_enable() const { return dewarp360_enable; }
    bool is_send_timestamp() const { return send_timestamp_enabled; }
    bool is_ptz_adaptative_vector() const { return ptz_adaptative_vector; }
    int get_videoquality() const { return videoquality; }
    double get_ptz_pantilt_speed() const { return ptz_pantilt_speed; }
    double get_ptz_zoom_speed() const { return ptz_zoom_speed; }
    QString get_onvif_proto() const { return onvif_proto; }
    QString get_onvif_ip() const { return onvif_ip; }
    QString get_onvif_port() const { return onvif_port; }
    QString get_onvif_user() const { return onvif_user; }
    QString get_onvif_password() const { return onvif_password; }
    double get_onvif_speed_ratio() const { return onvif_speed_ratio; }
    double get_onvif_zoomspeed_ratio() const { return onvif_zoomspeed_ratio; }
    QString get_direct_driver() const { return direct_driver; }
    QString get_direct_proto() const { return direct_proto; }
    QString get_direct_ip() const { return direct_ip; }
    QString get_direct_port() const { return direct_port; }
    QString get_direct_user() const { return direct_user; }
    QString get_direct_password() const { return direct_password; }
    double get_direct_speed_ratio() const { return direct_speed_ratio; }
    double get_direct_zoomspeed_ratio() const { return direct_zoomspeed_ratio; }
    QString get_ptz_channel() const { return ptz_channel; }
    QString get_best_videostream_url() const { return best_videostream_url; }
    QString get_best_stream_codec() const { return best_stream_codec; }
    QString get_best_stream_resolution() const { return best_stream_resolution; }
    int get_best_stream_id() const { return best_stream_id; }

signals:
    void send_mesg(const QJsonObject &message);
    void snapshot_full(QString session, QString upload_uri);
    void snapshot(QString session, QString upload_uri);
    void send_hide_all_plugins();
    void send_show_all_plugins();
    void send_timestamp(int video_id, QString timestamp);
    void emit_double_clic(QString a, QString b, QString c, QString d);
    void stream_ready();
    void entered_fullscreen();
    void exited_fullscreen();

public slots:
    void wztimestampupdate_javascript(QString timestamp, QString fps, QString speed);
    void wzsnapshot_javascript(QString text, QImage image);
    void wzchange_cameraid_javascript(int plugin_id, int camera_id);
    void get_status_message(QString message);
    void send_clic_event(QString name, int x, int y, int value);
    void hide_all_plugins();
    void show_all_plugins();
    void wzsendmove_javascript(const QString &event_type);

private:
    // Stops, hides and deletes the canvas, if any.
    void release_display();

    Canvas *canvas = nullptr;
    // The canvas's parameter block, set and cleared with it.
    DisplayInterface *display = nullptr;
    QString codec;
    QString ip;
    QString proto;
    QString url;
    QString best_videostream_url;
    QString best_stream_codec;
    QString best_stream_resolution;
    int best_stream_id = -1;
    QString eventsnapshoturl;
    QString overlaytext;
    QString wztextoverlay;
    QString wzshapes;
    QString eventtype;
    QString eventurl;
    QString onvif_proto, onvif_ip, onvif_port, onvif_user, onvif_password;
    double onvif_speed_ratio = 0;
    double onvif_zoomspeed_ratio = 0;
    QString direct_driver, direct_proto, direct_ip, direct_port, direct_user, direct_password;
    double direct_speed_ratio = 0;
    double direct_zoomspeed_ratio = 0;
    QString ptz_channel = QStringLiteral("0");
    QString session_id;
    QString auth_token;
    int video_id;
    int videoport;
    int videobuffer = -1;
    int videoquality = -1;
    double ptz_pantilt_speed = 1.0;
    double ptz_zoom_speed = 0.5;
    double height, width, left, top;
    bool send_timestamp_enabled = false;
    bool videoloop = false;
    bool zoom = false;
    bool fullscreen_enable = true;
    bool dewarp360_enable = false;
    bool ptz_adaptative_vector = false;
    bool aspect_ratio = false;
    bool videoinfos = false;
};
