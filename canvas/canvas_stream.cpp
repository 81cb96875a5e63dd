// Starting, re-creating and tearing down the display thread of a canvas.
#include "canvas.h"

#include "displaythreadhandback.h"
#include "logger.h"
#include "new_display_thread.h"
#include "pagetext.h"
#include "shape.h"
#include "wzstreamparser.h"

#include <QCoreApplication>

#include <chrono>

QString Canvas::get_source_key() const
{
    return QStringLiteral("%1://%2:%3/%4|codec=%5|loop=%6|motion=%7|buf=%8")
        .arg(get_proto(), get_ip(), get_port(), get_request(), get_codec_lower(),
             loop ? QStringLiteral("1") : QStringLiteral("0"), motion_mode ? QStringLiteral("1") : QStringLiteral("0"),
             QString::number(buffer_size_in_ms));
}

new_display_thread *Canvas::get_display_thread() const
{
    return display_thread.data();
}

bool Canvas::display_running() const
{
    return display_thread && !display_thread->is_stopped();
}

void Canvas::resize_display()
{
    if (display_thread && rect().isValid())
        display_thread->set_display_size(width(), height(), true, zoom_factor());
}

void Canvas::recreate_stream()
{
    const QString key = get_source_key();
    if (display_thread && display_thread->isRunning() && !recreate_pending && !source_key.isEmpty()
        && source_key == key) {
        ++streams_skipped;
        log_info(QStringLiteral("] :: recreate SKIPPED (source unchanged) :: skipped=")
                 + QString::number(streams_skipped) + QStringLiteral(" / created=")
                 + QString::number(streams_created) + QStringLiteral(" :: ~")
                 + QString::number(streams_skipped * 100) + QStringLiteral(" MB DPB saved")
                 + QStringLiteral(" :: new_size=") + QString::number(width()) + QLatin1Char('x')
                 + QString::number(height()) + QStringLiteral(" zoom=") + QString::number(zoom_factor()));
        display_thread->set_display_size(width(), height(), true, zoom_factor());
        return;
    }
    log_info(QStringLiteral("] :: recreate NEEDED :: old=[")
             + (source_key.isEmpty() ? QStringLiteral("<first>") : PageText::for_log(source_key))
             + QStringLiteral("] new=[") + PageText::for_log(key) + QStringLiteral("]")
             + QStringLiteral(" :: total_created=")
             + QString::number(streams_created + 1) + QStringLiteral(" / total_skipped=")
             + QString::number(streams_skipped));
    source_key = key;
    ++streams_created;

    if (display_thread && display_thread->isRunning()) {
        if (!recreate_pending) {
            recreate_pending = 1;
            log_info(QStringLiteral("] :: recreate async :: wait for finished"));
            connect(display_thread.data(), &QObject::destroyed, this, [this]() {
                recreate_pending = 0;
                display_thread = nullptr;
                log_info(QStringLiteral("] :: recreate async :: start"));
                start_video_stream();
            });
        }
        QMetaObject::invokeMethod(display_thread.data(), "set_stop", Qt::QueuedConnection);
        return;
    }
    if (display_thread)
        stopAndDeleteDisplayThread();
    start_video_stream();
}

