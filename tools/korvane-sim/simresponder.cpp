/*
 * Sends one answer over a socket, bending it to the request's fault. Both respond() and streaming
 * handlers go through sendHead(), write() and finish(); finish() then hands over to pump(), which
 * adds filler before the answer ends. Every ending clears m_open and emits either done(), with the
 * connection reusable, or closed(). Later calls and late socket signals then have no effect, so an
 * answer ends once.
 */
#include "simresponder.h"

#include "simstate.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Filler goes out in 64 KiB pieces while less than 512 KiB is pending, so a huge oversize answer
// is never held in memory whole. 150000 bytes go as 65536, 65536 and 18928.
constexpr qint64 kChunk = 64 * 1024;
constexpr qint64 kHighWater = 512 * 1024;
} // namespace

SimResponder::SimResponder(QTcpSocket *socket, SimState *state, quint64 requestId,
                           const SimFault &fault, bool keepAlive, bool headOnly, QObject *parent)
    : QObject(parent),
      m_socket(socket),
      m_state(state),
      m_requestId(requestId),
      m_fault(fault),
      m_keepAlive(keepAlive),
      m_headOnly(headOnly)
{
    connect(m_socket, &QTcpSocket::bytesWritten, this, &SimResponder::onBytesWritten);
    // On TLS what was written is encrypted at once: the backlog is the encrypted bytes.
    if (auto *tls = qobject_cast<QSslSocket *>(m_socket))
        connect(tls, &QSslSocket::encryptedBytesWritten, this, &SimResponder::onBytesWritten);
}

qint64 SimResponder::pendingBytes() const
{
    if (!m_open)
        return 0;
    const auto *tls = qobject_cast<const QSslSocket *>(m_socket);
    return m_socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}

void SimResponder::addNotes(const QVariantMap &notes)
{
    if (!notes.isEmpty())
        m_state->annotate(m_requestId, notes);
}

void SimResponder::respond(const SimResponse &response)
{
    addNotes(response.notes);
    QByteArray body = response.body;
    if (m_fault.kind == SimFault::Kind::GarbageBody)
        body = m_fault.payload;
    // Measured after the garbage replaced the body, so the declared length matches what is sent.
    qint64 length = body.size();
    // With a 100-byte body and a fault of 1000 bytes, 900 bytes of filler follow and the head
    // declares 1000.
    if (m_fault.kind == SimFault::Kind::Oversize && m_fault.bytes > length) {
        m_fill = m_fault.bytes - length;
        length = m_fault.bytes;
    }
    SimHeaders headers;
    // A length set by the handler is dropped, since the fault may have changed the body.
    for (const auto &h : response.headers) {
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) != 0)
            headers.append(h);
    }
    headers.append({"Content-Length", QByteArray::number(length)});
    const qint64 fill = m_fill;
    m_fill = 0;  // the head must not be counted as filler
    sendHead(response.status, headers, response.reason);
    if (m_fault.kind == SimFault::Kind::Trickle) {
        trickle(body);
        return;
    }
    write(body);
    m_fill = fill;
    finish();
}

// One byte per interval, then the end of the answer; nothing once the connection went.
void SimResponder::trickle(const QByteArray &body)
{
    // The timer is a child of the responder and dies with it. A two-byte body at 100 ms sends its
    // bytes at about 100 and 200 ms and finishes at 300.
    auto *timer = new QTimer(this);
    timer->setInterval(qMax(1, m_fault.intervalMs));
    connect(timer, &QTimer::timeout, this, [this, timer, body, at = qsizetype(0)]() mutable {
        if (!m_open) {
            timer->stop();
            return;
        }
        if (at < body.size()) {
            write(body.mid(at++, 1));
            return;
        }
        timer->stop();
        finish();
    });
    timer->start();
}

