/*
 * Plays, steps and rewinds a list of recorded frames. Each timer tick compares frame times with a
 * due time, reckoned from an anchor that pairs a wall clock instant with a video time. What is due
 * is read from the data file, decoded and sent out by signal, and the audio player is given the
 * video's time. Both directions share m_index: forward it is the next frame to show, backward the
 * one on screen. Frames that build on earlier ones are reached by decoding from their key frame.
 */
#include "wzstreamreadandcontrol.h"

#include <QMetaMethod>

#include "logger.h"
#include "recordinglayout.h"
#include "videodecoder.h"
#include "wzaudiofileplayer.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QMetaMethod>
#include <QMetaObject>
#include <QTimer>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QString Unit = QStringLiteral("WZStream read & control :: ");

void info(const QString &text) { logLine(QStringLiteral("[INFO] ") + Unit + text); }

// Reads n ASCII digits as a number, or gives -1 at the first other character; "045" gives 45. The
// caller makes sure that n characters are there.
int digits(const QChar *p, int n)
{
    int value = 0;
    for (int i = 0; i < n; ++i) {
        const ushort c = p[i].unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

WZStreamReadAndControl::WZStreamReadAndControl(QObject *parent) : QThread(parent)
{
    static std::once_flag registered;
    std::call_once(registered, [] { qRegisterMetaType<AVBufferRef *>("AVBufferRef*"); });
}

WZStreamReadAndControl::~WZStreamReadAndControl()
{
    info(QStringLiteral("destruct"));
    // Both prefetch tasks are waited for before anything is torn down, so neither is running while
    // members go away.
    m_next_prefetch.waitForFinished();
    m_prev_prefetch.waitForFinished();
    delete m_timer;
    m_timer = nullptr;
    delete m_idle_timer;
    m_idle_timer = nullptr;
    delete m_decoder;
    m_decoder = nullptr;
    close_data_file();
    release_audio_player();
}

// Turns a yyyyMMddHHmmsszzz stamp in local time into milliseconds since the epoch, or -1 if its
// length, digits, time or date don't fit. Once the hour's start is known, the rest is plain sums:
// minute 4, second 5 and 6 ms add 245006.
qint64 WZStreamReadAndControl::timestamp_ms(QStringView timestamp)
{
    if (timestamp.size() != 17)
        return -1;
    const QChar *p = timestamp.constData();
    const int year = digits(p, 4);
    const int month = digits(p + 4, 2);
    const int day = digits(p + 6, 2);
    const int hour = digits(p + 8, 2);
    const int minute = digits(p + 10, 2);
    const int second = digits(p + 12, 2);
    const int ms = digits(p + 14, 3);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0
        || second > 59 || ms < 0)
        return -1;
    // A list's stamps share their hour: its date is checked and its local
    // start looked up once.
    thread_local qint64 cached_hour = -1;
    thread_local qint64 cached_ms = 0;
    const qint64 this_hour = ((qint64(year) * 100 + month) * 100 + day) * 100 + hour;
    if (this_hour != cached_hour) {
        const QDate date(year, month, day);
        if (!date.isValid())
            return -1;
        const QDateTime start(date, QTime(hour, 0));
        if (start.time().hour() != hour) // an hour that local time skips
            return QDateTime(date, QTime(hour, minute, second, ms)).toMSecsSinceEpoch();
        // Stored only for a valid date and an hour that exists, so a match above needs no further
        // check.
        cached_hour = this_hour;
        cached_ms = start.toMSecsSinceEpoch();
    }
    return cached_ms + (minute * 60 + second) * 1000 + ms;
}

// The times are rebuilt with the list so that both keep the same indexes. m_index is not adjusted
// here; the caller must make it fit the new list.
void WZStreamReadAndControl::set_frames(QList<WZFrame> frames)
{
    m_on_screen = false;
    retire(std::exchange(m_frames, std::move(frames)));
    m_times = stamp_times(m_frames);
}

QList<qint64> WZStreamReadAndControl::stamp_times(const QList<WZFrame> &frames)
{
    QList<qint64> times(frames.size());
    qint64 *time = times.data();
    // Stamps of one minute differ in their last five digits only: the
    // minute's start is looked up once.
    const QChar *minute = nullptr;
    qint64 minute_ms = 0;
    for (const WZFrame &f : frames) {
        const QStringView stamp = f.timestamp_view();
        // The first 12 characters go down to the minute. With a minute that starts at M, second 7
        // and 250 ms give M + 7250 without a date lookup. Bad digits fall through to the full
        // parse.
        if (minute && stamp.size() == 17 && std::memcmp(stamp.data(), minute, 12 * sizeof(QChar)) == 0) {
            const int second = digits(stamp.data() + 12, 2);
            const int ms = digits(stamp.data() + 14, 3);
            if (second >= 0 && second <= 59 && ms >= 0) {
                *time++ = minute_ms + second * 1000 + ms;
                continue;
            }
        }
        const qint64 t = timestamp_ms(stamp);
        *time++ = t;
        minute = nullptr;
        if (t >= 0) {
            minute = stamp.data();
            minute_ms = t - digits(stamp.data() + 12, 2) * 1000 - digits(stamp.data() + 14, 3);
        }
    }
    return times;
}

// Puts off freeing a list until the event loop is reached, so the current call isn't held up. A
// list still shared elsewhere is just let go, since that frees no frames.
void WZStreamReadAndControl::retire(QList<WZFrame> frames)
{
    if (frames.isEmpty() || !frames.isDetached())
        return;
    // A few at most wait; more are freed at once.
    if (m_retired.size() >= 4)
        m_retired.clear();
    m_retired.append(std::move(frames));
    // One queued call clears everything that waits, so it is posted only when the first entry
    // arrives.
    if (m_retired.size() == 1)
        QMetaObject::invokeMethod(this, [this] { m_retired.clear(); }, Qt::QueuedConnection);
}

// Blocks until the task ends, then takes its result out and leaves an empty future, so the same
// result can't be taken twice. A task without a result is just dropped.
void WZStreamReadAndControl::retire(QFuture<QList<WZFrame>> &task)
{
    task.waitForFinished();
    if (task.isValid() && task.resultCount() > 0)
        retire(task.takeResult());
    task = QFuture<QList<WZFrame>>();
}

void WZStreamReadAndControl::set_clock(Clock clock) { m_clock = std::move(clock); }

std::chrono::system_clock::time_point WZStreamReadAndControl::now() const
{
    return m_clock ? m_clock() : std::chrono::system_clock::now();
}

int WZStreamReadAndControl::timer_interval() const { return m_timer ? m_timer->interval() : -1; }

bool WZStreamReadAndControl::is_reading() const { return m_timer && m_timer->isActive(); }

bool WZStreamReadAndControl::is_keyframe(int index) const
{
    return index >= 0 && index < m_frames.size() && m_frames.at(index).get_keyframe() == QLatin1String("1");
}

int WZStreamReadAndControl::first_keyframe_from(int from) const
{
    for (int i = qMax(0, from); i < m_frames.size(); ++i) {
        if (is_keyframe(i))
            return i;
    }
    return -1;
}

// The bound itself is excluded: callers pass t + 1 to let frame t count as its own key frame.
// Gives -1 if there is none.
int WZStreamReadAndControl::last_keyframe_before(int before) const
{
    for (int i = qMin(before, int(m_frames.size())) - 1; i >= 0; --i) {
        if (is_keyframe(i))
            return i;
    }
    return -1;
}

// ---- pacing ---------------------------------------------------------------

int WZStreamReadAndControl::interval_for(int rate, double fps, int *divisor, bool *keyframes_only)
{
    // n is the number of ticks per second, and keys tells whether only key frames are shown.
    // Beyond normal speed n is twice the rate: rate 4 gives 8 ticks, 125 ms apart.
    int n = 0;
    bool keys = true;
    switch (rate) {
    case -1:
    case 0:
    case 1:
        n = qMax(1, int(std::trunc(fps - 1.0)));
        keys = false;
        break;
    case 2:
    case -2:
        n = 4;
        break;
    case 4:
    case -4:
        n = 8;
        break;
    case 8:
    case -8:
        n = 16;
        break;
    default:
        n = 2 * std::abs(rate);
        break;
    }
    if (divisor)
        *divisor = n;
    if (keyframes_only)
        *keyframes_only = keys;
    // At 25 fps and rate 1, n is 24 and gives 41 ms; two ticks per frame lower that to 20. An fps
    // of 0 leaves n at 1, so the interval is 1000 ms.
    int interval = qMax(1, 1000 / n);
    // Every frame is shown when its time stamp is due: tick at least twice per frame.
    if (!keys && fps > 0.0)
        interval = qMin(interval, qMax(5, int(500.0 / fps)));
    return interval;
}

// Pairs the present instant with the time of this frame, and due_ms counts from there. A frame
// without a time leaves the pace invalid, so a later tick anchors again.
void WZStreamReadAndControl::anchor_at(int index)
{
    m_pace_wall = now();
    m_pace_video_ms = time_of(index);
    m_pace_valid = m_pace_video_ms >= 0;
}

// The video time that should be on screen now. Anchored at 10000 and 500 ms later, velocity 4
// gives 12000 and velocity -1 gives 9500.
qint64 WZStreamReadAndControl::due_ms(qint64 velocity)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now() - m_pace_wall).count();
    return m_pace_video_ms + velocity * qint64(elapsed);
}

