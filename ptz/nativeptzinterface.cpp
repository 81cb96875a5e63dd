#include "nativeptzinterface.h"

#include "httpaddress.h"
#include "logger.h"
#include "ptzjobworker.h"

#include <QMetaObject>
#include <QThread>

namespace {
void registerTypes()
{
    qRegisterMetaType<PtzHeaders>("PtzHeaders");
    qRegisterMetaType<NativePTZInterface::PresetInfo>("NativePTZInterface::PresetInfo");
    qRegisterMetaType<QVector<NativePTZInterface::PresetInfo>>("QVector<NativePTZInterface::PresetInfo>");
}
}

NativePTZInterface::NativePTZInterface(QString proto, QString ip, QString port, QString user, QString password,
                                       QString panTiltSpeed, QString zoomSpeed, QString channel, bool,
                                       bool verbose)
    : QObject(nullptr), proto(std::move(proto)), ip(std::move(ip)), port(std::move(port)), user(std::move(user)),
      password(std::move(password)), panTiltSpeed(std::move(panTiltSpeed)), zoomSpeed(std::move(zoomSpeed)),
      channel(std::move(channel)), verbose(verbose)
{
    registerTypes();
    ensureWorker();
}

NativePTZInterface::NativePTZInterface()
    : NativePTZInterface(QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                         false, false)
{
}

NativePTZInterface::~NativePTZInterface()
{
    stopWorker(3000);
}

bool NativePTZInterface::isProbeCommand(const QString &command)
{
    return command.startsWith(QLatin1String("Probe"), Qt::CaseInsensitive);
}

int NativePTZInterface::do_Preset(QString action, QString, QString)
{
    const QString text = QStringLiteral("Presets not supported by %1 driver").arg(driver_name);
    logLine(QStringLiteral("[WARN] ") + text);
    emit send_request_finished(0);
    emit send_request_finished_ex(0, QStringLiteral("Preset:") + action, text);
    return -1;
}

bool NativePTZInterface::supportsPtz()
{
    return false;
}

bool NativePTZInterface::supportsImaging()
{
    return false;
}

bool NativePTZInterface::supportsFocus()
{
    return false;
}

bool NativePTZInterface::refuseFocus(const QString &message, const QString &command)
{
    const QString text = message.arg(driver_name);
    logLine(QStringLiteral("[WARN] ") + text);
    emit send_request_finished(0);
    emit send_request_finished_ex(0, command, text);
    emit status_message(-2, command, text, driver_name);
    return false;
}

bool NativePTZInterface::setFocusMode(FocusMode)
{
    return refuseFocus(QStringLiteral("Focus mode not supported by %1 driver"), QStringLiteral("Focus:SetMode"));
}

bool NativePTZInterface::focusOnePush()
{
    return refuseFocus(QStringLiteral("Focus one-push not supported by %1 driver"),
                       QStringLiteral("Focus:OnePush"));
}

bool NativePTZInterface::focusContinuous(FocusDirection, float)
{
    return refuseFocus(QStringLiteral("Continuous focus not supported by %1 driver"),
                       QStringLiteral("Focus:Continuous"));
}

bool NativePTZInterface::focusStop()
{
    return refuseFocus(QStringLiteral("Focus stop not supported by %1 driver"), QStringLiteral("Focus:Stop"));
}

bool NativePTZInterface::focusStep(FocusDirection, float)
{
    return refuseFocus(QStringLiteral("Focus step not supported by %1 driver"), QStringLiteral("Focus:Step"));
}

bool NativePTZInterface::getFocusStatus()
{
    return refuseFocus(QStringLiteral("Focus status not supported by %1 driver"),
                       QStringLiteral("Focus:GetStatus"));
}

QString NativePTZInterface::capabilities()
{
    return QString();
}

bool NativePTZInterface::loadProbeCache(const QJsonObject &, QString *error)
{
    if (error)
        *error = QStringLiteral("Probe cache not supported for this driver");
    return false;
}

QJsonObject NativePTZInterface::exportProbeCache()
{
    return QJsonObject();
}

bool NativePTZInterface::handlesResponses()
{
    return false;
}

bool NativePTZInterface::httpErrorIsFailure()
{
    return false;
}

int NativePTZInterface::set_zoom_speed(double)
{
    return 0;
}

int NativePTZInterface::parseResponse(const QString &, const QString &response, QString *fault)
{
    if (fault)
        fault->clear();
    const QString trimmed = response.trimmed();
    if (trimmed.isEmpty()) {
        if (fault)
            *fault = QStringLiteral("Empty response");
        return -2;
    }
    static const char *const marks[] = {"Error Code", "Invalid Parameter", "Error", "\"error\""};
    bool error = trimmed.startsWith(QLatin1String("NG"), Qt::CaseInsensitive);
    for (const char *mark : marks)
        error = error || trimmed.contains(QLatin1String(mark), Qt::CaseInsensitive);
    if (error) {
        if (fault)
            *fault = trimmed.left(500);
        return -2;
    }
    return 1;
}

void NativePTZInterface::getRequest(const QString &url)
{
    queueJob(0, url, QByteArray(), QString(), PtzHeaders());
}

