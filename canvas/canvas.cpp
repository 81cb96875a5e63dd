/*
 * Builds the video widget out of helper objects and carries events between them. The constructor
 * wires PTZ, zoom, dewarp, input and status texts, then connect_stream adds the live stream and
 * the run control, which tracks whether the stream is started, paused or ending. Pictures come in
 * from the live stream through begin_picture and finish_picture, while show, hide and resize
 * events go the other way. The helpers look at shared state, such as the configuration and picture
 * placement, through callbacks when they need it. Those callbacks use members created at different
 * moments, so the order of construction and destruction matters.
 */
#include "canvas.h"

#include "http_singleton.h"
#include "logger.h"
#include "pagetext.h"
#include "nativeptzinterface.h"
#include "shape.h"

#include <QByteArray>
#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>

#include <memory>


Canvas::Canvas(QWidget *parent) : QWidget(parent, Qt::WindowFlags())
{
    log_info(QStringLiteral("] :: Construct"));
    // One single-shot timer serves all resizes: resizeEvent restarts it, and resizeDone runs once
    // the events pause.
    resize_timer = new QTimer(this);
    resize_timer->setSingleShot(true);
    connect(resize_timer, &QTimer::timeout, this, &Canvas::resizeDone);
    // The callback reads input, which is created further down, so it must not be called before the
    // constructor has got that far.
    ptz = new CanvasPtz([this] { return input->ptz_view(); }, this);
    connect(ptz, &CanvasPtz::changed, this, [this] { update(); });
    // When PTZ reports itself lost, events are switched off in the configuration too, until
    // something sets them again.
    connect(ptz, &CanvasPtz::lost, this, [this] { cfg.events_enabled = false; });
    zoom = new CanvasZoom([this] { return zoom_view(); }, this);
    connect_zoom();
    dewarp = new CanvasDewarp(zoom, this);
    connect(dewarp, &CanvasDewarp::changed, this, [this] { update(); });
    connect(dewarp, &CanvasDewarp::picture_source, this, [this](QSize size) { overlays.set_source(size); });
    // Dragging the dewarped view starts a new measuring window for the frame rate, so the count
    // does not run across the drag.
    connect(dewarp, &CanvasDewarp::dragged, this, [this] { status_texts.restart_fps_window(std::chrono::system_clock::now()); });
    CanvasInput::Parts parts;
    parts.ptz = ptz;
    parts.zoom = zoom;
    parts.dewarp = dewarp;
    parts.overlays = &overlays;
    parts.centre = &status_texts.centre_circle();
    CanvasInput::Hooks hooks;
    hooks.view = [this] { return input_view(); };
    // live does not exist yet at this point; it is made by connect_stream below, so this hook can
    // be called only after that.
    hooks.shown_image = [this] { return live->shown_size(); };
    input = new CanvasInput(this, parent, cfg, parts, hooks, this);
    connect(input, &CanvasInput::send_clic_event, this, &Canvas::send_clic_event);
    connect(input, &CanvasInput::change_camera_id, this, &Canvas::change_camera_id);
    connect(input, &CanvasInput::emitBandeau, this, &Canvas::emitBandeau);
    connect(input, &CanvasInput::entered_fullscreen, this, &Canvas::entered_fullscreen);
    connect(input, &CanvasInput::exited_fullscreen, this, &Canvas::exited_fullscreen);
    connect(&status_texts, &CanvasStatus::changed, this, [this] { update(); });
    connect(&status_texts, &CanvasStatus::time_published, this, &Canvas::onchange_timestamp);
    // Has to come before the next line, because it creates run.
    connect_stream();
    run->raise_live_count();
    setStyleSheet(QStringLiteral("background-color: black;"));
}

Canvas::~Canvas()
{
    log_info(QStringLiteral("] :: Destroy"));
    // Marked as ended first, so the run control already knows it while the steps below take the
    // parts away.
    run->set_stream_ended(true);
    // A canvas leaves the live count once, whatever stopped it before.
    run->lower_live_count();

    if (resize_timer) {
        resize_timer->stop();
        delete resize_timer;
        // Cleared as well as deleted, because resizeEvent tests this pointer before starting the
        // timer.
        resize_timer = nullptr;
    }
    live->reset_buffers();
    if (ptz->get_ptz_driver()) {
        log_info(QStringLiteral("] :: Destroy :: Destroy native PTZ "));
        ptz->release_driver();
    }
    if (input->is_fullscreen()) {
        log_info(QStringLiteral("] :: Destroy :: Destroy fullscreen "));
        log_info(QStringLiteral("] :: Destroy :: Destroy fullscreen ending_done "));
        emit ending_done();
    }
    // The stream is stopped before its object is deleted. It is a child of this widget, but
    // deleting it here removes it from the children, so Qt does not delete it a second time.
    live->stop_and_delete();
    delete live;
    live = nullptr;
    overlays.clear_zones();
    log_info(QStringLiteral("] :: Destroy finished"));
}

