/*
 * Stands in for a camera: do_PTZ turns each command into one line of text and appends it to a list
 * owned by the test, which can then compare commands and their order as plain strings.
 */
#pragma once

#include "nativeptzinterface.h"

#include <QString>
#include <QStringList>

// A camera driver that records each command as
// "<prefix>command zoom-only x,y,z area-width,area-height".
class RecordingPtzDriver : public NativePTZInterface
{
public:
    RecordingPtzDriver(const QString &name, const QString &capabilities, QStringList *calls,
                       const QString &prefix = QString())
        : m_capabilities(capabilities), m_prefix(prefix), m_calls(calls)
    {
        set_driver_name(name);
    }
    // The three unnamed integers do not appear in the line.
    int do_PTZ(QString command, bool zoom_only, int, int, int, float x, float y, float z, int aw,
               int ah) override
    {
        m_calls->append(m_prefix
                        + QStringLiteral("%1 %2 %3,%4,%5 %6,%7")
                              .arg(command)
                              .arg(zoom_only ? 1 : 0)
                              .arg(double(x))
                              .arg(double(y))
                              .arg(double(z))
                              .arg(aw)
                              .arg(ah));
        return 1;
    }
    QString capabilities() override { return m_capabilities; }

private:
    QString m_capabilities;
    QString m_prefix;
    // Borrowed, so the list must outlive the driver.
    QStringList *m_calls;
};