void NativePTZInterface::putRequest(const QString &url, const QByteArray &data, const QString &contentType,
                                    const PtzHeaders &headers)
{
    queueJob(1, url, data, contentType, headers);
}

void NativePTZInterface::postRequest(const QString &url, const QByteArray &data, const QString &contentType,
                                     const PtzHeaders &headers)
{
    queueJob(2, url, data, contentType, headers);
}

void NativePTZInterface::putRequest(const QString &url, const QByteArray &data)
{
    queueJob(1, url, data, QString(), PtzHeaders());
}

void NativePTZInterface::postRequest(const QString &url, const QByteArray &data)
{
    queueJob(2, url, data, QString(), PtzHeaders());
}

void NativePTZInterface::queueJob(int type, const QString &url, const QByteArray &data,
                                  const QString &contentType, const PtzHeaders &headers)
{
    ensureWorker();
    idle = false;
    QMetaObject::invokeMethod(worker.data(), "enqueueJob", Qt::QueuedConnection, Q_ARG(int, type),
                              Q_ARG(QString, url), Q_ARG(QByteArray, data), Q_ARG(QString, user),
                              Q_ARG(QString, password), Q_ARG(QString, currentCommand),
                              Q_ARG(QString, contentType), Q_ARG(PtzHeaders, headers));
}

void NativePTZInterface::reportNothingSent()
{
    const QString label = currentCommand;
    QMetaObject::invokeMethod(
        this,
        [this, label]() {
            emit send_request_finished(0);
            emit send_request_finished_ex(0, label, QString());
        },
        Qt::QueuedConnection);
}

void NativePTZInterface::useJobQueue()
{
    ensureWorker();
    QPointer<PtzJobWorker> w = worker;
    QMetaObject::invokeMethod(
        worker.data(),
        [w]() {
            if (w)
                w->setPolicy(PtzQueuePolicy::Fifo);
        },
        Qt::QueuedConnection);
}

QString NativePTZInterface::cameraUrl(const QString &path) const
{
    return HttpAddress::build(proto, ip, port, path);
}

void NativePTZInterface::setWorkerTimeouts(int connectMs, int totalMs)
{
    workerConnectMs = connectMs;
    workerTotalMs = totalMs;
    if (worker)
        worker->setTimeouts(connectMs, totalMs);
}

void NativePTZInterface::ensureWorker()
{
    if (workerThread && worker)
        return;
    workerThread = new QThread(this);
    auto *w = new PtzJobWorker(nullptr);
    worker = w;
    w->setVerbose(verbose);
    w->setTimeouts(workerConnectMs, workerTotalMs);
    w->moveToThread(workerThread);
    connect(w, &PtzJobWorker::jobFinished, this, &NativePTZInterface::onJobFinished, Qt::QueuedConnection);
    connect(w, &PtzJobWorker::jobError, this, &NativePTZInterface::onJobError, Qt::QueuedConnection);
    connect(workerThread, &QThread::finished, w, &QObject::deleteLater);
    connect(workerThread, &QThread::finished, this, &NativePTZInterface::onWorkerThreadFinished);
    workerThread->start(QThread::InheritPriority);
}

void NativePTZInterface::onWorkerThreadFinished()
{
    worker = nullptr;
    if (workerThread && workerThread->isFinished()) {
        workerThread->deleteLater();
        workerThread = nullptr;
    }
}

void NativePTZInterface::stopWorker(int timeoutMs)
{
    if (worker)
        worker->requestCancel();
    if (!workerThread)
        return;
    workerThread->quit();
    const bool done = timeoutMs < 0 ? workerThread->wait() : workerThread->wait(timeoutMs);
    if (!done) {
        logLine(QStringLiteral("[WARN] Native PTZ interface :: worker thread still running, forcing terminate"));
        workerThread->terminate();
        workerThread->wait();
    }
}

void NativePTZInterface::onJobFinished(QString command, QString response, int httpStatus)
{
    if (verbose)
        logLine(QStringLiteral("[INFO] Native PTZ interface :: response :: ") + response);
    idle = true;
    int status = 1;
    QString fault;
    const bool errorPage = httpStatus >= 400 && httpErrorIsFailure();
    if (errorPage) {
        status = -2;
        fault = QString::number(httpStatus);
    } else if (handlesResponses()) {
        status = parseResponse(command, response, &fault);
    }
    emit send_request_finished(status);
    emit send_request_finished_ex(status, command, response);
    if (status < 0 && (errorPage || handlesResponses()) && !isProbeCommand(command))
        emit status_message(status, command, fault, driver_name);
}

void NativePTZInterface::onJobError(QString command, QString errorMessage)
{
    const bool probe = isProbeCommand(command);
    if (probe)
        logLine(QStringLiteral("[INFO] Native PTZ interface :: probe failed :: ") + errorMessage);
    else
        logLine(QStringLiteral("[ERROR] Native PTZ interface :: error :: ") + errorMessage);
    idle = true;
    emit send_request_finished(-1);
    emit send_request_finished_ex(-1, command, errorMessage);
    if (!probe)
        emit status_message(-2, command, errorMessage, driver_name);
}
