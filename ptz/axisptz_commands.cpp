// The Axis driver's gestures and presets: held while the gate is closed,
// otherwise one GET of the PTZ CGI, or a new lens magnification.
#include "axiscommands.h"
#include "axisptz.h"
#include "axisreplies.h"
#include "httpaddress.h"
#include "logger.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

int AxisPtz::do_PTZ(QString type, bool zoomFlag, int imageWidth, int imageHeight, int channel, float x, float y,
                    float z, int areaWidth, int areaHeight)
{
    if (!std::isfinite(x))
        x = 0;
    if (!std::isfinite(y))
        y = 0;
    if (!std::isfinite(z))
        z = 0;
    const int camera = std::max(channel, 1);
    if (!gateOpen()) {
        if (verbose)
            logLine(QStringLiteral("[INFO] AXIS :: do_PTZ queued (init/probe/busy). type=") + type);
        pendingRequest =
            PendingRequest{type, zoomFlag, x, y, z, imageWidth, imageHeight, camera, areaWidth, areaHeight};
        if (x == 0 && y == 0 && z == 0) {
            stopChannel = camera;
            if (!stopTimer->isActive())
                stopTimer->start(150);
        }
        return 1;
    }
    commandIssued = true;

    if (opticsSupported && (zoomFlag || type.contains(QLatin1String("zoom"), Qt::CaseInsensitive))) {
        const double base = magnificationKnown ? currentMagnification : 1.0;
        const std::optional<double> m = AxisCommands::zoomMagnification(z, zoomSpeed, base, maxMagnification);
        if (!m) {
            reportNothingSentFor(type);
            return 1;
        }
        magnificationKnown = true;
        currentMagnification = *m;
        setMagnification(*m);
        return 1;
    }

    if (!ptzCgiSupported) {
        emit status_message(-2, type, QStringLiteral("AXIS: PTZ not supported on this camera"), driverName());
        logText("[WARN] AXIS PTZ :: PTZ not supported on this camera");
        return -1;
    }
    const QString query = AxisCommands::movementQuery(type, imageWidth, imageHeight, camera, x, y, z,
                                                      panTiltSpeed, zoomSpeed);
    if (query.isEmpty()) {
        logLine(QStringLiteral("[WARN] AXIS PTZ :: unknown / unsupported type ") + type);
        reportNothingSentFor(type);
        return 1;
    }
    currentCommand = QStringLiteral("PTZ:") + type;
    sendGet(HttpAddress::withQuery(ptzCgiUrl(), query));
    return 1;
}

int AxisPtz::do_Preset(QString action, QString token, QString name)
{
    if (!gateOpen()) {
        if (verbose)
            logLine(QStringLiteral("[INFO] AXIS :: do_Preset queued (init/probe/busy). action=") + action);
        PendingRequest held;
        held.type = QStringLiteral("PRESET:") + action;
        pendingRequest = held;
        pendingPresetAction = action;
        pendingPresetToken = token;
        pendingPresetName = name;
        return 1;
    }
    if (!ptzCgiSupported) {
        emit status_message(-2, action, QStringLiteral("AXIS: PTZ/presets not supported on this camera"),
                            driverName());
        return -1;
    }
    commandIssued = true;
    const AxisCommands::PresetRequest request = AxisCommands::presetRequest(action, token, presetChannel());
    if (request.refused) {
        emit status_message(-2, request.command, request.refusal, driverName());
        return -1;
    }
    currentCommand = request.command;
    sendGet(HttpAddress::withQuery(request.config ? ptzConfigCgiUrl() : ptzCgiUrl(), request.query));
    return 1;
}
