/*
 * Turns the bytes of handled parts into a rate: part_handled moves pending bytes into the sum that
 * measure divides and resets.
 */
#include "speedmeter.h"

SpeedMeter::SpeedMeter() : m_last_speed_time(QDateTime::currentDateTimeUtc())
{
    m_speed_timer.start();
}

void SpeedMeter::part_handled()
{
    m_speed_bytes += m_bytes_since_part;
    m_bytes_since_part = 0;
}

bool SpeedMeter::due() const
{
    return m_last_speed_time.msecsTo(QDateTime::currentDateTimeUtc()) > 5500;
}

double SpeedMeter::measure()
{
    // At least 1 ms, so the division never meets zero.
    const qint64 elapsed = qMax<qint64>(1, m_speed_timer.elapsed());
    const double speed = m_speed_bytes * 1000.0 / double(elapsed);
    m_last_speed_time = QDateTime::currentDateTimeUtc();
    m_speed_timer.restart();
    m_speed_bytes = 0;
    return speed;
}
