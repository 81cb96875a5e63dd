#pragma once

#include "bandeauvideoprofile.h"
#include "bandeauvideostream.h"
#include "ptzcapability.h"

#include <QList>
#include <QString>
#include <QStringList>

// One camera of the server's "/ctrl/cameras" answer.
struct BandeauCamera
{
    QString camera_id;
    QString camera_zone_id;
    QString camera_name;
    int camera_isconnected = 0;
    QList<BandeauVideoStream> camera_videostreams;
    QList<BandeauVideoProfile> camera_videoprofiles;
    PtzCapability ptz_capability;
    bool has_ptz_capability = false;
    // Owned by the banner; the camera list leaves them as they are.
    bool banner_flag = false;
    QStringList banner_texts;
};
