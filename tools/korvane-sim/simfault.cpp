/*
 * Builds descriptions of faults and names them, without applying any. Each factory starts from a
 * default SimFault and sets just the fields its kind needs, so after(), count() and once() can be
 * chained on the result.
 */
#include "simfault.h"

SimFault SimFault::none()
{
    return {};
}

// The kind stays None, so name() recognises this fault by its positive delayMs.
SimFault SimFault::delay(int ms)
{
    SimFault f;
    f.delayMs = ms;
    return f;
}

SimFault SimFault::wrongStatus(int status)
{
    SimFault f;
    f.kind = Kind::Status;
    f.status = status;
    return f;
}

SimFault SimFault::stall()
{
    SimFault f;
    f.kind = Kind::Stall;
    return f;
}

SimFault SimFault::close()
{
    SimFault f;
    f.kind = Kind::Close;
    return f;
}

SimFault SimFault::closeMidBody(qint64 bytes)
{
    SimFault f;
    f.kind = Kind::CloseMidBody;
    f.bytes = bytes;
    return f;
}

SimFault SimFault::oversize(qint64 bytes)
{
    SimFault f;
    f.kind = Kind::Oversize;
    f.bytes = bytes;
    return f;
}

SimFault SimFault::garbage(const QByteArray &payload)
{
    SimFault f;
    f.kind = Kind::Garbage;
    // An empty payload selects the default bytes, so this factory cannot produce an empty one.
    f.payload = payload.isEmpty() ? defaultGarbage() : payload;
    return f;
}

SimFault SimFault::garbageBody(const QByteArray &payload)
{
    SimFault f;
    f.kind = Kind::GarbageBody;
    f.payload = payload.isEmpty() ? defaultGarbage() : payload;
    return f;
}

SimFault SimFault::trickle(int intervalMs)
{
    SimFault f;
    f.kind = Kind::Trickle;
    f.intervalMs = intervalMs;
    return f;
}

QByteArray SimFault::defaultGarbage()
{
    static const char bytes[] = "\x16\x03\x01\xde\xad\xbe\xef{\"korvane_err\x00\xff\xfe<html>?\r\n\r\n";
    // The size is passed because the bytes contain a zero, where a length search would stop; the 1
    // taken off is the literal's own terminator.
    return QByteArray(bytes, sizeof(bytes) - 1);
}

QString SimFault::name() const
{
    QString n;
    switch (kind) {
    case Kind::None: n = delayMs > 0 ? QStringLiteral("delay") : QString(); break;
    case Kind::Status: n = QStringLiteral("status %1").arg(status); break;
    case Kind::Stall: n = QStringLiteral("stall"); break;
    case Kind::Close: n = QStringLiteral("close"); break;
    case Kind::CloseMidBody: n = QStringLiteral("close-mid-body"); break;
    case Kind::Oversize: n = QStringLiteral("oversize"); break;
    case Kind::Garbage: n = QStringLiteral("garbage"); break;
    case Kind::GarbageBody: n = QStringLiteral("garbage-body"); break;
    case Kind::Trickle: n = QStringLiteral("trickle"); break;
    }
    // None is excluded because "delay" already names it. wrongStatus(503).after(200) reads "status
    // 503 after 200 ms".
    if (kind != Kind::None && delayMs > 0)
        n += QStringLiteral(" after %1 ms").arg(delayMs);
    return n;
}
