#pragma once

#include "nativeptzinterface.h"

class QTimer;

// Hikvision cameras over ISAPI: continuous moves as PUT …/PTZCtrl/channels/<c>/continuous,
// clicks and drawn rectangles as PUT …/position3D, small XML bodies. One request
// in flight: a busy driver refuses every gesture, and a refused stop is sent
// again every 150 ms, to the channel it was meant for, until it goes out.
// An answer with an HTTP error status is reported as an error (-2).
class HikPtz : public NativePTZInterface
{
    Q_OBJECT
public:
    HikPtz(QString proto, QString ip, QString port, QString user, QString password, QString panTiltSpeed,
           QString zoomSpeed, QString channel, bool probe, bool verbose);

    int do_PTZ(QString type, bool zoomFlag, int imageWidth, int imageHeight, int channel, float x, float y,
               float z, int areaWidth, int areaHeight) override;
    int do_Preset(QString action, QString token, QString name) override;
    QString capabilities() override;
    bool httpErrorIsFailure() override;

    QString continuousUrl(int channel) const;
    QString position3DUrl(int channel) const;
    static QByteArray continuousBody(int pan, int tilt, int zoom);
    static QByteArray zoomBody(int zoom);
    static QByteArray position3DBody(int sx, int sy, int ex, int ey);

public slots:
    void security_stop();

private:
    // The camera's "/ISAPI/PTZCtrl/channels/<channel>/<operation>"; a channel
    // below 1 is channel 1.
    QString channelUrl(int channel, const QString &operation) const;

    QTimer *securityStopTimer;
    int stopChannel = 1; // the channel of the last refused stop
};
