#include "ptzdriverfactory.h"

#include "nativeptzinterface.h"

PtzDriverFactory default_ptz_driver_factory()
{
    return [](const QString &type, const QString &proto, const QString &ip, const QString &port,
              const QString &user, const QString &password, const QString &pantilt_speed,
              const QString &zoom_speed, const QString &channel) {
        return NativePTZInterface::make_driver(type, proto, ip, port, user, password, pantilt_speed, zoom_speed,
                                               channel);
    };
}

bool is_known_ptz_driver_type(const QString &type)
{
    const QString kind = type.toLower();
    return kind == QLatin1String("axis") || kind == QLatin1String("hik") || kind == QLatin1String("onvif")
           || kind == QLatin1String("hanwha");
}
