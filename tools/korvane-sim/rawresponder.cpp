/*
 * Acts as a TLS server with canned good, broken or missing answers, to show how a client copes.
 * Each accepted descriptor becomes a QSslSocket whose signals drive the rest from the event loop:
 * the request is gathered across reads, recorded once complete, then answered by the behaviour
 * fixed at construction. State of one connection sits in properties on its socket, while the
 * counters, requests and streamed total belong to the whole responder.
 */
#include "rawresponder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {
const char kSocketRequest[] = "rawresponder_request";
const char kSocketAnswered[] = "rawresponder_answered";
const char kSocketCounted[] = "rawresponder_counted";
} // namespace

RawResponder::RawResponder(Behaviour behaviour, QObject *parent)
    : QTcpServer(parent)
    , m_behaviour(behaviour)
{
}

RawResponder::~RawResponder() = default;

bool RawResponder::listenOn(const QHostAddress &address, quint16 port)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (!ok || (v4 >> 24) != 127) {
        m_error = QStringLiteral("RawResponder listens on 127.0.0.0/8 only");
        return false;
    }
    if (!listen(address, port)) {
        m_error = address.toString() + QLatin1Char(':') + QString::number(port) + QStringLiteral(": ") + errorString();
        return false;
    }
    return true;
}

// The counters stay the caller's and must outlive the connections. Set them before the first one
// arrives: a connection opened earlier would be subtracted at its close without having been added.
void RawResponder::shareCounter(int *open, int *maxOpen)
{
    m_shared_open = open;
    m_shared_max = maxOpen;
}

bool RawResponder::identity(QSslCertificate *certificate, QSslKey *key, QString *error)
{
    // Statics keep the pair for later callers. A failed openssl run leaves the certificate null,
    // so the next call tries again.
    static QSslCertificate s_certificate;
    static QSslKey s_key;
    if (s_certificate.isNull()) {
        QTemporaryDir dir;
        const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
        const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=korvane-sim")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            if (error)
                *error = QString::fromLocal8Bit(openssl.readAllStandardError());
            return false;
        }
        // Read into memory now, since dir deletes both files at the end of this block.
        QFile k(keyPath), c(certPath);
        if (!k.open(QIODevice::ReadOnly) || !c.open(QIODevice::ReadOnly))
            return false;
        s_key = QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem);
        s_certificate = QSslCertificate(c.readAll(), QSsl::Pem);
        if (s_certificate.isNull() || s_key.isNull()) {
            if (error)
                *error = QStringLiteral("unreadable certificate or key");
            return false;
        }
    }
    *certificate = s_certificate;
    *key = s_key;
    return true;
}

void RawResponder::incomingConnection(qintptr descriptor)
{
    ++m_connections;
    ++m_open;
    if (m_shared_open) {
        ++*m_shared_open;
        if (m_shared_max && *m_shared_open > *m_shared_max)
            *m_shared_max = *m_shared_open;
    }

    auto *socket = new QSslSocket(this);
    // Says that the socket is still counted. Both the disconnected handler and the failure path
    // below clear it before lowering the counts, so a connection is never subtracted twice.
    socket->setProperty(kSocketCounted, true);
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        if (socket->property(kSocketCounted).toBool()) {
            socket->setProperty(kSocketCounted, false);
            connectionClosed();
        }
        socket->deleteLater();
    });
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->setProperty(kSocketCounted, false);
        connectionClosed();
        socket->deleteLater();
        return;
    }
    if (m_behaviour == Mute)
        return; // never starts the handshake

    QSslCertificate certificate;
    QSslKey key;
    if (!identity(&certificate, &key)) {
        socket->abort();
        return;
    }
    QSslConfiguration config = socket->sslConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::QueryPeer); // asks, so a client certificate would show
    socket->setSslConfiguration(config);
    connect(socket, &QSslSocket::encrypted, this, [this, socket] { onEncrypted(socket); });
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QSslSocket::sslErrors, socket, [socket](const QList<QSslError> &errors) {
        socket->ignoreSslErrors(errors);
    });
    socket->startServerEncryption();
}

void RawResponder::connectionClosed()
{
    --m_open;
    if (m_shared_open)
        --*m_shared_open;
}

void RawResponder::onEncrypted(QSslSocket *socket)
{
    if (!socket->peerCertificate().isNull())
        m_peer_certificate = true;
}

void RawResponder::onReadyRead(QSslSocket *socket)
{
    // One readyRead may bring any slice of the request, so the bytes are kept on the socket and
    // examined again from the start.
    QByteArray request = socket->property(kSocketRequest).toByteArray() + socket->readAll();
    socket->setProperty(kSocketRequest, request);
    if (socket->property(kSocketAnswered).toBool())
        return;
    const qsizetype headerEnd = request.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    qsizetype length = 0;
    for (const QByteArray &line : request.left(headerEnd).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // The 4 covers CR LF CR LF. With the header end at 100 and a Content-Length of 20, nothing
    // happens until 124 bytes are in; a missing or unreadable length counts as 0.
    if (request.size() < headerEnd + 4 + length)
        return;
    // Set once, so a connection gets one record and one answer; later bytes are only gathered.
    socket->setProperty(kSocketAnswered, true);
    m_requests.append(request);
    answer(socket);
}

void RawResponder::answer(QSslSocket *socket)
{
    switch (m_behaviour) {
    case Ok200: {
        const QByteArray body = "{\"status\":\"ok\",\"name\":\"" + m_name + "\"}";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        break;
    }
    case NotFound404: {
        const QByteArray body = "<html><body>Not Found</body></html>";
        socket->write("HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
        break;
    }
    case SplitFirstLine: {
        socket->write("HTTP/1.1 2");
        // Sends the first piece now, so that the pause falls between the two writes.
        socket->flush();
        // The client may leave during the pause and the socket then deletes itself, which the
        // QPointer notices.
        QPointer<QSslSocket> guard(socket);
        QTimer::singleShot(150, this, [guard] {
            if (!guard)
                return;
            guard->write("00 OK\r\nContent-Length: 0\r\n\r\n");
            guard->disconnectFromHost();
        });
        break;
    }
    case Ok200NoLineEnd:
        socket->write("HTTP/1.1 200 OK");
        socket->disconnectFromHost();
        break;
    case Silence:
    case Mute:
        break;
    case EndlessStream:
        // Tops the queue up each time encrypted bytes leave.
        connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, socket] { pump(socket); });
        pump(socket);
        break;
    }
}

// Keeps about 64 KiB queued until the peer goes or the limit is reached.
void RawResponder::pump(QSslSocket *socket)
{
    static const QByteArray chunk(16 * 1024, 'x');
    // Data waits first as plain bytes, then encrypted, so both queues are checked. m_streamed adds
    // up over all connections: 4096 chunks of 16 KiB reach the 64 MiB limit, and a request after
    // that gets a close and no bytes.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->encryptedBytesToWrite() < 64 * 1024
           && socket->bytesToWrite() < 64 * 1024 && m_streamed < kStreamLimit) {
        socket->write(chunk);
        m_streamed += chunk.size();
    }
    if (m_streamed >= kStreamLimit)
        socket->disconnectFromHost();
}
