#pragma once

#include "nativeptzinterface.h"

class QTimer;

// Zoom-only driver for Fuji lenses: GET /xaccma.cgi?cmd="<name>"&arg="<value>",
// the query sent as written. Continuous zoom gestures become zoom directions,
// the zoom-to-end gestures absolute positions, the page's zoom speed a speed
// command. One request in flight; a refused stop is sent again every 150 ms.
// An answer with an HTTP error status is reported as an error (-2).
// Nothing creates it yet.
class Fujiptz : public NativePTZInterface
{
    Q_OBJECT
public:
    Fujiptz(QString proto, QString ip, QString port, QString user, QString password, QString panTiltSpeed,
            QString zoomSpeed, QString channel, bool probe, bool verbose);
    ~Fujiptz() override;

    int do_PTZ(QString type, bool zoomFlag, int imageWidth, int imageHeight, int channel, float x, float y,
               float z, int areaWidth, int areaHeight) override;
    int do_Preset(QString action, QString token, QString name) override;
    QString capabilities() override;
    bool httpErrorIsFailure() override;
    int set_zoom_speed(double speed) override;

public slots:
    void security_stop();

private:
    QString commandUrl() const;
    QString request(const QString &name, const QString &argument) const;

    QTimer *stopTimer;
};
