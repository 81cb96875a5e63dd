// Frame display: the hand-over from the display thread, the two display
// buffers, the error overlay and the paint pass.
#include "canvas.h"

#include "frame.h"
#include "http_singleton.h"
#include "logger.h"
#include "new_display_thread.h"
#include "wzscaler.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QPaintEngine>
#include <QPainter>
#include <QTimer>

#include <chrono>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
const QString kPublishedFormat = QStringLiteral("yyyyMMddHHmmsszzz");
} // namespace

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
    if (frame_width == -99 && frame_height == -99) {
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
    buffering_active = 0;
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
    ++frames_accepted;
    dewarp_view_shown = dewarp_view ? 1 : 0;
    if (dewarp360 && dewarp_view)
        dewarp_update();
    error_shown = 0;
    if (text_overlay || time_overlay)
        publish_time(timestamp, _timestamp);
    timestamp = _timestamp;
    if (is_keyframe)
        keyframe_timestamp = _timestamp;
    if (draw_overlay)
        draw_overlay_text = _drawoverlay;
    if (!first_frame_shown) {
        log_info(QStringLiteral("] :: get display frame :: update displayer with frame ")
                 + QString::number(frame_id) + QStringLiteral(" timestamp : ") + _timestamp);
        first_frame_shown = 1;
        emit stream_ready();
    }
    if (fps > 0)
        fps_received = fps;
    if (frame_id > max_frame_id)
        max_frame_id = frame_id;
    update();
}

void Canvas::displayFrame(uint8_t *_frame, int _linesize, int frame_width, int frame_height,
                          QString _timestamp, QString _drawoverlay, bool, int frame_id, double fps,
                          bool is_keyframe, AVBufferRef *held_buf)
{
    if (!begin_picture(_frame != nullptr, frame_width, frame_height, _timestamp, frame_id))
        return;
    if (held_buf && held_buf->data) {
        const qint64 offset = _frame - held_buf->data;
        const qint64 needed = offset + qint64(_linesize) * (frame_height - 1) + qint64(frame_width) * 4;
        if (offset < 0 || _linesize < frame_width * 4 || qint64(held_buf->size) < needed) {
            log_warn(QStringLiteral("] :: get display frame :: frame ") + QString::number(frame_width)
                     + QLatin1Char('x') + QString::number(frame_height) + QStringLiteral(" linesize=")
                     + QString::number(_linesize) + QStringLiteral(" needs ") + QString::number(needed)
                     + QStringLiteral(" bytes from a buffer of ") + QString::number(held_buf->size)
                     + QStringLiteral(" bytes (offset ") + QString::number(offset)
                     + QStringLiteral(") :: frame ignored"));
            emit send_duration(0);
            return;
        }
    }
    drop_source();
    setFrameForDisplay(_frame, _linesize, frame_width, frame_height, held_buf);
    finish_picture(_timestamp, _drawoverlay, frame_id, fps, is_keyframe);
}

void Canvas::displaySource(AVBufferRef *held, QString _timestamp, QString _drawoverlay, int frame_id, double fps,
                           bool is_keyframe, int scale_flags)
{
    const AVFrame *picture = new_display_thread::source_picture(held);
    const bool has_data = picture && picture->data[0];
    if (!begin_picture(has_data, has_data ? picture->width : 0, has_data ? picture->height : 0, _timestamp,
                       frame_id))
        return;
    AVBufferRef *own = av_buffer_ref(held);
    if (!own) {
        emit send_duration(0);
        return;
    }
    {
        // The pictures converted before go back to their converters.
        QMutexLocker lock(&frame_mutex);
        clear_display_locked();
        display_source = own;
        display_source_flags = scale_flags;
    }
    finish_picture(_timestamp, _drawoverlay, frame_id, fps, is_keyframe);
}

void Canvas::drop_source()
{
    QMutexLocker lock(&frame_mutex);
    av_buffer_unref(&display_source);
}

QSize Canvas::shown_size_locked() const
{
    if (const AVFrame *picture = new_display_thread::source_picture(display_source))
        return QSize(picture->width, picture->height);
    const QImage &image = display_buffers[display_index];
    return image.isNull() ? QSize() : image.size();
}

