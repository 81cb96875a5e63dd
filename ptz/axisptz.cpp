#include "axisptz.h"

#include "axiscommands.h"
#include "axisreplies.h"
#include "httpaddress.h"
#include "logger.h"

#include <QStringList>
#include <QTimer>

AxisPtz::AxisPtz(QString proto, QString ip, QString port, QString user, QString password, QString panTiltSpeed,
                 QString zoomSpeed, QString channel, bool probe, bool verbose)
    : NativePTZInterface(std::move(proto), std::move(ip), std::move(port), std::move(user), std::move(password),
                         std::move(panTiltSpeed), std::move(zoomSpeed), std::move(channel), probe, verbose)
{
    logLine(QStringLiteral("[INFO] AXIS :: CREATE ") + this->ip + QStringLiteral(" : ") + this->port);
    set_driver_name(QStringLiteral("AXIS"));
    commandIssued = false;
    ready = false;
    probeEnabled = probe;
    stopTimer = new QTimer(this);
    stopTimer->setSingleShot(true);
    connect(stopTimer, &QTimer::timeout, this, &AxisPtz::security_stop);
    // The count of jobs in flight falls as the base sets its idle flag, before
    // any listener of the result runs; the answer itself is handled later,
    // from the event loop.
    connect(this, &NativePTZInterface::send_request_finished, this, [this](int status) {
        if (status != 0 && jobsInFlight > 0)
            --jobsInFlight;
    });
    connect(this, &NativePTZInterface::send_request_finished_ex, this, &AxisPtz::on_request_finished_ex,
            Qt::QueuedConnection);
    if (probeEnabled) {
        probeDone = false;
        opticsSupported = false;
        ptzCgiSupported = false;
        if (this->verbose)
            logText("[INFO] AXIS :: start probe :: get optics capabilities");
        probeOptics();
    } else {
        ptzCgiSupported = true;
        ready = true;
        probeDone = true;
        reportCapabilities();
        flushPendingRequest();
    }
}

AxisPtz::~AxisPtz() = default;

bool AxisPtz::stopTimerActive() const
{
    return stopTimer->isActive();
}

QString AxisPtz::ptzCgiUrl() const
{
    return cameraUrl(QStringLiteral("/axis-cgi/com/ptz.cgi"));
}

QString AxisPtz::ptzConfigCgiUrl() const
{
    return cameraUrl(QStringLiteral("/axis-cgi/com/ptzconfig.cgi"));
}

QString AxisPtz::opticsControlUrl() const
{
    return cameraUrl(QStringLiteral("/axis-cgi/opticscontrol.cgi"));
}

QString AxisPtz::probeLabel(const QString &name) const
{
    return probeEnabled && !commandIssued ? QStringLiteral("Probe:") + name : name;
}

QString AxisPtz::stripProbeLabel(const QString &command)
{
    if (command.startsWith(QLatin1String("Probe:"), Qt::CaseInsensitive))
        return command.mid(6);
    return command;
}

double AxisPtz::clampMagnification(double m) const
{
    return AxisCommands::clampMagnification(m, maxMagnification);
}

int AxisPtz::presetChannel() const
{
    return AxisCommands::presetChannel(channel);
}

bool AxisPtz::parseOpticsReply(const QString &response, QJsonObject *data, QString *error)
{
    return AxisReplies::parseOpticsReply(response, data, error);
}

void AxisPtz::sendOptics(const QString &label, const QString &method, const QJsonObject &params)
{
    currentCommand = label;
    ++jobsInFlight;
    postRequest(opticsControlUrl(), AxisCommands::opticsRequestBody(method, params),
                QStringLiteral("application/json"), AxisCommands::opticsHeaders());
}

void AxisPtz::probeOptics()
{
    sendOptics(probeLabel(QStringLiteral("OpticsGetCapabilities")), QStringLiteral("getCapabilities"));
}

void AxisPtz::requestOpticsLimits()
{
    sendOptics(probeLabel(QStringLiteral("OpticsGetCapabilities2")), QStringLiteral("getCapabilities"));
}

void AxisPtz::requestMagnification()
{
    sendOptics(probeLabel(QStringLiteral("OpticsGetOptics")), QStringLiteral("getOptics"));
}

void AxisPtz::setMagnification(double m)
{
    commandIssued = true;
    sendOptics(QStringLiteral("OpticsSetMagnification"), QStringLiteral("setMagnification"),
               AxisCommands::magnificationParams(m));
}

void AxisPtz::probePtzCgi()
{
    currentCommand = probeLabel(QStringLiteral("PtzQueryPosition"));
    sendGet(HttpAddress::withQuery(ptzCgiUrl(), {{QStringLiteral("query"), QStringLiteral("position")}}));
}

void AxisPtz::sendGet(const QString &url)
{
    ++jobsInFlight;
    getRequest(url);
}

bool AxisPtz::gateOpen() const
{
    return ready && (!probeEnabled || probeDone) && driverIdle();
}

void AxisPtz::flushPendingRequest()
{
    if (!pendingRequest || !ready || !driverIdle())
        return;
    const PendingRequest held = *pendingRequest;
    pendingRequest.reset();
    if (verbose)
        logLine(QStringLiteral("[INFO] AXIS :: flushing pending PTZ request: ") + held.type);
    commandIssued = true;
    if (held.type.startsWith(QLatin1String("PRESET:"), Qt::CaseInsensitive)) {
        const QString action = std::exchange(pendingPresetAction, QString());
        const QString token = std::exchange(pendingPresetToken, QString());
        const QString name = std::exchange(pendingPresetName, QString());
        do_Preset(action, token, name);
        return;
    }
    do_PTZ(held.type, held.zoomFlag, held.imageWidth, held.imageHeight, held.channel, held.x, held.y, held.z,
           held.areaWidth, held.areaHeight);
}

QString AxisPtz::capabilities()
{
    QStringList list;
    if (opticsSupported)
        list << QStringLiteral("opticszoom");
    if (ptzCgiSupported)
        list << QStringLiteral("clic") << QStringLiteral("area") << QStringLiteral("joystick")
             << QStringLiteral("presets");
    return list.join(QStringLiteral(", "));
}

void AxisPtz::reportCapabilities()
{
    if (capabilitiesReported)
        return;
    capabilitiesReported = true;
    const QString command = QStringLiteral("Capabilities");
    if (opticsSupported)
        emit status_message(1, command, QStringLiteral("AXIS capabilities: OPTICS (zoom)"), driverName());
    else if (ptzCgiSupported)
        emit status_message(1, command, capabilities(), driverName());
    else
        emit status_message(-1, command, QStringLiteral("no PTZ/optics"), driverName());
}

void AxisPtz::concludeWithoutInterface()
{
    ready = true;
    probeDone = true;
    reportCapabilities();
    flushPendingRequest();
}

void AxisPtz::reportNothingSentFor(const QString &type)
{
    currentCommand = QStringLiteral("PTZ:") + type;
    reportNothingSent();
}

void AxisPtz::security_stop()
{
    do_PTZ(QStringLiteral("ContinuousMove"), false, -1, -1, stopChannel, 0, 0, 0, -1, -1);
}
