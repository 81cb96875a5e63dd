// Integrity check of a generated day against `openssl dgst -sha256` over the
// same files, the tool doing the same SHA-256 through the same library.
// Interleaved pairs (check, openssl, check, openssl ...) with the page cache
// warm: wall time and throughput, their medians and ranges, the time ratio
// against parity, and the peak resident memory of each. The check runs as a
// fresh process (its own time taken around the check alone, so that its
// start-up is not counted), so the generator's memory counts for neither.
// Usage: bench_integrity [--cpus N] [--pairs K] [minutes=8]
#include "benchutil.h"
#include "integritycheck.h"
#include "recordingsgenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace benchutil;

namespace {

int check_only(const QString &day)
{
    IntegrityCheck check(day);
    bool verdict = false;
    QObject::connect(&check, &IntegrityCheck::end_check, [&](bool ok) { verdict = ok; });
    QElapsedTimer timer;
    timer.start();
    check.check_integrity();
    std::printf("%f %d\n", timer.nsecsElapsed() / 1e9, verdict ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options o = options(argc, argv);
    argc = o.argc();
    argv = o.argv();
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--check") == 0)
        return check_only(QString::fromLocal8Bit(argv[2]));
    const int pairs = o.pairs;
    const int minutes = argc > 1 ? qMax(1, std::atoi(argv[1])) : 8;
    print_machine();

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
    std::printf("day: %d files, %.1f MiB; %d pairs\n", int(day.journalled.size()), mib, pairs);

    const QStringList tool = QStringList{"openssl", "dgst", "-sha256"} + day.journalled;
    const QStringList check = {QCoreApplication::applicationFilePath(), QStringLiteral("--check"), day.folder};
    run(tool);  // warms the page cache
    Series v;
    bool verdicts = true;
    for (int pair = 0; pair < pairs; ++pair) {
        const Command ours = run(check);
        const QList<QByteArray> out = ours.out.trimmed().split(' ');
        if (!ours.ok() || out.size() != 2) {
            std::printf("check run failed: %s\n", ours.err.right(300).constData());
            return 1;
        }
        verdicts = verdicts && out[1] == "1";
        const Command openssl = run(tool);
        if (!openssl.ok() || openssl.out.count('\n') != day.journalled.size()) {
            std::printf("openssl failed: %s\n", openssl.err.right(300).constData());
            return 1;
        }
        v.add("check", out[0].toDouble());
        v.add("openssl", openssl.wall);
        v.add("check MiB/s", mib / out[0].toDouble());
        v.add("openssl MiB/s", mib / openssl.wall);
        v.add("check peak", ours.peak_kib);
        v.add("openssl peak", openssl.peak_kib);
        std::printf("pair %d: check %.3f s, openssl %.3f s (CPU %.3f s)\n", pair + 1, out[0].toDouble(), openssl.wall,
                    openssl.cpu);
        fflush(stdout);
    }
    std::printf("throughput: check %s MiB/s, openssl dgst -sha256 %s MiB/s\n", qPrintable(text(v.of("check MiB/s"), "%.0f")),
                qPrintable(text(v.of("openssl MiB/s"), "%.0f")));
    std::printf("peak RSS: check process %.0f KiB, openssl %.0f KiB; verdicts %s\n", v.of("check peak").median,
                v.of("openssl peak").median, verdicts ? "OK" : "NOT OK");
    print_ratio("integrity check / openssl dgst -sha256 (time)", v.of("check"), v.of("openssl"),
                v.ratio("ratio", "check", "openssl"), 1.10, true);
    return verdicts ? 0 : 1;
}