// Creates the live stream first, since the run control is built on it, and makes the connections
// once both exist.
void Canvas::connect_stream()
{
    live = new LiveStream(this);
    // The id is read at each use, not copied: VideoPlugin calls set_config only after
    // construction, and a copy taken here would miss it.
    live->set_log_name([this] { return cfg.plugin_id; });
    live->set_gate([this](bool has_data, int width, int height, const QString &time, int frame_id) {
        return begin_picture(has_data, width, height, time, frame_id);
    });
    CanvasRun::Hooks hooks;
    hooks.log_name = [this] { return cfg.plugin_id; };
    hooks.repaint = [this] { update(); };
    hooks.restart_picture = [this] { shown_picture.restart(); };
    hooks.show_error = [this](QString error, QString message, bool is_opacity) {
        displayError(error, message, is_opacity);
    };
    run = new CanvasRun(live, hooks, this);
    connect(run, &CanvasRun::send_status_message, this, &Canvas::send_status_message);
    // The source size reaches the overlays from two sides, here from the codec and in the
    // constructor from the dewarp; the last one reported holds.
    connect(run, &CanvasRun::codec_size_set, this, [this](QSize size) { overlays.set_source(size); });
    connect(live, &LiveStream::picture, this, &Canvas::finish_picture);
    // A refused picture is reported with a duration of 0. As send_duration is connected to
    // report_duration below, the answer returns to the live stream itself.
    connect(live, &LiveStream::refused, this, [this] { emit send_duration(0); });
    connect(live, &LiveStream::error, this, &Canvas::displayError);
    connect(live, &LiveStream::status, this, &Canvas::send_status_message);
    connect(live, &LiveStream::no_frame, run, &CanvasRun::checkEnding);
    connect(live, &LiveStream::restart_due, this, &Canvas::start_video_stream);
    connect(live, &LiveStream::codec_size, run, &CanvasRun::setup_codecSize);
    connect(live, &LiveStream::dewarp_size, this,
            [this](int w, int h) { dewarp->setup_scaler_dewrap(w, h, cfg.plugin_id); });
    connect(live, &LiveStream::speed, &status_texts, &CanvasStatus::speed_receive);
    connect(live, &LiveStream::buffering, &status_texts, &CanvasStatus::buffering);
    connect(live, &LiveStream::buffering_stopped, this, &Canvas::stop_buffering);
    connect(this, &Canvas::send_duration, live, &LiveStream::report_duration);
}

// Opens a bracket that the step must close, which is why callers begin with "]": plugin 12 with "]
// :: resizeEvent" gives "[INFO] Plugin [12] :: resizeEvent".
void Canvas::log_info(const QString &step) const
{
    logLine(QStringLiteral("[INFO] Plugin [") + cfg.plugin_id + step);
}

void Canvas::log_warn(const QString &step) const
{
    logLine(QStringLiteral("[WARN] Plugin [") + cfg.plugin_id + step);
}

void Canvas::log_error(const QString &step) const
{
    logLine(QStringLiteral("[ERROR] Plugin [") + cfg.plugin_id + step);
}

void Canvas::hideAndPause(bool pause)
{
    // Marked before hide(), because hideEvent runs inside that call and passes the pause state on
    // to the live stream.
    run->mark_paused(pause);
    hide();
}

void Canvas::showEvent(QShowEvent *event)
{
    log_info(QStringLiteral("] :: showEvent"));
    // A window paints every pixel itself (picture, or its background around it)
    // and is not erased before each picture; a canvas inside another widget keeps
    // showing that widget around its picture. Reparenting hides, so this is set
    // again before the next paint.
    setAttribute(Qt::WA_OpaquePaintEvent, isWindow());
    if (event->type() == QEvent::Show) {
        // A pause lasts until the next show: the mark is lifted before the stream hears that the
        // view is visible.
        run->mark_paused(false);
        live->shown();
    }
    QWidget::showEvent(event);
}

