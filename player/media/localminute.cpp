/*
 * Turns epoch milliseconds into local time or text while caching the part down to the minute.
 * time() and text() answer negative input themselves, then call take(), which renews the cached
 * minute only when the moment lies outside it, and add the rest by arithmetic. The cache has no
 * lock, so threads must not share an object unguarded.
 */
#include "localminute.h"

#include <QDateTime>

#include <ctime>

namespace {
void two_digits(char *at, int value)
{
    at[0] = char('0' + value / 10 % 10);
    at[1] = char('0' + value % 10);
}
} // namespace

void LocalMinute::take(qint64 ms)
{
    if (start_ms >= 0 && ms >= start_ms && ms < start_ms + 60000)
        return;
    // Local time moves by whole minutes: one minute's seconds share its text.
#if defined(Q_OS_UNIX)
    // The system's own conversion, as the date-time classes make it, without
    // their text formatting.
    const qint64 whole = ms / 1000; // never negative here
    const time_t seconds = time_t(whole);
    struct tm fields = {};
    ::tzset();
    // A leap second, or a year that is not four digits long, does not fit the fixed text and goes
    // to the QDateTime path below.
    if (::localtime_r(&seconds, &fields) && fields.tm_sec <= 59 && fields.tm_year + 1900 >= 1000
        && fields.tm_year + 1900 <= 9999) {
        char text[17] = {};
        const int y = fields.tm_year + 1900;
        two_digits(text, y / 100);
        two_digits(text + 2, y % 100);
        text[4] = '-';
        two_digits(text + 5, fields.tm_mon + 1);
        text[7] = '-';
        two_digits(text + 8, fields.tm_mday);
        text[10] = ' ';
        two_digits(text + 11, fields.tm_hour);
        text[13] = ':';
        two_digits(text + 14, fields.tm_min);
        text[16] = ':';
        // For 125250 ms at 5 seconds into the local minute, 5000 + 250 is taken off and the minute
        // starts at 120000.
        start_ms = ms - (fields.tm_sec * 1000 + int(ms - whole * 1000));
        // The array has no terminating zero, so its length of 17 is passed along.
        prefix = QString::fromLatin1(text, sizeof text);
        start = QTime(fields.tm_hour, fields.tm_min);
        return;
    }
#endif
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
    // 5250 ms into the minute gives second 5 and milli 250, appended as "05.250".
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
