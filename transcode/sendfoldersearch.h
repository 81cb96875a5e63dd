#pragma once

#include "wzframe.h"

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// A camera's period on one recordings day: the start time in the name of its
// first recording ("HHmmss"), the end time of the last frame of its last
// recording whose seek index has one ("HHmmss") and that frame's day
// ("yyyyMMdd"). A text that the names or the indexes do not give is empty.
struct SendCameraPeriod
{
    QString camera;
    QString start;
    QString end;
    QString date;
};

// One recordings day: its cameras, each once, in the order of their first
// recording.
struct SendDay
{
    QFileInfo folder;
    QList<SendCameraPeriod> cameras;

    // The camera's period; empty texts for a camera the day does not have.
    SendCameraPeriod period(const QString &camera) const;
};

// What a folder holds for the send list.
struct SendFolderContent
{
    QString path;
    // Every video and image of the tree (hidden entries and links to folders
    // left out, names in any case), in the order of the walk.
    QList<QFileInfo> videos;
    QList<QFileInfo> images;
    // The recordings days: the day folders in the folder, then the folder
    // itself when it is one.
    QList<QFileInfo> day_folders;
    // The days' recordings, day by day, time folder by time folder.
    QList<QFileInfo> recordings;
    // One per day folder that exists, with its cameras and periods; only
    // when there are recordings.
    QList<SendDay> days;

    bool is_empty() const;
};

// The search of a folder given to the send list. start() searches on a pool
// thread and reports with listed() on the thread of this object, so that a
// large recordings root never stops the window that asked.
class SendFolderSearch : public QObject
{
    Q_OBJECT
public:
    // Name patterns ("*.mp4"; any case) of each kind of file.
    struct Filters
    {
        QStringList videos;
        QStringList images;
        QStringList recordings;
    };

    explicit SendFolderSearch(QObject *parent = nullptr);

    void start(const QString &path, const Filters &filters);
    // Whether a search started here has not reported yet.
    bool is_running() const { return p_running > 0; }

    // The search itself, on the calling thread.
    static SendFolderContent search(const QString &path, const Filters &filters);
    // The days of the existing day folders with the cameras and periods of
    // the recordings that lie in each.
    static QList<SendDay> days_of(const QList<QFileInfo> &recordings, const QList<QFileInfo> &day_folders);
    // The cameras of the recordings of a day (every recording when day is empty).
    static QStringList cameras(const QList<QFileInfo> &recordings, const QString &day);
    static SendCameraPeriod period(const QList<QFileInfo> &recordings, const QString &camera, const QString &day);
    // The frame of the last valid line of a seek index; size and offset -1
    // when it cannot be read.
    static WZFrame seek_last_frame(const QString &path);

signals:
    void listed(const SendFolderContent &content);

private:
    int p_running = 0;
};