WZScaler *Canvas::source_converter(const AVFrame *picture, int scale_flags)
{
    if (source_scaler && source_scaler_flags != scale_flags) {
        delete source_scaler;
        source_scaler = nullptr;
    }
    if (!source_scaler) {
        source_scaler = new WZScaler(nullptr);
        source_scaler->set_name(plugin_id);
        source_scaler->set_video_quality(scale_flags);
        source_scaler_flags = scale_flags;
    }
    source_scaler->setup_scaler(picture->width, picture->height, picture->width, picture->height, false,
                                AVPixelFormat(picture->format), AV_PIX_FMT_BGRA);
    return source_scaler->is_ready() ? source_scaler : nullptr;
}

// The kept picture becomes a converted one, for the painters that need its
// pixels (zoom, translucent or scaled drawing, another kind of window).
void Canvas::materialize_source()
{
    AVBufferRef *held;
    int flags;
    {
        QMutexLocker lock(&frame_mutex);
        held = display_source;
        flags = display_source_flags;
        display_source = nullptr;
    }
    const AVFrame *picture = new_display_thread::source_picture(held);
    if (!picture)
        return;
    WZScaler *converter = source_converter(picture, flags);
    const AVFrame *out = converter ? converter->scale(picture) : nullptr;
    if (out && out->data[0])
        setFrameForDisplay(out->data[0], out->linesize[0], out->width, out->height, out->buf[0]);
    else
        log_warn(QStringLiteral("] :: draw image :: decoded picture could not be converted"));
    av_buffer_unref(&held);
}

// The kept picture converted straight into the window's pixels at `target`:
// only where that is what drawing `source` of it would give, pixel for pixel
// (the whole picture one to one into a plain window image, no transform but a
// move, nothing clipped, fully opaque).
bool Canvas::paint_source(QPainter *painter, const QRect &target, const QRect &source)
{
    const AVFrame *picture = new_display_thread::source_picture(display_source);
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
    WZScaler *converter = source_converter(picture, display_source_flags);
    if (!converter)
        return false;
    const qsizetype stride = image->bytesPerLine();
    uchar *at = image->bits() + qsizetype(device_rect.y()) * stride + qsizetype(device_rect.x()) * 4;
    if (!converter->scale_into(picture, at, int(stride)))
        return false;
    ++source_paints;
    return true;
}

void Canvas::displayFrame(uint8_t *_frame, int _linesize, int frame_width, int frame_height,
                          QString _timestamp, QString _drawoverlay, bool isUnwrapped, int frame_id,
                          double fps, bool is_keyframe)
{
    displayFrame(_frame, _linesize, frame_width, frame_height, _timestamp, _drawoverlay, isUnwrapped,
                 frame_id, fps, is_keyframe, nullptr);
}

void Canvas::setFrameForDisplay(const uint8_t *data, int linesize, int width, int height, AVBufferRef *held_buf)
{
    const QString address = QString::number(reinterpret_cast<quintptr>(data), 16);
    if (width < 1 || height < 1 || !data) {
        logLine(QStringLiteral("[ERROR] Plugin [%1] :: setFrameForDisplay invalid args data=%2 w=%3 h=%4 "
                               "linesize=%5")
                    .arg(plugin_id, address)
                    .arg(width)
                    .arg(height)
                    .arg(linesize));
        reset_display_buffers();
        return;
    }
    if (linesize < width * 4) {
        logLine(QStringLiteral("[ERROR] Plugin [%1] :: setFrameForDisplay bad linesize=%2 (< %3) w=%4 h=%5 "
                               "data=%6")
                    .arg(plugin_id)
                    .arg(linesize)
                    .arg(width * 4)
                    .arg(width)
                    .arg(height)
                    .arg(address));
        reset_display_buffers();
        return;
    }
    if (adopt_display_buffer(data, linesize, width, height, held_buf))
        return;
    QMutexLocker lock(&frame_mutex);
    const int back = 1 - display_index;
    QImage &buffer = display_buffers[back];
    if (buffer.width() != width || buffer.height() != height || display_adopted[back]) {
        buffer = QImage(width, height, QImage::Format_RGB32);
        display_adopted[back] = false;
    }
    if (buffer.isNull()) {
        ++alloc_failures;
        if (alloc_failures == 1 || alloc_failures % 100 == 0)
            logLine(QStringLiteral("[ERROR] Plugin [%1] :: setFrameForDisplay allocation refusee %2x%3 (echec "
                                   "n%4) - image abandonnee, derniere image conservee")
                        .arg(plugin_id)
                        .arg(width)
                        .arg(height)
                        .arg(alloc_failures));
        return;
    }
    // The back buffer is never shared here (a paint's copy ends with the paint),
    // so bits() does not detach: this is the one copy of the picture.
    uchar *dst = buffer.bits();
    const qsizetype dst_stride = buffer.bytesPerLine();
    const size_t row_bytes = size_t(width) * 4;
    if (linesize == dst_stride) {
        std::memcpy(dst, data, row_bytes + size_t(dst_stride) * (height - 1));
    } else {
        for (int y = 0; y < height; ++y)
            std::memcpy(dst + y * dst_stride, data + qsizetype(y) * linesize, row_bytes);
    }
    display_index = back;
}

