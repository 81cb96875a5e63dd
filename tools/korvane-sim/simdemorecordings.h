#pragma once

#include "recplan.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>

class SimDownloads;
class SimRawDownloads;

// The program's own recordings: a few days of two cameras written by the
// recordings generator into a temporary folder at start (removed with the
// object), served as the recorder's downloads: every recording and its files
// under "/wzdownload/", one ".wztar" per time folder for the prepared
// archive, and the same files day by day for the raw download.
class SimDemoRecordings
{
public:
    SimDemoRecordings();

    bool write(QString *error);
    void publish(SimDownloads &files, SimRawDownloads &raw) const;

    // The generator's root, with one folder per day.
    QString root() const { return m_root; }
    QList<RecDay> days() const { return m_days; }
    // The recorder's time of the first and last recorded picture.
    QDateTime first() const;
    QDateTime last() const;
    QString cameras() const;
    QString cameraName(int id) const;
    // One recording of the first day, by its file name.
    QString sampleFile() const;

private:
    QTemporaryDir m_folder;
    RecDayPlan m_plan;
    QList<QDate> m_dates;
    QString m_root;
    QList<RecDay> m_days;
};
