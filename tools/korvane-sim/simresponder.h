#pragma once

#include "simfault.h"
#include "simresponse.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QTcpSocket;
class SimState;

// Writes the answer to one request, whole or progressively, and applies the
// request's fault on the way. A streaming handler keeps the pointer (as a
// QPointer: the responder goes when the connection does), writes as it likes
// from the simulator's thread, pacing itself on pendingBytes() and drained(),
// and calls finish(). Without a Content-Length the connection closes at finish.
class SimResponder : public QObject
{
    Q_OBJECT
public:
    SimResponder(QTcpSocket *socket, SimState *state, quint64 requestId, const SimFault &fault,
                 bool keepAlive, bool headOnly, QObject *parent = nullptr);

    void respond(const SimResponse &response);

    void sendHead(int status, const SimHeaders &headers, const QByteArray &reason = {});
    void write(const QByteArray &bytes);
    void finish();

    // Merged into the recorded request.
    void addNotes(const QVariantMap &notes);

    bool isOpen() const { return m_open; }
    bool headSent() const { return m_headSent; }
    // Bytes still to go out, encrypted ones included.
    qint64 pendingBytes() const;
    quint64 requestId() const { return m_requestId; }
    const SimFault &fault() const { return m_fault; }

    void connectionLost();

signals:
    void drained();
    void closed();
    // The answer is complete and the connection may serve the next request.
    void done();

private:
    void onBytesWritten();
    void trickle(const QByteArray &body);
    void pump();
    void closeConnection();
    void completeFinish();

    QTcpSocket *m_socket;
    SimState *m_state;
    quint64 m_requestId;
    SimFault m_fault;
    bool m_keepAlive;
    bool m_headOnly;
    bool m_open = true;
    bool m_headSent = false;
    bool m_finishing = false;
    bool m_discardBody = false;
    qint64 m_declared = -1;  // Content-Length of the head, -1 when none
    qint64 m_sent = 0;       // body bytes written
    qint64 m_limit = -1;     // close after this many body bytes (-1: no limit)
    qint64 m_fill = 0;       // filler bytes still to write
};

using SimStreamHandler = std::function<void(const SimRequest &, SimResponder *)>;