void WZStreamReadAndControl::drop_timer()
{
    if (!m_timer)
        return;
    // Kept stopped for the next reading: a tick may be the one that drops it.
    m_timer->stop();
    m_idle_timer = std::exchange(m_timer, nullptr);
}

// The timer is reused and its slot connected only at creation. The slot therefore looks up the
// direction at each tick, so one timer serves both ways.
void WZStreamReadAndControl::new_timer(bool forward)
{
    drop_timer();
    m_timer = std::exchange(m_idle_timer, nullptr);
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, [this] {
            if (m_reading_forward)
                read_and_display_next_frame(false);
            else
                read_and_display_previous_frame(false);
        });
    }
    m_reading_forward = forward;
    m_pace_valid = false;
}

void WZStreamReadAndControl::read_forward()
{
    new_timer(true);
    int n = 0;
    bool keys = false;
    const int interval = interval_for(m_rate, m_fps, &n, &keys);
    info((keys ? QStringLiteral("read forward (keyframes) :: ") : QStringLiteral("read forward (all frames) :: ")) +
         QString::number(n) + QStringLiteral(" fps"));
    m_timer->start(interval);
}

void WZStreamReadAndControl::read_backward()
{
    new_timer(false);
    m_backward_interval_ms = interval_for(m_rate, m_fps);
    info(QStringLiteral("read backward :: interval ") + QString::number(m_backward_interval_ms) + QStringLiteral(" ms"));
    m_timer->start(m_backward_interval_ms);
    reset_backward_prefetch();
    triggerPrefetchPrev(m_stream);
}

