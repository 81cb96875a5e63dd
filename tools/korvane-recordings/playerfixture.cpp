/*
 * Builds one fixed day of recordings on disk for playback tests. plan() describes the day and
 * write() has the generator produce it, sorts the resulting files by kind and passes them to the
 * index manager. The index comes last because it is built over files that must already be written.
 */
#include "playerfixture.h"

#include "recordingsgenerator.h"
#include "wzindexmanager.h"

#include <QFileInfo>

namespace {
QList<QFileInfo> entries(const QStringList &paths)
{
    QList<QFileInfo> out;
    for (const QString &p : paths)
        out.append(QFileInfo(p));
    return out;
}
} // namespace

RecDayPlan PlayerFixture::plan()
{
    RecDayPlan plan;
    plan.date = QDate(2025, 6, 19);
    plan.start = QTime(12, 0, 0);
    plan.minutes = Minutes;
    plan.seconds = 60;
    plan.fps = Fps;
    plan.gop = Gop;
    plan.size = QSize(320, 240);
    plan.sound = RecSound::Beeps;
    plan.previews = true;
    plan.alarm_second = 30; // apart from the markers at the start of each minute
    plan.tags = true;
    plan.tag_time_format = QStringLiteral("yyyyMMddHHmmss");
    plan.nfo = RecNfoForm::Both;
    plan.journal = true;
    RecCameraPlan first(1, QStringLiteral("Entrée"), {1}, RecCodec::H264, QString(), true, 1);
    // The keys count minutes from 0, so 1 is the second minute, and 2 in codec_at below is the
    // third.
    first.streams_at.insert(1, {1, 2});
    RecCameraPlan second(2, QStringLiteral("Parking"), {1}, RecCodec::H264, QString(), true, 1);
    second.codec_at.insert(2, RecCodec::MPEG4);
    plan.cameras = {first, second};
    return plan;
}

// root is set before anything is generated, so the caller has the path even when an empty day
// comes back. In that case no index is written, but the files generated so far stay in parent.
RecDay PlayerFixture::write(const QString &parent, QString *root)
{
    RecordingsGenerator generator(parent, root_name());
    if (root)
        *root = generator.root();
    RecDay day = generator.add_day(plan());
    QStringList videos;
    QStringList audios;
    for (const RecFile &f : std::as_const(day.files)) {
        if (f.audio && f.blocks.isEmpty())
            return RecDay(); // no sound: the ffmpeg program failed
        (f.audio ? audios : videos).append(f.data_path);
    }
    WZIndexManager index;
    // The store indexes every alarm picture of a time folder, thumbnails included.
    index.create_wzindexfile(day.folder, entries(videos), entries(day.alarms + day.thumbnails), entries(day.tag_files),
                             entries(audios), entries(day.previews));
    return day;
}
