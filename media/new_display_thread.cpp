#include "new_display_thread.h"

#include "logger.h"
#include "pagetext.h"
#include "wzstreamparser.h"

#include <QDateTime>
#include <QMetaType>
#include <QMutexLocker>

#include <vector>

static std::atomic<int> g_instances{0};

static void register_types()
{
    static const bool done = [] {
        qRegisterMetaType<Frame *>("Frame*");
        qRegisterMetaType<AVBufferRef *>("AVBufferRef*");
        qRegisterMetaType<uint8_t *>("uint8_t*");
        qRegisterMetaType<AVPixelFormat>("AVPixelFormat");
        return true;
    }();
    Q_UNUSED(done);
}

new_display_thread::new_display_thread()
    : m_instance(g_instances.fetch_add(1))
{
    register_types();
}

void new_display_thread::set_view_name(const QString &name)
{
    m_view_name = PageText::for_log(name);
}

QString new_display_thread::log_tag() const
{
    return m_view_name + QLatin1Char('#') + QString::number(m_instance);
}

void new_display_thread::log(const char *level, const QString &step) const
{
    logLine(QLatin1String(level) + QStringLiteral(" Display [") + log_tag() + step);
}

void new_display_thread::run()
{
    log("[INFO]", QStringLiteral("] :: run display & buffer thread"));
    start_stream_parser();
    buffering_calculation();
    log("[INFO]", QStringLiteral("] :: buffering calculation :: out"));
    if (!m_paused.load()) {
        uninit_frames();
        if (WZStreamParser *parser = m_parser.load()) {
            if (m_parser_deleted) {
                log("[WARN]", QStringLiteral("] :: buffering calculation :: parser is currently deleted"));
            } else {
                log("[INFO]", QStringLiteral("] :: buffering calculation :: send stop signal to parser"));
                parser->threadStop(true);
            }
        }
    } else {
        while (Frame *f = m_queue.take_front())
            emit delete_consumed_frame(f);
    }
    log("[INFO]", QStringLiteral("] :: buffering calculation :: quit"));
}

void new_display_thread::buffering_calculation()
{
    while (!m_stopped.load() && !m_paused.load()) {
        trim_queue();
        wallclock_step();
        if (m_send_error_count > 50) {
            log("[INFO]", QStringLiteral("] :: buffer calculation :: send frame ERROR [%1]").arg(m_send_error_count));
            set_stop_and_restart_parser();
            m_gate.open();
        }
    }
}

void new_display_thread::uninit_frames()
{
    m_queue.locked([this](std::deque<Frame *> &frames) {
        while (!frames.empty()) {
            Frame *f = frames.front();
            frames.pop_front();
            emit delete_consumed_frame(f);
        }
    });
}

// A queued packet is decoded by the reader's decoder as it leaves the front;
// without a reader it goes undecoded.
static void decode_queued(WZStreamParser *parser, Frame *F, bool shown, bool convert_later = false)
{
    if (!F->get_raw_data())
        return;
    if (parser)
        parser->decode_queued(F, shown, convert_later);
    else
        F->set_raw_data(nullptr, 0);
}

void new_display_thread::trim_queue()
{
    const int limit = m_queue.get_max_list_size();
    if (limit < 0)
        return;
    for (;;) {
        bool to_key = false;
        const std::vector<Frame *> gone = m_queue.take_excess(limit, &to_key);
        if (gone.empty())
            return;
        for (Frame *f : gone) {
            m_stats.count_trimmed();
            if (!to_key)
                decode_queued(m_parser.load(), f, false);
            delete f;
        }
    }
}

bool new_display_thread::paced_frame_wanted(qint64 time_value)
{
    const qint64 buffer = m_buffer.load();
    if (buffer <= 0 || time_value < 0)
        return true;
    qint64 anchor_time, anchor_wall;
    m_clock.anchor_pair(&anchor_time, &anchor_wall);
    if (anchor_time < 0)
        return true;
    // The anchor holds until this frame is taken only if every frame before it
    // moves the time forward by at most the re-anchoring gap: no backward jump,
    // no gap, no marker, no frame without time on the way.
    qint64 previous = m_clock.last_time();
    const bool steady = m_queue.locked([&previous](const std::deque<Frame *> &frames) {
        for (const Frame *f : frames) {
            const qint64 t = f->get_time_value();
            if (t <= previous || t - previous > 5000 || !f->get_frametag().isEmpty())
                return false;
            previous = t;
        }
        return true;
    });
    if (!steady)
        return true;
    if (previous < 0 || time_value <= previous || time_value - previous > 5000)
        return true;
    // Its lateness only grows while it waits in the queue.
    const qint64 lateness = (m_clock.now() - anchor_wall) - (time_value - anchor_time);
    if (lateness <= 2 * buffer)
        return true;
    // Every frame ahead of it is later still and will be dropped: the run of late
    // frames starts with the first of them at the latest. The clock re-anchors on
    // this frame if the run ends with it.
    qint64 since = m_clock.late_since();
    qint64 since_lateness = m_clock.late_since_lateness();
    if (since < 0) {
        const Frame *front = m_queue.front();
        since = front ? front->get_time_value() : time_value;
        since_lateness = lateness + (time_value - since);
    }
    return PaceClock::late_run_ends(time_value - since, since_lateness, lateness, int(buffer));
}

