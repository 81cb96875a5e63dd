#pragma once

#include "overlaydescription.h"
#include "overlaygeometry.h"
#include "streamaddress.h"

#include <QJsonObject>
#include <QObject>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class Canvas;
class QWidget;

// One native live-video overlay laid over a server page, built from what the
// page says of it (OverlayDescription). It owns its canvas and turns the
// canvas's events into messages for the page; its window's placement is
// OverlayGeometry's, its PTZ set-up OverlayPtz's, its proxy
// OverlayProxyProbe's and its full-screen stand-in BestStreamShadow's.
class VideoPlugin : public QObject
{
    Q_OBJECT
public:
    explicit VideoPlugin(const OverlayDescription &description);
    // A videoport of 0 or less becomes 443 for "https" and 80 for "http".
    VideoPlugin(const QString &codec, const QString &ip, const QString &proto, const QString &url,
                int video_id, double height, double width, double left, double top, int videoport);
    ~VideoPlugin() override;

    const OverlayDescription &description() const { return m_description; }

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
    // The overlay's view, or null.
    Canvas *get_display() const { return canvas; }
    Canvas *get_canvas() const { return canvas; }
    // The canvas's window: where it is, whether it shows, its stacking.
    OverlayGeometry geometry() const;
    bool has_best_stream() const { return m_description.has_best_stream(); }
    bool show_display() { return geometry().show(); }
    bool hide_display() { return geometry().hide(); }
    bool is_hidden() const { return geometry().is_hidden(); }
    bool is_active_window() const { return geometry().is_active(); }
    // To (x, y) with the page's width and height.
    bool move_display(int x, int y);
    // The corner kept; the size becomes the page's width and height.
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

    // These store the value and hand it to the canvas, once there is one.
    void set_videoinfos(bool value);
    void set_aspect_ratio(bool value);
    void set_zoom(bool value);
    void set_videobuffer(int value);
    void set_auth_token(const QString &value);
    void set_codec(const QString &value);
    void set_ip(const QString &value);
    void set_proto(const QString &value);
    void set_videoport(int value);
    void set_url(const QString &new_url);

    QString get_url() const { return m_description.url; }
    int get_video_id() const { return m_description.video_id; }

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
    OverlayDescription m_description;
};
