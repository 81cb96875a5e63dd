// The day indexes of a whole recordings root, built by the index controller
// (its days on a pool of the CPUs it may use, as in the program), against a
// `find` walk of the same tree printing the same metadata (path, modification
// time, size) into `sha256sum`, the walk and digest a fingerprint needs. Each
// pair runs the controller with the index absent (every index and fingerprint
// cache removed first), the walk, then the controller again with the index
// present; medians, ranges and the ratios of each pair are printed against
// their goals (elapsed time, both sides on the same CPUs), with the processor
// time of both sides beside them: the index reads and decrypts every camera
// file and checks each entry's access, which the walk does not.
// By default both sides may use every CPU this process may use; --cpus N keeps
// the N idlest of them for both.
// Usage: bench_dayindex [--cpus N] [--pairs K] [days=30] [folders=60]
#include "benchutil.h"
#include "recordingsgenerator.h"
#include "wzindexcontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace benchutil;

namespace {

int threads_now()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

// The index files and fingerprint caches: <root>/.wzindex and <day>/.wzindex.
void remove_indexes(const QString &root)
{
    QDir(root + QStringLiteral("/.wzindex")).removeRecursively();
    for (const QFileInfo &day : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(day.absoluteFilePath() + QStringLiteral("/.wzindex")).removeRecursively();
}

struct IndexRun
{
    double wall = 0, cpu = 0;
    int peak_threads = 0, errors = 0;
};

IndexRun index_root(const QString &root)
{
    IndexRun r;
    WZIndexController controller;
    QEventLoop loop;
    QObject::connect(&controller, &WZIndexController::allFinished, &loop, &QEventLoop::quit);
    QObject::connect(&controller, &WZIndexController::errorOccurred, [&r] { ++r.errors; });
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, [&r] { r.peak_threads = qMax(r.peak_threads, threads_now()); });
    const double cpu0 = process_cpu_seconds();
    QElapsedTimer timer;
    timer.start();
    sampler.start(5);
    controller.background_generation(root);
    if (controller.is_running())
        loop.exec();
    r.wall = timer.nsecsElapsed() / 1e9;
    r.cpu = process_cpu_seconds() - cpu0;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    Options o = options(argc, argv);
    argc = o.argc();
    argv = o.argv();
    QCoreApplication app(argc, argv);
    const int pairs = o.pairs;
    const int days = argc > 1 ? qMax(1, std::atoi(argv[1])) : 30;
    const int folders = argc > 2 ? qMax(1, std::atoi(argv[2])) : 60;
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    plan.start = QTime(8, 0, 0);
    plan.minutes = folders;
    plan.seconds = 2;
    plan.fps = 1;
    plan.size = QSize(64, 48);
    plan.journal = false;
    plan.nfo = RecNfoForm::Camera;
    plan.cameras = {RecCameraPlan{1}, RecCameraPlan{2}, RecCameraPlan{3}, RecCameraPlan{4}};
    for (int d = 0; d < days; ++d) {
        plan.date = QDate(2024, 1, 1).addDays(d);
        generator.add_day(plan);
    }
    const QString root = generator.root();
    print_machine();
    const QString walk = QStringLiteral("find %1 -printf '%P %T@ %s\\n' | sha256sum").arg(quoted(root));
    const Command files = run_shell(QStringLiteral("find %1 -type f | wc -l").arg(quoted(root)));
    std::printf("root: %d days of %d time folders, 4 cameras, %s files; %d pairs\n", days, folders,
                files.out.trimmed().constData(), pairs);
    std::printf("walk: %s\n", qPrintable(walk));

    run_shell(walk);  // warms the metadata caches for both
    index_root(root);
    Series v;
    int errors = 0, peak_threads = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        remove_indexes(root);
        const IndexRun absent = index_root(root);
        const Command find = run_shell(walk);
        const IndexRun present = index_root(root);
        if (!find.ok()) {
            std::printf("find failed: %s\n", find.err.right(300).constData());
            return 1;
        }
        errors += absent.errors + present.errors;
        peak_threads = qMax(peak_threads, qMax(absent.peak_threads, present.peak_threads));
        v.add("absent", absent.wall);
        v.add("present", present.wall);
        v.add("find", find.wall);
        v.add("absent cpu", absent.cpu);
        v.add("present cpu", present.cpu);
        v.add("find cpu", find.cpu);
        std::printf("pair %d: index absent %.1f ms (CPU %.1f), find %.1f ms (CPU %.1f), index present %.1f ms (CPU %.1f)\n",
                    pair + 1, absent.wall * 1e3, absent.cpu * 1e3, find.wall * 1e3, find.cpu * 1e3, present.wall * 1e3,
                    present.cpu * 1e3);
        fflush(stdout);
    }
    std::printf("CPU time: index absent %s s, present %s s, find | sha256sum %s s; ratios %s and %s\n",
                qPrintable(text(v.of("absent cpu"))), qPrintable(text(v.of("present cpu"))),
                qPrintable(text(v.of("find cpu"))), qPrintable(text(v.ratio("absent cpu ratio", "absent cpu", "find cpu"))),
                qPrintable(text(v.ratio("present cpu ratio", "present cpu", "find cpu"))));
    std::printf("peak threads %d; errors reported %d\n", peak_threads, errors);
    print_ratio("day index, index absent / find walk", v.of("absent"), v.of("find"), v.ratio("absent ratio", "absent", "find"),
                1.2, true);
    print_ratio("day index, index present / find walk", v.of("present"), v.of("find"),
                v.ratio("present ratio", "present", "find"), 1.0, true);
    return 0;
}