void Canvas::start_video_stream()
{
    log_info(QStringLiteral("] :: Start video stream"));
    emit send_status_message(QStringLiteral("connecting"));

    const bool fullscreen_mark = !plugin_id.isEmpty() && plugin_id.contains(QLatin1String("fullscreen"));
    plugin_id = PageText::for_log(stream_address.view_id());
    if (fullscreen_mark && !plugin_id.isEmpty())
        plugin_id += QStringLiteral(" - fullscreen");
    log_info(QStringLiteral("] :: Go() :: buffer_size_in_ms > 0 : ") + QString::number(buffer_size_in_ms));
    const auto now = std::chrono::system_clock::now();
    frame_received_at = now;
    paint_started_at = now;
    fps_window_start = now;
    if (stream_address.object_frames_only())
        motion_mode = true;

    auto *display = new new_display_thread();
    display_thread = display;
    handback = new DisplayThreadHandback(display, this);
    connect(display, &QObject::destroyed, this, &Canvas::on_display_thread_destroyed);
    connect(display, &new_display_thread::send_streamparser_scaler_dewrap, this, &Canvas::setup_scaler_dewrap);
    connect_ptz_driver();
    if (player_display)
        return;

    display->set_buffer(buffer_size_in_ms);
    display->set_view_name(plugin_id);
    display->set_video_quality(video_quality);

    connect(display, &new_display_thread::set_codec_size, this, &Canvas::setup_codecSize);
    connect(display, &new_display_thread::send_displayError, this, &Canvas::displayError);
    connect(display, &new_display_thread::send_streamparser_speed, this, &Canvas::speed_receive);
    connect(display, &new_display_thread::send_streamparser_stop_buffering, this, &Canvas::stop_buffering);
    connect(display, &new_display_thread::set_display_frame, this,
            qOverload<uint8_t *, int, int, int, QString, QString, bool, int, double, bool, AVBufferRef *>(
                &Canvas::displayFrame));
    connect(display, &new_display_thread::set_display_source, this, &Canvas::displaySource);
    display->set_deferred_conversion(true);
    // The buffer references and consumed frames go through the handback (see its class).
    connect(display, &new_display_thread::send_status_message, this, &Canvas::send_status_message);
    connect(display, &new_display_thread::send_buffering, this, &Canvas::buffering);
    connect(display, &new_display_thread::error, this, &Canvas::checkEnding);
    connect(this, &Canvas::send_duration, display, &new_display_thread::get_duration, Qt::DirectConnection);
    connect(this, &Canvas::replay_frame_displayed, display, &new_display_thread::get_replay_frame_displayed,
            Qt::DirectConnection);
    connect(this, &Canvas::display_pause, display, &new_display_thread::set_pause);
    connect(this, &Canvas::display_start, display, [display]() { display->start(); });
    connect(this, &Canvas::display_stop, display, &new_display_thread::set_stop);
    connect(this, &Canvas::display_show, display, &new_display_thread::get_display_show);
    connect(this, &Canvas::display_hidden, display, &new_display_thread::get_display_hidden);
    connect(display, &new_display_thread::can_delete, this, &Canvas::delete_display_thread);

    const QString codec_lower = get_codec_lower();
    if (buffer_size_in_ms > 0 && !codec_lower.contains(QLatin1String("mjpeg"))) {
        display->init_stream_parser(stream_address, codec_lower, loop, proxy_host, proxy_port, use_proxy,
                                    auth_token);
        resize_display();
        display->start(QThread::InheritPriority);
    } else {
        display->set_buffer(0);
        buffer_size_in_ms = 0;
        log_info(QStringLiteral("] :: set buffer size to ") + QString::number(buffer_size_in_ms));
        display->init_stream_parser(stream_address, codec_lower, loop, proxy_host, proxy_port, use_proxy,
                                    auth_token);
        resize_display();
        display->start_stream_parser();
    }
}

void Canvas::on_display_thread_destroyed()
{
    logLine(QStringLiteral("[INFO] Display [") + plugin_id
            + QStringLiteral("] :: destroyed :: send status message disconnected"));
    emit send_status_message(QStringLiteral("disconnected"));
    display_thread = nullptr;
}

