// Starting and re-creating the live stream of a canvas.
#include "canvas.h"

#include "logger.h"
#include "new_display_thread.h"
#include "pagetext.h"
#include "shape.h"

#include <chrono>

// Connects the canvas to its LiveStream: the configuration is copied into a Settings value, and
// starting, restarting and resizing all hand that stream the widget size and zoom factor. A
// restart goes through recreate_stream, which opens the stream at once only when the stream
// answers OpenNow. The forced start takes the same route without waiting for a paint event.
LiveStream::Settings Canvas::stream_settings() const
{
    LiveStream::Settings settings;
    settings.address = cfg.stream_address;
    settings.codec = cfg.codec;
    settings.loop = cfg.loop;
    settings.motion = cfg.motion_mode;
    settings.buffer_ms = cfg.buffer_size_in_ms;
    settings.proxy_host = cfg.proxy_host;
    settings.proxy_port = cfg.proxy_port;
    settings.use_proxy = cfg.use_proxy;
    settings.token = cfg.auth_token;
    settings.video_quality = cfg.video_quality;
    return settings;
}

bool Canvas::display_running() const
{
    return live->is_running();
}

void Canvas::resize_display()
{
    if (rect().isValid())
        live->set_display_size(size(), zoom->factor());
}

void Canvas::recreate_stream()
{
    if (live->recreate(stream_settings(), size(), zoom->factor()) == LiveStream::Recreate::OpenNow)
        start_video_stream();
}

void Canvas::start_video_stream()
{
    log_info(QStringLiteral("] :: Start video stream"));
    // Read before plugin_id is overwritten below, otherwise the fullscreen suffix would be lost on
    // each restart.
    const bool fullscreen_mark = !cfg.plugin_id.isEmpty() && cfg.plugin_id.contains(QLatin1String("fullscreen"));
    live->open(stream_settings());
    cfg.plugin_id = PageText::for_log(cfg.stream_address.view_id());
    if (fullscreen_mark && !cfg.plugin_id.isEmpty())
        cfg.plugin_id += QStringLiteral(" - fullscreen");
    log_info(QStringLiteral("] :: Go() :: buffer_size_in_ms > 0 : ") + QString::number(cfg.buffer_size_in_ms));
    const auto now = std::chrono::system_clock::now();
    // One time stamp serves both calls, so the picture state and the FPS window start from the
    // same instant.
    shown_picture.stream_started(now);
    status_texts.restart_fps_window(now);
    if (cfg.stream_address.object_frames_only())
        cfg.motion_mode = true;
    ptz->connect_ptz_driver();
    // A player display stops here: the stream is open, but live->run is not called and the
    // configured buffer size stays as it was.
    if (run->is_player_display())
        return;
    // The size returned by run replaces the configured one, so the header text and the next
    // stream_settings use it. A widget without a valid area passes an invalid QSize.
    cfg.buffer_size_in_ms = live->run(rect().isValid() ? size() : QSize(), zoom->factor());
}

void Canvas::force_start_stream()
{
    if (!run->is_stream_start()) {
        log_warn(QStringLiteral(
            "] :: force_start_stream :: stream_start not set (call setStream_start(true) first)"));
        return;
    }
    if (!run->is_initial_repaint()) {
        log_info(QStringLiteral("] :: force_start_stream :: already initialized, skipping"));
        return;
    }
    log_info(QStringLiteral("] :: force_start_stream :: start decoding (bypass paintEvent)"));
    live->reset_buffers();
    // Cleared before the stream is recreated, so a second forced start meets the check above and
    // is skipped.
    run->set_initial_repaint(false);
    recreate_stream();
}

QString Canvas::get_diagnostics() const
{
    QString text = live->buffer_diagnostics(overlays.zone_count())
                   + QStringLiteral(" dewrap=%1 ending=%2 pause=%3 unwrap=%4")
                         .arg(0)
                         .arg(run->is_ending() ? 1 : 0)
                         .arg(run->is_paused() ? 1 : 0)
                         .arg(dewarp->is_dewarp_view() ? 1 : 0);
    if (new_display_thread *display = live->get_display_thread())
        text += QStringLiteral(" display{") + display->get_diagnostics() + QStringLiteral("}");
    else
        text += QStringLiteral(" display=null");
    return text;
}
