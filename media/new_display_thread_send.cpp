/*
 * Brings pictures to the view along two routes. send_frame() checks a decoded frame, scales it
 * unless it is BGRA already, and emits it; forward_direct_picture() and
 * get_streamparser_source_decoded() bypass the scaler and must get through pass_direct_gate()
 * first. On both routes the picture signal is followed by release_display_buf with the same buffer
 * reference. The routes share m_gate, which get_duration() reopens when the view reports a paint,
 * and m_times, which notes the timestamps sent.
 */
#include "new_display_thread.h"

#include "logger.h"
#include "wzscaler.h"
#include "wzstreamparser.h"

#include <QMutexLocker>

extern "C" {
#include <libavutil/pixdesc.h>
}

// The pixel format comes from F, not from pix_fmt. Steps 1 and 3 return before the first-frame
// flag and the gate are touched, so a rejected frame leaves both as they were.
void new_display_thread::send_frame(Frame *F, AVFrame *picture, int width, int height, AVPixelFormat pix_fmt,
                                    bool is_keyframe)
{
    Q_UNUSED(pix_fmt);
    // 1. No picture.
    if (!picture) {
        log("[ERROR]", QStringLiteral("] :: frame is NULL"));
        ++m_send_error_count;
        return;
    }
    // 2. Time text.
    const char *text = F->get_time_text();
    // A null time text is replaced because QString::fromUtf8() would turn it into an empty string.
    const QString time_text = text ? QString::fromUtf8(text) : QStringLiteral("ERROR");
    // 3. Size.
    if (width < 1 || width > 999999999 || height < 1 || height > 999999999) {
        emit send_displayError(time_text, QStringLiteral("Decoded frame size %1x%2").arg(width).arg(height), true);
        ++m_send_error_count;
        return;
    }
    AVFrame *scaled = nullptr;
    // Owned by this function until step 10 hands it over; step 12 drops it when the picture did
    // not leave (hidden view or repeated time).
    AVBufferRef *ref = nullptr;
    if (!picture->data[0]) {
        // 4. No data.
        if (m_first_frame.load())
            log("[WARN]", QStringLiteral("] :: send frame :: frame data is NULL"));
        ++m_send_error_count;
    } else {
        // The reader converted the picture to the shown size already: it is sent
        // as it is (the reader keeps the decoded picture for snapshots).
        const bool converted = F->get_pix_fmt() == AV_PIX_FMT_BGRA;
        // 5. Scaler.
        if (!converted && m_scaling.needs_setup(width, height, F->get_pix_fmt()))
            setup_scaler(width, height, AVPixelFormat(F->get_pix_fmt()));
        // 6. Scale.
        scaled = converted ? picture : m_scaling.scale(picture);
        if (!scaled || !scaled->data[0]) {
            if (m_first_frame.load())
                log("[WARN]", QStringLiteral("] :: send frame :: scale_frame returned null"));
            ++m_send_error_count;
            // A null scaled makes step 10 send nothing, while the codec size, the first-frame log
            // and the tag are still handled.
            scaled = nullptr;
        } else {
            // Adds a reference to the pixel buffer without copying it, so the memory outlives this
            // call while the view reads it. A picture without a counted buffer leaves with a null
            // ref.
            if (scaled->buf[0])
                ref = av_buffer_ref(scaled->buf[0]);
            if (!converted)
                m_last.set_last_frame(picture);
        }
        // 7. Codec size.
        if (m_first_frame.load() || F->get_codec_width() != m_scaling.source_width()
            || F->get_codec_height() != m_scaling.source_height()) {
            // A codec size of 0 or less is not announced, but the source, frame rate and queue
            // limit below are updated all the same.
            if (F->get_codec_width() > 0 && F->get_codec_height() > 0) {
                emit set_codec_size(F->get_codec_width(), F->get_codec_height());
                emit send_streamparser_scaler_dewrap(F->get_codec_width(), F->get_codec_height());
            }
            // set_display_size() reads this source back to set up the scaler without waiting for a
            // frame.
            m_scaling.set_source(F->get_codec_width(), F->get_codec_height(), F->get_pix_fmt());
            m_network_fps = F->get_fps();
            // The limit depends on the frame rate, so it is worked out again with each new source;
            // the parser then gets the value the queue reports, which keeps the two in step.
            m_queue.set_max_list_size(FrameQueue::max_list_size_for(F->get_fps(), m_buffer.load()));
            if (WZStreamParser *parser = m_parser.load())
                parser->set_max_list_size(m_queue.get_max_list_size());
        }
        // 8. First frame.
        if (m_first_frame.load())
            log("[INFO]", QStringLiteral("] :: send frame :: send to display frame %1 :: codec %2x%3 :: scaled=%4x%5")
                              .arg(F->get_frame_id())
                              .arg(F->get_codec_width())
                              .arg(F->get_codec_height())
                              .arg(scaled ? scaled->width : width)
                              .arg(scaled ? scaled->height : height));
        // 9.
        m_first_frame.store(false);
        // Must come before the emit: closing afterwards could wipe out a paint reported during the
        // handover.
        m_gate.set_open(false);
        // 10. Emit.
        if (scaled) {
            // Reset by each usable picture, even for a hidden view, so the count shows the
            // failures since the last good one.
            m_send_error_count = 0;
            if (!m_hidden.load()) {
                if (!m_times.note_if_new(time_text, F->get_frame_id(), is_keyframe)) {
                    // A repeated picture is not emitted, so no paint will be reported for it;
                    // without this the gate would stay closed.
                    m_gate.open();
                    // Ten repeats in a row pass without delay; from the eleventh on each waits up
                    // to 100 ms, less if the clock is woken.
                    if (++m_duplicate_count > 10)
                        m_clock.wait_ms(100);
                } else {
                    m_duplicate_count = 0;
                    // Counted before the emit. If the paint were reported first, painted() would
                    // hold the count at 0 and sent() would then leave it at 1 for a picture
                    // already painted.
                    m_gate.sent(m_clock.now());
                    emit set_display_frame(scaled->data[0], scaled->linesize[0], scaled->width, scaled->height,
                                           time_text, F->get_drawoverlay(), false, F->get_frame_id(), m_network_fps,
                                           is_keyframe, ref);
                    emit release_display_buf(ref);
                    // The reference now belongs to the receivers; clearing it keeps step 12 from
                    // dropping it a second time.
                    ref = nullptr;
                    // exchange() clears the flag as it reads it, so the end of one buffering phase
                    // is announced once.
                    if (m_buffering.exchange(false))
                        emit send_buffering(false, 100.0);
                }
            }
        }
    }
    // 11. Tag.
    const QString tag = F->get_frametag();
    // Also reached for hidden, repeated and unscalable pictures, so the tag does not depend on a
    // picture being sent.
    if (!tag.isEmpty())
        emit send_displayError(time_text, tag.contains(QLatin1String("noobjects")) ? QStringLiteral("NO ACTIVITY") : tag,
                               true);
    // 12.
    if (ref)
        av_buffer_unref(&ref);
}

