#pragma once

#include <QString>

#include <functional>

class NativePTZInterface;

// Builds the camera driver of a lower-case type ("axis", "hik", "onvif",
// "hanwha") from the connection data, without parent, in the calling thread;
// null when no driver of that type is built into the program. The joystick
// bridge and the PTZ plugin hold one, so tests can hand them a fake driver.
using PtzDriverFactory = std::function<NativePTZInterface *(
    const QString &type, const QString &proto, const QString &ip, const QString &port, const QString &user,
    const QString &password, const QString &pantilt_speed, const QString &zoom_speed, const QString &channel)>;

// The vendor driver for a lower-case type ("axis", "hik", "hanwha", "onvif"),
// without parent; null for a type no driver is built for.
NativePTZInterface *make_ptz_driver(const QString &type, const QString &scheme, const QString &host,
                                    const QString &port, const QString &user, const QString &password,
                                    const QString &pantilt_speed, const QString &zoom_speed,
                                    const QString &channel);

// The program's drivers.
PtzDriverFactory default_ptz_driver_factory();

// True for the four driver types the callers know, compared in lower case.
bool is_known_ptz_driver_type(const QString &type);
