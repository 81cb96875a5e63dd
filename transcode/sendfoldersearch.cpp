#include "sendfoldersearch.h"

#include "logger.h"
#include "recordingdays.h"
#include "recordinglayout.h"
#include "wztranscodeseek.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Whether a recording lies in the day folder named day (day/HHmmss/file, or
// straight in it), read on its path; an empty day takes every recording.
bool in_day(const QFileInfo &file, const QString &day)
{
    if (day.isEmpty())
        return true;
    const QString folder = file.absolutePath();
    const qsizetype cut = folder.lastIndexOf(QLatin1Char('/'));
    if (QStringView(folder).mid(cut + 1) == day)
        return true;
    if (cut <= 0)
        return false;
    const QStringView parent = QStringView(folder).left(cut);
    return parent.mid(parent.lastIndexOf(QLatin1Char('/')) + 1) == day;
}

bool is_camera_recording(const QFileInfo &file, const QString &camera, const QString &day)
{
    return in_day(file, day) && RecordingLayout::file_kind(file.fileName()) == RecordingLayout::FileKind::Video
        && RecordingLayout::camera_of(file.fileName()) == camera;
}
}

SendCameraPeriod SendDay::period(const QString &camera) const
{
    for (const SendCameraPeriod &period : cameras) {
        if (period.camera == camera)
            return period;
    }
    SendCameraPeriod none;
    none.camera = camera;
    return none;
}

bool SendFolderContent::is_empty() const
{
    return videos.isEmpty() && images.isEmpty() && day_folders.isEmpty() && recordings.isEmpty();
}

SendFolderSearch::SendFolderSearch(QObject *parent) : QObject(parent) {}

void SendFolderSearch::start(const QString &path, const Filters &filters)
{
    ++p_running;
    auto *watcher = new QFutureWatcher<SendFolderContent>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        --p_running;
        const SendFolderContent content = watcher->result();
        watcher->deleteLater();
        emit listed(content);
    });
    watcher->setFuture(QtConcurrent::run(&SendFolderSearch::search, path, filters));
}

SendFolderContent SendFolderSearch::search(const QString &path, const Filters &filters)
{
    SendFolderContent content;
    content.path = path;
    // One walk for both kinds: each list keeps the order of the walk.
    QDirIterator it(path, filters.videos + filters.images, QDir::Files | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo file = it.fileInfo();
        if (QDir::match(filters.videos, file.fileName()))
            content.videos.append(file);
        else
            content.images.append(file);
    }

    content.day_folders = RecordingDays::days(path);
    const QFileInfo self(path);
    if (RecordingLayout::is_day_folder(self))
        content.day_folders.append(self);

    QStringList suffixes; // "*.wzvideo" is matched as the name's end ".wzvideo"
    for (const QString &filter : filters.recordings)
        suffixes.append(filter.startsWith(QLatin1Char('*')) ? filter.mid(1) : filter);
    for (const QFileInfo &day : std::as_const(content.day_folders))
        content.recordings += RecordingDays::recordings(day.absoluteFilePath(), suffixes);

    if (!content.recordings.isEmpty())
        content.days = days_of(content.recordings, content.day_folders);
    return content;
}

QList<SendDay> SendFolderSearch::days_of(const QList<QFileInfo> &recordings, const QList<QFileInfo> &day_folders)
{
    QList<SendDay> days;
    for (const QFileInfo &folder : day_folders) {
        if (!folder.isDir())
            continue;
        SendDay day;
        day.folder = folder;
        for (const QString &camera : cameras(recordings, folder.fileName()))
            day.cameras.append(period(recordings, camera, folder.fileName()));
        days.append(day);
    }
    return days;
}

QStringList SendFolderSearch::cameras(const QList<QFileInfo> &recordings, const QString &day)
{
    logText("[INFO] WZFile dialog ::get_cameras_information_from_wzfiles");
    QStringList cameras;
    for (const QFileInfo &file : recordings) {
        logLine(QStringLiteral("[INFO] WZFile dialog ::get_cameras_information_from_wzfiles :: filename ")
                + file.absoluteFilePath());
        if (!in_day(file, day) || !file.fileName().contains(QLatin1Char('_')))
            continue;
        const QString camera = RecordingLayout::camera_of(file.fileName());
        if (!cameras.contains(camera))
            cameras.append(camera);
    }
    return cameras;
}

SendCameraPeriod SendFolderSearch::period(const QList<QFileInfo> &recordings, const QString &camera,
                                          const QString &day)
{
    logLine(QStringLiteral("[INFO] WZFile dialog ::set_duration_from_wzfiles : fileinfos_list size         ")
            + QString::number(recordings.size()));
    SendCameraPeriod period;
    period.camera = camera;
    for (const QFileInfo &file : recordings) {
        logLine(QStringLiteral("[INFO] WZFile dialog ::set_duration_from_wzfiles : check filename          ")
                + file.fileName());
        if (!is_camera_recording(file, camera, day))
            continue;
        const QStringList parts = file.fileName().split(QLatin1Char('_'));
        if (parts.size() < 3)
            continue; // no start time in a short name
        period.start = parts.at(2).section(QLatin1Char('.'), 0, 0);
        break;
    }

    for (auto it = recordings.crbegin(); it != recordings.crend(); ++it) {
        if (!is_camera_recording(*it, camera, day))
            continue;
        const WZFrame frame = seek_last_frame(RecordingLayout::seek_path(it->filePath()));
        const QDateTime time = QDateTime::fromString(frame.get_timestamp(), QStringLiteral("yyyyMMddHHmmsszzz"));
        period.end = time.toString(QStringLiteral("HHmmss"));
        period.date = time.toString(QStringLiteral("yyyyMMdd"));
        if (!period.end.isEmpty())
            break;
    }

    logLine(QStringLiteral("[INFO] WZFile dialog ::set_duration_from_wzfiles : first timestamp         ")
            + period.start);
    logLine(QStringLiteral("[INFO] WZFile dialog ::set_duration_from_wzfiles : last timestamp          ")
            + period.end);
    return period;
}

WZFrame SendFolderSearch::seek_last_frame(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        logLine(QStringLiteral("[ERROR] WZFile dialog :: get_seek_last_frame :: Error Opening Seek File ") + path);
        return WZTranscodeSeek::empty_frame(-1);
    }
    logLine(QStringLiteral("[INFO] WZFile dialog :: get_seek_last_frame:: Read Seek file :") + path);
    bool opened = false;
    const WZFrame frame = WZTranscodeSeek::last_frame(path, &opened);
    if (!opened)
        logLine(QStringLiteral("[ERROR] WZFile dialog :: get_seek_last_frame :: Error Opening Seek File ") + path);
    return frame;
}
