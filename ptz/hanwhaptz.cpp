#include "hanwhaptz.h"

#include "hanwhacommands.h"
#include "logger.h"

#include <QTimer>

#include <cmath>

namespace {

// The channel text as a number; 0 when it is empty or no number.
int channelNumber(const QString &text)
{
    bool ok = false;
    const int c = text.toInt(&ok, 10);
    return ok ? c : 0;
}

} // namespace

Hanwhaptz::Hanwhaptz(QString proto, QString ip, QString port, QString user, QString password,
                     QString panTiltSpeed, QString zoomSpeed, QString channel, bool probe, bool verbose)
    : NativePTZInterface(std::move(proto), std::move(ip), std::move(port), std::move(user), std::move(password),
                         std::move(panTiltSpeed), std::move(zoomSpeed), std::move(channel), probe, verbose)
{
    falseClicPending = false;
    logLine(QStringLiteral("[INFO] HANWHA PTZ :: CREATE ") + this->ip + QStringLiteral(" : ") + this->port);
    set_driver_name(QStringLiteral("HANWHA"));
    stopTimer = new QTimer(this);
    stopTimer->setSingleShot(true);
    connect(stopTimer, &QTimer::timeout, this, &Hanwhaptz::security_stop);
    connect(this, &NativePTZInterface::send_request_finished_ex, this, &Hanwhaptz::onPresetReply);
}

Hanwhaptz::~Hanwhaptz() = default;

bool Hanwhaptz::stopTimerActive() const
{
    return stopTimer->isActive();
}

QString Hanwhaptz::capabilities()
{
    return QStringLiteral("clic, area, joystick");
}

QString Hanwhaptz::ptzControlUrl() const
{
    return cameraUrl(QStringLiteral("/stw-cgi/ptzcontrol.cgi"));
}

QString Hanwhaptz::ptzConfigUrl() const
{
    return cameraUrl(QStringLiteral("/stw-cgi/ptzconfig.cgi"));
}

void Hanwhaptz::issueRequest(const QString &command, const QString &url, const QString &label)
{
    currentCommand = command;
    if (verbose)
        logLine(QStringLiteral("[INFO] HANWHA PTZ :: %1 :: %2").arg(label, url));
    idle = false;
    getRequest(url);
}

int Hanwhaptz::do_PTZ(QString type, bool, int imageWidth, int imageHeight, int channel, float x, float y, float z,
                      int areaWidth, int areaHeight)
{
    if (!std::isfinite(x))
        x = 0;
    if (!std::isfinite(y))
        y = 0;
    if (!std::isfinite(z))
        z = 0;
    if (!idle) {
        if (HanwhaCommands::isStopVector(x, y, z) && !stopTimer->isActive())
            stopTimer->start(150);
        return -1;
    }
    const int resolved = HanwhaCommands::resolveChannel(channel, this->channel);
    const HanwhaCommands::Gesture g = HanwhaCommands::gesture(type, imageWidth, imageHeight, resolved, x, y, z,
                                                              areaWidth, areaHeight, panTiltSpeed, zoomSpeed);
    if (!g.known) {
        logLine(QStringLiteral("[WARN] HANWHA PTZ :: unknown type ") + type);
        return -1;
    }
    falseClicPending = g.falseClic;
    if (resolved >= 0)
        this->channel = QString::number(resolved);
    issueRequest(g.command,
                 HanwhaCommands::request(ptzControlUrl(), g.msubmenu, QStringLiteral("control"), g.params),
                 QStringLiteral("final request"));
    if (falseClicPending) {
        falseClicPending = false;
        QTimer::singleShot(300, this, &Hanwhaptz::stop_false_clic);
    }
    return 1;
}

void Hanwhaptz::security_stop()
{
    do_PTZ(QStringLiteral("STOP"), false, -1, -1, channelNumber(channel), 0, 0, 0, -1, -1);
}

void Hanwhaptz::stop_false_clic()
{
    logText("[INFO] HANWHA PTZ :: stop false clic");
    security_stop();
}