void WZStreamReadAndControl::change_rate(double r)
{
    info(QStringLiteral(" change rate :: ") + QString::number(r, 'g', 6));
    if ((m_rate > 0 && r < 0) || (m_rate < 0 && r > 0)) {
        reset_forward_prefetch();
        reset_backward_prefetch();
    }
    // Playback of all frames then waits for a key frame, as the decoder may have missed the frames
    // that the next one builds on.
    m_resync = true;
    m_rate = int(r);
    if (m_audio_player) {
        // Sound plays at normal speed only. Queued calls to the player run in the order posted, so
        // it moves to the video's time before it resumes.
        if (r == 1.0) {
            if (m_video_clock_ms > 0)
                QMetaObject::invokeMethod(m_audio_player, "seek", Qt::QueuedConnection,
                                          Q_ARG(qlonglong, m_video_clock_ms));
            QMetaObject::invokeMethod(m_audio_player, "resume", Qt::QueuedConnection);
        } else {
            QMetaObject::invokeMethod(m_audio_player, "pause", Qt::QueuedConnection);
        }
    }
    m_speed = r * m_fps;
    if (m_timer)
        m_timer->stop();
    if (m_frames.isEmpty()) {
        info(QStringLiteral(" change rate  :: no frame"));
        return;
    }
    if (m_speed > 0) {
        read_forward();
    } else {
        m_speed = r == -1.0 ? -5.0 : r * m_fps;
        read_backward();
    }
}

