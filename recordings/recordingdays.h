#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

class DayFolderListing;

// The days of a recordings root and what lies in a day's folders, as the
// player and the transcode tab ask for them: each folder listed once, names
// matched by their suffix.
class RecordingDays
{
public:
    // The day folders of a root (folders whose own name is a real date, and
    // links to such folders inside the root), in date order.
    static QList<QFileInfo> days(const QString &root);
    // The files of the day's time folders whose names end with one of the
    // suffixes (".wzvideo"; any case), time folder by time folder, each by name.
    static QList<QFileInfo> recordings(const QString &day, const QStringList &suffixes);
    // The camera index files (names ending with ".wznfo", any case) of every
    // folder of the day, folder by folder, both in name order ignoring case.
    static QList<QFileInfo> camera_files(const QString &day);
    static QList<QFileInfo> camera_files(const DayFolderListing &day);
};
