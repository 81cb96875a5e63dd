/*
 * Opens a plain and a TLS listener on request and wraps each accepted socket in a SimConnection.
 * Both listeners go through adopt(), which makes the connection a child of the server, counts it
 * and forwards its recorded requests. close() finds the connections again through that parentage,
 * and it also serves as the cleanup for a failed or repeated listen().
 */
#include "simserver.h"

#include "simconnection.h"

#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

SimServer::SimServer(SimState *state, QObject *parent) : QObject(parent), m_state(state)
{
}

SimServer::~SimServer()
{
    // Must run while the members still exist: left to QObject's destructor, the children would go
    // after the counters their handlers touch.
    close();
}

bool SimServer::listen(const QHostAddress &address, bool http, quint16 httpPort, bool https,
                       quint16 httpsPort, const QSslConfiguration &tls)
{
    close();
    if (http) {
        m_plain = new QTcpServer(this);
        if (!m_plain->listen(address, httpPort)) {
            m_error = QStringLiteral("HTTP %1:%2: %3").arg(address.toString()).arg(httpPort).arg(m_plain->errorString());
            close();
            return false;
        }
        // Read back from the socket, since a requested port of 0 lets the system choose one.
        m_httpPort = m_plain->serverPort();
        adopt(m_plain, false);
    }
    if (https) {
        m_tls = new QSslServer(this);
        m_tls->setSslConfiguration(tls);
        m_tls->setHandshakeTimeout(10000);
        connect(m_tls, &QSslServer::errorOccurred, this, [this](QSslSocket *, QAbstractSocket::SocketError) {
            ++m_tlsFailures;
        });
        if (!m_tls->listen(address, httpsPort)) {
            m_error = QStringLiteral("HTTPS %1:%2: %3").arg(address.toString()).arg(httpsPort).arg(m_tls->errorString());
            // Takes the HTTP listener down too, so a failed call leaves neither port open.
            close();
            return false;
        }
        m_httpsPort = m_tls->serverPort();
        adopt(m_tls, true);
    }
    return true;
}

void SimServer::setTlsConfiguration(const QSslConfiguration &tls)
{
    if (m_tls)
        m_tls->setSslConfiguration(tls);
}

void SimServer::adopt(QTcpServer *server, bool tls)
{
    connect(server, &QTcpServer::pendingConnectionAvailable, this, [this, server, tls] {
        // Loops because several connections may be waiting by the time the signal is handled.
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            auto *c = new SimConnection(socket, tls, m_state, this);
            ++m_connections;
            connect(c, &SimConnection::requestRecorded, this, &SimServer::requestRecorded);
            connect(c, &SimConnection::finished, this, [this] { --m_connections; });
        }
    });
}

void SimServer::close()
{
    const auto connections = findChildren<SimConnection *>(Qt::FindDirectChildrenOnly);
    for (SimConnection *c : connections) {
        // Cut first, so that abort() cannot reach the handler that decrements m_connections.
        disconnect(c, nullptr, this, nullptr);
        c->abort();
        delete c;
    }
    m_connections = 0;
    delete m_plain;
    m_plain = nullptr;
    delete m_tls;
    m_tls = nullptr;
    m_httpPort = 0;
    m_httpsPort = 0;
}
