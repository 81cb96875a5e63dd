#include "overlayptz.h"

#include "canvas.h"
#include "logger.h"
#include "overlaydescription.h"
#include "pageinput.h"

namespace {

void ptz_log(const QString &text)
{
    logLine(QStringLiteral("[INFO] VideoPlugin :: create & set display :: ") + text);
}

QString real_text(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

QList<OverlayPtz::Driver> OverlayPtz::drivers(const OverlayDescription &d)
{
    QList<Driver> list;
    if (!d.wzshapes.isEmpty())
        return list;
    if (!d.onvif_ip.isEmpty() && !d.onvif_port.isEmpty())
        list.append({Driver::Set::Onvif, QStringLiteral("onvif"), d.onvif_proto, d.onvif_ip, d.onvif_port,
                     d.onvif_user, d.onvif_password, d.onvif_speed_ratio, d.onvif_zoomspeed_ratio, d.ptz_channel});
    if (!d.direct_ip.isEmpty() && !d.direct_port.isEmpty())
        list.append({Driver::Set::Direct, d.direct_driver.toLower(), d.direct_proto, d.direct_ip, d.direct_port,
                     d.direct_user, d.direct_password, d.direct_speed_ratio, d.direct_zoomspeed_ratio,
                     d.ptz_channel});
    return list;
}

void OverlayPtz::set_up(const OverlayDescription &description, Canvas &view)
{
    for (const Driver &p : drivers(description)) {
        if (p.set == Driver::Set::Onvif) {
            ptz_log(QStringLiteral("onvif ptz ip       + ") + PageInput::log_text(p.ip));
            ptz_log(QStringLiteral("onvif ptz port     + ") + PageInput::log_text(p.port));
            ptz_log(QStringLiteral("onvif ptz speed    + ") + real_text(p.speed_ratio));
            ptz_log(QStringLiteral("onvif ptz zspeed   + ") + real_text(p.zoomspeed_ratio));
        } else {
            ptz_log(QStringLiteral("direct_ptz ptz proto    + ") + PageInput::log_text(p.proto));
            ptz_log(QStringLiteral("direct_ptz ptz ip       + ") + PageInput::log_text(p.ip));
            ptz_log(QStringLiteral("direct_ptz ptz port     + ") + PageInput::log_text(p.port));
            ptz_log(QStringLiteral("direct_ptz ptz speed    + ") + real_text(p.speed_ratio));
            ptz_log(QStringLiteral("direct_ptz ptz zspeed   + ") + real_text(p.zoomspeed_ratio));
        }
        view.ptz_control()->set_native_ptz(p.type, p.proto, p.ip, p.port, p.user, p.speed_ratio, p.zoomspeed_ratio, p.password,
                            p.channel);
    }
}
