/*
 * Declares the owner of the simulator's listening sockets. listen() starts the requested
 * listeners, and the port getters then tell where they ended up. close() ends listeners and
 * connections alike and leaves the object ready for another listen().
 */
#pragma once

#include "simrequest.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

class QSslServer;
class QTcpServer;
class SimConnection;
class SimState;

// The two listeners (plain HTTP and TLS) and their connections; lives on the
// simulator's thread.
class SimServer : public QObject
{
    Q_OBJECT
public:
    explicit SimServer(SimState *state, QObject *parent = nullptr);
    ~SimServer() override;

    // Drops whatever was open before. On false, errorString() names the protocol, address and port
    // that failed.
    bool listen(const QHostAddress &address, bool http, quint16 httpPort, bool https,
                quint16 httpsPort, const QSslConfiguration &tls);
    void setTlsConfiguration(const QSslConfiguration &tls);
    void close();

    quint16 httpPort() const { return m_httpPort; }
    quint16 httpsPort() const { return m_httpsPort; }
    QString errorString() const { return m_error; }
    int openConnections() const { return m_connections; }
    int tlsFailures() const { return m_tlsFailures; }

signals:
    void requestRecorded(const SimRequest &request);

private:
    void adopt(QTcpServer *server, bool tls);

    // Borrowed: handed to each connection and not deleted here, so it must outlive the server.
    SimState *m_state;
    QTcpServer *m_plain = nullptr;
    QSslServer *m_tls = nullptr;
    quint16 m_httpPort = 0;
    quint16 m_httpsPort = 0;
    QString m_error;
    int m_connections = 0;
    // Runs over the object's whole life; close() does not reset it.
    int m_tlsFailures = 0;
};
