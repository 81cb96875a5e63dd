#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

// A queue of at most `capacity` items between one producer and one consumer
// thread. push waits while the queue is full, pop while it is empty; close
// tells the end of input (pop hands over what is left, then reports the end);
// stop wakes both sides at once and ends the hand-over for good. Items left in
// the queue stay there for the owner to take.
template <typename T>
class BoundedQueue
{
public:
    explicit BoundedQueue(std::size_t capacity) : limit(capacity > 0 ? capacity : 1) {}
    BoundedQueue(const BoundedQueue &) = delete;
    BoundedQueue &operator=(const BoundedQueue &) = delete;

    std::size_t capacity() const { return limit; }

    // Waits until there is room; false when stopped (or closed), and the
    // item then stays the caller's.
    bool push(T item)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!wait_room(lock))
            return false;
        items.push_back(std::move(item));
        filled.notify_one();
        return true;
    }

    // Waits until there is room, without adding anything; false when stopped
    // (or closed). With one producer a push right after never waits.
    bool wait_for_room()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return wait_room(lock);
    }

    // Waits for an item; false when stopped, or closed and empty.
    bool pop(T &item)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const auto ready = [this] { return halted || ended || !items.empty(); };
        if (!ready()) {
            ++poppers;
            filled.wait(lock, ready);
            --poppers;
        }
        if (halted || items.empty())
            return false;
        item = std::move(items.front());
        items.pop_front();
        emptied.notify_one();
        return true;
    }

    // No more items will come.
    void close()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        filled.notify_all();
        emptied.notify_all();
    }

    void stop()
    {
        std::lock_guard<std::mutex> lock(mutex);
        halted = true;
        filled.notify_all();
        emptied.notify_all();
    }

    // Everything still queued, in order; the queue is left empty.
    std::deque<T> take_all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::deque<T> out;
        out.swap(items);
        emptied.notify_all();
        return out;
    }

    std::size_t size() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return items.size();
    }
    bool stopped() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return halted;
    }
    bool closed() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ended;
    }

    // Threads blocked in push (or wait_for_room), and in pop.
    int waiting_to_push() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pushers;
    }
    int waiting_to_pop() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return poppers;
    }

private:
    bool wait_room(std::unique_lock<std::mutex> &lock)
    {
        const auto ready = [this] { return halted || ended || items.size() < limit; };
        if (!ready()) {
            ++pushers;
            emptied.wait(lock, ready);
            --pushers;
        }
        return !halted && !ended;
    }

    mutable std::mutex mutex;
    std::condition_variable filled;
    std::condition_variable emptied;
    std::deque<T> items;
    const std::size_t limit;
    bool halted = false;
    bool ended = false;
    int pushers = 0;
    int poppers = 0;
};
