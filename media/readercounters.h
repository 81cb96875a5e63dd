#pragma once

#include <atomic>

// What a stream reader did with the parts it handled: the back-pressure on a
// full queue (waits of 50 ms, events that waited, frames dropped), pictures
// decoded and converted to the shown size, frames left unconverted because the
// pacing would drop them as too late, and frames no other frame refers to left
// undecoded while the view was behind. Counted on the reader's thread, read
// from any.
class ReaderCounters
{
public:
    int get_waits() const { return m_waits.load(); }
    int get_events() const { return m_events.load(); }
    int get_drops() const { return m_drops.load(); }
    int get_decoded() const { return m_decoded.load(); }
    int get_converted() const { return m_converted.load(); }
    int get_late_skips() const { return m_late_skips.load(); }
    int get_nonref_skips() const { return m_nonref_skips.load(); }

    void count_wait() { m_waits.fetch_add(1); }
    void count_event() { m_events.fetch_add(1); }
    void count_drop() { m_drops.fetch_add(1); }
    void count_decoded(bool picture) { m_decoded.fetch_add(picture ? 1 : 0); }
    void count_converted(bool converted) { m_converted.fetch_add(converted ? 1 : 0); }
    void count_late_skip() { m_late_skips.fetch_add(1); }
    void count_nonref_skip(bool skipped) { m_nonref_skips.fetch_add(skipped ? 1 : 0); }

private:
    std::atomic<int> m_waits{0};
    std::atomic<int> m_events{0};
    std::atomic<int> m_drops{0};
    std::atomic<int> m_decoded{0};
    std::atomic<int> m_converted{0};
    std::atomic<int> m_late_skips{0};
    std::atomic<int> m_nonref_skips{0};
};
