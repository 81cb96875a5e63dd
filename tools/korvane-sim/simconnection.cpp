/*
 * Answers the HTTP requests of one socket, one at a time. Received bytes go to the parser,
 * processNext() takes a complete request, and answer() records it, applies any fault and passes it
 * to the matching handler through a responder. m_current holds that responder and blocks the next
 * request until it reports done; m_closing stops further parsing for good.
 */
#include "simconnection.h"

#include "simresponder.h"
#include "simstate.h"

#include <QTcpSocket>
#include <QTimer>

SimConnection::SimConnection(QTcpSocket *socket, bool tls, SimState *state, QObject *parent)
    : QObject(parent), m_socket(socket), m_tls(tls), m_state(state), m_id(state->nextConnectionId())
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &SimConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &SimConnection::onDisconnected);
    // Bytes that arrived before the connect above may raise no new readyRead. The zero timer reads
    // them from the event loop, after the creator has had a chance to connect to the signals.
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &SimConnection::onReadyRead);
}

SimConnection::~SimConnection()
{
    if (m_current)
        m_current->connectionLost();
}

void SimConnection::abort()
{
    m_closing = true;
    if (m_current)
        m_current->connectionLost();
    m_socket->abort();
}

void SimConnection::onReadyRead()
{
    if (m_closing)
        return;
    m_parser.feed(m_socket->readAll());
    if (m_parser.takeContinueRequest() && !m_current)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    processNext();
}

void SimConnection::onDisconnected()
{
    m_closing = true;
    if (m_current)
        m_current->connectionLost();
    emit finished();
    deleteLater();
}

void SimConnection::processNext()
{
    if (m_closing || m_current)
        return;
    if (m_parser.hasRequest()) {
        answer(m_parser.takeRequest());
        return;
    }
    // Looked at only when no complete request is waiting, so requests parsed ahead of malformed
    // bytes are answered first.
    if (m_parser.errorStatus() != 0) {
        m_closing = true;
        SimResponder *r = new SimResponder(m_socket, m_state, 0, SimFault::none(), false, false, this);
        SimResponse error = SimResponse::text(m_parser.errorText().toUtf8() + '\n', m_parser.errorStatus());
        r->respond(error);
        return;
    }
}

void SimConnection::answer(SimRequest request)
{
    request.connectionId = m_id;
    request.tls = m_tls;
    request.localPort = m_socket->localPort();
    request.received = QDateTime::currentDateTime();
    m_state->checkAccessKey(request);
    // The fault is taken before record(), so the recorded request already carries its name.
    const SimFault fault = m_state->takeFault(request.path);
    request.fault = fault.name();
    m_state->record(request);
    emit requestRecorded(request);

    auto *responder = new SimResponder(m_socket, m_state, request.id, fault, request.keepAlive(),
                                       request.method == "HEAD", this);
    m_current = responder;
    connect(responder, &SimResponder::done, this, [this, responder] {
        // The responder is still emitting done here, so it is deleted later, not at once.
        responder->deleteLater();
        if (m_current == responder)
            m_current = nullptr;
        // A 100-continue for a request that arrived while this one was answered.
        if (m_parser.takeContinueRequest())
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        // Going through the event loop keeps a run of pipelined requests from nesting ever deeper
        // calls.
        QTimer::singleShot(0, this, &SimConnection::processNext);
    });
    connect(responder, &SimResponder::closed, this, [this] { m_closing = true; });

    // The request is captured by value because a delayed run starts after answer() has returned.
    auto run = [this, request, responder] {
        if (!responder->isOpen())
            return;
        switch (responder->fault().kind) {
        case SimFault::Kind::Stall:
            // With no answer there is no done from here, so m_current stays set and later requests
            // on this connection wait.
            return;
        case SimFault::Kind::Close:
            m_closing = true;
            m_socket->disconnectFromHost();
            return;
        case SimFault::Kind::Garbage:
            m_closing = true;
            m_socket->write(responder->fault().payload);
            m_socket->disconnectFromHost();
            return;
        default:
            dispatch(request, responder);
        }
    };
    // The responder is the timer's context object: if it is destroyed during the delay, run is
    // never called.
    if (fault.delayMs > 0)
        QTimer::singleShot(fault.delayMs, responder, run);
    else
        run();
}

void SimConnection::dispatch(const SimRequest &request, SimResponder *responder)
{
    const SimState::Match m = m_state->match(request.method, request.path);
    // A match without a handler falls through to the 404 below.
    if (m.status == 0 && m.handler)
        m.handler(request, responder);
    else if (m.status == 405)
        responder->respond(SimResponse::methodNotAllowed());
    else
        responder->respond(SimResponse::notFound());
}
