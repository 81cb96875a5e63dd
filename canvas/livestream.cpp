/*
 * Runs the display thread of one view and keeps the newest picture it delivers. recreate() decides
 * whether a new thread is needed: on OpenNow the caller goes on with open() and then run(), on
 * Deferred it waits for restart_due. Pictures come in through take_frame() as BGRA pixels or
 * through take_source() as a decoded picture, are stored under the mutex and announced with
 * picture(). Readers then ask current_image() or shown_size(), and materialize_source() turns a
 * decoded picture into pixels. stop_and_delete() ends the thread, or leaves a busy one to its
 * handback.
 */
#include "livestream.h"

#include "displaythreadhandback.h"
#include "frame.h"
#include "logger.h"
#include "new_display_thread.h"
#include "pagetext.h"
#include "wzscaler.h"
#include "wzstreamparser.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <cstring>

LiveStream::LiveStream(QObject *parent) : QObject(parent) {}

LiveStream::~LiveStream()
{
    // The thread goes first: stopping it delivers signals still queued to this object, and these
    // may store one more picture, which reset_buffers() then frees.
    if (display)
        stop_and_delete();
    reset_buffers();
    delete source_scaler;
    source_scaler = nullptr;
}

// The text passed in has to start with "]", which closes the bracket opened before the view's
// name.
void LiveStream::log_info(const QString &step) const
{
    logLine(QStringLiteral("[INFO] Plugin [") + log_name() + step);
}

void LiveStream::log_warn(const QString &step) const
{
    logLine(QStringLiteral("[WARN] Plugin [") + log_name() + step);
}

// Two settings with the same key can share a running stream. Settings left out of it, such as the
// video quality, do not force a new one by themselves. All values go into one arg() call, so a
// "%1" inside the request is not taken for a placeholder.
QString LiveStream::source_key(const Settings &settings)
{
    const StreamAddress &a = settings.address;
    return QStringLiteral("%1://%2:%3/%4|codec=%5|loop=%6|motion=%7|buf=%8")
        .arg(a.scheme(), a.host_text(), a.port_text(), a.request(), settings.codec.toLower(),
             settings.loop ? QStringLiteral("1") : QStringLiteral("0"),
             settings.motion ? QStringLiteral("1") : QStringLiteral("0"), QString::number(settings.buffer_ms));
}

new_display_thread *LiveStream::get_display_thread() const
{
    return display.data();
}

bool LiveStream::is_running() const
{
    return display && !display->is_stopped();
}

void LiveStream::set_display_size(QSize size, int zoom)
{
    if (display)
        display->set_display_size(size.width(), size.height(), true, zoom);
}

LiveStream::Recreate LiveStream::recreate(const Settings &settings, QSize size, int zoom)
{
    const QString wanted = source_key(settings);
    // While a recreate is pending the running thread has already been told to stop, so it cannot
    // be kept even if the key matches again.
    if (display && display->isRunning() && !recreate_pending && !key.isEmpty() && key == wanted) {
        ++streams_skipped;
        log_info(QStringLiteral("] :: recreate SKIPPED (source unchanged) :: skipped=")
                 + QString::number(streams_skipped) + QStringLiteral(" / created=")
                 + QString::number(streams_created) + QStringLiteral(" :: ~")
                 + QString::number(streams_skipped * 100) + QStringLiteral(" MB DPB saved")
                 + QStringLiteral(" :: new_size=") + QString::number(size.width()) + QLatin1Char('x')
                 + QString::number(size.height()) + QStringLiteral(" zoom=") + QString::number(zoom));
        display->set_display_size(size.width(), size.height(), true, zoom);
        return Recreate::Skipped;
    }
    log_info(QStringLiteral("] :: recreate NEEDED :: old=[")
             + (key.isEmpty() ? QStringLiteral("<first>") : PageText::for_log(key)) + QStringLiteral("] new=[")
             + PageText::for_log(wanted) + QStringLiteral("]") + QStringLiteral(" :: total_created=")
             + QString::number(streams_created + 1) + QStringLiteral(" / total_skipped=")
             + QString::number(streams_skipped));
    // Stored before the old thread has gone, so during a deferred recreate the key already names
    // the stream to come.
    key = wanted;
    ++streams_created;

    if (display && display->isRunning()) {
        // Connected once per pending recreate: three requests while the old thread ends still give
        // one restart_due.
        if (!recreate_pending) {
            recreate_pending = true;
            log_info(QStringLiteral("] :: recreate async :: wait for finished"));
            connect(display.data(), &QObject::destroyed, this, [this]() {
                recreate_pending = false;
                display = nullptr;
                log_info(QStringLiteral("] :: recreate async :: start"));
                emit restart_due();
            });
        }
        // Queued, so the stop is carried out from the thread object's event loop and not inside
        // this call.
        QMetaObject::invokeMethod(display.data(), "set_stop", Qt::QueuedConnection);
        return Recreate::Deferred;
    }
    if (display)
        stop_and_delete();
    return Recreate::OpenNow;
}

