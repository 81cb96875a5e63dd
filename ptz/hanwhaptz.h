#pragma once

#include "nativeptzinterface.h"

#include <QString>

class QTimer;

// Driver of Hanwha cameras over their SUNAPI CGIs: one GET per gesture on
// "/stw-cgi/ptzcontrol.cgi", presets on it and on "/stw-cgi/ptzconfig.cgi".
// One request in flight: a busy driver refuses gestures, and a refused stop
// is retried every 150 ms until it goes out. A click glides toward the point
// (a continuous move) and is stopped 300 ms later. Every reply is judged
// ("OK", "NG", the general verdict); preset lists come in JSON or text form.
class Hanwhaptz : public NativePTZInterface
{
    Q_OBJECT
public:
    Hanwhaptz(QString proto, QString ip, QString port, QString user, QString password, QString panTiltSpeed,
              QString zoomSpeed, QString channel, bool probe, bool verbose);
    ~Hanwhaptz() override;

    int do_PTZ(QString type, bool zoomFlag, int imageWidth, int imageHeight, int channel, float x, float y,
               float z, int areaWidth, int areaHeight) override;
    int do_Preset(QString action, QString token, QString name) override;
    bool supportsPtz() override { return true; }
    QString capabilities() override;
    bool handlesResponses() override { return true; }
    int parseResponse(const QString &command, const QString &response, QString *fault = nullptr) override;

    static QList<NativePTZInterface::PresetInfo> parsePresetListJson(const QString &reply, int channel);
    static QList<NativePTZInterface::PresetInfo> parsePresetListText(const QString &reply, int channel);

    QString channelText() const { return channel; }
    bool stopTimerActive() const;

public slots:
    void security_stop();
    void stop_false_clic();

private slots:
    void onPresetReply(int status, QString command, QString response);

private:
    QString ptzControlUrl() const;
    QString ptzConfigUrl() const;
    void issueRequest(const QString &command, const QString &url, const QString &label);
    int presetChannel() const;

    QTimer *stopTimer = nullptr;
    bool falseClicPending = false;
};
