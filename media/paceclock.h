#pragma once

#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

#include <atomic>
#include <functional>

// The wall clock of a paced view and its anchor: the frame time value that is
// due at a given wall-clock time, the time value of the last frame looked at,
// and the current run of frames dropped as too late. Written on the display
// thread; the reader reads the anchor pair (anchor_pair) and the late run.
class PaceClock
{
public:
    PaceClock();

    // Seams: the wall clock (ms since the epoch) and the wait of the pacing
    // loop; a test replaces both with a simulated clock.
    void set_clock(std::function<qint64()> now, std::function<void(int)> wait);
    qint64 now() const { return m_now(); }
    // Waits at most ms, less when woken: the loop looks at its queue again.
    void wait_ms(int ms) { m_wait(ms); }
    // Ends the current wait, or the next one at once: a frame was queued, the
    // view painted, a stop or a pause was asked. Any thread.
    void wake();

    // Time value t is due `buffer_ms` from now; the late run ends.
    void anchor(qint64 t, int buffer_ms);
    void unanchor();
    bool anchored() const { return m_anchor_time_value >= 0; }
    qint64 anchor_time() const { return m_anchor_time_value; }
    qint64 anchor_wall() const { return m_anchor_wall_time; }
    // The anchor as another thread sees it (time value -1: not anchored).
    void anchor_pair(qint64 *time_value, qint64 *wall_time) const;

    qint64 last_time() const { return m_last_time_value.load(); }
    void set_last_time(qint64 t) { m_last_time_value.store(t); }

    // The run of frames dropped as too late: the time value of its first frame
    // (-1: the last frame looked at was on time) and that frame's lateness.
    void begin_late_run(qint64 t, qint64 lateness);
    void end_late_run() { m_late_since.store(-1); }
    qint64 late_since() const { return m_late_since.load(); }
    qint64 late_since_lateness() const { return m_late_since_lateness.load(); }

    // How long (frame time) a run of frames dropped as too late lasts before the
    // clock re-anchors on the newest one: a shorter run is a passing stall that
    // the view catches up from on its own.
    static qint64 late_run_limit_for(int buffer_ms) { return qMax<qint64>(buffer_ms, 2000); }
    // Whether a run of late frames spanning `span` ms of frame time, whose first
    // frame was `first_lateness` late and whose newest is `lateness` late, ends
    // with a re-anchor: it outlasts the limit and the view is not catching up.
    static bool late_run_ends(qint64 span, qint64 first_lateness, qint64 lateness, int buffer_ms);

private:
    std::function<qint64()> m_now;
    std::function<void(int)> m_wait;
    QMutex m_wake_mutex;
    QWaitCondition m_woken;
    bool m_wake_pending = false;
    mutable QMutex m_anchor_mutex;
    qint64 m_anchor_time_value = -1;
    qint64 m_anchor_wall_time = 0;
    std::atomic<qint64> m_last_time_value{-1};
    std::atomic<qint64> m_late_since{-1};
    std::atomic<qint64> m_late_since_lateness{0};
};

// The watchdogs of a paced view: the wall-clock times of the last progress of
// the frame times and of the last picture sent, and how old each may grow.
class StallWatch
{
public:
    void set_limits(int stale_ms, int no_image_ms)
    {
        m_stale_ms = stale_ms;
        m_no_image_ms = no_image_ms;
    }
    int stale_ms() const { return m_stale_ms; }
    int no_image_ms() const { return m_no_image_ms; }

    qint64 last_progress() const { return m_last_progress_time.load(); }
    void progressed(qint64 now) { m_last_progress_time.store(now); }
    qint64 last_picture() const { return m_last_real_image_time.load(); }
    // 0: no picture since the last restart.
    void picture_sent(qint64 now) { m_last_real_image_time.store(now); }
    // A restart: the times running are taken from now.
    void restart(qint64 now);

private:
    std::atomic<qint64> m_last_progress_time{-1};
    std::atomic<qint64> m_last_real_image_time{0};
    int m_stale_ms = 10000;
    int m_no_image_ms = 30000;
};