void Canvas::hideEvent(QHideEvent *event)
{
    log_info(QStringLiteral("] :: hide event"));
    if (cfg.bandeau_mode) {
        log_info(QStringLiteral("] :: hide event :: ignore event, is bandeau"));
        return;
    }
    // The stream is not told of a hide that happens in full screen or while the run is ending;
    // otherwise it learns whether the hide is also a pause.
    if (event->type() == QEvent::Hide && !input->is_fullscreen() && !run->is_ending()) {
        log_info(QStringLiteral("] :: hide event :: emit display hidden :: with pause ")
                 + QString::number(run->is_paused() ? 1 : 0));
        live->hidden(run->is_paused());
    }
}

// Refuses the close, so the window stays when the user or the desktop asks to close it. It goes
// away through hide() or when its owner deletes it.
void Canvas::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void Canvas::stop_buffering()
{
    log_info(QStringLiteral("] :: stop_buffering"));
    // Overwrites the configured buffer, so the delay stays at zero until a new value is put in the
    // configuration.
    cfg.buffer_size_in_ms = 0;
}

// --- Resize ---

void Canvas::resizeEvent(QResizeEvent *event)
{
    log_info(QStringLiteral("] :: resizeEvent"));
    // Zones are dropped at once, while the costlier work waits for the timer.
    overlays.clear_zones();
    if (resize_timer) {
        log_info(QStringLiteral("] :: resizeEvent :: check event"));
        if (resize_timer->isActive())
            resize_timer->stop();
        log_info(QStringLiteral("] :: resizeEvent :: start event"));
        // Each event starts the 150 ms wait again: events at 0, 50 and 100 ms lead to a single
        // resizeDone at about 250 ms.
        resize_timer->start(150);
    } else {
        log_info(QStringLiteral("] :: resizeEvent :: no event to start"));
    }
    QWidget::resizeEvent(event);
}

void Canvas::resizeDone()
{
    log_info(QStringLiteral("] :: Resize Done ") + QString::number(width()) + QLatin1Char('x')
             + QString::number(height()));
    // Zoom is left before the display is resized, so the new layout is worked out on an unzoomed
    // view.
    zoom->set_zoomed(false);
    resize_display();
    // Before a codec size is known both values can be zero, and there is then nothing to fit to
    // the new widget size.
    if (run->get_codec_width() > 0 && run->get_codec_height() > 0)
        run->codec_resize(run->get_codec_width(), run->get_codec_height());
    update();
}

// --- Input ---

CanvasInput::View Canvas::input_view() const
{
    // A fresh copy is filled at each call, so input handling works on the state of that moment and
    // must ask again for later changes.
    CanvasInput::View v;
    v.first_frame = shown_picture.first_frame_shown();
    v.error = status_texts.error_shown();
    v.paused = run->is_paused();
    v.zones = overlays.has_shapes();
    v.picture = shown_picture.picture_placement();
    v.codec = run->codec_size();
    return v;
}

// --- Run-time state ---

void Canvas::setup_resize(int width, int height)
{
    const QString head = QStringLiteral("[INFO] Plugin ") + cfg.plugin_id;
    logLine(head + QStringLiteral(" ::setup_resize + ") + QString::number(width) + QLatin1Char('x')
            + QString::number(height));
    overlays.set_source(run->codec_size());
    logLine(head + QStringLiteral(" ::setup_resize done + ") + QString::number(view_scale_x, 'g', 6)
            + QLatin1Char('x') + QString::number(view_scale_y, 'g', 6));
    // Only records the view's size; the widget itself is not resized here. VideoPlugin does that
    // with setGeometry afterwards.
    view_width = width;
    view_height = height;
}

// --- PTZ ---

void Canvas::set_ptz_speed(double pantilt, double zoom_speed)
{
    // Both speeds are kept in the configuration even without a driver; the pan and tilt speed is
    // only stored here, not sent.
    cfg.ptz_pantilt_speed = pantilt;
    cfg.ptz_zoom_speed = zoom_speed;
    // Only drivers that send the zoom speed on its own do anything with it.
    if (NativePTZInterface *driver = ptz->get_ptz_driver())
        driver->set_zoom_speed(zoom_speed);
}