void WZStreamReadAndControl::setup_fps(double fps)
{
    m_fps = fps;
    m_speed = m_rate * fps;
}

void WZStreamReadAndControl::toggle_pause()
{
    if (!m_timer)
        return;
    if (m_timer->isActive()) {
        info(QStringLiteral("set pause"));
        m_timer->stop();
        if (m_audio_player)
            QMetaObject::invokeMethod(m_audio_player, "pause", Qt::QueuedConnection);
    } else {
        info(QStringLiteral("unset pause"));
        // Time spent paused must not count: with the old anchor, a pause of 10 s would put the due
        // time 10 s ahead at once.
        m_pace_valid = false;
        m_timer->start();
        if (m_audio_player)
            QMetaObject::invokeMethod(m_audio_player, "resume", Qt::QueuedConnection);
    }
}

void WZStreamReadAndControl::pause_read()
{
    if (m_timer)
        m_timer->stop();
    if (m_audio_player)
        QMetaObject::invokeMethod(m_audio_player, "pause", Qt::QueuedConnection);
}

void WZStreamReadAndControl::slider_pressed()
{
    info(QStringLiteral("slider pressed"));
    toggle_pause();
}

void WZStreamReadAndControl::stop()
{
    info(QStringLiteral("stop"));
    if (m_timer)
        m_timer->stop();
    // The player is only paused here, and kept for the next stream.
    if (m_audio_player)
        QMetaObject::invokeMethod(m_audio_player, "pause", Qt::QueuedConnection);
    m_seek_files.clear();
    m_stream.clear();
    m_unproven = false;
    m_unusable = false;
    // Nothing of a stopped stream plays again: a rate, a step or a resume after
    // a failed camera change finds no frame instead of the previous camera's.
    set_frames({});
    m_index = 0;
    m_last_read = 0;
    m_pace_valid = false;
}

// ---- one frame ------------------------------------------------------------

bool WZStreamReadAndControl::open_frame_file(const QString &path)
{
    if (m_data_path == path && m_data_fd >= 0)
        return true;
    // Closing first leaves no path behind if the open fails, so the next call tries again.
    close_data_file();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        logLine(QStringLiteral("[WARN] read frame :: cannot open data file ") + path);
        return false;
    }
    m_data_fd = fd;
    m_data_path = path;
    return true;
}

void WZStreamReadAndControl::close_data_file()
{
    if (m_data_fd >= 0)
        ::close(m_data_fd);
    m_data_fd = -1;
    m_data_path.clear();
}

