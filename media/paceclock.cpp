/*
 * Times a paced view: anchor() ties a frame time to a wall-clock time, wait_ms() sleeps until
 * wake() or a timeout, and the late-run methods decide when the anchor has to be renewed.
 * StallWatch keeps the times its watchdogs compare.
 */
#include "paceclock.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QDeadlineTimer>

PaceClock::PaceClock()
    : m_now([] { return QDateTime::currentMSecsSinceEpoch(); }),
      m_wait([this](int ms) {
          // The pending flag keeps a wake() that arrives before the wait from being lost.
          QMutexLocker lock(&m_wake_mutex);
          if (!m_wake_pending && ms > 0)
              m_woken.wait(&m_wake_mutex, QDeadlineTimer(ms));
          m_wake_pending = false;
      })
{
}

void PaceClock::set_clock(std::function<qint64()> now, std::function<void(int)> wait)
{
    m_now = std::move(now);
    m_wait = std::move(wait);
}

void PaceClock::wake()
{
    QMutexLocker lock(&m_wake_mutex);
    m_wake_pending = true;
    m_woken.wakeAll();
}

// With now at 100000 and a buffer of 500, t is due at 100500. The lock is held while now() runs,
// so a replaced clock must not call anchor_pair().
void PaceClock::anchor(qint64 t, int buffer_ms)
{
    QMutexLocker lock(&m_anchor_mutex);
    m_anchor_time_value = t;
    m_last_time_value = t;
    m_anchor_wall_time = now() + buffer_ms;
    m_late_since.store(-1);
}

void PaceClock::unanchor()
{
    {
        QMutexLocker lock(&m_anchor_mutex);
        m_anchor_time_value = -1;
    }
    m_late_since.store(-1);
}

void PaceClock::anchor_pair(qint64 *time_value, qint64 *wall_time) const
{
    QMutexLocker lock(&m_anchor_mutex);
    *time_value = m_anchor_time_value;
    *wall_time = m_anchor_wall_time;
}

void PaceClock::begin_late_run(qint64 t, qint64 lateness)
{
    if (m_late_since.load() >= 0)
        return;
    // Stored before m_late_since, so a thread that sees the run started also finds its lateness.
    m_late_since_lateness.store(lateness);
    m_late_since.store(t);
}

// With a buffer of 500 the limit is 2000. For a span of 2400 and a first lateness of 1000, the bar
// is 1000 - 600 = 400: a lateness of 500 re-anchors, 400 does not.
bool PaceClock::late_run_ends(qint64 span, qint64 first_lateness, qint64 lateness, int buffer_ms)
{
    // A view catching up (its lateness down by a quarter of the run's frame time
    // or more: frames taken at 4/3 of real time or faster) comes back at its own
    // delay, without a re-anchor.
    return span > late_run_limit_for(buffer_ms) && lateness > first_lateness - span / 4;
}

// Times at 0 or -1 are not running and stay so.
void StallWatch::restart(qint64 now)
{
    if (m_last_progress_time.load() > 0)
        m_last_progress_time.store(now);
    if (m_last_real_image_time.load() > 0)
        m_last_real_image_time.store(now);
}
