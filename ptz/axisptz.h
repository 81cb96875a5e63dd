#pragma once

#include "nativeptzinterface.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class QTimer;

// Driver of Axis cameras: pan, tilt, zoom and presets through the PTZ CGI, or
// the motorised zoom lens of a fixed camera through the optics control
// interface. At start it probes the camera (optics first, then the PTZ
// position) to learn which of the two it has. One request at a time: a
// command that arrives before the probe concludes or while a request is in
// flight waits in a single slot (the latest wins) and is replayed after a
// later answer. A held stop is also retried every 150 ms by a timer, on the
// channel of the stop that was held.
class AxisPtz : public NativePTZInterface
{
    Q_OBJECT
public:
    AxisPtz(QString proto, QString ip, QString port, QString user, QString password, QString panTiltSpeed,
            QString zoomSpeed, QString channel, bool probe, bool verbose);
    ~AxisPtz() override;

    int do_PTZ(QString type, bool zoomFlag, int imageWidth, int imageHeight, int channel, float x, float y,
               float z, int areaWidth, int areaHeight) override;
    int do_Preset(QString action, QString token, QString name) override;
    bool supportsPtz() override { return true; }
    QString capabilities() override;

    // What the probe found, and the lens state (for tests and the canvas).
    bool isReady() const { return ready; }
    double lensMaxMagnification() const { return maxMagnification; }
    double lensMagnification() const { return currentMagnification; }
    bool hasPendingRequest() const { return pendingRequest.has_value(); }
    QString pendingType() const { return pendingRequest ? pendingRequest->type : QString(); }
    bool stopTimerActive() const;

    QString probeLabel(const QString &name) const;
    static QString stripProbeLabel(const QString &command);
    double clampMagnification(double m) const;
    int presetChannel() const;
    static bool parseOpticsReply(const QString &response, QJsonObject *data, QString *error);

public slots:
    void security_stop();
    void on_request_finished_ex(int status, QString command, QString response);

private:
    struct PendingRequest
    {
        QString type;
        bool zoomFlag = false;
        float x = 0;
        float y = 0;
        float z = 0;
        int imageWidth = -1;
        int imageHeight = -1;
        int channel = 1;
        int areaWidth = -1;
        int areaHeight = -1;
    };

    QString ptzCgiUrl() const;
    QString ptzConfigCgiUrl() const;
    QString opticsControlUrl() const;
    void sendOptics(const QString &label, const QString &method, const QJsonObject &params = QJsonObject());
    void probeOptics();
    void probePtzCgi();
    void requestOpticsLimits();
    void requestMagnification();
    void setMagnification(double m);
    void flushPendingRequest();
    void reportCapabilities();
    bool gateOpen() const;
    // No job of this driver in flight (the base's idle flag counts one job;
    // the optics conclusion sends two).
    bool driverIdle() const { return idle && jobsInFlight == 0; }
    void sendGet(const QString &url);
    // The probe ends without either interface; later commands are refused.
    void concludeWithoutInterface();
    // A gesture taken without a request: a queued "finished" for the caller.
    void reportNothingSentFor(const QString &type);

    void handleProbeAnswer(int status, const QString &label, const QString &response);
    void handleOpticsAnswer(const QString &label, const QString &response);
    void handlePresetAnswer(const QString &label, const QString &response);

    QTimer *stopTimer = nullptr;
    bool capabilitiesReported = false;
    bool probeEnabled = false;
    bool commandIssued = false;
    bool ready = false;
    bool probeDone = false;
    bool opticsSupported = false;
    bool ptzCgiSupported = false;
    bool magnificationKnown = false;
    double maxMagnification = 0.0;
    double currentMagnification = 1.0;
    std::optional<PendingRequest> pendingRequest;
    QString pendingPresetAction;
    QString pendingPresetToken;
    QString pendingPresetName;
    int stopChannel = 1; // camera of the stop that the timer retries
    int jobsInFlight = 0;
};
