#pragma once

#include "nativeptzinterface.h"

#include <QStringList>

// A camera driver that sends nothing: it records each gesture as a line
// "<type> <x>,<y>,<z> ch<channel>" (whole speeds) and answers a scripted result.
class FakePtzDriver : public NativePTZInterface
{
public:
    explicit FakePtzDriver(const QString &name = QStringLiteral("FAKE")) { set_driver_name(name); }

    int do_PTZ(QString type, bool, int, int, int channel, float x, float y, float z, int, int) override
    {
        calls.append(QStringLiteral("%1 %2,%3,%4 ch%5")
                         .arg(type)
                         .arg(qlonglong(x))
                         .arg(qlonglong(y))
                         .arg(qlonglong(z))
                         .arg(channel));
        return next_results.isEmpty() ? result : next_results.takeFirst();
    }
    QString capabilities() override { return QStringLiteral("clic, joystick"); }

    // The end of the request in flight, as a driver reports it.
    void finish(int code = 1) { emit send_request_finished(code); }
    void status(int code, const QString &fault)
    {
        emit status_message(code, QStringLiteral("Joystick_ContinuousMove"), fault, driverName());
    }

    QStringList calls;
    int result = 1;
    QList<int> next_results;
};
