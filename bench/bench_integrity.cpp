// Integrity check of a generated day against `sha256sum` over the same files:
// throughput (MiB/s) and peak resident memory of each, one run, page cache
// warm. Both run as fresh processes under /usr/bin/time, so the generator's
// memory counts for neither.
// Usage: bench_integrity [minutes=8]
#include "integritycheck.h"
#include "recordingsgenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

long peak_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the program under /usr/bin/time: its output, and its peak RSS in KiB.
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

int check_only(const QString &day)
{
    const long before = peak_kib();
    IntegrityCheck check(day);
    bool verdict = false;
    QObject::connect(&check, &IntegrityCheck::end_check, [&](bool ok) { verdict = ok; });
    QElapsedTimer timer;
    timer.start();
    check.check_integrity();
    std::printf("%f %ld %ld %d\n", timer.nsecsElapsed() / 1e9, before, peak_kib(), verdict ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--check") == 0) {
        QCoreApplication app(argc, argv);
        return check_only(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 8;

    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    plan.minutes = minutes;
    plan.seconds = 10;
    plan.fps = 25;
    plan.size = QSize(1280, 720);
    plan.previews = false;
    plan.cameras = {RecCameraPlan{1, QString(), {1}, RecCodec::MJPEG}, RecCameraPlan{2, QString(), {1}, RecCodec::MJPEG}};
    const RecDay day = generator.add_day(plan);
    qint64 bytes = 0;
    for (const QString &file : day.journalled)
        bytes += QFileInfo(file).size();
    const double mib = bytes / 1048576.0;
    std::printf("day: %d files, %.1f MiB\n", int(day.journalled.size()), mib);

    long tool_peak = 0;
    timed(QStringLiteral("sha256sum"), day.journalled, &tool_peak);  // warms the page cache
    QElapsedTimer timer;
    timer.start();
    timed(QStringLiteral("sha256sum"), day.journalled, &tool_peak);
    const double tool = timer.nsecsElapsed() / 1e9;

    long check_peak = 0;
    const QList<QByteArray> out =
        timed(QCoreApplication::applicationFilePath(), {QStringLiteral("--check"), day.folder}, &check_peak).trimmed().split(' ');
    if (out.size() != 4) {
        std::printf("check run failed\n");
        return 1;
    }
    const double ours = out[0].toDouble();
    std::printf("sha256sum      : %7.3f s  %8.1f MiB/s  peak RSS %ld KiB\n", tool, mib / tool, tool_peak);
    std::printf("IntegrityCheck : %7.3f s  %8.1f MiB/s  peak RSS %ld KiB (%ld KiB before the check), verdict %s\n", ours,
                mib / ours, check_peak, out[1].toLong(), out[3] == "1" ? "OK" : "NOT OK");
    std::printf("throughput ratio (check / sha256sum): %.2f\n", tool / ours);
    return out[3] == "1" ? 0 : 1;
}
