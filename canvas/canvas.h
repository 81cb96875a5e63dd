#pragma once

#include "canvasdewarp.h"
#include "canvasinput.h"
#include "canvasoverlays.h"
#include "canvaspicture.h"
#include "canvasrun.h"
#include "canvasptz.h"
#include "canvasstatus.h"
#include "canvaszoom.h"
#include "livestream.h"
#include "ptzpictureinput.h"
#include "snapshotupload.h"
#include "viewconfig.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <QElapsedTimer>
#include <QHash>
#include <QPainterPath>

#include <chrono>
#include <cstdint>
#include <functional>

extern "C" {
#include <libavutil/buffer.h>
}

class Frame;
class QNetworkAccessManager;
class QPainter;
class QTimer;
class WZScaler;
struct AVFrame;

// The widget that shows one live or recorded video view. Its creator hands it
// a ViewConfig, shows the widget, and the first paint starts the stream. The stream itself (display thread, pictures kept, counters) is the
// LiveStream it owns; the canvas decides which pictures it takes, paints them
// and shows the stream's state. A decoded picture shown at its own size is
// converted as it is painted. GUI thread only.
// The state of its gestures and overlays lives in collaborators it owns: the
// gestures on the picture and the full-screen toggle (CanvasInput), the zoom and
// fisheye navigation (CanvasZoom), the dewarped view (CanvasDewarp), the camera moves (CanvasPtz),
// the overlay commands and shape zones (CanvasOverlays) and the snapshot upload (SnapshotUpload);
// the texts over the picture and their state (CanvasStatus), the picture's placement and frame
// state (CanvasPicture) and the stream's run state and its steering (CanvasRun) too. The canvas
// paints and shows the frames.
class Canvas : public QWidget
{
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);
    ~Canvas() override;

    // What the view shows and how; the canvas keeps its own copy, which its
    // stream start and gestures may change (the view's name, the events flag).
    void set_config(const ViewConfig &config) { cfg = config; }
    const ViewConfig &config() const { return cfg; }
    void set_shapes(QString text);

    // The state of the view as it runs: start, end and pause of its stream, the
    // live-canvas count and the stream's picture size.
    CanvasRun *run_control() const { return run; }
    // Logs the size, takes the stream's picture size as the overlays' and stores the view's size.
    void setup_resize(int width, int height);

    // The camera moves: the native driver, the web PTZ, the page's commands.
    CanvasPtz *ptz_control() const { return ptz; }
    // Stores the speeds of the page's gestures; the driver takes the zoom speed.
    void set_ptz_speed(double pantilt, double zoom);

    void recreate_stream();
    void start_video_stream();
    void force_start_stream();
    void restore_from_fullscreen() { input->restore_from_fullscreen(); }
    void hideAndPause(bool pause);
    QString get_diagnostics() const;

    void set_fullscreen_geometry(const QRect &rect) { input->set_fullscreen_geometry(rect); }
    // The full-screen copy of a view only asks to leave full screen.
    void set_shadow(bool shadow) { input->set_shadow(shadow); }
    // The server of the page that holds the view ("scheme://host:port"): snapshot
    // uploads may go there as well as to the view's own server.
    void set_page_server(const QString &base) { page_server = base; }

    // The picture shown: its placement rules, where the last paint drew it and
    // what the pictures handed over left for the paint.
    CanvasPicture &picture() { return shown_picture; }

    // The texts over the picture (the time text among them), their state and the rates they show.
    CanvasStatus &status() { return status_texts; }

    // The live stream: its display thread, the pictures kept and the counters.
    LiveStream *live_stream() const { return live; }

    // The gestures on the picture and the full-screen state they toggle.
    CanvasInput *input_control() const { return input; }

    // The page's server given by set_page_server.
    bool on_page_server(const QString &address) const;

    // Digital zoom, zoom windows and the fisheye navigation.
    CanvasZoom *zoom_control() const { return zoom; }

    // The dewarped view of a fisheye stream: its picture and its gestures.
    CanvasDewarp *dewarp_control() const { return dewarp; }

    // The draw-overlay commands and the shape zones.
    const CanvasOverlays &overlay_control() const { return overlays; }