void new_display_thread::anchor_clock(qint64 t)
{
    m_clock.anchor(t, m_buffer.load());
    m_watch.progressed(m_clock.now());
}

// A queued packet counts as the picture it decodes to.
static bool has_picture(const Frame *F)
{
    const AVFrame *p = F->get_avframe();
    return (p && p->data[0]) || F->get_raw_data();
}

void new_display_thread::wallclock_step()
{
    const int buffer = m_buffer.load();
    // 1. Direct mode: the loop only idles.
    if (buffer <= 0) {
        m_clock.wait_ms(50);
        return;
    }
    // 2. Buffering percentage while not anchored.
    if (!m_clock.anchored() && m_clock.now() - m_last_buffering_report > 199) {
        m_last_buffering_report = m_clock.now();
        const int n = m_queue.size();
        const int target = FrameQueue::buffering_target_for(m_queue.get_max_list_size());
        const int percentage = target <= 0 ? 0 : qMin(99, n * 100 / target);
        emit send_buffering(true, double(percentage));
    }
    // 3. Stale stream.
    const qint64 progress = m_watch.last_progress();
    if (progress > 0 && m_clock.now() - progress > m_watch.stale_ms()) {
        log("[WARN]", QStringLiteral("] :: wallclock :: stale stream (no PTS progress %1ms), restart parser")
                          .arg(m_clock.now() - progress));
        m_watch.progressed(m_clock.now());
        set_stop_and_restart_parser();
        return;
    }
    // 4. No picture for too long.
    const qint64 real = m_watch.last_picture();
    if (real > 0 && m_clock.now() - real > m_watch.no_image_ms()) {
        log("[WARN]", QStringLiteral("] :: wallclock :: no real image displayed for %1ms, restart parser")
                          .arg(m_clock.now() - real));
        set_stop_and_restart_parser();
        return;
    }
    // A replay marker the view never reported: release the reader anyway.
    if (m_replay_wait.load() && m_replay_marker_time > 0 && m_clock.now() - m_replay_marker_time > 5000)
        get_replay_frame_displayed_now();
    // 5. Front frame.
    Frame *F = m_queue.front();
    if (!F) {
        m_clock.wait_ms(20);
        return;
    }
    const QString tag = F->get_frametag();
    // 6. Pause marker.
    if (tag == QLatin1String("PAUSE")) {
        if (m_queue.remove_front(F)) {
            emit delete_consumed_frame(F);
            m_gate.set_open(false);
            m_watch.progressed(m_clock.now());
        }
        m_clock.wait_ms(20);
        return;
    }
    // 7. No activity: sent at once.
    if (tag.contains(QLatin1String("noobjects"))) {
        if (m_queue.remove_front(F)) {
            decode_queued(m_parser.load(), F, true);
            AVFrame *p = F->get_avframe();
            send_frame(F, p, p ? p->width : 0, p ? p->height : 0, AVPixelFormat(F->get_pix_fmt()),
                       F->get_keyframe());
            emit delete_consumed_frame(F);
            m_watch.progressed(m_clock.now());
        }
        return;
    }
    // 8. Frames without time: shown at once, except that pictures of a stream
    // without (or with repeated) time stamps are paced on their frame rate.
    const qint64 raw = F->get_time_value();
    qint64 t = raw;
    const bool picture = has_picture(F);
    const double rate = F->get_fps() > 0 ? F->get_fps() : (m_network_fps > 0 ? m_network_fps : 25.0);
    const qint64 interval = qMax<qint64>(1, qint64(1000.0 / rate));
    const qint64 last = m_clock.last_time();
    if (picture && t >= 0 && t == m_last_raw_time_value && last >= 0)
        t = last + interval;
    else if (picture && t < 0)
        t = last >= 0 ? last + interval : 1;
    if (t < 0) {
        if (m_queue.remove_front(F)) {
            m_last_raw_time_value = raw;
            if (F->get_frame_id() == ReplayMarkerId && qstrcmp(F->get_time_text(), "REPLAY") == 0) {
                // The view shows the marker and reports it painted.
                m_replay_wait.store(true);
                m_replay_marker_time = m_clock.now();
                emit set_display_frame(nullptr, 0, 0, 0, QStringLiteral("REPLAY"), QString(), false, ReplayMarkerId,
                                       m_network_fps, false, nullptr);
                emit release_display_buf(nullptr);
            } else if (picture) {
                decode_queued(m_parser.load(), F, true);
                if (has_picture(F)) {
                    AVFrame *p = F->get_avframe();
                    send_frame(F, p, p->width, p->height, AVPixelFormat(F->get_pix_fmt()), F->get_keyframe());
                }
            }
            emit delete_consumed_frame(F);
            m_watch.progressed(m_clock.now());
        }
        return;
    }
    // 9. Anchoring once the buffering target is reached.
    if (!m_clock.anchored()) {
        const int target = FrameQueue::buffering_target_for(m_queue.get_max_list_size());
        if (target > 0) {
            if (m_queue.size() < target) {
                m_clock.wait_ms(20);
                return;
            }
        }
        anchor_clock(t);
    }
    // 10. Forward gap.
    if (m_clock.last_time() > 0 && m_clock.last_time() < t && t - m_clock.last_time() > 5000) {
        log("[INFO]", QStringLiteral("] :: wallclock :: re-anchor on PTS gap %1ms").arg(t - m_clock.last_time()));
        anchor_clock(t);
    }
    // 11. Lateness.
    const qint64 step_now = m_clock.now();
    qint64 L = (step_now - m_clock.anchor_wall()) - (t - m_clock.anchor_time());
    // 12. Future frame.
    if (L < -1000) {
        log("[INFO]", QStringLiteral("] :: wallclock :: re-anchor on future frame, lateness=%1ms").arg(L));
        anchor_clock(t);
        L = step_now - m_clock.anchor_wall();
    }
    // 13. Progress.
    const qint64 previous = m_clock.last_time();
    if (previous < t)
        m_watch.progressed(m_clock.now());
    m_clock.set_last_time(t);
    // 14. Too late. A backward jump of the times (a replayed recording, a
    // server clock set back) re-anchors instead of dropping every frame. So does
    // a view that stays too late and is not catching up (a decoder slower than
    // the stream, a lag it keeps): once the late run outlasts a passing stall,
    // the clock re-anchors on the newest frame and showing resumes at the buffer
    // delay. Late frames ahead of it are dropped first, at once.
    if (L > 2 * qint64(buffer)) {
        if (previous >= 0 && t < previous) {
            log("[INFO]", QStringLiteral("] :: wallclock :: re-anchor on backward PTS jump %1ms").arg(previous - t));
            anchor_clock(t);
            L = step_now - m_clock.anchor_wall();
        } else {
            m_clock.begin_late_run(t, L);
            const qint64 since = m_clock.late_since();
            const bool newest = m_queue.is_newest(F);
            if (newest && PaceClock::late_run_ends(t - since, m_clock.late_since_lateness(), L, buffer)) {
                log("[INFO]", QStringLiteral("] :: wallclock :: re-anchor after late frames for %1ms, lateness=%2ms")
                                  .arg(t - since)
                                  .arg(L));
                anchor_clock(t);
                m_stats.count_late_anchor();
                L = step_now - m_clock.anchor_wall();
            } else {
                if (m_queue.remove_front(F)) {
                    m_last_raw_time_value = raw;
                    m_stats.count_late();
                    decode_queued(m_parser.load(), F, false);
                    delete F;
                }
                return;
            }
        }
    } else {
        m_clock.end_late_run();
    }
    // 15. Due: wait, then send. A packet is decoded first, so that it is shown
    // when it is due; its conversion waits until then, when the view has taken
    // the picture before and let the one before that go back to the converter.
    decode_queued(m_parser.load(), F, true, true);
    if (L < 0) {
        // Until due: a stop or a pause wakes the wait; a frame queued or a
        // paint meanwhile only ends it early.
        const qint64 due = step_now - L;
        for (qint64 left = -L; left > 0 && !m_stopped.load() && !m_paused.load(); left = due - m_clock.now())
            m_clock.wait_ms(int(qMin<qint64>(left, 1000)));
        if (m_stopped.load() || m_paused.load())
            return;
    }
    if (WZStreamParser *parser = m_parser.load())
        parser->convert_queued(F);
    if (m_gate.in_flight() > 2) {
        if (m_gate.last_emit() > 0 && m_clock.now() - m_gate.last_emit() > 5000) {
            log("[WARN]", QStringLiteral("] :: wallclock :: inflight stuck (no emit progress %1ms), force reset")
                              .arg(m_clock.now() - m_gate.last_emit()));
            m_gate.reset_in_flight();
        } else if (m_inflight_wait_count < 20) {
            m_clock.wait_ms(5);
            ++m_inflight_wait_count;
            // The frame is looked at again: its time must not count twice.
            m_clock.set_last_time(previous);
            return;
        } else {
            m_inflight_wait_count = 0;
            if (m_queue.remove_front(F)) {
                m_last_raw_time_value = raw;
                m_stats.count_inflight();
                delete F;
            }
            return;
        }
    }
    m_inflight_wait_count = 0;
    if (m_queue.remove_front(F)) {
        m_last_raw_time_value = raw;
        if (has_picture(F)) {
            AVFrame *p = F->get_avframe();
            send_frame(F, p, p->width, p->height, AVPixelFormat(F->get_pix_fmt()), F->get_keyframe());
            m_watch.picture_sent(m_clock.now());
            m_stats.count_sent();
        }
        emit delete_consumed_frame(F);
    }
}
