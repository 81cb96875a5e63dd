// The day fingerprint and the index of a whole root, one run each:
// - a day of 1440 time folders of six files: fingerprint cold, cached, and
//   after one file added to a time folder, each against `find` printing the
//   same metadata (path, modification time, size) over the day;
// - a root of 365 days indexed by the controller, one worker per day: wall
//   time and the peak number of threads of the process (a measurement).
// Usage: bench_dayindex [days=365]
#include "recordingsgenerator.h"
#include "wzdirectorysnapshot.h"
#include "wzindexcontroller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

double seconds_of(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

double run_find(const QString &day)
{
    return seconds_of([&] {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"), {day, QStringLiteral("-printf"), QStringLiteral("%P %T@ %s\\n")});
        find.waitForFinished(-1);
    });
}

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int days = argc > 1 ? std::atoi(argv[1]) : 365;
    QTemporaryDir dir;

    {
        RecordingsGenerator generator(dir.path() + QStringLiteral("/one"));
        RecDayPlan plan;
        plan.start = QTime(0, 0, 0);
        plan.minutes = 1440;
        plan.seconds = 1;
        plan.fps = 1;
        plan.size = QSize(64, 48);
        plan.journal = false;
        plan.nfo = RecNfoForm::None;
        plan.cameras = {RecCameraPlan{1, QString(), {1}, RecCodec::MJPEG, QString(), true}};
        const RecDay day = generator.add_day(plan);
        std::printf("day: 1440 time folders of 6 files\n");

        run_find(day.folder);  // warms the metadata caches for both
        const double find = run_find(day.folder);
        QString digest;
        const double cold = seconds_of([&] { digest = WZDirectorySnapshot().twoPhase(day.folder, nullptr, true); });
        const double cached = seconds_of([&] { WZDirectorySnapshot().twoPhase(day.folder, nullptr, true); });
        QFile added(day.folder + QStringLiteral("/120000/9_20240312_120000.wzvideo"));
        added.open(QIODevice::WriteOnly);
        added.write("new");
        added.close();
        QStringList deep;
        QString after;
        const double one_added = seconds_of([&] { after = WZDirectorySnapshot().twoPhase(day.folder, &deep, true); });
        std::printf("find -printf        : %8.2f ms\n", find * 1e3);
        std::printf("fingerprint cold    : %8.2f ms  ratio to find %.2f\n", cold * 1e3, cold / find);
        std::printf("fingerprint cached  : %8.2f ms  ratio to find %.2f\n", cached * 1e3, cached / find);
        std::printf("after one file added: %8.2f ms  ratio to find %.2f  (re-hashed: %s, digest %s)\n", one_added * 1e3,
                    one_added / find, qPrintable(deep.join(QLatin1Char(' ')).section(QLatin1Char('/'), -1)),
                    after != digest ? "moved" : "SAME");
    }

    {
        RecordingsGenerator generator(dir.path() + QStringLiteral("/year"));
        RecDayPlan plan;
        plan.minutes = 2;
        plan.seconds = 1;
        plan.fps = 2;
        plan.size = QSize(64, 48);
        plan.journal = false;
        for (int d = 0; d < days; ++d) {
            plan.date = QDate(2023, 1, 1).addDays(d);
            generator.add_day(plan);
        }
        int peak = threads_now();
        const int before = peak;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { peak = qMax(peak, threads_now()); });
        sampler.start(1);
        WZIndexController controller;
        QElapsedTimer timer;
        QObject::connect(&controller, &WZIndexController::allFinished, &app, &QCoreApplication::quit);
        timer.start();
        controller.background_generation(generator.root());
        peak = qMax(peak, threads_now());
        app.exec();
        std::printf("root of %d days      : %8.1f ms wall, peak threads %d (%d before)\n", days,
                    timer.nsecsElapsed() / 1e6, peak, before);
    }
    return 0;
}
