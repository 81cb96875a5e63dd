/*
 * Keeps a non-blocking IPv4 socket listening and counts the connections queued on it only when
 * asked. start() first calls stop(), and calls it again if binding fails, so m_listener is either
 * a listening descriptor or -1.
 */
#include "simtraplistener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

SimTrapListener::~SimTrapListener()
{
    stop();
}

bool SimTrapListener::start(const QString &address, quint16 port)
{
    stop();
    sockaddr_in where;
    std::memset(&where, 0, sizeof where);
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr) != 1)
        return false;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    const int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    socklen_t length = sizeof where;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&where), sizeof where) != 0
        || ::listen(m_listener, 64) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&where), &length) != 0) {
        stop();
        return false;
    }
    // Port 0 lets the kernel choose at bind time, so the real number is read back through
    // getsockname().
    m_port = ntohs(where.sin_port);
    return true;
}

void SimTrapListener::stop()
{
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
    m_port = 0;
}

int SimTrapListener::connections()
{
    int n = 0;
    while (m_listener >= 0) {
        // The listener is non-blocking, so accept4() fails once the queue is empty and ends the
        // loop instead of waiting.
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            break;
        ::close(fd);
        ++n;
    }
    return n;
}
