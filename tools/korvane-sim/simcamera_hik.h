#pragma once

#include "simcamerapersonality.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

struct SimRequest;
struct SimResponse;

// A Hikvision camera's PTZ over ISAPI: PUT /ISAPI/PTZCtrl/channels/<c>/continuous
// with <PTZData><pan/><tilt/><zoom/></PTZData> (or <zoom/> alone) and PUT
// /ISAPI/PTZCtrl/channels/<c>/position3D with <Position3D><StartPoint>
// <positionX/><positionY/></StartPoint><EndPoint>…</EndPoint></Position3D>.
// Answers a ResponseStatus XML document (statusCode 1 "OK"; 4 "Invalid XML
// Content" with status 400 for a body it cannot read; 404 for another path).
// Each accepted command is kept as a line:
//   "<c> continuous pan=<p> tilt=<t> zoom=<z>"   (pan and tilt absent for zoom only)
//   "<c> position3D <sx>,<sy> <ex>,<ey>"
class SimCameraHik : public SimCameraPersonality
{
public:
    static QString name_() { return QStringLiteral("hik"); }
    QString name() const override { return name_(); }
    void install(SimCamera &camera) override;

    QStringList commands() const;
    // Whether channel `c` is moving after the last continuous command.
    bool moving(int channel) const;

    SimResponse handle(const SimRequest &request);

private:
    mutable QMutex m_mutex;
    QStringList m_commands;
    QHash<int, bool> m_moving;
};
