#pragma once

#include "simrequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Server side of HTTP/1.1 requests: request line, header fields and a body
// delimited by Content-Length. Fed with bytes as they arrive, in any split;
// completed requests queue up (pipelining). Chunked request bodies are refused.
class SimHttpParser
{
public:
    explicit SimHttpParser(qint64 maxBody = qint64(512) * 1024 * 1024, int maxHead = 64 * 1024);

    void feed(const QByteArray &bytes);

    bool hasRequest() const { return !m_ready.isEmpty(); }
    SimRequest takeRequest();

    // 0 while the input is well formed; otherwise the status to answer with
    // (400, 413, 431, 501, 505), after which the connection is to be closed.
    int errorStatus() const { return m_error; }
    QString errorText() const { return m_errorText; }

    // True once for a request in progress whose head asked for "100-continue".
    bool takeContinueRequest();

private:
    enum class State { Head, Body, Failed };

    void fail(int status, const QString &text);
    bool parseHead(const QByteArray &head);
    bool parseTarget(const QByteArray &target);
    void finishRequest();

    const qint64 m_maxBody;
    const int m_maxHead;
    State m_state = State::Head;
    QByteArray m_buffer;
    SimRequest m_current;
    qint64 m_remaining = 0;
    bool m_continue = false;
    QList<SimRequest> m_ready;
    int m_error = 0;
    QString m_errorText;
};
