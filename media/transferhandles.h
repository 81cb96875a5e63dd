#pragma once

#include <QMutex>

#include <atomic>
#include <functional>

// The libcurl handles of a reader's current transfer and libcurl's count of
// running transfers (-1 before the first one). The handles are made, woken and
// cleaned up under one mutex, so that a wake-up never meets a freed handle.
class TransferHandles
{
public:
    // Makes the multi handle and adds `easy` (a CURL*) to it; the multi handle
    // (a CURLM*), null when it could not be made.
    void *open(void *easy);
    // Removes, cleans up and forgets both handles.
    void close();
    // When a multi handle exists: `announce`, then its poll is woken at once.
    void wake(const std::function<void()> &announce);

    int running() const { return m_running.load(); }
    void set_running(int n) { m_running.store(n); }

private:
    QMutex m_mutex;
    void *m_easy = nullptr;
    void *m_multi = nullptr;
    std::atomic<int> m_running{-1};
};
