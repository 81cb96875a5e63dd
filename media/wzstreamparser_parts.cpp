/*
 * Takes the parts cut out of the stream to the view or to the owner's queue. handle_part settles
 * time, tag, speed and decoder for one part, then picks queued_delivery, which may wait, drop,
 * queue a packet or decode, or direct_delivery, which decodes and passes the picture on at once.
 * Queued packets come back through decode_queued and, when scaling was put off, convert_queued.
 * Reader and pacing share one decoder, so locks nest in one order: m_decoder_mutex, then
 * m_display_mutex, then the queue's mutex. Until m_first_frame_delivered is set, placeholders are
 * sent and buffering mode can still be given up.
 */
#include "wzstreamparser.h"

#include "logger.h"
#include "new_display_thread.h"
#include "videodecoder.h"
#include "wzscaler.h"

#include <QDateTime>
#include <QMutexLocker>

extern "C" {
#include <libavutil/buffer.h>
}

namespace {

// Reads a 17-digit yyyyMMddHHmmsszzz stamp as UTC: "20240131235959123" gives 2024-01-31
// 23:59:59.123. Anything else gives an invalid QDateTime, which handle_part turns into an empty
// time text and the value -1. Seventeen zeros pass the digit check but fail as a date, since there
// is no month 0.
QDateTime read_timestamp(const QString &timestamp)
{
    if (timestamp.size() != 17)
        return {};
    for (const QChar c : timestamp) {
        if (!c.isDigit())
            return {};
    }
    const QDate date = QDate::fromString(timestamp.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(timestamp.mid(8), QStringLiteral("HHmmsszzz"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

// Announces the coming first frame to the display: no pixels, a fixed size and a frame rate of 0,
// but the overlay, tag and id of the current part. It takes m_display_mutex itself, so a caller
// may hold m_decoder_mutex but not the display's.
void WZStreamParser::send_placeholder(const QString &time_text)
{
    QMutexLocker lock(&m_display_mutex);
    if (!m_display)
        return;
    const WZStreamFramer::Headers &h = m_framer.headers();
    m_display->forward_direct_picture(nullptr, 0, time_text, h.drawoverlay, false, m_frame_id,
                                      new_display_thread::PlaceholderSize, new_display_thread::PlaceholderSize, 0.0,
                                      h.frametag, false, nullptr);
}

// Called by handle_part once m_decode_errors reaches m_error_limit, after the delivery has
// returned and released its locks, because m_display_mutex is taken again here.
void WZStreamParser::corrupted_frames_report()
{
    log("[INFO]", QStringLiteral("] :: read stream :: Too Much errors"));
    m_framer.headers().textoverlay = QStringLiteral("ERROR :: Corrupted frames");
    {
        QMutexLocker lock(&m_display_mutex);
        if (m_display)
            m_display->get_streamparser_displayError(QStringLiteral("ERROR :: Corrupted frames"),
                                                     QStringLiteral("NO VIDEO"), true);
        else
            log("[ERROR]", QStringLiteral("] :: failed to send error"));
    }
    // Starting again from zero means the next report needs a full m_error_limit of new errors,
    // instead of one coming with each further bad part.
    m_decode_errors.store(0);
}

// Runs the steps for one complete part, in an order that matters: the headers are corrected first,
// as the later steps and the delivery methods read them from the framer again. A part may end
// buffering mode on its way, and so be delivered directly itself.
void WZStreamParser::handle_part(const char *part, int size)
{
    WZStreamFramer::Headers &h = m_framer.headers();

    // 1. Datetime replaces the Timestamp.
    if (!h.datetime.isEmpty()) {
        // Tried with milliseconds first, then without. The result is written back as a UTC stamp,
        // so "2024-01-31T12:00:00.250+02:00" becomes "20240131100000250". A datetime that cannot
        // be read leaves the timestamp as it came.
        QDateTime dt = QDateTime::fromString(h.datetime, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(h.datetime, Qt::ISODate);
        if (dt.isValid())
            h.timestamp = dt.toUTC().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    }
    // 2. Pause marker.
    if (size == 2 && h.framesize == QLatin1String("null") && h.frametag.isEmpty())
        h.frametag = QStringLiteral("PAUSE");
    // 3. Tag.
    if (!h.frametag.isEmpty() && !h.frametag.contains(QLatin1String("PAUSE"))) {
        const QString display_text =
            h.frametag.toLower() == QLatin1String("noobjects") ? QStringLiteral("NO ACTIVITY") : h.frametag;
        // The same text in a row is logged when it first appears and then at each hundredth
        // repeat, so a tag sent with every part does not fill the log. The display is still told
        // each time, below.
        if (display_text == m_last_tag) {
            ++m_tag_repeats;
            if (m_tag_repeats % 100 == 0)
                log("[INFO]", QStringLiteral("] :: frametag '%1' :: idem x%2").arg(display_text, QString::number(m_tag_repeats)));
        } else {
            m_last_tag = display_text;
            m_tag_repeats = 0;
            log("[INFO]", QStringLiteral("] :: frametag '%1' → affichage '%2' :: ts %3")
                              .arg(h.frametag, display_text, h.timestamp));
        }
        const QDateTime tag_time = read_timestamp(h.timestamp);
        const QString tag_time_text =
            tag_time.isValid() ? tag_time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString();
        QMutexLocker lock(&m_display_mutex);
        if (m_display)
            m_display->get_streamparser_displayError(tag_time_text, display_text, true);
        else
            log("[ERROR]", QStringLiteral("] :: failed to send error"));
    }
    // 4. End of buffering.
    if (m_buffering_mode.load() && !m_first_frame_delivered.load()
        && (h.fps.isEmpty() || h.fps == QLatin1String(" 0.00"))) {
        // The test above compares the header text exactly, with its leading space. It applies only
        // before a first delivery; later a missing rate no longer changes the mode.
        log("[INFO]", QStringLiteral("] :: send stop display thread ") + h.fps);
        {
            QMutexLocker lock(&m_display_mutex);
            if (m_display)
                m_display->get_streamparser_stop_buffering();
            else
                log("[ERROR]", QStringLiteral("] :: failed to stop display thread"));
        }
        // Cleared before step 10 reads it, so this very part already goes to direct_delivery,
        // unless the reader exports.
        m_buffering_mode.store(false);
    }
    // 5. Connected.
    if (!m_connected) {
        m_connected = true;
        emit send_status_message(QStringLiteral("connected"));
    }
    // 6. Network speed.
    // The first part measures the speed at once.
    if (!m_first_frame_delivered.load())
        send_speed();
    m_speed.part_handled();
    // 7. Time.
    const QDateTime time = read_timestamp(h.timestamp);
    const QString time_text = time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString();
    // -1 stands for an unreadable time; 0 would be a real moment, the start of 1970.
    const qint64 time_value = time.isValid() ? time.toMSecsSinceEpoch() : -1;
    bool ok = false;
    double fps = h.fps.toDouble(&ok);
    if (!ok)
        fps = 0.0;
    // 8. Codec check.
    QString type = h.content_type;
    // Leaves the bare codec name: "frame/h264" becomes "h264", which is compared with the open
    // decoder's name and used to open a new one.
    type.remove(QLatin1String("frame/"));
    // Held over the check and the opening, because decode_queued and convert_queued use m_decoder
    // from the display thread and must not meet it half replaced.
    QMutexLocker decoder_lock(&m_decoder_mutex);
    if (m_decoder_open && !h.content_type.isEmpty()) {
        if (QString::fromStdString(m_decoder->get_codec_name()) != type) {
            log("[INFO]", QStringLiteral("] :: current decoder codec %1 different from content type %2")
                              .arg(QString::fromStdString(m_decoder->get_codec_name()), type));
            // A stream may change codec between parts. The new decoder starts with nothing of the
            // old one's settings, so name and scale flags are set again; the output size follows
            // from set_decoder_output before the next conversion. A part without a content type
            // keeps the decoder that is open.
            delete m_decoder;
            m_decoder = new VideoDecoder;
            m_decoder->name = m_name.toStdString();
            m_decoder->set_scale_flags(m_scale_flags);
            m_decoder_open = false;
        }
    }
    // 9. Decoder opening.
    if (!m_decoder_open) {
        log("[INFO]", QStringLiteral("] :: decoder not open, try with content type ") + h.content_type);
        m_decoder_open = m_decoder->open(type.toStdString());
        if (!m_decoder_open) {
            log("[ERROR]", QStringLiteral("] :: decoder failed to open"));
            h.textoverlay = QStringLiteral("failed to open decoder");
            {
                QMutexLocker lock(&m_display_mutex);
                if (m_display)
                    m_display->get_streamparser_displayError(QStringLiteral("failed to open decoder"),
                                                             QStringLiteral("NO VIDEO"), true);
                else
                    log("[ERROR]", QStringLiteral("] :: failed to send error"));
            }
            threadStop(false);
            return;
        }
    }
    // Both delivery methods lock this mutex themselves, and a QMutex is not recursive: keeping it
    // here would deadlock. It also leaves the pacing free to decode, and so to empty the queue,
    // while queued_delivery waits for room.
    decoder_lock.unlock();
    // 10. Delivery.
    if (m_buffering_mode.load() || m_export_mode)
        queued_delivery(part, size, time_text, time_value, fps);
    else
        direct_delivery(part, size, time_text, fps);
    // 11. End.
    h.frametag.clear();
    // Ids run up to 999999 and then go on from 0. A part dropped for a full queue uses up its id
    // too, so ids in the queue can have gaps.
    m_frame_id = m_frame_id + 1 >= 1000000 ? 0 : m_frame_id + 1;
    if (!m_stop.load() && m_decode_errors.load() >= m_error_limit)
        corrupted_frames_report();
}

// Works in three stages: wait for room or drop the part, fill a Frame with either the packet or a
// decoded picture, then stamp it and append it to the owner's queue. Must be entered without
// m_decoder_mutex or m_display_mutex.
void WZStreamParser::queued_delivery(const char *part, int size, const QString &time_text, qint64 time_value,
                                     double fps)
{
    const WZStreamFramer::Headers &h = m_framer.headers();
    const bool keyframe = h.keyframe == QLatin1String("1");
    const int limit = m_max_list_size.load();
    // Gives -1 once the queue is detached, which is below the limits compared here, so the wait
    // ends at once instead of running its full time. Both locks are released between polls,
    // letting the consumer take frames.
    auto queue_length = [this]() -> int {
        QMutexLocker lock(&m_display_mutex);
        if (!m_queue || !m_queue_mutex)
            return -1;
        QMutexLocker queue_lock(m_queue_mutex);
        return int(m_queue->size());
    };
    bool drop = false;
    // An export holds every frame back once the queue holds the limit.
    const int held = m_export_mode ? limit - 1 : limit;
    // With a limit of 10, a view's non-key frame waits while 11 or more are queued, an export's
    // frame while 10 or more are. A limit of zero or less switches both waiting and dropping off.
    if (limit > 0) {
        if (!keyframe || m_export_mode) {
            int sleeps = 0;
            while (queue_length() > held && !m_stop.load() && !m_pause.load() && !m_stream_error.load()) {
                // Forty sleeps of 50 ms bound the wait to about two seconds, during which this
                // thread reads nothing further from the stream.
                if (sleeps == 40)
                    break;
                QThread::msleep(50);
                ++sleeps;
                m_counters.count_wait();
            }
            if (sleeps > 0)
                m_counters.count_event();
            // The length is read once more, since room may have come during the last sleep. A wait
            // cut short by stop, pause or a stream error does not drop: that part is still queued.
            if (sleeps == 40 && queue_length() > held) {
                m_counters.count_drop();
                drop = true;
            }
        } else if (queue_length() >= qMax(6, 2 * limit)) {
            // Key frames are not held back, but the queue keeps a ceiling.
            m_counters.count_drop();
            drop = true;
        }
    }
    if (drop)
        return;

    Frame *frame = new Frame;
    bool paced = false;
    // The packet path needs a display, whose pacing will decode. A first frame stamped with zeros
    // is kept out of it, because it has to be decoded here to be shown at once.
    if (!m_export_mode && (m_first_frame_delivered.load() || h.timestamp != QLatin1String("00000000000000000"))) {
        QMutexLocker lock(&m_display_mutex);
        paced = m_display != nullptr;
    }
    if (m_export_mode && m_raw_mode) {
        frame->set_raw_data(part, size);
    } else if (paced) {
        // Queued as it came, a packet: the pacing decodes it as it takes it
        // (decode_queued), so that the queue holds no pictures. The bytes are
        // the reader's own part buffer, handed over: neither copied nor kept twice.
        if (!m_first_frame_delivered.load())
            send_placeholder(time_text);
        // Without a buffer to hand over, the frame is given the bytes through set_raw_data
        // instead.
        if (AVBufferRef *bytes = m_framer.take_part())
            frame->adopt_raw_data(bytes, size);
        else
            frame->set_raw_data(part, size);
        frame->set_keyframe(keyframe);  // as announced, until it is decoded
    } else {
        QMutexLocker decoder_lock(&m_decoder_mutex);
        if (!m_first_frame_delivered.load())
            send_placeholder(time_text);
        // Decoded here: the frames of a reader without a display thread, and a
        // view's first frame stamped with zeros, shown at once (below).
        const int out_w = m_out_width.load();
        const int out_h = m_out_height.load();
        const bool convert = !m_export_mode && out_w > 0 && out_h > 0;
        // Work is skipped before it is done: a frame the pacing will drop as too
        // late is decoded (later frames refer to it) but not converted, and while
        // the view is that far behind the decoder leaves out the frames no other
        // frame refers to. The frame is still queued, without picture, so that the
        // pacing sees its time.
        bool wanted = true;
        // The first frame and tagged frames are not put to this question and stay wanted, however
        // late they are.
        if (convert && m_first_frame_delivered.load() && h.frametag.isEmpty()) {
            QMutexLocker lock(&m_display_mutex);
            if (m_display)
                wanted = m_display->paced_frame_wanted(time_value);
        }
        if (convert) {
            m_decoder->set_skip_nonref(!wanted);
            set_decoder_output(out_w, out_h);
        }
        const AVFrame *picture =
            m_decoder->decode_frame(reinterpret_cast<const uint8_t *>(part), size, convert && wanted);
        m_counters.count_decoded(picture);
        m_counters.count_nonref_skip(m_decoder->last_skipped());
        frame->set_codec_width(m_decoder->get_width());
        frame->set_codec_height(m_decoder->get_height());
        frame->set_keyframe(m_decoder->is_keyframe());
        if (!wanted) {
            m_counters.count_late_skip();
            // The picture still serves snapshots before it is withheld from the queued frame.
            if (picture) {
                QMutexLocker lock(&m_display_mutex);
                if (m_display)
                    m_display->last_picture().set_last_frame(picture);
            }
            picture = nullptr;
        } else if (picture && convert) {
            m_counters.count_converted(true);
        }
        if (picture)
            frame->set_avframe(picture);
        if (convert) {
            frame->set_pix_fmt(picture ? picture->format : int(AV_PIX_FMT_BGRA));
            if (picture) {
                // Full-size snapshots read the decoded picture.
                QMutexLocker lock(&m_display_mutex);
                if (m_display)
                    m_display->last_picture().set_last_frame(m_decoder->get_avframe());
            }
        } else {
            frame->set_width(m_decoder->get_width());
            frame->set_height(m_decoder->get_height());
            frame->set_pix_fmt(m_decoder->get_pix_fmt());
        }
        // Besides being queued, this frame goes straight to the display in converted form.
        if (!m_first_frame_delivered.load() && h.timestamp == QLatin1String("00000000000000000")) {
            QMutexLocker lock(&m_display_mutex);
            if (m_display) {
                // The display lock is not kept over the decoding, so the display may be detached
                // meanwhile; hence the second look at m_display after relocking. m_decoder_mutex
                // stays held, which keeps the scaled picture from being overwritten.
                lock.unlock();
                const AVFrame *scaled =
                    m_decoder->decode_frame(reinterpret_cast<const uint8_t *>(part), size, true);
                lock.relock();
                if (scaled && m_display) {
                    m_display->forward_direct_picture(
                        scaled->data[0], scaled->linesize[0], time_text, h.drawoverlay, false, m_frame_id,
                        m_decoder->get_width(), m_decoder->get_height(), fps, h.frametag, m_decoder->is_keyframe(),
                        scaled->buf[0] ? av_buffer_ref(scaled->buf[0]) : nullptr);
                }
            } else {
                log("[ERROR]", QStringLiteral("] :: failed to setup codec size"));
            }
        }
    }
    frame->set_frame_id(m_frame_id);
    frame->set_time_text(time_text.toUtf8().constData());
    frame->set_time_value(time_value);
    frame->set_drawoverlay(h.drawoverlay);
    frame->set_fps(fps);
    // An export orders and ends its frames by their time text.
    frame->set_frametag(m_export_mode ? time_text : h.frametag);

    // Held from the check to frame_queued, so that neither queue nor display can be detached
    // between the push and the notice.
    QMutexLocker lock(&m_display_mutex);
    if (!m_queue || !m_queue_mutex) {
        delete frame;  // detached: nobody would take it
        return;
    }
    {
        QMutexLocker queue_lock(m_queue_mutex);
        m_queue->push_back(frame);
    }
    if (m_display)
        m_display->frame_queued();
    m_first_frame_delivered.store(1);
}

// Needs m_decoder_mutex held, as its callers do. The scale flags are worked out from the target
// size, so they are set anew together with it, for each picture.
void WZStreamParser::set_decoder_output(int width, int height)
{
    m_decoder->set_output_size(width, height, m_out_aspect.load());
    m_decoder->set_scale_flags(WZScaler::flags_for(width, height, m_scale_flags));
}

// The packet must be decoded even when it is not shown, or later frames would lack their
// reference. Three outcomes leave a picture: converted now, left decoded for convert_queued, or,
// with no size told, left at its own size. Otherwise the packet is released and the result is
// false.
bool WZStreamParser::decode_queued(Frame *frame, bool shown, bool convert_later)
{
    if (!frame || !frame->get_raw_data())
        return false;
    QMutexLocker lock(&m_decoder_mutex);
    const AVFrame *picture = nullptr;
    // Without a size told, the picture is queued at its own size for the
    // display thread's scaler.
    const int out_w = m_out_width.load();
    const int out_h = m_out_height.load();
    const bool convert = out_w > 0 && out_h > 0;
    // Conversion is put off only for a picture that will be shown at a known size; in the other
    // cases the request has no effect.
    const bool later = convert && convert_later && shown;
    if (m_decoder && m_decoder_open) {
        // For a frame not shown, the decoder may leave it out altogether if no other frame refers
        // to it.
        m_decoder->set_skip_nonref(!shown);
        if (convert) {
            set_decoder_output(out_w, out_h);
        }
        picture = m_decoder->decode_frame(static_cast<const uint8_t *>(frame->get_raw_data()),
                                          frame->get_raw_size(), shown && convert && !later, later,
                                          frame->get_raw_buffer());
        m_counters.count_decoded(picture);
        m_counters.count_nonref_skip(m_decoder->last_skipped());
        frame->set_codec_width(m_decoder->get_width());
        frame->set_codec_height(m_decoder->get_height());
        frame->set_keyframe(m_decoder->is_keyframe());
        if (picture) {
            // Full-size snapshots read the decoded picture.
            QMutexLocker display_lock(&m_display_mutex);
            if (m_display)
                m_display->last_picture().set_last_frame(m_decoder->get_avframe());
        }
        if (!shown) {
            m_counters.count_late_skip();
            // Decoded for the sake of later frames only: from here on it counts as no picture, and
            // the caller gets false.
            picture = nullptr;
        } else if (picture && convert && !later) {
            m_counters.count_converted(true);
        }
    }
    if (!picture) {
        frame->set_raw_data(nullptr, 0);  // decoded: the packet goes
        return false;
    }
    frame->set_avframe(picture);
    if (convert && !later) {
        frame->set_pix_fmt(picture->format);
    } else {
        // The decoder's own size and pixel format describe an unconverted picture. convert_queued
        // relies on that format to see that work is left.
        frame->set_width(m_decoder->get_width());
        frame->set_height(m_decoder->get_height());
        frame->set_pix_fmt(m_decoder->get_pix_fmt());
    }
    return true;
}

// Second half of decode_queued's postponed case. The view's size is read again, so a resize
// between the two calls is honoured. Returning false leaves the frame as it was, except when the
// conversion itself fails.
bool WZStreamParser::convert_queued(Frame *frame)
{
    // A decoded picture, not yet converted, of a view that told its size.
    const AVFrame *decoded = frame ? frame->get_avframe() : nullptr;
    // BGRA is taken as already converted.
    if (!decoded || !decoded->data[0] || frame->get_pix_fmt() == AV_PIX_FMT_BGRA)
        return false;
    QMutexLocker lock(&m_decoder_mutex);
    const int out_w = m_out_width.load();
    const int out_h = m_out_height.load();
    if (out_w <= 0 || out_h <= 0)
        return false;
    const AVFrame *picture = nullptr;
    if (m_decoder && m_decoder_open) {
        set_decoder_output(out_w, out_h);
        picture = m_decoder->convert(decoded);
    }
    if (!picture) {
        // The unconverted picture is not left in a frame that was due to be shown.
        frame->reset();
        return false;
    }
    m_counters.count_converted(true);
    frame->set_avframe(picture);
    frame->set_pix_fmt(picture->format);
    return true;
}

// Decodes in the reader's thread and gives the picture to the display without a queue. Decoding
// and conversion are separate calls, so the conversion can be skipped, left to the view, or done
// here. m_decoder_mutex is held to the end, because the picture belongs to the decoder.
void WZStreamParser::direct_delivery(const char *part, int size, const QString &time_text, double fps)
{
    QMutexLocker decoder_lock(&m_decoder_mutex);
    const WZStreamFramer::Headers &h = m_framer.headers();
    if (!m_first_frame_delivered.load())
        send_placeholder(time_text);
    // Work is skipped before it is done: a picture the view will not take is not
    // converted, and while the view is behind the decoder leaves out the frames
    // no other frame refers to. The view is asked again once the picture is
    // decoded: the paint it was waiting for has often come in meanwhile.
    auto view_wants = [this] {
        QMutexLocker lock(&m_display_mutex);
        // True without a display and before the first delivery, so the paint gate cannot hold back
        // the first picture.
        return !(m_display && m_first_frame_delivered.load()) || m_display->paint_gate().direct_frame_wanted();
    };
    bool wanted = view_wants();
    m_decoder->set_skip_nonref(!wanted);
    const int out_w = m_out_width.load();
    const int out_h = m_out_height.load();
    set_decoder_output(out_w, out_h);
    const AVFrame *picture = m_decoder->decode_frame(reinterpret_cast<const uint8_t *>(part), size, false);
    m_counters.count_nonref_skip(m_decoder->last_skipped());
    m_counters.count_decoded(picture);
    // A picture the view shows at its own size is converted by the view as it
    // paints it, straight into the window.
    bool deferred = false;
    if (picture) {
        // The gate is asked again only if it refused before; a first yes stands.
        wanted = wanted || view_wants();
        if (wanted) {
            {
                QMutexLocker lock(&m_display_mutex);
                // Both sides must agree: the view has to offer it, and the decoder's output has to
                // be at the picture's own size.
                deferred = m_display && m_display->defers_conversion() && m_decoder->converts_at_own_size();
            }
            if (deferred)
                m_decoder->defer_conversion();
            else
                picture = m_decoder->convert();
        }
    }
    m_counters.count_converted(picture && wanted);
    const bool keyframe = m_decoder->is_keyframe();
    const int width = m_decoder->get_width();
    const int height = m_decoder->get_height();
    // Reached when decoding gave nothing or the conversion failed. A tagged part, or one the
    // decoder left out on purpose, is no error and clears the count; others add one. As a
    // delivered picture clears it too, only an unbroken run of failures reaches m_error_limit.
    if (!picture) {
        if (!h.frametag.isEmpty() || m_decoder->last_skipped())
            m_decode_errors.store(0);
        else
            m_decode_errors.fetch_add(1);
        if (!wanted) {
            QMutexLocker lock(&m_display_mutex);
            if (m_display)
                m_display->paint_gate().note_direct_skip();
        }
        return;
    }
    if (m_codec_width == -1 || m_codec_height == -1) {
        m_codec_width = width;
        m_codec_height = height;
    }
    QMutexLocker lock(&m_display_mutex);
    // The display learns the size before the first picture and again on a change, say from
    // 1920x1080 to 1280x720, so it can set up its scaling before that picture arrives. A size of
    // zero is not taken as a change.
    if (!m_first_frame_delivered.load()
        || (width > 0 && height > 0 && (width != m_codec_width || height != m_codec_height))) {
        if (m_display) {
            m_display->get_streamparser_codecSize(width, height);
            m_display->get_streamparser_scaler_dewrap(width, height);
        } else {
            log("[ERROR]", QStringLiteral("] :: failed to setup codec size"));
        }
        m_codec_width = width;
        m_codec_height = height;
        if (m_display && !m_first_frame_delivered.load())
            log("[INFO]", QStringLiteral("] :: read stream :: send frame to display :: ") + h.timestamp);
    }
    if (m_display) {
        // A deferred picture goes out as decoded, with the scale flags the view needs to convert
        // it. A converted one goes with a new reference to its buffer, which keeps the pixels
        // alive when the decoder moves on.
        if (wanted && deferred)
            m_display->get_streamparser_source_decoded(picture, time_text, h.drawoverlay, m_frame_id, fps,
                                                       h.frametag, keyframe, m_decoder->get_scale_flags());
        else if (wanted)
            m_display->forward_direct_picture(picture->data[0], picture->linesize[0], time_text, h.drawoverlay,
                                              false, m_frame_id, picture->width, picture->height, fps, h.frametag,
                                              keyframe, picture->buf[0] ? av_buffer_ref(picture->buf[0]) : nullptr);
        else
            m_display->paint_gate().note_direct_skip();
        m_display->set_first_frame(false);
        // Snapshots get the decoded picture, not the scaled one, even when the view skipped this
        // frame.
        m_display->last_picture().set_last_frame(m_decoder->get_avframe());
    } else {
        log("[ERROR]", QStringLiteral("] :: failed to send decoded frame"));
    }
    m_codec_width = width;
    m_codec_height = height;
    // Set even if the display was detached meanwhile: it ends the start phase, so no more
    // placeholders are sent and the paint gate is consulted from the next part on.
    m_first_frame_delivered.store(1);
    m_decode_errors.store(0);
}