// On false nothing was noted and the caller must not emit, but still has to release what it holds.
// A placeholder leaves the gate open, so the real picture after it need not wait for a paint.
bool new_display_thread::pass_direct_gate(const QString &timestamp, bool is_keyframe, bool placeholder)
{
    if (!m_gate.pass_direct())
        return false;
    m_times.note(timestamp, is_keyframe);
    // The gate closes before the picture leaves, so that a paint reported while
    // it is being handed over opens it again.
    m_gate.set_open(placeholder);
    return true;
}

void new_display_thread::send_direct_tag(const QString &timestamp, const QString &frametag)
{
    if (!frametag.isEmpty())
        emit send_displayError(timestamp,
                               frametag.toLower() == QLatin1String("noobjects") ? QStringLiteral("NO ACTIVITY")
                                                                                : frametag,
                               true);
}

// Takes over the caller's reference in held_buf, which may be null: it is either dropped here on
// refusal or passed on with the signals.
void new_display_thread::forward_direct_picture(uint8_t *_frame, int _linesize, QString _timestamp,
                                                QString _drawoverlay, bool isUnwrapped, int frame_id, int width,
                                                int height, double fps, QString _frametag, bool is_keyframe,
                                                AVBufferRef *held_buf)
{
    if (!pass_direct_gate(_timestamp, is_keyframe, width == PlaceholderSize && height == PlaceholderSize)) {
        if (held_buf)
            av_buffer_unref(&held_buf);
        return;
    }
    emit set_display_frame(_frame, _linesize, width, height, _timestamp, _drawoverlay, isUnwrapped, frame_id, fps,
                           is_keyframe, held_buf);
    emit release_display_buf(held_buf);
    send_direct_tag(_timestamp, _frametag);
}

namespace {
// Here data is the AVFrame structure itself, not pixels. Called when the last reference to the
// wrapping buffer goes; freeing the frame drops its own references to the picture.
void free_source_picture(void *, uint8_t *data)
{
    auto *picture = reinterpret_cast<AVFrame *>(data);
    av_frame_free(&picture);
}
} // namespace

// Wraps a clone of the frame in an AVBufferRef, so that a whole decoded picture can be released
// the same way as a pixel buffer. For a reference-counted frame the clone shares the pixels.
// Returns null for a null picture or a failed allocation.
AVBufferRef *new_display_thread::hold_source_picture(const AVFrame *picture)
{
    AVFrame *copy = picture ? av_frame_clone(picture) : nullptr;
    if (!copy)
        return nullptr;
    AVBufferRef *held = av_buffer_create(reinterpret_cast<uint8_t *>(copy), sizeof(AVFrame), &free_source_picture,
                                         nullptr, AV_BUFFER_FLAG_READONLY);
    // When av_buffer_create() fails it does not run the free callback, so the clone is still ours
    // to free.
    if (!held)
        av_frame_free(&copy);
    return held;
}

