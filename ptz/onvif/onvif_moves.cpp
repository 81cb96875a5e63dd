// The gestures of the canvas and the joystick as ONVIF moves and stops, with
// speeds scaled to the camera's continuous ranges.
#include "onvif.h"

#include "logger.h"
#include "onvif_ptz.h"

#include <algorithm>
#include <cmath>

namespace {

// A speed in percent; not a number counts as -100.
double clampPercent(double value)
{
    if (std::isnan(value))
        return -100.0;
    return std::clamp(value, -100.0, 100.0);
}

double ratioOf(const QString &text)
{
    bool ok = false;
    const double r = text.trimmed().toDouble(&ok);
    // A text that is not a finite number counts as ratio 0, which brings the speeds it applies to
    // down to 0. With an empty text sendGesture does not call this and leaves the speeds as given.
    return ok && std::isfinite(r) ? r : 0.0;
}

bool contains(const QString &text, const char *part)
{
    return text.contains(QLatin1String(part));
}

} // namespace

QString Onvif::numberText(double value)
{
    // -0.0 compares equal to 0.0 and is caught too. continuousSpeed yields it when a negative
    // percent meets a range end of 0.
    if (value == 0.0)
        return QStringLiteral("0"); // never "-0"
    return QString::asprintf("%g", value);
}

// With a range of -0.5..1, percent -50 gives -0.25 and percent 50 gives 0.5. An end on the wrong
// side of zero counts as 0, so with 0.2..1 a negative percent gives no movement. Without a parsed
// configuration the limit members stand for a symmetric range.
double Onvif::continuousSpeed(int axis, double percent) const
{
    double min = 0.0, max = 0.0;
    if (ptzConfig) {
        min = axis == 0 ? ptzConfig->continuousPanMin() : axis == 1 ? ptzConfig->continuousTiltMin()
                                                                    : ptzConfig->continuousZoomMin();
        max = axis == 0 ? ptzConfig->continuousPanMax() : axis == 1 ? ptzConfig->continuousTiltMax()
                                                                    : ptzConfig->continuousZoomMax();
    } else {
        max = axis == 0 ? limitX : axis == 1 ? limitY : limitZ;
        min = -max;
    }
    // Each direction goes as far as its own end of the range.
    const double full = percent < 0 ? std::max(0.0, -min) : std::max(0.0, max);
    return percent / 100.0 * full;
}

