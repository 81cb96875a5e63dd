/*
 * Tracks painted pictures without locks, and lets a direct picture through after 30 refusals.
 */
#include "paintgate.h"

void PaintGate::painted()
{
    m_ready.store(true);
    int value = m_inflight.load();
    while (true) {
        // Stops at 0, as paints of uncounted direct pictures arrive here too.
        const int next = value <= 0 ? 0 : value - 1;
        if (m_inflight.compare_exchange_weak(value, next))
            break;
    }
}

bool PaintGate::pass_direct()
{
    if (!m_ready.load()) {
        if (++m_direct_drop_count <= 30)
            return false;
        m_ready.store(true);
    }
    m_direct_drop_count = 0;
    return true;
}