// Reads one block, decodes it and, unless decode_only, sends out the picture. The modes differ
// when the decoder gives no picture: decode_only returns false, display returns true, as the block
// itself was read.
bool WZStreamReadAndControl::read_frame(bool decode_only, int index, const QString &stream)
{
    if (index < 0) {
        logLine(QStringLiteral("[WARN] read frame :: invalid index"));
        return false;
    }
    if (m_frames.isEmpty()) {
        logLine(QStringLiteral("[WARN] read frame :: framelist empty"));
        return false;
    }
    if (index >= m_frames.size()) {
        logLine(QStringLiteral("[WARN] read frame :: index out of bounds"));
        return false;
    }
    // A read can move the decoder on, so a picture that a seek left on screen may no longer match
    // its state.
    m_on_screen = false;
    const WZFrame &f = m_frames.at(index);
    if (f.get_streamid() != stream) {
        logLine(QStringLiteral("[WARN] read frame :: frame stream mismatch. want=") + stream + QStringLiteral(" got=") +
                f.get_streamid());
        return false;
    }
    if (!open_frame_file(f.get_filepath()))
        return false;
    // Single steps count from this index. It is set before the read, so stepping forward gets past
    // a block that then fails.
    m_last_read = index;
    if (f.get_offset() < 0) {
        logLine(QStringLiteral("[WARN] read frame :: seek failed"));
        return false;
    }
    const qint32 size = qMax(0, f.get_size());
    if (m_bytes.size() < size)
        m_bytes.resize(size);
    // One positioned read, its offset not kept by the file.
    qint64 got = 0;
    while (got < size) {
        const ssize_t n = ::pread(m_data_fd, m_bytes.data() + got, size_t(size - got), off_t(f.get_offset()) + got);
        // A read interrupted by a signal is tried again, and one that returns part of the block
        // goes on from got. Zero means the end of the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    if (got < size) {
        logLine(QStringLiteral("[WARN] read frame :: short read ") + QString::number(qMax<qint64>(0, got)) +
                QStringLiteral(" / ") + QString::number(size));
        return false;
    }
    const QString codec = f.get_content_type();
    if (!m_decoder || QString::fromStdString(m_decoder->get_codec_name()) != codec) {
        logLine(QStringLiteral("[INFO] read frame :: decoder change/open to ") + codec);
        delete m_decoder;
        m_decoder = nullptr;
        m_decoder_open = init_decoder(codec);
    }
    if (!m_decoder_open) {
        logLine(QStringLiteral("[WARN] read frame :: decoder not open"));
        return false;
    }
    // A picture only decoded is not converted: only the one shown is.
    ++m_decoded_pictures;
    AVFrame *picture = m_decoder->decode_frame(reinterpret_cast<const uint8_t *>(m_bytes.constData()), size, !decode_only);
    if (!picture) {
        // A key frame that gives no picture while the stream is still unproven marks it unusable;
        // the first picture that comes out settles the question.
        if (m_unproven && is_keyframe(index))
            m_unusable = true;
        return !decode_only;
    }
    m_unproven = false;
    if (decode_only)
        return true;
    ++m_converted_pictures;

    // The extra reference keeps the pixels alive for a receiver that draws after the decoder has
    // moved on.
    AVBufferRef *held = picture->buf[0] ? av_buffer_ref(picture->buf[0]) : nullptr;
    emit set_display_frame(picture->data[0], picture->linesize[0], picture->width, picture->height,
                           m_local.text(time_of(index)), QString(), false, index, m_speed,
                           m_decoder->is_keyframe(), held);
    // The reference is the receiver's to release; with no receiver it is released here.
    static const QMetaMethod release_signal = QMetaMethod::fromSignal(&WZStreamReadAndControl::release_display_buf);
    if (isSignalConnected(release_signal))
        emit release_display_buf(held);
    else
        av_buffer_unref(&held);

    const qint64 ms = time_of(index);
    // The clock goes out at most once per 100 ms of video, either way: after 10000, a frame at
    // 10080 is silent and one at 10120 is sent. Audio seeks use this value too.
    if (ms >= 0 && (m_video_clock_ms < 0 || std::llabs(ms - m_video_clock_ms) >= 100)) {
        m_video_clock_ms = ms;
        emit video_clock_ms(ms);
    }
    return true;
}

void WZStreamReadAndControl::report_position(int index)
{
    const QString stamp = index >= 0 && index < m_frames.size() ? m_frames.at(index).get_timestamp() : QString();
    emit slidervalue(index, stamp);
    emit setTime(m_local.time(time_of(index)));
}

// Shows target, which needs the frames from its key frame on. With key 40 and target 43, frame 40
// is decoded ahead, then 40 to 42 are decoded and only 43 is converted and shown. key must not lie
// past target, or nothing is shown.
void WZStreamReadAndControl::catch_up(int key, int target)
{
    read_frame(true, key, m_stream);
    for (int j = key; j <= target; ++j)
        read_frame(j != target, j, m_stream);
    report_position(target);
}

// ---- timer ticks and steps -------------------------------------------------

