#pragma once

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What one request for the cameras of a day finds: the camera table, the
// day's five file lists from the day index, the names for the scenes, and a
// French message when the request failed (then everything else is empty).
struct CamerasForDateResult
{
    QHash<int, QString> camera_names;
    QList<QFileInfo> video_files;
    QList<QFileInfo> alarm_files;
    QList<QFileInfo> tag_files;
    QList<QFileInfo> audio_files;
    QList<QFileInfo> preview_files;
    QStringList cameras;
    QString error;
};
