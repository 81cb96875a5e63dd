// Folders of the send list: a recordings day by camera and period, or any folder whole.
#include "wz_transcode_queues.h"
#include "transmissionjournal.h"

#include "logger.h"
#include "recordinglayout.h"
#include "wz_transcode_log.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {
void log_display(const QString &text)
{
    logLine(QStringLiteral("[INFO] WZTranscode display :: ") + text);
}

bool is_recording_name(const QString &name)
{
    return RecordingLayout::file_kind(name) == RecordingLayout::FileKind::Video;
}

// A recording video counts with its seek index beside it, as it lies there;
// any other file is its own.
bool counterpart_exists(const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    // A recording without its seek index is therefore left out of the folder listings, and
    // transcode_dir never sees it.
    return QFileInfo::exists(is_recording_name(name) ? RecordingLayout::seek_path(path) : path);
}

// Camera id and recording time of a recordings file name: "cam_date_time.ext"
// or, for an alarm picture, "cam_alarm_date_time.ext". The date falls back on
// the day folder's own.
struct NameTime
{
    QString camera;
    QString time_text;
    QDateTime when;
    // Number of parts between underscores; below 3 the name was not read and the other members
    // stay empty.
    int fields = 0;
};

NameTime read_name(const QString &name, const QDate &day)
{
    NameTime out;
    const QStringList parts = name.split(QLatin1Char('_'));
    out.fields = int(parts.size());
    if (parts.size() < 3)
        return out;
    // "cam1_20240131_235900.wzvideo" has 3 parts, so the time is part 2 and the date part 1.
    // "cam1_alarm_20240131_235900.jpg" has 4, which moves them to 3 and 2.
    const int time_at = parts.size() == 4 ? 3 : 2;
    out.camera = parts.at(0);
    out.time_text = parts.at(time_at).section(QLatin1Char('.'), 0, 0);
    QDate date = QDate::fromString(parts.at(time_at - 1), QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        date = day;
    const QTime time = QTime::fromString(out.time_text, QStringLiteral("HHmmss"));
    // When the time does not read, as with "250000", when stays invalid and before() answers false
    // for it.
    if (time.isValid() && date.isValid())
        out.when = QDateTime(date, time);
    return out;
}

// A time that does not read compares equal to any other.
bool before(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() && b.isValid() && a < b;
}
}

// Looks only at files directly in the folder. An empty path, or a folder that does not exist, also
// counts as having none.
bool WZ_Transcode_queues::dir_has_no_wzvideo(const QString &path)
{
    if (path.isEmpty())
        return true;
    return QDir(path).entryList({QStringLiteral("*.wzvideo")}, QDir::Files).isEmpty();
}

QList<QFileInfo> WZ_Transcode_queues::get_day_fileinfos_list(const QString &path) const
{
    // A folder that holds recordings itself is listed alone; otherwise its subfolders are
    // searched, one level down.
    return dir_has_no_wzvideo(path) ? get_subdir_fileinfos_list(path) : get_dir_fileinfos_list(path);
}

QList<QFileInfo> WZ_Transcode_queues::get_dir_fileinfos_list(const QString &path) const
{
    QList<QFileInfo> out;
    if (path.isEmpty())
        return out;
    const QDir dir(path);
    // QDir sorts by name by default. For one camera's recordings that is also time order, which
    // transcode_dir needs when it looks ahead to the next one.
    const QFileInfoList entries = dir.entryInfoList(video_filters() + wzvideo_filters() + image_filters());
    for (const QFileInfo &entry : entries)
        if (counterpart_exists(dir, entry.fileName()))
            out.append(entry);
    return out;
}

QList<QFileInfo> WZ_Transcode_queues::get_subdir_fileinfos_list(const QString &path) const
{
    QList<QFileInfo> out;
    if (path.isEmpty())
        return out;
    const QStringList names = QDir(path).entryList(QDir::Dirs, QDir::Name);
    for (const QString &name : names) {
        // Only the parent is skipped. The "." entry stays, so files lying directly in the folder
        // are listed along with those of its subfolders.
        if (name.isEmpty() || name == QLatin1String(".."))
            continue;
        const QString sub = path.endsWith(QLatin1Char('/')) ? path + name : path + QLatin1Char('/') + name;
        const QDir dir(sub);
        if (!dir.exists())
            continue;
        const QStringList files = dir.entryList(video_filters() + wzvideo_filters() + image_filters(), QDir::Files);
        for (const QString &file : files)
            if (counterpart_exists(dir, file))
                out.append(QFileInfo(sub + QLatin1Char('/') + file));
    }
    return out;
}

