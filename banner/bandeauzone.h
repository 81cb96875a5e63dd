#pragma once

#include "bandeaucamera.h"

#include <QJsonArray>
#include <QList>
#include <QString>

// One zone of the server's "/ctrl/zones" answer.
struct BandeauZone
{
    QString zone_id;
    QString zone_name;
    QJsonArray zone_cameras_list; // as received
    QList<BandeauCamera> cameras; // filled by the banner configuration
};
