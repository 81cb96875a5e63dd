#pragma once

#include <QDateTime>
#include <QElapsedTimer>

// The network speed of a stream reader: bytes received since the previous part
// was handled, bytes counted since the last measurement, and when that was.
class SpeedMeter
{
public:
    SpeedMeter();

    void received(qint64 bytes) { m_bytes_since_part += int(bytes); }
    // A part was handled: the bytes that brought it count for the speed.
    void part_handled();
    // A pause: the bytes of a part not handled are forgotten.
    void forget_part() { m_bytes_since_part = 0; }
    // More than 5.5 s since the last measurement.
    bool due() const;
    // Bytes per second since the last measurement, which starts a new one.
    double measure();

private:
    int m_bytes_since_part = 0;
    int m_speed_bytes = 0;
    QElapsedTimer m_speed_timer;
    QDateTime m_last_speed_time;
};
