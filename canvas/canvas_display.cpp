// Frame display: the hand-over from the display thread, the two display
// buffers, the error overlay and the paint pass.
#include "canvas.h"

#include "frame.h"
#include "http_singleton.h"
#include "logger.h"
#include "new_display_thread.h"
#include "wzscaler.h"

#include <QMutexLocker>
#include <QPaintEngine>
#include <QPainter>
#include <QTimer>

#include <chrono>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

// What every picture goes through before it is kept; false when it is not.
bool Canvas::begin_picture(bool has_data, int frame_width, int frame_height, const QString &_timestamp,
                           int frame_id)
{
    if (paused || ending) {
        log_warn(QStringLiteral("] :: get display frame :: is pause or ending "));
        return false;
    }
    if (!first_frame_shown)
        log_info(QStringLiteral("] :: get display frame :: ") + QString::number(frame_id)
                 + QStringLiteral(" :: frame size ") + QString::number(frame_width) + QLatin1Char('x')
                 + QString::number(frame_height) + QStringLiteral(" timestamp ") + _timestamp);
    if (frame_width == new_display_thread::PlaceholderSize && frame_height == new_display_thread::PlaceholderSize) {
        if (!first_frame_shown) {
            log_info(QStringLiteral("] :: get display frame :: force update detected"));
            update();
        }
        return false;
    }
    if (frame_width < 1 || frame_height < 1) {
        // The replay marker of a looped recording carries no picture: its text is
        // painted so that the paint can report it.
        if (!has_data && _timestamp.contains(QLatin1String("REPLAY"))) {
            timestamp = _timestamp;
            update();
        }
        return false;
    }
    if (player_display && (frame_width != codec_width || frame_height != codec_height))
        setup_codecSize(frame_width, frame_height);
    resize_display();
    frame_received_at = std::chrono::system_clock::now();
    status_texts.clear_buffering();
    if (ending)
        return false;
    if (!has_data) {
        log_error(QStringLiteral("] :: frame display data is NULL"));
        emit send_duration(0);
        return false;
    }
    return true;
}

// What follows a picture kept for the next paint.
void Canvas::finish_picture(const QString &_timestamp, const QString &_drawoverlay, int frame_id, double fps,
                            bool is_keyframe)
{
    dewarp->take_picture(cfg.dewarp360, live, QSize(codec_width, codec_height), cfg.plugin_id);
    status_texts.clear_error();
    if (cfg.text_overlay || cfg.time_overlay)
        status_texts.publish_time(timestamp, _timestamp);
    timestamp = _timestamp;
    if (is_keyframe)
        keyframe_timestamp = _timestamp;
    if (cfg.draw_overlay)
        draw_overlay_text = _drawoverlay;
    if (!first_frame_shown) {
        log_info(QStringLiteral("] :: get display frame :: update displayer with frame ")
                 + QString::number(frame_id) + QStringLiteral(" timestamp : ") + _timestamp);
        first_frame_shown = 1;
        emit stream_ready();
    }
    status_texts.receive_fps(fps);
    if (frame_id > max_frame_id)
        max_frame_id = frame_id;
    update();
}

void Canvas::displayFrame(uint8_t *_frame, int _linesize, int frame_width, int frame_height,
                          QString _timestamp, QString _drawoverlay, bool isUnwrapped, int frame_id, double fps,
                          bool is_keyframe, AVBufferRef *held_buf)
{
    live->take_frame(_frame, _linesize, frame_width, frame_height, _timestamp, _drawoverlay, isUnwrapped, frame_id,
                     fps, is_keyframe, held_buf);
}

void Canvas::displaySource(AVBufferRef *held, QString _timestamp, QString _drawoverlay, int frame_id, double fps,
                           bool is_keyframe, int scale_flags)
{
    live->take_source(held, _timestamp, _drawoverlay, frame_id, fps, is_keyframe, scale_flags);
}

