#pragma once

#include <QString>
#include <QtGlobal>

// A listener that must never be reached: it accepts nothing by itself, and
// connections() drains what the kernel queued, so a test can tell whether a
// client connected (its handshake completes without an accept). IPv4, Linux.
class SimTrapListener
{
public:
    SimTrapListener() = default;
    ~SimTrapListener();
    SimTrapListener(const SimTrapListener &) = delete;
    SimTrapListener &operator=(const SimTrapListener &) = delete;

    // address: an IPv4 loopback address such as "127.0.0.2"; port 0: a free one.
    bool start(const QString &address, quint16 port = 0);
    void stop();
    quint16 port() const { return m_port; }
    // Connections made since the last call (counted once each, then closed).
    int connections();

private:
    int m_listener = -1;
    quint16 m_port = 0;
};