// Only creates and connects the thread; run() configures and starts it. Until then controlled is
// false, and pause(), resume(), stop() and the similar calls do nothing.
void LiveStream::open(const Settings &settings)
{
    emit status(QStringLiteral("connecting"));
    opened = settings;
    controlled = false;
    auto *thread = new new_display_thread();
    display = thread;
    // Made without a parent, so it can outlive this object and still take back what a thread that
    // is ending sends.
    handback = new DisplayThreadHandback(thread, this);
    connect(thread, &QObject::destroyed, this, &LiveStream::on_destroyed);
    connect(thread, &new_display_thread::send_streamparser_scaler_dewrap, this, &LiveStream::dewarp_size);
}

// Returns the buffer time really used, which is 0 for a stream that is not paced. Without a thread
// it returns the time that was asked for.
int LiveStream::run(QSize size, int zoom)
{
    new_display_thread *thread = display.data();
    if (!thread)
        return opened.buffer_ms;
    controlled = true;
    thread->set_buffer(opened.buffer_ms);
    thread->set_view_name(log_name());
    thread->set_video_quality(opened.video_quality);

    // Connected before the thread starts, because a signal emitted with no receiver is lost.
    connect(thread, &new_display_thread::set_codec_size, this, &LiveStream::codec_size);
    connect(thread, &new_display_thread::send_displayError, this, &LiveStream::error);
    connect(thread, &new_display_thread::send_streamparser_speed, this, &LiveStream::speed);
    connect(thread, &new_display_thread::send_streamparser_stop_buffering, this, &LiveStream::buffering_stopped);
    connect(thread, &new_display_thread::set_display_frame, this, &LiveStream::take_frame);
    connect(thread, &new_display_thread::set_display_source, this, &LiveStream::take_source);
    thread->set_deferred_conversion(true);
    // The buffer references and consumed frames go through the handback (see its class).
    connect(thread, &new_display_thread::send_status_message, this, &LiveStream::status);
    connect(thread, &new_display_thread::send_buffering, this, &LiveStream::buffering);
    connect(thread, &new_display_thread::error, this, &LiveStream::no_frame);
    connect(thread, &new_display_thread::can_delete, this, &LiveStream::delete_display_thread);

    const QString codec_lower = opened.codec.toLower();
    // An "h264" stream with 500 ms is paced: the thread is started and 500 returned. "MJPEG" with
    // 500 ms is not: the buffer is set to 0, only the stream parser is started and 0 is returned.
    const bool paced = opened.buffer_ms > 0 && !codec_lower.contains(QLatin1String("mjpeg"));
    if (!paced) {
        thread->set_buffer(0);
        opened.buffer_ms = 0;
        log_info(QStringLiteral("] :: set buffer size to ") + QString::number(opened.buffer_ms));
    }
    thread->init_stream_parser(opened.address, codec_lower, opened.loop, opened.proxy_host, opened.proxy_port,
                               opened.use_proxy, opened.token);
    if (size.isValid())
        thread->set_display_size(size.width(), size.height(), true, zoom);
    if (paced)
        thread->start(QThread::InheritPriority);
    else
        thread->start_stream_parser();
    return opened.buffer_ms;
}

