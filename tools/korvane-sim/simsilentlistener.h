#pragma once

#include <QtGlobal>

// A loopback listener whose accept queue is full and never drained: the
// kernel drops every further connection attempt, so a client's connect times
// out without a refusal. Linux.
class SimSilentListener
{
public:
    SimSilentListener() = default;
    ~SimSilentListener();
    SimSilentListener(const SimSilentListener &) = delete;
    SimSilentListener &operator=(const SimSilentListener &) = delete;

    bool start();
    void stop();
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_fillers[2] = {-1, -1};
    quint16 m_port = 0;
};