void Canvas::stopAndDeleteDisplayThread()
{
    if (!display_thread)
        return;
    new_display_thread *display = display_thread.data();
    if (!display->is_stopped())
        display->set_stop();

    // Only the queued signals are handed back here (no paint runs inside a teardown).
    const quint32 frames0 = frames_deleted;
    const quint32 bufs0 = buffers_released;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (handback)
        QCoreApplication::sendPostedEvents(handback, QEvent::MetaCall);
    const quint32 frames1 = frames_deleted;
    const quint32 bufs1 = buffers_released;

    const WZStreamParser *reader = display->parser();
    const bool busy = display->isRunning() || (reader && reader->isRunning());
    if (busy) {
        // Still ending: never wait for it here. The handback deletes it once it has
        // ended and frees what it hands back from now on; the canvas forgets it.
        disconnect(display, nullptr, this, nullptr);
        disconnect(this, nullptr, display, nullptr);
        recreate_pending = 0;
        if (handback)
            handback->retire();
        handback = nullptr;
        display_thread = nullptr;
        emit send_status_message(QStringLiteral("disconnected"));
    } else {
        delete display;
        display_thread = nullptr;
    }
    const quint32 frames2 = frames_deleted;
    const quint32 bufs2 = buffers_released;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (handback)
        QCoreApplication::sendPostedEvents(handback, QEvent::MetaCall);
    log_info(QStringLiteral("] :: stopAndDeleteDisplayThread done :: ") + QStringLiteral("drain1(frames=")
             + QString::number(frames1 - frames0) + QStringLiteral(", bufs=") + QString::number(bufs1 - bufs0)
             + QStringLiteral(") ") + QStringLiteral("drain2(frames=") + QString::number(frames_deleted - frames2)
             + QStringLiteral(", bufs=") + QString::number(buffers_released - bufs2) + QStringLiteral(") ")
             + QStringLiteral("totals(frames=") + QString::number(frames_deleted) + QStringLiteral(", bufs=")
             + QString::number(buffers_released) + QStringLiteral(")"));
}

void Canvas::delete_display_thread()
{
    log_info(QStringLiteral("] :: delete display thread"));
    if (display_thread)
        stopAndDeleteDisplayThread();
    else
        log_warn(QStringLiteral("] :: delete display thread :: display thread already deleted"));
}

void Canvas::force_start_stream()
{
    if (!stream_start) {
        log_warn(QStringLiteral(
            "] :: force_start_stream :: stream_start not set (call setStream_start(true) first)"));
        return;
    }
    if (!initial_repaint) {
        log_info(QStringLiteral("] :: force_start_stream :: already initialized, skipping"));
        return;
    }
    log_info(QStringLiteral("] :: force_start_stream :: start decoding (bypass paintEvent)"));
    reset_display_buffers();
    initial_repaint = false;
    recreate_stream();
}

QString Canvas::get_diagnostics() const
{
    // A decoded picture held for the paint stands in the current buffer's place.
    int w[2], h[2];
    qint64 bytes[2];
    for (int i = 0; i < 2; ++i) {
        w[i] = display_buffers[i].width();
        h[i] = display_buffers[i].height();
        bytes[i] = display_buffers[i].sizeInBytes();
    }
    if (const AVFrame *picture = new_display_thread::source_picture(display_source)) {
        w[display_index] = picture->width;
        h[display_index] = picture->height;
        bytes[display_index] = 0;
        for (const AVBufferRef *plane : picture->buf)
            bytes[display_index] += plane ? qint64(plane->size) : 0;
    }
    QString text = QStringLiteral("disp[0]=%1x%2:%3 disp[1]=%4x%5:%6 cur=%7 allocfail=%8 shapes=%9/%10 "
                                  "dewrap=%11 ending=%12 pause=%13 unwrap=%14")
                       .arg(w[0])
                       .arg(h[0])
                       .arg(bytes[0])
                       .arg(w[1])
                       .arg(h[1])
                       .arg(bytes[1])
                       .arg(display_index)
                       .arg(alloc_failures)
                       .arg(overlays.zone_count())
                       .arg(overlays.zone_count())
                       .arg(0)
                       .arg(ending ? 1 : 0)
                       .arg(paused ? 1 : 0)
                       .arg(dewarp_view ? 1 : 0);
    if (display_thread)
        text += QStringLiteral(" display{") + display_thread->get_diagnostics() + QStringLiteral("}");
    else
        text += QStringLiteral(" display=null");
    return text;
}