// Also runs inside stop_and_delete() when that deletes an idle thread, which is how the
// "disconnected" status goes out on that path.
void LiveStream::on_destroyed()
{
    logLine(QStringLiteral("[INFO] Display [") + log_name()
            + QStringLiteral("] :: destroyed :: send status message disconnected"));
    emit status(QStringLiteral("disconnected"));
    display = nullptr;
}

// Tells the thread to stop, delivers what it has queued, then either deletes it or, when it is
// still busy, hands it to the handback. The counters taken on the way serve only the log line at
// the end.
void LiveStream::stop_and_delete()
{
    if (!display)
        return;
    new_display_thread *thread = display.data();
    if (!thread->is_stopped())
        thread->set_stop();

    // Only the queued signals are handed back here (no paint runs inside a teardown).
    const quint32 frames0 = frames_deleted;
    const quint32 bufs0 = buffers_released;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (handback)
        QCoreApplication::sendPostedEvents(handback, QEvent::MetaCall);
    const quint32 frames1 = frames_deleted;
    const quint32 bufs1 = buffers_released;

    const WZStreamParser *reader = thread->parser();
    // The reader runs on its own, so both must have ended before the thread can be deleted here
    // without a wait.
    const bool busy = thread->isRunning() || (reader && reader->isRunning());
    if (busy) {
        // Still ending: never wait for it here. The handback deletes it once it has
        // ended and frees what it hands back from now on; this object forgets it.
        disconnect(thread, nullptr, this, nullptr);
        // The disconnect above also removed the lambda of recreate() that would have cleared this
        // flag. Left set, it would stop later calls from skipping and from connecting anew.
        recreate_pending = false;
        // retire() detaches the handback from this stream before it frees what is queued, so those
        // frames and buffers do not show in the counters below.
        if (handback)
            handback->retire();
        handback = nullptr;
        display = nullptr;
        // on_destroyed() is disconnected by now, so the status has to be sent from here.
        emit status(QStringLiteral("disconnected"));
    } else {
        delete thread;
        display = nullptr;
    }
    const quint32 frames2 = frames_deleted;
    const quint32 bufs2 = buffers_released;
    // A second round, for what the thread handed back while it was being deleted.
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

// Answers the thread's can_delete signal. The request may find the thread already gone, which is
// only logged.
void LiveStream::delete_display_thread()
{
    log_info(QStringLiteral("] :: delete display thread"));
    if (display)
        stop_and_delete();
    else
        log_warn(QStringLiteral("] :: delete display thread :: display thread already deleted"));
}

void LiveStream::pause()
{
    // A thread that open() made but run() has not yet set up is left alone.
    if (display && controlled)
        display->set_pause();
}

void LiveStream::resume()
{
    if (display && controlled)
        display->start();
}

void LiveStream::stop()
{
    if (display && controlled)
        display->set_stop();
}

void LiveStream::shown()
{
    if (display && controlled)
        display->get_display_show();
}

void LiveStream::hidden(bool paused)
{
    if (display && controlled)
        display->get_display_hidden(paused);
}

void LiveStream::report_duration(qlonglong duration)
{
    if (display && controlled)
        display->get_duration(duration);
}

void LiveStream::replay_displayed()
{
    if (display && controlled)
        display->get_replay_frame_displayed();
}

void LiveStream::unlock_display()
{
    // Unlike the calls above, this one does not wait for run().
    if (display)
        display->security_unlock_display();
}

// --- Pictures ---

bool LiveStream::passes(bool has_data, int width, int height, const QString &timestamp, int frame_id) const
{
    // A filter that is set replaces the default test altogether. If it lets an empty picture
    // through, set_frame() logs it and clears the buffers.
    if (accept)
        return accept(has_data, width, height, timestamp, frame_id);
    return has_data && width > 0 && height > 0;
}

// Checks that the picture lies inside its buffer, stores it and announces it. Without a held
// buffer there is no size to check against, and the picture goes straight to set_frame().
void LiveStream::take_frame(uint8_t *frame, int linesize, int width, int height, QString timestamp,
                            QString drawoverlay, bool, int frame_id, double fps, bool is_keyframe,
                            AVBufferRef *held_buf)
{
    if (!passes(frame != nullptr, width, height, timestamp, frame_id))
        return;
    if (held_buf && held_buf->data) {
        const qint64 offset = frame - held_buf->data;
        // The last row counts only its pixels, since padding need not follow it: 100x10 with 448
        // bytes a line at offset 0 needs 448 * 9 + 400 = 4432 bytes.
        const qint64 needed = offset + qint64(linesize) * (height - 1) + qint64(width) * 4;
        if (offset < 0 || linesize < width * 4 || qint64(held_buf->size) < needed) {
            log_warn(QStringLiteral("] :: get display frame :: frame ") + QString::number(width) + QLatin1Char('x')
                     + QString::number(height) + QStringLiteral(" linesize=") + QString::number(linesize)
                     + QStringLiteral(" needs ") + QString::number(needed) + QStringLiteral(" bytes from a buffer of ")
                     + QString::number(held_buf->size) + QStringLiteral(" bytes (offset ") + QString::number(offset)
                     + QStringLiteral(") :: frame ignored"));
            // Nothing has been stored yet, so the previous picture stays.
            emit refused();
            return;
        }
    }
    // shown_size() and the diagnostics prefer a held decoded picture, so an older one would hide
    // the picture stored next.
    drop_source();
    set_frame(frame, linesize, width, height, held_buf);
    ++frames_accepted;
    // Emitted with the mutex free: a directly connected slot may call current_image(), which locks
    // it.
    emit picture(timestamp, drawoverlay, frame_id, fps, is_keyframe);
}

// Keeps a reference to the decoded picture without converting it. The pixels are made only when
// materialize_source() is called.
void LiveStream::take_source(AVBufferRef *held, QString timestamp, QString drawoverlay, int frame_id, double fps,
                             bool is_keyframe, int scale_flags)
{
    const AVFrame *decoded = new_display_thread::source_picture(held);
    const bool has_data = decoded && decoded->data[0];
    if (!passes(has_data, has_data ? decoded->width : 0, has_data ? decoded->height : 0, timestamp, frame_id))
        return;
    // The caller's reference is given back separately, so this object needs its own to keep the
    // picture alive.
    AVBufferRef *own = av_buffer_ref(held);
    if (!own) {
        emit refused();
        return;
    }
    {
        // The pictures converted before go back to their converters.
        QMutexLocker lock(&mutex);
        // Clears and stores under one lock, so no reader sees the gap in between. It also drops
        // the reference source held, which the assignment would otherwise leak.
        clear_locked();
        source = own;
        source_flags = scale_flags;
    }
    ++frames_accepted;
    emit picture(timestamp, drawoverlay, frame_id, fps, is_keyframe);
}

void LiveStream::release_buf(AVBufferRef *buf)
{
    if (!buf)
        return;
    // Null buffers are not counted, so the total matches the references really dropped.
    ++buffers_released;
    av_buffer_unref(&buf);
}

void LiveStream::delete_frame(Frame *frame)
{
    ++frames_deleted;
    delete frame;
}

void LiveStream::drop_source()
{
    QMutexLocker lock(&mutex);
    // Sets source to null as well, and does nothing when it is null already.
    av_buffer_unref(&source);
}

// The copy shares its pixels with the slot and keeps them alive after the lock is released, even
// if the slot is replaced meanwhile. It is null after take_source() until materialize_source() has
// run.
QImage LiveStream::current_image() const
{
    QMutexLocker lock(&mutex);
    return buffers[index];
}

QSize LiveStream::shown_size() const
{
    QMutexLocker lock(&mutex);
    // A decoded picture that is waiting is newer than the buffers, which take_source() emptied, so
    // its size comes first.
    if (const AVFrame *decoded = new_display_thread::source_picture(source))
        return QSize(decoded->width, decoded->height);
    const QImage &image = buffers[index];
    return image.isNull() ? QSize() : image.size();
}

// Keeps one converter from picture to picture and makes a new one only when the scale flags
// change. Input and output size are the same, so only the pixel format changes, to BGRA. Returns
// null when the converter cannot be set up.
WZScaler *LiveStream::source_converter(const AVFrame *decoded)
{
    if (source_scaler && source_scaler_flags != source_flags) {
        delete source_scaler;
        source_scaler = nullptr;
    }
    if (!source_scaler) {
        source_scaler = new WZScaler(nullptr);
        source_scaler->set_name(log_name());
        source_scaler->set_video_quality(source_flags);
        source_scaler_flags = source_flags;
    }
    source_scaler->setup_scaler(decoded->width, decoded->height, decoded->width, decoded->height, false,
                                AVPixelFormat(decoded->format), AV_PIX_FMT_BGRA);
    return source_scaler->is_ready() ? source_scaler : nullptr;
}

// For the painters that need the picture's pixels (zoom, translucent or scaled
// drawing, another kind of window).
void LiveStream::materialize_source()
{
    AVBufferRef *held;
    {
        // The reference is moved out under the lock and converted without it. set_frame() locks
        // the same mutex, which is not recursive, so holding it any longer would deadlock.
        QMutexLocker lock(&mutex);
        held = source;
        source = nullptr;
    }
    const AVFrame *decoded = new_display_thread::source_picture(held);
    if (!decoded)
        return;
    WZScaler *converter = source_converter(decoded);
    const AVFrame *out = converter ? converter->scale(decoded) : nullptr;
    // Passing the output's own buffer lets adopt_buffer() take the picture without a copy.
    if (out && out->data[0])
        set_frame(out->data[0], out->linesize[0], out->width, out->height, out->buf[0]);
    else
        log_warn(QStringLiteral("] :: draw image :: decoded picture could not be converted"));
    // Dropped only now, because the decoded picture is read during the conversion.
    av_buffer_unref(&held);
}

// Stores a BGRA picture as the current one, by reference if adopt_buffer() accepts it and by copy
// otherwise. Invalid arguments clear both buffers, so nothing old stays on show, while a failed
// allocation keeps the last picture.
void LiveStream::set_frame(const uint8_t *data, int linesize, int width, int height, AVBufferRef *held_buf)
{
    const QString address = QString::number(reinterpret_cast<quintptr>(data), 16);
    if (width < 1 || height < 1 || !data) {
        logLine(QStringLiteral("[ERROR] Plugin [%1] :: setFrameForDisplay invalid args data=%2 w=%3 h=%4 "
                               "linesize=%5")
                    .arg(log_name(), address)
                    .arg(width)
                    .arg(height)
                    .arg(linesize));
        reset_buffers();
        return;
    }
    if (linesize < width * 4) {
        logLine(QStringLiteral("[ERROR] Plugin [%1] :: setFrameForDisplay bad linesize=%2 (< %3) w=%4 h=%5 "
                               "data=%6")
                    .arg(log_name())
                    .arg(linesize)
                    .arg(width * 4)
                    .arg(width)
                    .arg(height)
                    .arg(address));
        reset_buffers();
        return;
    }
    if (adopt_buffer(data, linesize, width, height, held_buf))
        return;
    QMutexLocker lock(&mutex);
    // The new picture is built in the slot that is not shown, and index moves to it only once the
    // copy is complete.
    const int back = 1 - index;
    QImage &buffer = buffers[back];
    // An adopted slot is replaced even when its size fits: its memory belongs to the converter and
    // must not be written.
    if (buffer.width() != width || buffer.height() != height || adopted[back]) {
        buffer = QImage(width, height, QImage::Format_RGB32);
        adopted[back] = false;
    }
    if (buffer.isNull()) {
        ++alloc_failures;
        // Logs failures 1, 100, 200 and so on, so that a lasting shortage does not fill the log.
        if (alloc_failures == 1 || alloc_failures % 100 == 0)
            logLine(QStringLiteral("[ERROR] Plugin [%1] :: setFrameForDisplay allocation refusee %2x%3 (echec "
                                   "n%4) - image abandonnee, derniere image conservee")
                        .arg(log_name())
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
        // The strides differ, so the padding is left out row by row: with 448 bytes a line and 100
        // pixels, 400 bytes of each row are copied.
        for (int y = 0; y < height; ++y)
            std::memcpy(dst + y * dst_stride, data + qsizetype(y) * linesize, row_bytes);
    }
    index = back;
}

namespace {
// QImage calls this when the last copy of an adopted picture goes, which may be after its slot has
// been replaced. It drops the reference taken in adopt_buffer().
void release_adopted(void *buffer)
{
    auto *ref = static_cast<AVBufferRef *>(buffer);
    av_buffer_unref(&ref);
}
} // namespace

// A picture in a counted buffer of the converter becomes the back buffer as it
// is: this object takes its own reference, and the converter, which never
// writes into a buffer still referenced, converts the next picture elsewhere.
// The picture this one replaces is let go at once, so that its buffer goes back
// to the converter: two pictures are held, the one shown and the one being made.
bool LiveStream::adopt_buffer(const uint8_t *data, int linesize, int width, int height, AVBufferRef *held_buf)
{
    // QImage needs 32-bit aligned data and lines. On false the caller copies the picture instead.
    if (!held_buf || !held_buf->data || linesize % 4 != 0 || reinterpret_cast<quintptr>(data) % 4 != 0)
        return false;
    AVBufferRef *own = av_buffer_ref(held_buf);
    if (!own)
        return false;
    // The data is passed as const, so a write through the image would make a private copy and
    // leave the converter's buffer untouched.
    QImage image(data, width, height, linesize, QImage::Format_RGB32, &release_adopted, own);
    if (image.isNull()) {
        // A null image never took over the reference, so it is dropped by hand.
        av_buffer_unref(&own);
        return false;
    }
    QMutexLocker lock(&mutex);
    const int back = 1 - index;
    buffers[back] = std::move(image);
    adopted[back] = true;
    // index still names the old picture here, so this must come before it is changed. A slot
    // holding a copied picture is left as it is, and set_frame() can write into its memory again.
    if (adopted[index]) {
        buffers[index] = QImage();
        adopted[index] = false;
    }
    index = back;
    return true;
}

void LiveStream::reset_buffers()
{
    QMutexLocker lock(&mutex);
    clear_locked();
}

// The caller must hold the mutex. take_source() uses this directly because reset_buffers() would
// lock it a second time.
void LiveStream::clear_locked()
{
    av_buffer_unref(&source);
    buffers[0] = QImage();
    buffers[1] = QImage();
    adopted[0] = adopted[1] = false;
    index = 0;
}

QString LiveStream::buffer_diagnostics(int zones) const
{
    // A decoded picture held for the paint stands in the current buffer's place.
    QMutexLocker lock(&mutex);
    int w[2], h[2];
    qint64 bytes[2];
    for (int i = 0; i < 2; ++i) {
        w[i] = buffers[i].width();
        h[i] = buffers[i].height();
        bytes[i] = buffers[i].sizeInBytes();
    }
    // The current slot's figures are replaced by those of the decoded picture. Its bytes are the
    // sum of the buffers behind its planes, with unused entries counted as 0.
    if (const AVFrame *decoded = new_display_thread::source_picture(source)) {
        w[index] = decoded->width;
        h[index] = decoded->height;
        bytes[index] = 0;
        for (const AVBufferRef *plane : decoded->buf)
            bytes[index] += plane ? qint64(plane->size) : 0;
    }
    return QStringLiteral("disp[0]=%1x%2:%3 disp[1]=%4x%5:%6 cur=%7 allocfail=%8 shapes=%9/%10")
        .arg(w[0])
        .arg(h[0])
        .arg(bytes[0])
        .arg(w[1])
        .arg(h[1])
        .arg(bytes[1])
        .arg(index)
        .arg(alloc_failures)
        .arg(zones)
        .arg(zones);
}
