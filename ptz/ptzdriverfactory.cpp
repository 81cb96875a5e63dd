/*
 * Chooses a vendor driver by its type word and constructs it, so that callers deal with
 * NativePTZInterface alone. default_ptz_driver_factory() wraps make_ptz_driver() in a
 * std::function that can be swapped for another; is_known_ptz_driver_type() checks a word without
 * building anything.
 */
#include "ptzdriverfactory.h"

#include "axisptz.h"
#include "hanwhaptz.h"
#include "hikptz.h"
#include "nativeptzinterface.h"
#include "onvif.h"

// The caller takes ownership of the new driver and has to expect null.
NativePTZInterface *make_ptz_driver(const QString &type, const QString &scheme, const QString &host,
                                    const QString &port, const QString &user, const QString &password,
                                    const QString &pantilt_speed, const QString &zoom_speed,
                                    const QString &channel)
{
    if (type == QLatin1String("hik"))
        return new HikPtz(scheme, host, port, user, password, pantilt_speed, zoom_speed, channel, true, false);
    if (type.toLower() == QLatin1String("onvif"))
        return new Onvif(scheme, host, port, user, password, pantilt_speed, zoom_speed, channel, true, false);
    if (type == QLatin1String("axis"))
        return new AxisPtz(scheme, host, port, user, password, pantilt_speed, zoom_speed, channel, true, false);
    if (type == QLatin1String("hanwha"))
        return new Hanwhaptz(scheme, host, port, user, password, pantilt_speed, zoom_speed, channel, true, false);
    return nullptr;
}

PtzDriverFactory default_ptz_driver_factory()
{
    // The lambda captures nothing, so copies of the factory can be kept and called for as long as
    // needed.
    return [](const QString &type, const QString &proto, const QString &ip, const QString &port,
              const QString &user, const QString &password, const QString &pantilt_speed,
              const QString &zoom_speed, const QString &channel) {
        return make_ptz_driver(type, proto, ip, port, user, password, pantilt_speed, zoom_speed, channel);
    };
}

// A true answer is about the word, not its spelling: "HIK" is known here, but make_ptz_driver()
// wants it as "hik".
bool is_known_ptz_driver_type(const QString &type)
{
    const QString kind = type.toLower();
    return kind == QLatin1String("axis") || kind == QLatin1String("hik") || kind == QLatin1String("onvif")
           || kind == QLatin1String("hanwha");
}
