#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

class QSslSocket;
class QTcpSocket;

// A raw responder for scanner tests: listens on one loopback address (port 443
// by default, which needs root) and answers every TLS connection with canned
// bytes, whatever was asked. It records each request and counts connections.
class RawResponder : public QTcpServer
{
    Q_OBJECT
public:
    enum Behaviour {
        Ok200,          // "HTTP/1.1 200 OK" and a small JSON body naming the recorder
        NotFound404,    // "HTTP/1.0 404 Not Found" page
        SplitFirstLine, // "HTTP/1.1 2", a pause, then "00 OK\r\n..."
        Ok200NoLineEnd, // "HTTP/1.1 200 OK" and a close, no CR LF
        Silence,        // handshake, then never a byte
        Mute,           // accepts TCP, never answers the handshake
        EndlessStream,  // bytes without a line end until the peer goes (bounded)
    };
    Q_ENUM(Behaviour)

    explicit RawResponder(Behaviour behaviour, QObject *parent = nullptr);
    ~RawResponder() override;

    // Refuses any address outside 127.0.0.0/8.
    bool listenOn(const QHostAddress &address, quint16 port = 443);
    QString failure() const { return m_error; }

    void setName(const QByteArray &name) { m_name = name; }
    Behaviour behaviour() const { return m_behaviour; }

    int connectionCount() const { return m_connections; }
    int openConnections() const { return m_open; }
    QList<QByteArray> requests() const { return m_requests; }
    bool peerPresentedCertificate() const { return m_peer_certificate; }
    qint64 bytesStreamed() const { return m_streamed; }

    // Responders sharing a counter see how many of their connections are open at once.
    void shareCounter(int *open, int *maxOpen);

    // A self-signed certificate and key, made once per process with the openssl CLI.
    static bool identity(QSslCertificate *certificate, QSslKey *key, QString *error = nullptr);

    static constexpr qint64 kStreamLimit = 64 * 1024 * 1024;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void onEncrypted(QSslSocket *socket);
    void onReadyRead(QSslSocket *socket);
    void answer(QSslSocket *socket);
    void pump(QSslSocket *socket);
    void connectionClosed();

    Behaviour m_behaviour;
    QString m_error;
    QByteArray m_name = "korvane-sim";
    int m_connections = 0;
    int m_open = 0;
    int *m_shared_open = nullptr;
    int *m_shared_max = nullptr;
    QList<QByteArray> m_requests;
    bool m_peer_certificate = false;
    qint64 m_streamed = 0;
};
