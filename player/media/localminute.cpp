#include "localminute.h"

#include <QDateTime>

void LocalMinute::take(qint64 ms)
{
    if (start_ms >= 0 && ms >= start_ms && ms < start_ms + 60000)
        return;
    // Local time moves by whole minutes: one minute's seconds share its text.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    const QTime t = local.time();
    start_ms = ms - (t.second() * 1000 + t.msec());
    prefix = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:"));
    start = QTime(t.hour(), t.minute());
}

QTime LocalMinute::time(qint64 ms)
{
    if (ms < 0)
        return QTime();
    take(ms);
    return start.addMSecs(int(ms - start_ms));
}

QString LocalMinute::text(qint64 ms)
{
    if (ms < 0)
        return QString();
    take(ms);
    const int in_minute = int(ms - start_ms);
    const int second = in_minute / 1000;
    const int milli = in_minute % 1000;
    QString out;
    out.reserve(prefix.size() + 6);
    out += prefix;
    out += QLatin1Char(char('0' + second / 10));
    out += QLatin1Char(char('0' + second % 10));
    out += QLatin1Char('.');
    out += QLatin1Char(char('0' + milli / 100));
    out += QLatin1Char(char('0' + milli / 10 % 10));
    out += QLatin1Char(char('0' + milli % 10));
    return out;
}