void WZStreamReadAndControl::read_and_display_next_frame(bool step)
{
    // Receivers of the signals sent below may call back into this class; a nested tick or step
    // returns at once.
    if (m_busy)
        return;
    m_busy = true;
    struct Clear { bool &b; ~Clear() { b = false; } } clear{m_busy};

    if (m_frames.isEmpty()) {
        info(step ? QStringLiteral("next :: no frame") : QStringLiteral("next :: no frame"));
        return;
    }
    if (m_unproven && !prove_minute(true))
        return;
    const int count = int(m_frames.size());

    if (step) {
        // Steps from the last frame read, not from m_index. With key frames at 0 and 25 and frame
        // 30 read last, 31 is shown after decoding from 25.
        int t = m_last_read + 1;
        if (t >= count) {
            step_past_end();
            return;
        }
        const int first = first_keyframe_from(0);
        if (first < 0) {
            no_keyframe_forward();
            return;
        }
        // Frames before the first key frame can't be decoded, so t moves up to it; a key frame at
        // or before t is then sure to exist.
        t = qMax(t, first);
        const int k = last_keyframe_before(t + 1);
        catch_up(k, t);
        m_index = t + 1;
        return;
    }

    if (m_index >= count) {
        switch_to_next_file();
        return;
    }

    if (std::abs(m_rate) > 1) {
        // After a seek the frame at m_index is already shown, so the search begins with the one
        // after it.
        int k = first_keyframe_from(m_on_screen ? m_index + 1 : m_index);
        if (k < 0) {
            switch_to_next_file();
            return;
        }
        if (!m_pace_valid || time_of(k) < 0) {
            anchor_at(k);
        } else {
            // At rate 4, 500 ms after an anchor at 10000, due is 12000: of key frames at 11000,
            // 12000 and 13000, the second is shown and the first left out.
            const qint64 due = due_ms(std::abs(m_rate));
            // A hole in the recording longer than GapMs is jumped, not waited out.
            if (time_of(k) > due + GapMs) {
                anchor_at(k);
            } else if (time_of(k) > due) {
                return;
            } else {
                // The latest key frame that is due.
                for (int j = first_keyframe_from(k + 1); j >= 0 && time_of(j) >= 0 && time_of(j) <= due;
                     j = first_keyframe_from(j + 1))
                    k = j;
            }
        }
        read_frame(false, k, m_stream);
        report_position(k);
        m_index = k + 1;
        return;
    }

    // Every frame, each shown when its time stamp is due.
    int last = m_index;
    if (!m_pace_valid || time_of(m_index) < 0) {
        anchor_at(m_index);
    } else {
        const qint64 due = due_ms(1);
        if (time_of(m_index) > due + GapMs) {
            anchor_at(m_index);
        } else if (time_of(m_index) > due) {
            return;
        } else {
            // Finds the latest frame due. If a tick comes late, frames 100 to 102 may be due
            // together: all are decoded, since later ones can build on earlier ones, but only 102
            // is shown.
            while (last + 1 < count && last - m_index < MaxCatchUp && time_of(last + 1) >= 0 &&
                   time_of(last + 1) <= due)
                ++last;
            if (last - m_index >= MaxCatchUp)
                anchor_at(last); // too far behind: go on from here
        }
    }
    for (int i = m_index; i <= last; ++i) {
        const bool shown = i == last;
        if (i == m_index && m_on_screen) {
            // A seek's picture: decoded and shown already, the decoder in step.
            m_on_screen = false;
            if (m_rate == 1)
                m_resync = false;
        } else if (m_resync) {
            // Until a key frame comes, the decoder lacks what the other frames build on, so they
            // are skipped while the position still moves on.
            if (is_keyframe(i)) {
                read_frame(!shown, i, m_stream);
                if (m_rate == 1)
                    m_resync = false;
            }
        } else {
            read_frame(!shown, i, m_stream);
        }
        if (shown || m_resync)
            report_position(i);
    }
    // Equals count when the list is used up, which makes the next tick go to the next file.
    m_index = last + 1;
}

