#include "hikptz.h"

#include "logger.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
float finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

int clampPosition(int v)
{
    return std::clamp(v, 0, 255);
}

// Scaled to 0..255 in single precision, cut towards zero.
int scaled(float v, int size)
{
    return int(v * 255.0f / float(size));
}
}

HikPtz::HikPtz(QString proto, QString ip, QString port, QString user, QString password, QString panTiltSpeed,
               QString zoomSpeed, QString channel, bool probe, bool verbose)
    : NativePTZInterface(std::move(proto), std::move(ip), std::move(port), std::move(user), std::move(password),
                         std::move(panTiltSpeed), std::move(zoomSpeed), std::move(channel), probe, verbose)
{
    logLine(QStringLiteral("[INFO] HIK PTZ :: CREATE ") + this->ip + QStringLiteral(" : ") + this->port);
    set_driver_name(QStringLiteral("HIK"));
    securityStopTimer = new QTimer(this);
    securityStopTimer->setSingleShot(true);
    connect(securityStopTimer, &QTimer::timeout, this, &HikPtz::security_stop);
}

QString HikPtz::channelUrl(int channel, const QString &operation) const
{
    return cameraUrl(QStringLiteral("/ISAPI/PTZCtrl/channels/") + QString::number(std::max(channel, 1))
                     + QLatin1Char('/') + operation);
}

QString HikPtz::continuousUrl(int channel) const
{
    return channelUrl(channel, QStringLiteral("continuous"));
}

QString HikPtz::position3DUrl(int channel) const
{
    return channelUrl(channel, QStringLiteral("position3D"));
}

QByteArray HikPtz::continuousBody(int pan, int tilt, int zoom)
{
    return "<PTZData><pan>" + QByteArray::number(pan) + "</pan><tilt>" + QByteArray::number(tilt)
           + "</tilt><zoom>" + QByteArray::number(zoom) + "</zoom></PTZData>";
}

QByteArray HikPtz::zoomBody(int zoom)
{
    return "<PTZData><zoom>" + QByteArray::number(zoom) + "</zoom></PTZData>";
}

QByteArray HikPtz::position3DBody(int sx, int sy, int ex, int ey)
{
    return "<Position3D><StartPoint><positionX>" + QByteArray::number(sx) + "</positionX><positionY>"
           + QByteArray::number(sy) + "</positionY></StartPoint><EndPoint><positionX>" + QByteArray::number(ex)
           + "</positionX><positionY>" + QByteArray::number(ey) + "</positionY></EndPoint></Position3D>";
}

int HikPtz::do_PTZ(QString type, bool, int imageWidth, int imageHeight, int channel, float x, float y, float z,
                   int areaWidth, int areaHeight)
{
    logLine(QStringLiteral("[INFO] HIK PTZ :: do PTZ :: ") + type);
    x = finite(x);
    y = finite(y);
    z = finite(z);
    if (channel < 1)
        channel = 1;
    if (!idle) {
        if (x == 0 && y == 0 && z == 0 && !securityStopTimer->isActive()) {
            stopChannel = channel;
            securityStopTimer->start(150);
        }
        logLine(QStringLiteral("[WARN] HIK PTZ :: do PTZ :: previous request not finished"));
        return -1;
    }
    currentCommand = type;
    const QString xml = QStringLiteral("application/xml");
    if (type.contains(QLatin1String("ContinuousMove"))) {
        if ((x != 0 || y != 0) && !panTiltSpeed.isEmpty()) {
            const float f = finite(panTiltSpeed.toFloat());
            x *= f;
            y *= f;
        }
        if (z != 0 && !zoomSpeed.isEmpty())
            z *= finite(zoomSpeed.toFloat());
        const int pan = int(std::clamp(x, -100.0f, 100.0f));
        const int tilt = int(std::clamp(y, -100.0f, 100.0f));
        const int zoom = int(std::clamp(z, -100.0f, 100.0f));
        putRequest(continuousUrl(channel), continuousBody(pan, tilt, zoom), xml, PtzHeaders());
        return 1;
    }
    if (type.contains(QLatin1String("zoom"), Qt::CaseInsensitive)
        || (type.contains(QLatin1String("clic"), Qt::CaseInsensitive)
            && type.contains(QLatin1String("right"), Qt::CaseInsensitive))) {
        const int zoom = type.contains(QLatin1String("zoomtelemax"), Qt::CaseInsensitive) ? 100 : -100;
        putRequest(continuousUrl(channel), zoomBody(zoom), xml, PtzHeaders());
        return 1;
    }
    if (type.contains(QLatin1String("clic"), Qt::CaseInsensitive) && imageWidth > 0 && imageHeight > 0) {
        const int px = scaled(x, imageWidth);
        const int py = scaled(y, imageHeight);
        putRequest(position3DUrl(channel),
                   position3DBody(clampPosition(px), 255 - clampPosition(py), clampPosition(px + 1),
                                  255 - clampPosition(py + 1)),
                   xml, PtzHeaders());
        return 1;
    }
    if (type.contains(QLatin1String("area"), Qt::CaseInsensitive) && imageWidth > 0 && imageHeight > 0) {
        // The canvas gives the rectangle's centre; the position reads its start corner.
        const float left = x - float(std::max(areaWidth - 1, 0) / 2);
        const float top = y - float(std::max(areaHeight - 1, 0) / 2);
        const int sx = clampPosition(scaled(left, imageWidth));
        const int sy = 255 - clampPosition(scaled(top, imageHeight));
        const int ex = clampPosition(scaled(float(areaWidth) + left, imageWidth));
        const int ey = 255 - clampPosition(scaled(float(areaHeight) + top, imageHeight));
        putRequest(position3DUrl(channel), position3DBody(sx, sy, ex, ey), xml, PtzHeaders());
        return 1;
    }
    logLine(QStringLiteral("[WARN] HIK PTZ :: do PTZ :: unknown type ") + type);
    reportNothingSent();
    return 1;
}

int HikPtz::do_Preset(QString, QString, QString)
{
    logLine(QStringLiteral("[INFO] HIK PTZ :: do preset :: TODO"));
    return 1;
}

QString HikPtz::capabilities()
{
    return QStringLiteral("clic, area, joystick");
}

bool HikPtz::httpErrorIsFailure()
{
    return true;
}

void HikPtz::security_stop()
{
    logLine(QStringLiteral("[INFO] HIK PTZ :: security stop"));
    do_PTZ(QStringLiteral("ContinuousMove"), false, -1, -1, stopChannel, 0, 0, 0, -1, -1);
}