void WZ_Transcode_queues::transcode_dir(const QString &path, const Destination &destination,
                                        const QString &camera_id, const QString &first_timestamp,
                                        const QString &last_timestamp, const QString &quality)
{
    log_display(QStringLiteral("transcode_dir ") + path);
    const QFileInfo folder(path);
    if (!folder.isDir())
        return;
    log_display(QStringLiteral("transcode_dir << Check directory ") + path);
    const QDate day_date = RecordingLayout::day_date(folder.fileName());
    // Camera and period are applied only when the folder's name reads as a day. Any other folder
    // is sent whole and both are ignored.
    const bool day = day_date.isValid();
    const QList<QFileInfo> entries = get_day_fileinfos_list(path);
    log_display(QStringLiteral("day_fileinfos_list size ") + QString::number(entries.size()));
    // The period as full date-times: a night period runs over midnight.
    const QDateTime ft = QDateTime::fromString(first_timestamp, QStringLiteral("yyyyMMddHHmmss"));
    const QDateTime lt = QDateTime::fromString(last_timestamp, QStringLiteral("yyyyMMddHHmmss"));

    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QFileInfo &entry = entries.at(i);
        const QString file_path = entry.filePath();
        log_display(QStringLiteral("file path ") + file_path);
        if (day) {
            log_display(QStringLiteral("transcode directory :: period ") + first_timestamp + QStringLiteral(" - ")
                        + last_timestamp);
            const NameTime name = read_name(entry.fileName(), day_date);
            if (name.camera.isEmpty() || name.time_text.isEmpty() || name.fields < 3 || name.camera != camera_id)
                continue;
            log_display(QStringLiteral("transcode directory :: camera ") + name.camera + QStringLiteral(" ")
                        + file_path + QStringLiteral(" ") + name.time_text);
            // The period includes its start and excludes its end: from 22:00:00 to 23:00:00, a
            // recording of 22:00:00 goes and one of 23:00:00 does not. A name whose time does not
            // read is before neither bound, so it enters this branch and is skipped.
            if (!before(name.when, ft)) {
                if (!before(name.when, lt)) {
                    log_display(QStringLiteral("transcode directory :: failed to transmit"));
                    continue;
                }
            } else {
                // Before the period: it holds its start when the camera's next
                // recording begins after it (another camera's says nothing).
                qsizetype next = i + 1;
                // Steps over pictures and other cameras' files. With a period from 22:00:00, a
                // recording of 21:59:30 followed by one of 22:00:30 covers the start and is sent;
                // followed by one of 21:59:50 it is not.
                while (next < entries.size()
                       && !(is_recording_name(entries.at(next).fileName())
                            && read_name(entries.at(next).fileName(), day_date).camera == camera_id))
                    ++next;
                // Without a later recording of this camera nothing shows that this one reaches
                // into the period, so it is left out.
                if (next >= entries.size())
                    continue;
                const NameTime following = read_name(entries.at(next).fileName(), day_date);
                if (following.fields < 3 || following.time_text.isEmpty())
                    continue;
                log_display(QStringLiteral("next_video_time ") + following.time_text);
                if (before(following.when, ft))
                    continue;
            }
        }
        // From here on, day folder or not, the kind of file picks the queue: images and recordings
        // are uploaded as they are, and what remains is transcoded first.
        if (TransmissionJournal::is_image_origin(entry.fileName())) {
            log_display(QStringLiteral("transmit image ") + file_path);
            route_upload(file_path, file_path, destination, QString());
        } else if (is_recording_name(entry.fileName())) {
            // transmit_recording takes the base path, since a recording is a video and its seek
            // index under one name.
            const QString base = RecordingLayout::with_suffix(file_path, QString());
            log_display(QStringLiteral("transmit wzvideo file ") + base);
            transmit_recording(base, destination, QString());
        } else {
            // Only a file to transcode is given a date, its last modification; images and
            // recordings are passed on with none.
            const QString when = entry.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            log_display(QStringLiteral("transcode_file date file ") + when);
            // A video already in the transcode hash is ignored there, so sending the same folder
            // twice does not queue it twice.
            transcode_file(file_path, destination, when, quality);
        }
    }
}