// Video decodes forward only, so going back at normal speed means decoding again, at each frame
// shown, from its key frame up to it. Faster rates show key frames alone and need no such run.
void WZStreamReadAndControl::read_and_display_previous_frame(bool step)
{
    if (m_busy)
        return;
    m_busy = true;
    struct Clear { bool &b; ~Clear() { b = false; } } clear{m_busy};

    if (m_frames.isEmpty()) {
        info(QStringLiteral("prev :: no frame"));
        return;
    }
    if (m_unproven && !prove_minute(false))
        return;
    const int count = int(m_frames.size());

    if (step) {
        const int m = qBound(0, m_last_read, count - 1);
        m_index = m;
        if (m == 0) {
            step_before_start();
            return;
        }
        const int t = m - 1;
        const int k = last_keyframe_before(t + 1);
        if (k < 0) {
            no_keyframe_backward();
            return;
        }
        catch_up(k, t);
        m_index = t;
        return;
    }

    if (std::abs(m_rate) > 1) {
        int k = last_keyframe_before(m_index);
        if (k < 0) {
            switch_to_previous_file();
            return;
        }
        if (!m_pace_valid || time_of(k) < 0) {
            anchor_at(k);
        } else {
            // The due time falls here, and a frame is due once its time is no longer below it. At
            // rate -4, 250 ms after an anchor at 20000, due is 19000: a key frame at 19500 is
            // shown, one at 18500 waits.
            const qint64 due = due_ms(-std::abs(m_rate));
            if (time_of(k) < due - GapMs) {
                anchor_at(k);
            } else if (time_of(k) < due) {
                return;
            } else {
                for (int j = last_keyframe_before(k); j >= 0 && time_of(j) >= due; j = last_keyframe_before(j))
                    k = j;
            }
        }
        if (read_frame(false, k, m_stream)) {
            report_position(k);
            m_index = k;
        }
        return;
    }

    if (m_index <= 0) {
        switch_to_previous_file();
        return;
    }
    if (m_index > count)
        m_index = count;
    int t = m_index - 1;
    if (!m_pace_valid || time_of(t) < 0) {
        // From the frame on screen (or, past the list, the one due first).
        anchor_at(m_index < count ? m_index : t);
        // With a frame on screen, this tick only starts the clock. Past the list's end nothing of
        // it is shown yet, so the last frame can go out at once.
        if (m_index < count || !m_pace_valid)
            return;
    }
    const qint64 due = due_ms(-1);
    if (time_of(t) < due - GapMs) {
        anchor_at(t);
    } else if (time_of(t) < due) {
        return;
    } else {
        // After a late tick, t goes down to the earliest frame still due and those between are not
        // shown.
        while (t - 1 >= 0 && time_of(t - 1) >= due)
            --t;
    }
    const int k = last_keyframe_before(t + 1);
    if (k < 0) {
        switch_to_previous_file();
        return;
    }
    catch_up(k, t);
    m_index = t;
}

// ---- display size, decoder, audio, frame rate -----------------------------

void WZStreamReadAndControl::set_display_size(int box_w, int box_h, bool aspect_ratio)
{
    if (box_w <= 0 || box_h <= 0)
        return;
    if (box_w == m_box_width && box_h == m_box_height && aspect_ratio == m_keep_aspect)
        return;
    m_box_width = box_w;
    m_box_height = box_h;
    m_keep_aspect = aspect_ratio;
    info(QStringLiteral("display size :: ") + QString::number(box_w) + QStringLiteral("x") + QString::number(box_h));
    apply_display_size();
}

void WZStreamReadAndControl::apply_display_size()
{
    // Without a decoder the size just waits in the members; init_decoder applies it to each new
    // decoder before opening it.
    if (!m_decoder)
        return;
    if (m_box_width > 0 && m_box_height > 0) {
        m_decoder->set_scale_flags(4);
        m_decoder->set_output_size(m_box_width, m_box_height, m_keep_aspect);
    } else {
        m_decoder->set_scale_flags(1024);
    }
}

bool WZStreamReadAndControl::init_decoder(const QString &codec)
{
    info(QStringLiteral("init decoder for codec ") + codec);
    delete m_decoder;
    // m_decoder is set even when the open fails, so readiness is told by the result, which
    // read_frame keeps in m_decoder_open.
    m_decoder = new VideoDecoder();
    apply_display_size();
    if (codec.isEmpty())
        return false;
    const std::string name = codec.toUtf8().toStdString();
    return m_decoder->open(name) || m_decoder->open(name);
}

