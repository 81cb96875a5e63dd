/*
 * Passes frame pointers from a reader to a display thread under one mutex. A frame taken out
 * belongs to the caller, who must delete it; those still queued are deleted by delete_all(). The
 * two static functions derive the queue's limits from frame rate and buffering time.
 */
#include "framequeue.h"

#include "frame.h"

int FrameQueue::size() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_frames.size());
}

Frame *FrameQueue::front() const
{
    QMutexLocker lock(&m_mutex);
    // The lock ends with the call, so another thread may take the frame afterwards. remove_front()
    // then returns false, comparing only the address.
    return m_frames.empty() ? nullptr : m_frames.front();
}

bool FrameQueue::is_newest(const Frame *f) const
{
    QMutexLocker lock(&m_mutex);
    return !m_frames.empty() && m_frames.back() == f;
}

bool FrameQueue::remove_front(Frame *f)
{
    QMutexLocker lock(&m_mutex);
    if (m_frames.empty() || m_frames.front() != f)
        return false;
    m_frames.pop_front();
    return true;
}

Frame *FrameQueue::take_front(int limit)
{
    QMutexLocker lock(&m_mutex);
    // The separate empty test matters for a negative limit, where an empty queue would pass the
    // first one.
    if (int(m_frames.size()) <= limit || m_frames.empty())
        return nullptr;
    Frame *f = m_frames.front();
    m_frames.pop_front();
    return f;
}

std::vector<Frame *> FrameQueue::take_excess(int limit, bool *to_key)
{
    std::vector<Frame *> gone;
    *to_key = false;
    QMutexLocker lock(&m_mutex);
    if (int(m_frames.size()) <= limit || m_frames.empty())
        return gone;
    // Starts behind the front, which is dropped even if it is a key packet. With packets P P K P
    // and a limit of 2, key stops at 2, both P go and K becomes the front. Without a later key
    // only one frame goes, so the queue may still be over the limit.
    size_t key = 1;
    while (key < m_frames.size() && !(m_frames[key]->get_raw_data() && m_frames[key]->get_keyframe()))
        ++key;
    *to_key = m_frames.front()->get_raw_data() && key < m_frames.size();
    const size_t n = *to_key ? key : 1;
    gone.assign(m_frames.begin(), m_frames.begin() + std::ptrdiff_t(n));
    m_frames.erase(m_frames.begin(), m_frames.begin() + std::ptrdiff_t(n));
    return gone;
}

void FrameQueue::delete_all()
{
    QMutexLocker lock(&m_mutex);
    for (Frame *f : m_frames)
        delete f;
    m_frames.clear();
}

int FrameQueue::max_list_size_for(double fps, int buffer_ms)
{
    // The rate is truncated first. 25 fps over 400 ms gives n = 10 and a limit of 20; an unknown
    // rate of -1 gives the minimum of 3.
    const int n = int(fps) * buffer_ms / 1000;
    const int m = 2 * n;
    return m <= 2 ? 3 : qMin(m, 200);
}

int FrameQueue::buffering_target_for(int max_list_size)
{
    if (max_list_size < 2)
        return 0;
    if (max_list_size <= 9)
        return 1;
    // A fifth of the limit: 20 gives 4, and 10 gives 2.
    return max_list_size / 5;
}
