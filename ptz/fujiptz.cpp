#include "fujiptz.h"

#include "httpaddress.h"
#include "logger.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

Fujiptz::Fujiptz(QString proto, QString ip, QString port, QString user, QString password, QString panTiltSpeed,
                 QString zoomSpeed, QString channel, bool probe, bool verbose)
    : NativePTZInterface(std::move(proto), std::move(ip), std::move(port), std::move(user), std::move(password),
                         std::move(panTiltSpeed), std::move(zoomSpeed), std::move(channel), probe, verbose)
{
    logLine(QStringLiteral("[INFO] FUJI PTZ :: CREATE ") + this->ip + QStringLiteral(" : ") + this->port);
    set_driver_name(QStringLiteral("FUJI"));
    stopTimer = new QTimer(this);
    stopTimer->setSingleShot(true);
    connect(stopTimer, &QTimer::timeout, this, &Fujiptz::security_stop);
}

Fujiptz::~Fujiptz()
{
    logText("[INFO] FUJI PTZ :: destruct");
}

QString Fujiptz::commandUrl() const
{
    return cameraUrl(QStringLiteral("/xaccma.cgi"));
}

QString Fujiptz::request(const QString &name, const QString &argument) const
{
    const auto quoted = [](const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); };
    // The camera reads the command and its argument between raw double
    // quotes: the quotes go unencoded.
    return HttpAddress::withQuery(commandUrl(),
                                  {{QStringLiteral("cmd"), quoted(name)}, {QStringLiteral("arg"), quoted(argument)}},
                                  QByteArrayLiteral("\""));
}

int Fujiptz::do_PTZ(QString type, bool, int, int, int, float, float, float z, int, int)
{
    if (!std::isfinite(z))
        z = 0;
    if (!idle) {
        if (z == 0 && !stopTimer->isActive())
            stopTimer->start(150);
        return -1;
    }
    if (z != 0 && !zoomSpeed.isEmpty()) {
        bool ok = false;
        float f = zoomSpeed.toFloat(&ok);
        if (!ok || !std::isfinite(f))
            f = 0;
        z = std::clamp(z * f, -100.0f, 100.0f);
    }
    QString url;
    if (type.contains(QLatin1String("ContinuousMove"), Qt::CaseInsensitive)) {
        const char *arg = z > 0 ? "10100" : z < 0 ? "10200" : "10000";
        url = request(QStringLiteral("SetZoomControl"), QLatin1String(arg));
    } else if (type.contains(QLatin1String("zoom"), Qt::CaseInsensitive)
               || (type.contains(QLatin1String("clic"), Qt::CaseInsensitive)
                   && type.contains(QLatin1String("right"), Qt::CaseInsensitive))) {
        const bool tele = type.contains(QLatin1String("zoomtelemax"), Qt::CaseInsensitive);
        url = request(QStringLiteral("SetAbsoluteZoomPosition"), tele ? QStringLiteral("65535") : QStringLiteral("0"));
    } else {
        logLine(QStringLiteral("[WARN] FUJI PTZ :: unknown/unsupported type ") + type);
        return -1;
    }
    currentCommand = type;
    getRequest(url);
    return 1;
}

int Fujiptz::set_zoom_speed(double speed)
{
    logLine(QStringLiteral("[INFO] FUJI PTZ :: set zoom speed :: ") + QString::number(speed, 'g', 6));
    if (!idle)
        return -1;
    int n;
    if (std::isnan(speed) || speed < 0)
        n = 0;
    else if (speed > 1)
        n = 9;
    else
        n = int(std::round(9 * speed));
    currentCommand = QStringLiteral("set_zoom");
    getRequest(request(QStringLiteral("SetZoomSpeedEx"), QString::number(10 - n)));
    return 1;
}

int Fujiptz::do_Preset(QString, QString, QString)
{
    logLine(QStringLiteral("[INFO] FUJI :: do preset :: TODO"));
    return 1;
}

QString Fujiptz::capabilities()
{
    return QStringLiteral("zoom");
}

bool Fujiptz::httpErrorIsFailure()
{
    return true;
}

void Fujiptz::security_stop()
{
    logText("[INFO] FUJI PTZ :: security stop");
    do_PTZ(QStringLiteral("ContinuousMove"), false, -1, -1, 1, 0, 0, 0, -1, -1);
}
