/*
 * Makes a loopback port on which connecting hangs. start() listens without ever accepting and then
 * uses two sockets of its own to occupy the queue. Those sockets and the listener stay open until
 * stop(), because closing them would free the queue or make the kernel refuse connections.
 */
#include "simsilentlistener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

SimSilentListener::~SimSilentListener()
{
    stop();
}

bool SimSilentListener::start()
{
    stop();
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0)
        return false;
    sockaddr_in address;
    // Leaves the port at 0, so bind() picks a free one; getsockname() then writes it into the same
    // structure, which the fillers connect to.
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 0) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        stop();
        return false;
    }
    m_port = ntohs(address.sin_port);
    // The first filler completes and fills the queue (a backlog of 0 holds one);
    // the second stays half-open, its handshake dropped like every later one.
    for (int i = 0; i < 2; ++i) {
        m_fillers[i] = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_fillers[i] < 0) {
            stop();
            return false;
        }
        // A blocking connect would hang here, as its handshake cannot complete; non-blocking, it
        // reports EINPROGRESS, which counts as success below.
        if (i == 1)
            ::fcntl(m_fillers[i], F_SETFL, ::fcntl(m_fillers[i], F_GETFL) | O_NONBLOCK);
        const int rc = ::connect(m_fillers[i], reinterpret_cast<sockaddr *>(&address), sizeof address);
        if (rc != 0 && !(i == 1 && errno == EINPROGRESS)) {
            stop();
            return false;
        }
    }
    return true;
}

void SimSilentListener::stop()
{
    for (int &fd : m_fillers) {
        if (fd >= 0)
            ::close(fd);
        // Resetting to -1 makes a second stop() harmless, as when the destructor follows an
        // explicit call.
        fd = -1;
    }
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
    m_port = 0;
}