void SimResponder::sendHead(int status, const SimHeaders &headers, const QByteArray &reason)
{
    if (!m_open || m_headSent)
        return;
    m_headSent = true;
    QByteArray phrase = reason;
    // The handler's phrase is cleared too, so that the reason line fits the forced status.
    if (m_fault.kind == SimFault::Kind::Status) {
        status = m_fault.status;
        phrase.clear();
    }
    if (phrase.isEmpty())
        phrase = SimResponse::reasonPhrase(status);

    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + phrase + "\r\n";
    m_declared = -1;
    for (const auto &h : headers) {
        if (h.first.compare("Connection", Qt::CaseInsensitive) == 0)
            continue;
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 n = h.second.trimmed().toLongLong(&ok);
            m_declared = ok ? n : -1;
        }
        head += h.first + ": " + h.second + "\r\n";
    }
    // Without a declared length only the close marks the end of the body, so the connection can't
    // be reused.
    if (m_declared < 0)
        m_keepAlive = false;
    if (!head.contains("\r\nServer:"))
        head += "Server: korvane-sim\r\n";
    head += m_keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    m_socket->write(head);

    // A negative byte count means half the declared length: 1000 declared gives a limit of 500.
    // With no positive length the limit is 0, and the first body write closes the connection.
    if (m_fault.kind == SimFault::Kind::CloseMidBody)
        m_limit = m_fault.bytes >= 0 ? m_fault.bytes : (m_declared > 0 ? m_declared / 2 : 0);
    if (m_fault.kind == SimFault::Kind::GarbageBody && m_declared < 0) {
        // A stream of unknown length: garbage in place of the whole stream.
        m_socket->write(m_fault.payload);
        m_discardBody = true;
        closeConnection();
    }
}

void SimResponder::write(const QByteArray &bytes)
{
    if (!m_open || bytes.isEmpty())
        return;
    if (!m_headSent)
        sendHead(200, {});
    // Checked again because sendHead() itself may have closed the connection. For a head-only
    // answer the bytes are dropped and m_sent stays put.
    if (!m_open || m_headOnly || m_discardBody)
        return;
    QByteArray out = bytes;
    bool cut = false;
    // With a limit of 500 and 450 sent, a 100-byte write is cut to 50 and the connection closes.
    // Reaching the limit exactly closes it as well.
    if (m_limit >= 0 && m_sent + out.size() >= m_limit) {
        out.truncate(m_limit - m_sent);
        cut = true;
    }
    m_socket->write(out);
    m_sent += out.size();
    if (cut)
        closeConnection();
}

void SimResponder::finish()
{
    if (!m_open || m_finishing)
        return;
    if (!m_headSent)
        sendHead(200, {{"Content-Length", "0"}});
    if (!m_open)
        return;
    m_finishing = true;
    // A stream without a length is topped up here, because its size is known only at the end.
    if (m_fault.kind == SimFault::Kind::Oversize && m_declared < 0 && m_fill == 0 && m_fault.bytes > m_sent)
        m_fill = m_fault.bytes - m_sent;
    pump();
}

void SimResponder::onBytesWritten()
{
    if (!m_open)
        return;
    if (m_finishing)
        pump();
    else if (pendingBytes() < kHighWater)
        emit drained();
}

void SimResponder::pump()
{
    while (m_open && m_fill > 0 && pendingBytes() < kHighWater) {
        const qint64 n = qMin(kChunk, m_fill);
        // Deducted before the write, so the remaining count is already right if the write ends the
        // answer.
        m_fill -= n;
        write(QByteArray(int(n), ' '));
    }
    if (m_open && m_fill == 0)
        completeFinish();
}

void SimResponder::completeFinish()
{
    if (m_fault.kind == SimFault::Kind::CloseMidBody) {
        closeConnection();
        return;
    }
    // A body shorter or longer than declared would make the client misread the next answer, so
    // such a connection is closed. Head-only answers send no body and are exempt.
    const bool whole = m_headOnly || m_declared < 0 || m_sent == m_declared;
    if (!m_keepAlive || !whole) {
        closeConnection();
        return;
    }
    m_open = false;
    emit done();
}

void SimResponder::closeConnection()
{
    if (!m_open)
        return;
    m_open = false;
    m_socket->disconnectFromHost();
    emit closed();
}

// The socket is already gone here, so unlike closeConnection() this does not disconnect it.
void SimResponder::connectionLost()
{
    if (!m_open)
        return;
    m_open = false;
    emit closed();
}