void new_display_thread::get_streamparser_source_decoded(const AVFrame *picture, QString timestamp,
                                                         QString drawoverlay, int frame_id, double fps,
                                                         QString frametag, bool is_keyframe, int scale_flags)
{
    // Asked before the clone is made, so a refused picture costs no allocation.
    if (!pass_direct_gate(timestamp, is_keyframe, false))
        return;
    AVBufferRef *held = hold_source_picture(picture);
    if (!held) {
        // Nothing leaves: the gate opens again for the next picture.
        m_gate.open();
        log("[WARN]", QStringLiteral("] :: send frame :: decoded picture could not be held"));
        return;
    }
    emit set_display_source(held, timestamp, drawoverlay, frame_id, fps, is_keyframe, scale_flags);
    emit release_display_buf(held);
    send_direct_tag(timestamp, frametag);
}

void new_display_thread::setup_scaler(int w, int h, AVPixelFormat origin_pix_fmt)
{
    const DisplayScaling::Setup setup = m_scaling.setup(w, h, origin_pix_fmt, m_view_name);
    // The name is null for a format FFmpeg does not know, hence the fallback in the log.
    const char *name = av_get_pix_fmt_name(origin_pix_fmt);
    log("[INFO]", QStringLiteral("] :: setup scaler :: src %1x%2 -> dst %3x%4 ar=%5 q=%6 fmt=%7")
                      .arg(w)
                      .arg(h)
                      .arg(setup.width)
                      .arg(setup.height)
                      .arg(setup.keep_aspect ? 1 : 0)
                      .arg(setup.flags)
                      .arg(name ? QString::fromLatin1(name) : QStringLiteral("unknown")));
}

void new_display_thread::set_display_size(int width, int height, bool keep_aspect, int zoom)
{
    if (!m_scaling.set_display_size(width, height, keep_aspect, zoom))
        return;
    // The reader's decoder converts straight to the shown size, in both modes.
    if (WZStreamParser *parser = m_parser.load()) {
        const QSize shown = m_scaling.reader_output_size();
        parser->set_output_size(shown.width(), shown.height(), m_scaling.keep_aspect());
    }
    // With a buffer of 0 and a known source the scaler is set up at once; otherwise send_frame()
    // does it when needs_setup() asks for it.
    if (m_buffer.load() == 0 && m_scaling.source_width() > 0 && m_scaling.source_height() > 0)
        setup_scaler(m_scaling.source_width(), m_scaling.source_height(), AVPixelFormat(m_scaling.source_pix_fmt()));
}

// Scaler sizes read -1 until it is ready. Each arg() fills the lowest marker left, so the
// arguments must stay in marker order.
QString new_display_thread::get_diagnostics()
{
    const int n = m_queue.size();
    WZScaler *scaler = m_scaling.scaler();
    const bool ready = scaler->is_ready();
    QString text = QStringLiteral("buf=%1/%2 plugin=%3x%4 scaler=%5x%6->%7x%8 netfps=%9 errs=%10 hidden=%11")
                       .arg(n)
                       .arg(m_queue.get_max_list_size())
                       .arg(m_scaling.display_width())
                       .arg(m_scaling.display_height())
                       .arg(ready ? scaler->get_src_width() : -1)
                       .arg(ready ? scaler->get_src_height() : -1)
                       .arg(ready ? scaler->get_dst_width() : -1)
                       .arg(ready ? scaler->get_dst_height() : -1)
                       .arg(m_network_fps, 0, 'f', 1)
                       .arg(m_send_error_count)
                       .arg(m_hidden.load() ? 1 : 0);
    if (WZStreamParser *parser = m_parser.load())
        text += QStringLiteral(" parser{") + parser->get_diagnostics() + QLatin1Char('}');
    else
        text += QStringLiteral(" parser=null");
    return text;
}

// Opens the gate without lowering the in-flight count, unlike get_duration().
void new_display_thread::security_unlock_display()
{
    m_gate.open();
}

// The call itself is the paint report; its value is ignored. The gate is updated before the wake,
// so a woken loop already sees the new state.
void new_display_thread::get_duration(qlonglong)
{
    m_gate.painted();
    m_clock.wake();
}

// This slot and the four below pass the parser's values on unchanged and leave the gate and queue
// alone.
void new_display_thread::get_streamparser_codecSize(int width, int height)
{
    emit set_codec_size(width, height);
}

void new_display_thread::get_streamparser_displayError(QString error_overlay, QString error_message, bool is_opacity)
{
    emit send_displayError(error_overlay, error_message, is_opacity);
}

void new_display_thread::get_streamparser_speed(double speed)
{
    emit send_streamparser_speed(speed);
}

void new_display_thread::get_streamparser_scaler_dewrap(int width, int height)
{
    emit send_streamparser_scaler_dewrap(width, height);
}

void new_display_thread::get_streamparser_stop_buffering()
{
    emit send_streamparser_stop_buffering();
}
