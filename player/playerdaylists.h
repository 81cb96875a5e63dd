#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What the player makes of one day's file lists (read from the day index, so
// outside input) and of its decrypted tag texts: the selected camera's files,
// their start times, alarms, tags and previews for the scenes, and the file a
// timeline click lands in. Pure, no file is opened; the controller calls these
// with its selection.
class PlayerDayLists
{
public:
    // The videos of the camera under root/date/time folders of the day.
    static QList<QFileInfo> camera_files(const QList<QFileInfo> &videos, int camera_id, const QString &date);
    // Milliseconds since midnight of each file's time folder.
    static QList<qint64> timestamps(const QList<QFileInfo> &camera_files);
    static QVariantList alarms(const QList<QFileInfo> &files, int camera_id);
    static QVariantList tags(const QStringList &texts, int camera_id);
    static QVariantList previews(const QList<QFileInfo> &files, int camera_id);
    // The index in media of the file that holds timestamp (yyyyMMddHHmmss),
    // within tolerance seconds of its start or end (0: inside it); -1 for none.
    // camera_id -1 takes the first file's camera.
    static int timeline_choice(const QList<QFileInfo> &media, const QString &timestamp, int camera_id, int tolerance,
                               int file_duration_s);
};