// The kept picture converted straight into the window's pixels at `target`:
// only where that is what drawing `source` of it would give, pixel for pixel
// (the whole picture one to one into a plain window image, no transform but a
// move, nothing clipped, fully opaque).
bool Canvas::paint_source(QPainter *painter, const QRect &target, const QRect &source)
{
    const AVFrame *picture = new_display_thread::source_picture(live->held_source());
    if (!picture || source != QRect(0, 0, picture->width, picture->height) || target.size() != source.size())
        return false;
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
    if (!format || (format->flags & AV_PIX_FMT_FLAG_ALPHA))
        return false;
    if (painter->opacity() < 1.0 || painter->hasClipping()
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    QPaintEngine *engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *image = static_cast<QImage *>(device);
    const QImage::Format f = image->format();
    if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        || image->devicePixelRatio() != 1.0 || !image->isDetached())
        return false;
    const QTransform &transform = painter->deviceTransform();
    if (transform.type() > QTransform::TxTranslate)
        return false;
    const QPoint offset(int(transform.dx()), int(transform.dy()));
    if (offset.x() != transform.dx() || offset.y() != transform.dy())
        return false;
    const QRect device_rect = target.translated(offset);
    if (!image->rect().contains(device_rect))
        return false;
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty() && !(QRegion(device_rect) - clip).isEmpty())
        return false;
    WZScaler *converter = live->source_converter(picture);
    if (!converter)
        return false;
    const qsizetype stride = image->bytesPerLine();
    uchar *at = image->bits() + qsizetype(device_rect.y()) * stride + qsizetype(device_rect.x()) * 4;
    if (!converter->scale_into(picture, at, int(stride)))
        return false;
    live->count_source_paint();
    return true;
}

void Canvas::displayFrame(uint8_t *_frame, int _linesize, int frame_width, int frame_height,
                          QString _timestamp, QString _drawoverlay, bool isUnwrapped, int frame_id,
                          double fps, bool is_keyframe)
{
    displayFrame(_frame, _linesize, frame_width, frame_height, _timestamp, _drawoverlay, isUnwrapped,
                 frame_id, fps, is_keyframe, nullptr);
}

void Canvas::onReleaseDisplayBuf(AVBufferRef *buf)
{
    live->release_buf(buf);
}

void Canvas::displayError(QString error, QString error_message, bool is_opacity)
{
    if (!error.isEmpty()) {
        status_texts.publish_error_time(error);
        timestamp = error;
    }
    status_texts.show_error(error_message, is_opacity);
    update();
}

void Canvas::draw_black(QPainter *painter)
{
    // The same pixels as a black picture of the widget's size, without making one.
    painter->fillRect(rect(), Qt::black);
}

// A window paints every pixel itself (it is not erased first): what the picture
// leaves uncovered gets the background the window would have had.
void Canvas::fill_background(QPainter *painter, bool picture_drawn)
{
    if (!testAttribute(Qt::WA_OpaquePaintEvent))
        return;
    QRegion uncovered(rect());
    if (picture_drawn)
        uncovered -= opaque_picture_rect();
    const QBrush background = palette().brush(backgroundRole());
    for (const QRect &r : uncovered)
        painter->fillRect(r, background);
}

CanvasStatus::View Canvas::status_view() const
{
    CanvasStatus::View v;
    v.config = &cfg;
    v.timestamp = timestamp;
    v.widget = size();
    v.picture = picture_rect();
    return v;
}

void Canvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (ending) {
        draw_black(&painter);
        return;
    }
    const auto now = std::chrono::system_clock::now();
    paint_started_at = now;
    status_texts.roll_fps_window(now, paused);

    if (initial_repaint) {
        Http_singleton *context = Http_singleton::instance();
        log_info(QStringLiteral("] :: paint event :: initial repaint"));
        log_info(QStringLiteral("] :: paint event :: initial repaint :: check instance :: ")
                 + QString::number(context->get_canvas_count()));
        status_texts.clear_error();
        live->reset_buffers();
        log_info(QStringLiteral("] :: paint event :: initial repaint :: draw black image"));
        draw_black(&painter);
        if (context->is_kiosk_mode() && context->get_cameras_limit() > 0
            && context->get_canvas_count() > context->get_cameras_limit()) {
            if (go_retries <= 3) {
                ++go_retries;
                QTimer::singleShot(1000, Qt::PreciseTimer, this, &Canvas::go);
            } else {
                displayError(QStringLiteral("NO VIDEO"), QStringLiteral("VIDEO DISPLAY LIMITED"), true);
                lower_live_count();
                initial_repaint = false;
            }
            return;
        }
        if (is_stream_start()) {
            log_info(QStringLiteral("] :: paint event :: start decoding"));
            painter.end();
            // Cleared first: the start hands back queued events and must not
            // find this paint still initial.
            initial_repaint = false;
            recreate_stream();
        } else {
            log_info(QStringLiteral("] :: paint event :: start stream not set"));
        }
        return;
    }

    overlay_painter = display_running() || fullscreen ? &painter : nullptr;
    if (cfg.buffer_size_in_ms < 1) {
        const bool has_display = live->get_display_thread() != nullptr;
        fill_background(&painter, has_display);
        if (has_display)
            draw_image(&painter);
        if (first_frame_shown)
            status_texts.draw_centre_mark(&painter, ptz->native_ptz_usable(), ptz->gestures().is_hold_started());
        if (first_frame_shown && !shapes_text.isEmpty() && !zoom->is_zoomed())
            paint_shape_zones(&painter);
        if (ptz->gestures().is_hold_started() || ptz->area().isValid())
            ptz->draw_ptz_overlay(&painter, size(), status_texts.centre_circle());
        status_texts.draw_error_text(&painter);
        if (cfg.text_overlay && !cfg.bandeau_mode)
            status_texts.draw_status_header(&painter);
        if (!ptz->message().command.isEmpty() && !ptz->message().fault.isEmpty())
            status_texts.draw_ptz_status(&painter, ptz->message());
        if (cfg.draw_overlay)
            paint_draw_overlays(&painter);
        live->unlock_display();
    } else {
        const bool picture_due = (first_frame_shown || !status_texts.buffering_active()
                                  || status_texts.buffering_percent() == 100)
                                 && (live->get_display_thread() || fullscreen)
                                 && !timestamp.contains(QLatin1String("No Frame"));
        const bool picture_drawn = picture_due || (status_texts.error_shown() && !status_texts.error_text().isEmpty());
        fill_background(&painter, picture_drawn);
        if (picture_drawn)
            draw_image(&painter);
        if (first_frame_shown)
            status_texts.draw_centre_mark(&painter, ptz->native_ptz_usable(), ptz->gestures().is_hold_started());
        if (first_frame_shown && !shapes_text.isEmpty() && !zoom->is_zoomed())
            paint_shape_zones(&painter);
        if (ptz->gestures().is_hold_started() || ptz->area().isValid())
            ptz->draw_ptz_overlay(&painter, size(), status_texts.centre_circle());
        status_texts.draw_error_text(&painter);
        if (cfg.text_overlay && !cfg.bandeau_mode) {
            status_texts.draw_status_header(&painter);
            if (timestamp.contains(QLatin1String("REPLAY"))) {
                log_info(QStringLiteral("] :: paint event :: juste draw REPLAY"));
                live->replay_displayed();
            }
        }
        if (!ptz->message().command.isEmpty() && !ptz->message().fault.isEmpty())
            status_texts.draw_ptz_status(&painter, ptz->message());
        if (cfg.draw_overlay)
            paint_draw_overlays(&painter);
        painter.end();
        paint_latency_us = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now() - frame_received_at)
                               .count()
                           / 1000;
        emit send_duration(paint_latency_us);
    }
    overlay_painter = nullptr;
}
