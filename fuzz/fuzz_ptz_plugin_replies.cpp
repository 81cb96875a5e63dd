// Arbitrary answers to the PTZ plugin's camera set-up: a camera read has a
// driver, a login and a password, and whole-number ratios; a port forward
// always names a scheme.
#include "ptzpluginreplies.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    QJsonObject answer;
    QString detail;
    const PtzPluginReplies::Body read = PtzPluginReplies::read_object(body, &answer, &detail);
    if ((read == PtzPluginReplies::Body::Empty) != body.isEmpty())
        __builtin_trap();
    if (read != PtzPluginReplies::Body::Object)
        return 0;
    PtzPluginReplies::CameraSettings settings;
    if (PtzPluginReplies::read_camera_information(answer, &settings) == PtzPluginReplies::Camera::Read) {
        if (settings.driver.isEmpty() || settings.login.isEmpty() || settings.password.isEmpty())
            __builtin_trap();
        bool ok1 = false, ok2 = false;
        settings.pantilt_ratio.toInt(&ok1);
        settings.zoom_ratio.toInt(&ok2);
        if (!ok1 || !ok2)
            __builtin_trap();
    }
    QString port, proto;
    PtzPluginReplies::read_port_forward(answer, &port, &proto);
    if (port == QLatin1String("0"))
        __builtin_trap();
    return 0;
}
