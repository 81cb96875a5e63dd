/*
 * Sends a response body through a SimResponder under limits read from the query. One closure,
 * pump, writes the next slice up to a byte budget and returns whether bytes remain. With a
 * positive rate a timer drives it, otherwise the responder's drained signal does, so a large body
 * is never queued whole.
 */
#include "simsendbody.h"

#include "simresponder.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

void simSendBody(SimResponder *responder, const QByteArray &content, const QMap<QString, QString> &query)
{
    const qint64 rate = query.value(QStringLiteral("rate")).toLongLong();
    const qint64 stall = query.contains(QStringLiteral("stall")) ? query.value(QStringLiteral("stall")).toLongLong() : -1;
    const qint64 close = query.contains(QStringLiteral("close")) ? query.value(QStringLiteral("close")).toLongLong() : -1;
    // The smaller limit wins: 1000 bytes with stall=300 and close=500 send 300. A negative limit
    // counts as none.
    qint64 end = content.size();
    if (stall >= 0)
        end = qMin(end, stall);
    if (close >= 0)
        end = qMin(end, close);
    // Shared, because pump is copied into the timer's or fill's closure and the copies must agree
    // on the progress.
    auto sent = std::make_shared<qint64>(0);
    auto over = std::make_shared<bool>(false);
    QPointer<SimResponder> out(responder);
    // Once everything is out the responder is left alone: on a kept-alive
    // connection the next answer is already being written.
    auto pump = [out, content, sent, over, end, stall](qint64 budget) {
        if (*over || !out || !out->isOpen())
            return false;
        const qint64 n = qMin(budget, end - *sent);
        if (n > 0) {
            out->write(content.mid(*sent, n));
            *sent += n;
        }
        if (*sent < end)
            return true;
        *over = true;
        if (stall < 0) // cut short of the announced length: the connection closes
            out->finish();
        return false;
    };
    if (rate > 0) {
        // Twenty ticks a second: rate=1000 gives 50 bytes per tick. The minimum of 1 keeps rates
        // under 20 moving, since a budget of 0 would never reach the end.
        auto *timer = new QTimer(responder);
        QObject::connect(timer, &QTimer::timeout, responder, [pump, timer, rate] {
            if (!pump(qMax<qint64>(1, rate / 20)))
                timer->stop();
        });
        timer->start(50);
        return;
    }
    auto fill = [out, pump] {
        while (out && out->isOpen() && out->pendingBytes() < 256 * 1024) {
            if (!pump(256 * 1024))
                return;
        }
    };
    QObject::connect(responder, &SimResponder::drained, responder, fill);
    fill();
}
