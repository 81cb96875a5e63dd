#pragma once

#include <atomic>

// What the pacing of a display thread did with the frames it took: sent,
// dropped as too late, dropped at the in-flight gate, trimmed off a full
// queue, and the re-anchors after a run of late frames.
class PaceStats
{
public:
    struct Counts
    {
        int sent = 0;
        int late = 0;
        int inflight = 0;
        int trimmed = 0;
        int late_anchors = 0;  // re-anchors after a run of late frames
    };
    Counts counts() const
    {
        return {m_sent.load(), m_late.load(), m_inflight.load(), m_trimmed.load(), m_late_anchors.load()};
    }
    void count_sent() { m_sent.fetch_add(1); }
    void count_late() { m_late.fetch_add(1); }
    void count_inflight() { m_inflight.fetch_add(1); }
    void count_trimmed() { m_trimmed.fetch_add(1); }
    void count_late_anchor() { m_late_anchors.fetch_add(1); }

private:
    std::atomic<int> m_sent{0};
    std::atomic<int> m_late{0};
    std::atomic<int> m_inflight{0};
    std::atomic<int> m_trimmed{0};
    std::atomic<int> m_late_anchors{0};
};