// Returns -1 only when no profile can be addressed. After that the result is 1 even if no request
// was posted; reportNothingSent() covers that case.
int Onvif::sendGesture(const QString &type, bool zoomOnly, int width, int height, int channel, float x, float y,
                       float z, int, int)
{
    if (ptzConfig && ptzConfig->profileTokens().isEmpty()) {
        log(QStringLiteral("[WARN] ONVIF :: do_PTZ :: no profiles."));
        return -1;
    }
    if (!ptzConfig) {
        if (!cacheLoaded || cachedProfileToken.isEmpty()) {
            log(QStringLiteral("[ERROR] ONVIF :: send command ") + type
                + QStringLiteral(" failed, ptz configuration not set."));
            return -1;
        }
        logVerbose(QStringLiteral("[INFO] ONVIF :: do_PTZ using cached profile/limits (no parsed config)"));
    }
    this->channel = QString::number(std::max(1, channel));
    const QString token = firstProfileToken();
    if (token.isEmpty()) {
        log(QStringLiteral("[ERROR] ONVIF :: do_PTZ failed: no profile token (config/cache)"));
        return -1;
    }

    // The marks of a move still in flight are given back when nothing leaves.
    // A driver working from a probe cache keeps the zero-move mark itself.
    auto setZero = [this](bool flag) {
        if (ptzConfig)
            ptzConfig->setZeroMoveSent(flag);
        else
            zeroMoveWithoutConfig = flag;
    };
    // These copies must be taken before the marks change below, as the block at the end puts them
    // back.
    const bool hadZero = ptzConfig ? ptzConfig->zeroMoveSent() : zeroMoveWithoutConfig;
    const bool hadZoom = ptzConfig && ptzConfig->zoomMoving();
    const bool hadFull = ptzConfig && ptzConfig->fullSpeedZoom();
    if (x == 0.0f && y == 0.0f && z == 0.0f && !contains(type, "STOP"))
        setZero(true);

    // Speeds stay within -100..100 whether a ratio applies or not.
    double px = x, py = y, pz = z;
    if ((x != 0.0f || y != 0.0f) && !panTiltSpeed.isEmpty()) {
        const double r = ratioOf(panTiltSpeed);
        px = double(x) * r;
        py = double(y) * r;
    }
    if (z != 0.0f && !zoomSpeed.isEmpty())
        pz = double(z) * ratioOf(zoomSpeed);
    // Speed 50 with ratio 0.5 gives 25; with ratio 3 the product 150 is cut to 100.
    px = clampPercent(px);
    py = clampPercent(py);
    pz = clampPercent(pz);

    auto continuous = [&](const QString &command) {
        return PTZ_action(command, token, numberText(continuousSpeed(0, px)), numberText(continuousSpeed(1, py)),
                          numberText(continuousSpeed(2, pz)));
    };

    bool posted = false;
    // The tests look for parts of the name, so their order matters: Joystick_ContinuousMove also
    // contains ContinuousMove and would otherwise be sent as a zoom or pan/tilt move.
    if (contains(type, "STOP")) {
        posted = PTZ_action(type, token, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    } else if (contains(type, "RelativeMove")) {
        // Relative distances are plain fractions, not scaled to the continuous ranges: 25 gives
        // 0.25.
        posted = PTZ_action(zoomOnly ? QStringLiteral("Zoom_RelativeMove") : QStringLiteral("PanTilt_RelativeMove"),
                            token, numberText(px / 100.0), numberText(py / 100.0), numberText(pz / 100.0));
    } else if (contains(type, "Joystick_ContinuousMove")) {
        posted = continuous(QStringLiteral("Joystick_ContinuousMove"));
    } else if (contains(type, "ContinuousMove")) {
        if (zoomOnly && ptzConfig)
            ptzConfig->setZoomMoving(true);
        posted = continuous(zoomOnly ? QStringLiteral("Zoom_ContinuousMove") : QStringLiteral("PanTilt_ContinuousMove"));
    } else if (contains(type, "AbsoluteMove")) {
        posted = PTZ_action(QStringLiteral("AbsoluteMove"), token, numberText(px), numberText(py), numberText(pz));
    } else if (contains(type, "zoom")) {
        posted = fullSpeedZoom(token, contains(type, "zoomtelemax") ? 1 : -1);
    } else if (contains(type, "clic")) {
        if (contains(type, "right"))
            posted = fullSpeedZoom(token, contains(type, "zoomtelemax") ? 1 : -1);
        else {
            // The position (0, 0) is a corner, not a zero speed.
            setZero(hadZero);
            return clickMove(width, height, channel, x, y);
        }
    } else {
        log(QStringLiteral("[WARN] ONVIF :: do_PTZ :: unknown type ") + type);
    }

    if (!posted) {
        setZero(hadZero);
        if (ptzConfig) {
            ptzConfig->setZoomMoving(hadZoom);
            ptzConfig->setFullSpeedZoom(hadFull);
        }
        reportNothingSent();
    }
    return 1;
}

bool Onvif::fullSpeedZoom(const QString &token, int direction)
{
    // sendGesture marks a gesture with zero x, y and z as a zero move; that mark is taken back
    // because this request does move the zoom. If the post fails, sendGesture restores the earlier
    // marks.
    zeroMoveWithoutConfig = false;
    if (ptzConfig) {
        ptzConfig->setZeroMoveSent(false);
        ptzConfig->setZoomMoving(false);
        ptzConfig->setFullSpeedZoom(true);
    }
    return PTZ_action(QStringLiteral("Zoom_ContinuousMove"), token, numberText(continuousSpeed(0, 0.0)),
                      numberText(continuousSpeed(1, 0.0)), numberText(continuousSpeed(2, direction * 100.0)));
}

// A click becomes a short continuous move towards the clicked point; the
// reply of that move starts the automatic stop.
int Onvif::clickMove(int width, int height, int channel, float x, float y)
{
    const int m = std::min(width, height);
    if (m <= 0) {
        log(QStringLiteral("[WARN] ONVIF :: do_PTZ :: clic without a picture size"));
        reportNothingSent();
        return 1;
    }
    // Offsets from the centre are in percent of the shorter side. In a 1920x1080 picture a click
    // at (1440, 270) gives f = 480 * 100 / 1080, rounded to 44, and e = -25, so pan is 44 and tilt
    // 25. Very wide pictures can exceed 100; sendGesture clamps that.
    const long f = std::lround((double(x) - double(width / 2)) * 100.0 / m);
    const long e = std::lround((double(y) - double(height / 2)) * 100.0 / m);
    long pan = f;
    // Offsets of 1 to 4 percent shrink to 1, so a click near the centre moves slowly; exactly 0
    // stays 0.
    if (f > -5 && f < 0)
        pan = -1;
    else if (f > 0 && f < 5)
        pan = 1;
    // Picture y grows downwards while tilt grows upwards, hence the changed sign.
    long tilt = -e;
    if (e > 0 && e < 5)
        tilt = -1;
    else if (e < 0 && e > -5)
        tilt = 1;
    // do_PTZ can return 1 without having posted anything, so the counter is compared instead.
    // stopPending is set only for a move that was posted; otherwise a stop would be pending with
    // no move to end.
    const int before = ptzPosted;
    do_PTZ(QStringLiteral("ContinuousMove"), false, width, height, channel, float(pan), float(tilt), 0.0f, -1, -1);
    if (ptzPosted != before)
        stopPending = true;
    return 1;
}
