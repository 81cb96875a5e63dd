#pragma once

#include <QtGlobal>

#include <atomic>

// The paint handshake between a display thread and its view: whether the view
// has painted what it was last given (the direct-mode gate), and in paced
// mode how many pictures were sent that the view has not reported painted.
class PaintGate
{
public:
    // The view has painted (or the gate is forced open).
    void open() { m_ready.store(true); }
    void set_open(bool open) { m_ready.store(open); }
    // The view reports a painted picture: the gate opens, one picture less in flight.
    void painted();

    // Direct mode: whether the next picture would pass, so that the reader
    // converts only pictures that will be shown. Reader thread.
    bool direct_frame_wanted() const { return m_ready.load() || m_direct_drop_count >= 30; }
    // Direct mode: a picture the gate would refuse, skipped before its conversion.
    void note_direct_skip() { ++m_direct_drop_count; }
    // Direct mode: false for a picture refused while the view has not painted;
    // after 30 refusals in a row the gate opens by itself.
    bool pass_direct();

    // Paced mode: a picture left for the view at `now`.
    void sent(qint64 now)
    {
        m_inflight.fetch_add(1);
        m_last_emit_time = now;
    }
    int in_flight() const { return m_inflight.load(); }
    void reset_in_flight() { m_inflight.store(0); }
    // -1: nothing sent yet.
    qint64 last_emit() const { return m_last_emit_time; }

private:
    std::atomic<bool> m_ready{true};
    std::atomic<int> m_inflight{0};
    qint64 m_last_emit_time = -1;
    int m_direct_drop_count = 0;
};
