#pragma once

#include "simhttpparser.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QTcpSocket;
class SimResponder;
class SimState;

// One accepted connection: parses its requests, records them, and answers
// them one after the other (keep-alive, pipelined requests wait their turn).
class SimConnection : public QObject
{
    Q_OBJECT
public:
    SimConnection(QTcpSocket *socket, bool tls, SimState *state, QObject *parent = nullptr);
    ~SimConnection() override;

    void abort();

signals:
    void requestRecorded(const SimRequest &request);
    void finished();

private:
    void onReadyRead();
    void onDisconnected();
    void processNext();
    void answer(SimRequest request);
    void dispatch(const SimRequest &request, SimResponder *responder);

    QTcpSocket *m_socket;
    bool m_tls;
    SimState *m_state;
    quint64 m_id;
    SimHttpParser m_parser;
    QPointer<SimResponder> m_current;
    bool m_closing = false;
};
