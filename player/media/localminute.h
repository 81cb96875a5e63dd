#pragma once

#include <QString>
#include <QTime>

// The local time of a moment in milliseconds since the epoch, and its
// "yyyy-MM-dd HH:mm:ss.zzz" text: the pictures of a minute share the minute,
// looked up once.
class LocalMinute
{
public:
    // An invalid time, and no text, for -1.
    QTime time(qint64 ms);
    QString text(qint64 ms);

private:
    void take(qint64 ms);

    qint64 start_ms = -1; // the minute's first millisecond
    QString prefix;       // "yyyy-MM-dd HH:mm:"
    QTime start;
};
