// Player export against the ffmpeg CLI on the same bytes, one run each:
// one minute of 1080p25 H.264 re-encoded with the time band (libx264, crf 16)
// against `ffmpeg -f h264 -i <the .wzvideo> -c:v libx264 -crf 16`, as a time
// ratio; then the peak resident memory of a long export with sound (default
// one hour of 320x240 recordings), the export running as a fresh process.
// Usage: bench_export [long_minutes=60]
#include "ff_export.h"
#include "recordingsgenerator.h"

#include <QDir>
#include <QDirIterator>
#include <QTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

// One export of every video file below day with the band and sound; prints the seconds.
int export_only(const QString &day_folder, const QString &out, const QString &begin, const QString &end)
{
    QList<QFileInfo> files;
    QDirIterator it(day_folder, {QStringLiteral("*.wzvideo")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QFileInfo(it.next()));
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
    ff_export job;
    job.set_files(files);
    job.set_begin_time(begin);
    job.set_end_time(end);
    job.set_stream_id(QStringLiteral("1"));
    job.set_parameters(out, QStringLiteral("libx264"), 2048, true, QStringLiteral("normal"));
    job.set_audio_export(true);
    QElapsedTimer timer;
    timer.start();
    job.start();
    job.wait();
    std::printf("%f %d\n", timer.nsecsElapsed() / 1e9, job.encoded_count());
    return 0;
}

QByteArray timed(const QString &program, const QStringList &args, long *peak)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/time"), QStringList{"-f", "peak=%M"} + QStringList{program} + args);
    process.waitForFinished(-1);
    const QByteArray err = process.readAllStandardError();
    const qsizetype at = err.lastIndexOf("peak=");
    *peak = at < 0 ? -1 : err.mid(at + 5).trimmed().toLong();
    return process.readAllStandardOutput();
}

RecDay make_day(const QString &parent, int minutes, int seconds, QSize size)
{
    RecordingsGenerator generator(parent);
    RecDayPlan plan;
    plan.minutes = minutes;
    plan.seconds = seconds;
    plan.fps = 25;
    plan.size = size;
    plan.previews = false;
    plan.journal = false;
    plan.cameras = {RecCameraPlan{1, QStringLiteral("Banc"), {1}, RecCodec::H264, QString(), true}};
    return generator.add_day(plan);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 5 && std::strcmp(argv[1], "--export") == 0)
        return export_only(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argv[4], argv[5]);
    const int long_minutes = argc > 1 ? std::atoi(argv[1]) : 60;
    const QString self = QCoreApplication::applicationFilePath();

    QTemporaryDir dir;
    const RecDay minute = make_day(dir.path() + "/a", 1, 60, QSize(1920, 1080));
    const QString video = minute.video_paths().first();
    long peak = 0;
    QElapsedTimer timer;
    timer.start();
    timed("ffmpeg", {"-v", "error", "-y", "-f", "h264", "-i", video, "-c:v", "libx264", "-crf", "16",
                     dir.path() + "/cli.mp4"}, &peak);
    const double cli = timer.nsecsElapsed() / 1e9;
    const long cli_peak = peak;
    const QList<QByteArray> ours = timed(self, {"--export", minute.folder, dir.path() + "/ours.mp4", "101500", "101600"},
                                         &peak).trimmed().split(' ');
    const double mine = ours.value(0).toDouble();
    std::printf("1080p25, 60 s: export %.2f s (%s pictures, band, sound, peak %ld KiB), ffmpeg CLI %.2f s "
                "(peak %ld KiB), ratio %.2f\n",
                mine, ours.value(1).constData(), peak, cli, cli_peak, mine / cli);

    const RecDay hour = make_day(dir.path() + "/b", long_minutes, 60, QSize(320, 240));
    const QString end = QTime(10, 15).addSecs(long_minutes * 60).toString("HHmmss");
    const QList<QByteArray> lng = timed(self, {"--export", hour.folder, dir.path() + "/hour.mp4", "101500", end},
                                        &peak).trimmed().split(' ');
    std::printf("%d min of 320x240 with sound: export %.1f s, %s pictures, peak RSS %ld KiB\n", long_minutes,
                lng.value(0).toDouble(), lng.value(1).constData(), peak);
    return 0;
}