namespace {
void release_adopted(void *buffer)
{
    auto *ref = static_cast<AVBufferRef *>(buffer);
    av_buffer_unref(&ref);
}
} // namespace

// A picture in a counted buffer of the converter becomes the back buffer as it
// is: the canvas takes its own reference, and the converter, which never writes
// into a buffer still referenced, converts the next picture elsewhere. The
// picture this one replaces is let go at once, so that its buffer goes back to
// the converter: two pictures are held, the one shown and the one being made.
bool Canvas::adopt_display_buffer(const uint8_t *data, int linesize, int width, int height,
                                  AVBufferRef *held_buf)
{
    if (!held_buf || !held_buf->data || linesize % 4 != 0 || reinterpret_cast<quintptr>(data) % 4 != 0)
        return false;
    AVBufferRef *own = av_buffer_ref(held_buf);
    if (!own)
        return false;
    QImage picture(data, width, height, linesize, QImage::Format_RGB32, &release_adopted, own);
    if (picture.isNull()) {
        av_buffer_unref(&own);
        return false;
    }
    QMutexLocker lock(&frame_mutex);
    const int back = 1 - display_index;
    display_buffers[back] = std::move(picture);
    display_adopted[back] = true;
    if (display_adopted[display_index]) {
        display_buffers[display_index] = QImage();
        display_adopted[display_index] = false;
    }
    display_index = back;
    return true;
}

void Canvas::reset_display_buffers()
{
    QMutexLocker lock(&frame_mutex);
    clear_display_locked();
}

void Canvas::clear_display_locked()
{
    av_buffer_unref(&display_source);
    display_buffers[0] = QImage();
    display_buffers[1] = QImage();
    display_adopted[0] = display_adopted[1] = false;
    display_index = 0;
}

void Canvas::onReleaseDisplayBuf(AVBufferRef *buf)
{
    if (!buf)
        return;
    ++buffers_released;
    av_buffer_unref(&buf);
}

void Canvas::onDeleteConsumedFrame(Frame *f)
{
    ++frames_deleted;
    delete f;
}

void Canvas::speed_receive(double speed)
{
    stream_speed = QString::number(speed, 'g', 6);
}

QString Canvas::published_speed() const
{
    double value = stream_speed.toDouble() * 8;
    if (value >= 1024 && value < 1048576)
        value /= 1024;
    return QString::number(static_cast<qint64>(value));
}

void Canvas::publish_time(const QString &previous, const QString &current)
{
    bool changed = false;
    const QDateTime now = QDateTime::fromString(current, kTimeFormat);
    if (timestamp_signal_off) {
        changed = previous != current;
    } else if (send_timestamp) {
        const QDateTime before = QDateTime::fromString(previous, kTimeFormat);
        const QTime a = before.time();
        const QTime b = now.time();
        changed = a.hour() != b.hour() || a.minute() != b.minute() || a.second() != b.second();
    }
    if (changed)
        emit onchange_timestamp(now.toString(kPublishedFormat), QString::number(fps_shown, 'g', 6),
                                published_speed());
}

