#pragma once

#include "ptzjob.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class PtzJobWorker;
class QThread;

// Base of the camera PTZ drivers. A driver turns one gesture of a view into its
// vendor's request; it never performs HTTP itself: every request becomes a job
// on its own PtzJobWorker, which runs on a thread the driver owns, and the
// result comes back queued and is turned here into the signals below. `idle`
// is cleared when a job is queued and set again when its result arrives, before
// any signal; drivers refuse or hold gestures while it is clear.
//
// Status codes: 1 answered, 0 not supported (nothing sent), -1 no HTTP answer
// or refused while busy, -2 an error answer or unsupported operation, and
// StatusUnreachable.
class NativePTZInterface : public QObject
{
    Q_OBJECT
public:
    // The camera cannot be reached or driven at all: listeners stop using the
    // driver (setConnected(false)). The signals carry it as -99.
    static constexpr int StatusUnreachable = -99;

    struct PresetInfo
    {
        QString token;
        QString name;
        QString extra;
    };

    enum FocusMode { Unspecified = 0, Auto = 1, Manual = 2 };
    enum FocusDirection { None = 0, Near = 1, Far = 2 };

    NativePTZInterface(QString proto, QString ip, QString port, QString user, QString password,
                       QString panTiltSpeed, QString zoomSpeed, QString channel, bool probe, bool verbose);
    ~NativePTZInterface() override;

    QString driverName() const { return driver_name; }
    QString command() const { return currentCommand; }
    bool isEnabled() const { return enabled; }
    bool isConnected() const { return connected; }
    bool isIdle() const { return idle; }
    void setConnected(bool flag) { connected = flag; }

    virtual int do_PTZ(QString type, bool zoomFlag, int imageWidth, int imageHeight, int channel, float x,
                       float y, float z, int areaWidth, int areaHeight) = 0;
    virtual int do_Preset(QString action, QString token, QString name);
    virtual bool supportsPtz();
    virtual bool supportsImaging();
    virtual bool supportsFocus();
    virtual bool setFocusMode(FocusMode mode);
    virtual bool focusOnePush();
    virtual bool focusContinuous(FocusDirection direction, float speed);
    virtual bool focusStop();
    virtual bool focusStep(FocusDirection direction, float step);
    virtual bool getFocusStatus();
    // What the driver offers, comma separated ("clic, area, joystick"); "no-ptz"
    // for a camera without PTZ. Empty in the base.
    virtual QString capabilities();
    virtual bool loadProbeCache(const QJsonObject &cache, QString *error);
    virtual QJsonObject exportProbeCache();
    virtual bool handlesResponses();
    virtual int parseResponse(const QString &command, const QString &response, QString *fault = nullptr);
    // An answer whose HTTP status is 400 or more is an error answer (-2, the
    // status as fault) instead of a success. Default false: the page is passed
    // on as the answer, for drivers that read error pages themselves.
    virtual bool httpErrorIsFailure();
    // The page's zoom speed (nominally 0..1) for drivers that send it on its
    // own; the base sends nothing and returns 0.
    virtual int set_zoom_speed(double speed);

    void getRequest(const QString &url);
    void putRequest(const QString &url, const QByteArray &data, const QString &contentType,
                    const PtzHeaders &headers);
    void postRequest(const QString &url, const QByteArray &data, const QString &contentType,
                     const PtzHeaders &headers);
    void putRequest(const QString &url, const QByteArray &data);
    void postRequest(const QString &url, const QByteArray &data);
    // Keeps every waiting job in order instead of only the newest.
    void useJobQueue();
    void ensureWorker();
    void stopWorker(int timeoutMs);

    // Shorter worker time-outs for tests (connect, whole transfer), kept for
    // every later worker of this driver.
    void setWorkerTimeouts(int connectMs, int totalMs);

    static bool isProbeCommand(const QString &command);

signals:
    void send_request_finished(int code);
    void status_message(int status, QString command, QString fault, QString driver);
    void send_request_finished_ex(int status, QString command, QString response);
    void presetsListed(QList<NativePTZInterface::PresetInfo> presets, QString profileTokenOrExtra = QString());

protected:
    // For drivers built without connection data (test doubles).
    NativePTZInterface();

    void set_driver_name(const QString &name) { driver_name = name; }
    // The camera's address for a path: this driver's scheme, host and port
    // (HttpAddress's rule); empty when they do not make one, and a job sent to
    // it then fails without reaching any host.
    QString cameraUrl(const QString &path) const;
    // A request with a result but nothing sent (an unknown gesture taken as 1):
    // reports a queued send_request_finished(0), so a waiting caller goes on.
    void reportNothingSent();

    QString proto;
    QString ip;
    QString port;
    QString user;
    QString password;
    QString panTiltSpeed;
    QString zoomSpeed;
    QString channel;
    QString driver_name;
    QString currentCommand = QStringLiteral("default");
    bool enabled = true;
    bool connected = true;
    bool idle = true;
    bool verbose = false;
    QThread *workerThread = nullptr;
    QPointer<PtzJobWorker> worker;

private slots:
    void onJobFinished(QString command, QString response, int httpStatus);
    void onJobError(QString command, QString errorMessage);
    void onWorkerThreadFinished();

private:
    bool refuseFocus(const QString &message, const QString &command);
    void queueJob(int type, const QString &url, const QByteArray &data, const QString &contentType,
                  const PtzHeaders &headers);

    int workerConnectMs = 2000;
    int workerTotalMs = 8000;
};

Q_DECLARE_METATYPE(NativePTZInterface::PresetInfo)