// Follows the video to the audio file that belongs to its seek file. The first such file creates
// and starts the player, later ones are handed to it. False means no sound is started from this
// file.
bool WZStreamReadAndControl::init_audio(const QFileInfo &seek_file)
{
    info(QStringLiteral("init audio & start :: ") + seek_file.fileName());
    const RecordingLayout::FileKind kind = RecordingLayout::file_kind(seek_file.filePath());
    if (kind != RecordingLayout::FileKind::VideoSeek && kind != RecordingLayout::FileKind::AudioSeek)
        return false;
    if (!m_audio_enabled)
        return false;
    const QString path = RecordingLayout::companion(seek_file.filePath(), RecordingLayout::FileKind::Audio);
    if (!QFileInfo::exists(path)) {
        // Otherwise the player could go on with the previous file's sound.
        if (m_audio_player)
            QMetaObject::invokeMethod(m_audio_player, "pause", Qt::QueuedConnection);
        return false;
    }
    if (m_audio_player) {
        info(QStringLiteral("init audio & start :: set new audio file :: ") + path);
        // Queued calls keep their order: new file, then position, then resume.
        QMetaObject::invokeMethod(m_audio_player, "change_wzaudio_file", Qt::QueuedConnection, Q_ARG(QString, path));
        if (m_video_clock_ms > 0)
            QMetaObject::invokeMethod(m_audio_player, "seek", Qt::QueuedConnection, Q_ARG(qlonglong, m_video_clock_ms));
        QMetaObject::invokeMethod(m_audio_player, "resume", Qt::QueuedConnection);
        return true;
    }
    m_audio_player = new WZAudioFilePlayer(path);
    if (m_audio_output_factory)
        m_audio_player->set_output_factory(m_audio_output_factory);
    // A direct connection runs the player's slot in the emitting thread, so the clock doesn't wait
    // for the player's event loop; the slot must allow a call from here.
    connect(this, &WZStreamReadAndControl::video_clock_ms, m_audio_player, &WZAudioFilePlayer::set_video_clock_ms,
            Qt::DirectConnection);
    m_audio_player->start();
    return true;
}

void WZStreamReadAndControl::release_audio_player()
{
    WZAudioFilePlayer *player = m_audio_player;
    m_audio_player = nullptr;
    if (!player)
        return;
    disconnect(this, nullptr, player, nullptr);
    disconnect(player, nullptr, this, nullptr);
    QThread *thread = player->audio_thread();
    if (thread && thread->isRunning()) {
        // Deleted on the application's thread once its own thread has ended;
        // the connection outlives the engine.
        QObject *context = QCoreApplication::instance();
        // Connected before the stop is asked for, so the end of the thread can't be missed. This
        // call doesn't wait for it.
        QObject::connect(thread, &QThread::finished, context, [player] { delete player; }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(player, "request_stop", Qt::QueuedConnection);
    } else {
        delete player;
    }
}

void WZStreamReadAndControl::after_move()
{
    // init_audio may resume the sound, so at other rates the pause has to be posted after it.
    init_audio(m_seek_file);
    if (m_rate != 1 && m_audio_player)
        QMetaObject::invokeMethod(m_audio_player, "pause", Qt::QueuedConnection);
}

// Frames per second from the first and last time, with 25 as the fallback for a list that is
// empty, has one frame, or has unreadable or non-advancing times. 61 frames over 4000 ms have 60
// gaps and give 15.
double WZStreamReadAndControl::estimate_fps(const QList<WZFrame> &frames)
{
    const qsizetype n = frames.size();
    if (n == 0) {
        logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("get FPS :: aucune frame, repli sur 25 fps"));
        return 25.0;
    }
    const qint64 first = timestamp_ms(frames.first().timestamp_view());
    const qint64 last = timestamp_ms(frames.last().timestamp_view());
    if (n < 2 || first < 0 || last <= first) {
        logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("get FPS :: durée < 1 s (") + QString::number(n) +
                QStringLiteral(" frames), repli sur 25 fps"));
        return 25.0;
    }
    const double fps = double(n - 1) * 1000.0 / double(last - first);
    logLine(QStringLiteral("[INFO] ") + Unit + QStringLiteral(" get FPS :: ") + QString::number(fps, 'f', 2));
    return fps;
}