QString Canvas::status_error_text(const QString &message)
{
    if (!message.contains(QLatin1Char('_')))
        return message;
    for (const QChar c : message) {
        const bool ascii_word = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                                || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                                || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
        const bool other_word = c.unicode() > 127 && c.isLetterOrNumber();
        if (!ascii_word && !other_word)
            return message;
    }
    return QString(message).replace(QLatin1Char('_'), QLatin1Char(' '));
}

void Canvas::displayError(QString error, QString error_message, bool is_opacity)
{
    if (!error.isEmpty()) {
        const QDateTime time = QDateTime::fromString(error, kTimeFormat);
        if (send_timestamp && time.isValid())
            emit onchange_timestamp(time.toString(kPublishedFormat), QString::number(fps_shown, 'g', 6),
                                    published_speed());
        timestamp = error;
    }
    error_shown = 1;
    error_text = status_error_text(error_message);
    error_background_black = is_opacity ? 0 : 1;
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

void Canvas::draw_error_text(QPainter *painter)
{
    if (!error_shown || error_text.isEmpty())
        return;
    painter->setPen(Qt::white);
    QFont font = painter->font();
    font.setPointSize(20);
    painter->setFont(font);
    draw_text_at(painter, QPointF(width() / 2, height() / 2), Qt::AlignHCenter | Qt::AlignVCenter, error_text);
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
    if (now - fps_window_start >= std::chrono::nanoseconds(1101000000) && !paused) {
        fps_shown = fps_received;
        display_updates = 0;
        fps_window_start = now;
    }

    if (initial_repaint) {
        Http_singleton *context = Http_singleton::instance();
        log_info(QStringLiteral("] :: paint event :: initial repaint"));
        log_info(QStringLiteral("] :: paint event :: initial repaint :: check instance :: ")
                 + QString::number(context->get_canvas_count()));
        error_shown = 0;
        reset_display_buffers();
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
    if (buffer_size_in_ms < 1) {
        fill_background(&painter, display_thread != nullptr);
        if (display_thread)
            draw_image(&painter);
        if (first_frame_shown)
            draw_centre_mark(&painter);
        if (first_frame_shown && !shapes_text.isEmpty() && !zoom->is_zoomed())
            paint_shape_zones(&painter);
        if (ptz.is_hold_started() || area_rect.isValid())
            draw_ptz_overlay(&painter);
        draw_error_text(&painter);
        if (text_overlay && !bandeau_mode)
            draw_status_header(&painter);
        if (!ptz_message_command.isEmpty() && !ptz_message_fault.isEmpty())
            draw_ptz_status(&painter);
        if (draw_overlay)
            paint_draw_overlays(&painter);
        if (display_thread)
            display_thread->security_unlock_display();
    } else {
        const bool picture_due = (first_frame_shown || !buffering_active || buffering_percent == 100)
                                 && (display_thread || fullscreen)
                                 && !timestamp.contains(QLatin1String("No Frame"));
        const bool picture_drawn = picture_due || (error_shown && !error_text.isEmpty());
        fill_background(&painter, picture_drawn);
        if (picture_drawn)
            draw_image(&painter);
        if (first_frame_shown)
            draw_centre_mark(&painter);
        if (first_frame_shown && !shapes_text.isEmpty() && !zoom->is_zoomed())
            paint_shape_zones(&painter);
        if (ptz.is_hold_started() || area_rect.isValid())
            draw_ptz_overlay(&painter);
        draw_error_text(&painter);
        if (text_overlay && !bandeau_mode) {
            draw_status_header(&painter);
            if (timestamp.contains(QLatin1String("REPLAY"))) {
                log_info(QStringLiteral("] :: paint event :: juste draw REPLAY"));
                emit replay_frame_displayed();
            }
        }
        if (!ptz_message_command.isEmpty() && !ptz_message_fault.isEmpty())
            draw_ptz_status(&painter);
        if (draw_overlay)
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
