#pragma once

#include <QByteArray>
#include <QString>

// One scripted misbehaviour of the simulated recorder, applied to the answer of
// a request. Faults queue per route or globally; each applies to `times`
// requests (-1: every one) before the next fault of the queue takes over.
struct SimFault
{
    enum class Kind {
        None,         // answer normally (after delayMs)
        Status,       // answer with `status` instead of the handler's status, same body
        Stall,        // record the request and never answer
        Close,        // close the connection without answering
        CloseMidBody, // send the head and `bytes` body bytes (-1: half), then close
        Oversize,     // pad the body with spaces to `bytes` bytes (JSON stays valid)
        Garbage,      // send `payload` (not HTTP at all), then close
        GarbageBody,  // a valid head, but `payload` as the body
        Trickle,      // the head at once, then the body one byte every `intervalMs`
    };

    Kind kind = Kind::None;
    int status = 0;
    int delayMs = 0;       // wait before answering (every kind)
    qint64 bytes = -1;
    int intervalMs = 0;    // Trickle: between two body bytes
    QByteArray payload;
    int times = -1;

    static SimFault none();
    static SimFault delay(int ms);
    static SimFault wrongStatus(int status);
    static SimFault stall();
    static SimFault close();
    static SimFault closeMidBody(qint64 bytes = -1);
    static SimFault oversize(qint64 bytes);
    static SimFault garbage(const QByteArray &payload = {});
    static SimFault garbageBody(const QByteArray &payload = {});
    static SimFault trickle(int intervalMs);

    SimFault &after(int ms) { delayMs = ms; return *this; }
    SimFault &count(int n) { times = n; return *this; }
    SimFault &once() { return count(1); }

    // Bytes that are neither HTTP nor JSON (with a zero byte and invalid UTF-8).
    static QByteArray defaultGarbage();
    QString name() const;
};
