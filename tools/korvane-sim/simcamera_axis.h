#pragma once

#include "simcamerapersonality.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>

struct SimRequest;
struct SimResponse;

// An Axis camera: the JSON optics control interface (POST
// /axis-cgi/opticscontrol.cgi, methods getCapabilities, getOptics,
// setMagnification, answered with a "data" object or an "error" object),
// the PTZ CGI (GET /axis-cgi/com/ptz.cgi: "query=position" answers position
// lines, "query=presetposcam" lines "presetposnoN=name"; moves, center,
// areazoom, zoom and gotoserverpreset… answer 204) and the preset
// configuration CGI (GET /axis-cgi/com/ptzconfig.cgi: setserverpreset… and
// removeserverpreset…, by number or by name).
//
// The mode says which of them the camera has:
//   Optics      a fixed camera with a zoom lens: optics answers, the PTZ CGIs a 404 page
//   PtzCgi      a PTZ dome: the optics path answers a 404 page
//   Neither     the optics path a 404 page, the PTZ CGI "Error: PTZ not available"
//   Unauthorized every path an HTML 401 page
//   NotFound    every path an HTML 404 page
// Each PTZ or preset command kept as "<camera> <name>=<value>" (the value as
// sent, decoded); each optics call as "optics <method>[ <magnification>]".
class SimCameraAxis : public SimCameraPersonality
{
public:
    enum class Mode { Optics, PtzCgi, Neither, Unauthorized, NotFound };

    static QString name_() { return QStringLiteral("axis"); }
    QString name() const override { return name_(); }
    void install(SimCamera &camera) override;

    void setMode(Mode mode);
    void setMaxMagnification(double max);
    // Every optics call answers {"error": {"code": …, "message": message}},
    // whatever the mode but the two error pages (empty: the mode's answers).
    void setOpticsError(const QString &message);
    // The next answers of `path`, in order, instead of the mode's (status, body, content type).
    void scriptAnswer(const QString &path, int status, const QByteArray &body,
                      const QByteArray &contentType = "text/plain");

    QStringList commands() const;
    double magnification() const;
    // Server presets of camera `c`, by number.
    QMap<int, QString> presets(int camera) const;
    void setPreset(int camera, int number, const QString &name);

    static QByteArray page401();
    static QByteArray page404();

    SimResponse handle(const SimRequest &request);

private:
    SimResponse optics(const SimRequest &request);
    SimResponse ptz(const SimRequest &request);
    SimResponse config(const SimRequest &request);

    mutable QMutex m_mutex;
    Mode m_mode = Mode::PtzCgi;
    double m_max = 12.0;
    double m_magnification = 1.0;
    QString m_opticsError;
    QMap<QString, QList<QPair<int, QPair<QByteArray, QByteArray>>>> m_script;
    QStringList m_commands;
    QMap<int, QMap<int, QString>> m_presets;
};
