#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <deque>
#include <vector>

class Frame;

// The frame queue a reader fills in paced mode and a display thread takes from
// the front, with its limit (max list size, -1: none) that the reader honours.
class FrameQueue
{
public:
    // What the reader is given (WZStreamParser::set_frame_queue).
    std::deque<Frame *> *frame_queue() { return &m_frames; }
    QMutex *queue_mutex() { return &m_mutex; }

    int size() const;
    // The front frame, left in the queue; null when empty.
    Frame *front() const;
    bool is_newest(const Frame *f) const;
    // Removes f when it is still at the front.
    bool remove_front(Frame *f);
    // Removes the front frame, or the front one while more than `limit` are
    // queued; null when there is none.
    Frame *take_front(int limit = 0);
    // While more than `limit` are queued: the packets before the next queued key
    // packet, where decoding starts again, when a packet is at the front and one
    // follows (to_key set); else the front frame alone. Empty within the limit.
    std::vector<Frame *> take_excess(int limit, bool *to_key);
    // fn(queue) under the queue mutex.
    template<typename Fn>
    auto locked(Fn fn)
    {
        QMutexLocker lock(&m_mutex);
        return fn(m_frames);
    }
    template<typename Fn>
    auto locked(Fn fn) const
    {
        QMutexLocker lock(&m_mutex);
        return fn(static_cast<const std::deque<Frame *> &>(m_frames));
    }
    // Deletes every frame still queued.
    void delete_all();

    int get_max_list_size() const { return m_max_list_size.load(); }
    void set_max_list_size(int n) { m_max_list_size.store(n); }
    static int max_list_size_for(double fps, int buffer_ms);
    static int buffering_target_for(int max_list_size);

private:
    mutable QMutex m_mutex;
    std::deque<Frame *> m_frames;
    std::atomic<int> m_max_list_size{-1};
};