signals:
    void emitBandeau(QString camera_id);
    void ending_done();
    void onchange_timestamp(QString timestamp, QString fps, QString speed);
    void send_snapshot(QString session_id, QImage image);
    void send_duration(qlonglong duration);
    void change_camera_id(int view, int camera);
    void hide_all_plugins();
    void show_all_plugins();
    void send_clic_event(QString name, int x, int y, int value);
    void send_status_message(QString message);
    void stream_ready();
    void entered_fullscreen();
    void exited_fullscreen();

public slots:
    void resizeDone();
    void displayFrame(uint8_t *_frame, int _linesize, int frame_width, int frame_height,
                      QString _timestamp, QString _drawoverlay, bool isUnwrapped, int frame_id,
                      double fps, bool is_keyframe, AVBufferRef *held_buf);
    void displayFrame(uint8_t *_frame, int _linesize, int frame_width, int frame_height,
                      QString _timestamp, QString _drawoverlay, bool isUnwrapped, int frame_id,
                      double fps, bool is_keyframe);
    void onReleaseDisplayBuf(AVBufferRef *buf);
    void displayError(QString error, QString error_message, bool is_opacity);
    void stop_buffering();
    QImage get_snapshot(QString session_id = QString(), QString upload_uri = QString());
    QImage get_snapshot_full(QString session_id = QString(), QString upload_uri = QString());

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void log_info(const QString &step) const;
    void log_warn(const QString &step) const;
    void log_error(const QString &step) const;
    bool display_running() const;
    void resize_display();
    LiveStream::Settings stream_settings() const;
    bool begin_picture(bool has_data, int frame_width, int frame_height, const QString &timestamp, int frame_id);
    void finish_picture(const QString &timestamp, const QString &drawoverlay, int frame_id, double fps,
                        bool is_keyframe);
    CanvasPicture::View picture_view() const;

    void draw_image(QPainter *painter);
    CanvasStatus::View status_view() const;

    CanvasOverlays::Mapping overlay_mapping() const;
    void paint_draw_overlays(QPainter *painter);

    void paint_shape_zones(QPainter *painter);

    // The gestures on the picture (CanvasInput): what they read of the view,
    // built at each event.
    CanvasInput::View input_view() const;

    // Digital zoom and zoom windows.
    CanvasZoom::View zoom_view() const;
    void connect_zoom();
    void connect_stream();

    // What the view shows and how.
    ViewConfig cfg;

    // The view's size and scale.
    int view_width = 0;
    int view_height = 0;
    float view_scale_x = 0;
    float view_scale_y = 0;

    // Lifecycle.
    QTimer *resize_timer = nullptr;
    // The stream and the pictures it keeps for the paint.
    LiveStream *live = nullptr;
    // Start, end and pause of the stream, the live-canvas count, the picture size.
    CanvasRun *run = nullptr;

    // The picture shown: the pictures handed over, their placement, the frame times.
    CanvasPicture shown_picture{[this] { return picture_view(); }};

    QString page_server;

    // Digital zoom, zoom windows and dewarp navigation.
    CanvasZoom *zoom = nullptr;

    // The texts over the picture: header, error, PTZ status, centre mark.
    CanvasStatus status_texts{[this] { return status_view(); }};

    // PTZ on the picture: the gestures' state, the driver, the web PTZ and their timers.
    CanvasPtz *ptz = nullptr;

    // The gestures on the picture and the full-screen toggle.
    CanvasInput *input = nullptr;

    // The dewarped view and its picture.
    CanvasDewarp *dewarp = nullptr;

    // Draw-overlay commands and the shape zones of the view.
    CanvasOverlays overlays;

    // Snapshot uploads, to the view's or the page's server only.
    SnapshotUpload uploads{
        [this](const QString &address) { return cfg.on_view_server(address) || on_page_server(address); }};
};

// Changes a view's configuration in place, as a later page value does:
// change is called with a copy, which the canvas then takes.
template <typename Change>
void reconfigure(Canvas &canvas, Change change)
{
    ViewConfig config = canvas.config();
    change(config);
    canvas.set_config(config);
}
