// Continuous moves through the Hikvision driver to the simulated camera on
// loopback against the curl command sending the same PUTs over one kept-alive
// connection. Both sides are timed the same way, a run of all the moves less a
// run of one move (the driver's set-up and first connection, curl's start-up
// and first connection), over the moves between. Interleaved pairs (driver,
// curl, driver, curl ...), medians, ranges and the ratio against its goal.
// Usage: bench_ptz [--cpus N] [--pairs K] [moves=200]
#include "benchutil.h"
#include "hikptz.h"
#include "simcamera.h"
#include "simcamera_hik.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {
int pan_of(int i)
{
    return (i % 2 ? 1 : -1) * (10 + i % 90);
}

// Each move is sent once the previous one has its answer, as the canvas does.
double run_driver(SimCamera &camera, int moves)
{
    HikPtz driver(QStringLiteral("http"), camera.host(), QString::number(camera.port()), QStringLiteral("admin"),
                  QStringLiteral("secret"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), false,
                  false);
    QEventLoop loop;
    int done = 0, failed = 0;
    QObject::connect(&driver, &NativePTZInterface::send_request_finished, &loop, [&](int status) {
        ++done;
        failed += status == 1 ? 0 : 1;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < moves; ++i) {
        if (driver.do_PTZ(QStringLiteral("ContinuousMove"), false, -1, -1, 1, float(pan_of(i)), 0, 0, -1, -1) != 1)
            ++failed;
        else
            loop.exec();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (failed || done != moves)
        std::printf("  driver: %d of %d moves failed\n", failed, moves);
    return seconds;
}

double run_curl(SimCamera &camera, int moves, const QString &config)
{
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    QTextStream out(&file);
    const QString url = camera.url(QStringLiteral("/ISAPI/PTZCtrl/channels/1/continuous"));
    for (int i = 0; i < moves; ++i) {
        if (i)
            out << "next\n";
        out << "url = \"" << url << "\"\nrequest = \"PUT\"\nuser = \"admin:secret\"\nanyauth\n"
            << "header = \"Content-Type: application/xml\"\noutput = \"/dev/null\"\n"
            << "data = \"" << QString::fromUtf8(HikPtz::continuousBody(pan_of(i), 0, 0)) << "\"\n";
    }
    file.close();
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-K"), config});
    curl.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (curl.exitCode() != 0)
        std::printf("  curl exited with %d\n", curl.exitCode());
    return seconds;
}

}

int main(int argc, char **argv)
{
    benchutil::Options o = benchutil::options(argc, argv);
    argc = o.argc();
    argv = o.argv();
    QCoreApplication app(argc, argv);
    benchutil::print_machine();
    const int moves = argc > 1 ? std::max(2, atoi(argv[1])) : 200;
    SimCamera::Options options;
    options.ownThread = true; // answers while curl runs and this thread waits
    SimCamera camera(QStringLiteral("hik"), options);
    camera.setAuth(SimCamera::Auth::Digest, QStringLiteral("admin"), QStringLiteral("secret"));
    if (!camera.start()) {
        std::printf("camera: %s\n", qPrintable(camera.errorString()));
        return 1;
    }
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("moves.curl"));

    // Per move past the first: (a run of all the moves - a run of one) / (moves - 1).
    benchutil::Series v;
    int driverRequests = 0, curlRequests = 0;
    QSet<quint64> driverConnections, curlConnections;
    for (int pair = 0; pair < o.pairs; ++pair) {
        camera.clearRequests();
        const double driver = run_driver(camera, moves) - run_driver(camera, 1);
        driverRequests += camera.requestCount();
        for (const SimCameraRequest &r : camera.requests())
            driverConnections.insert(r.connectionId);
        camera.clearRequests();
        const double curl = run_curl(camera, moves, config) - run_curl(camera, 1, config);
        curlRequests += camera.requestCount();
        for (const SimCameraRequest &r : camera.requests())
            curlConnections.insert(r.connectionId);
        v.add("driver", driver * 1000 / (moves - 1));
        v.add("curl", curl * 1000 / (moves - 1));
        std::printf("pair %d: driver %.3f ms/move, curl %.3f ms/move\n", pair + 1, v["driver"].back(),
                    v["curl"].back());
        fflush(stdout);
    }
    std::printf("bench_ptz: %d continuous moves to the simulated Hikvision camera (Digest), %d pairs\n", moves,
                o.pairs);
    std::printf("  HikPtz + job worker : %d requests, %lld connections in all\n", driverRequests,
                qlonglong(driverConnections.size()));
    std::printf("  curl -K, kept alive : %d requests, %lld connections in all\n", curlRequests,
                qlonglong(curlConnections.size()));
    const bool met = benchutil::print_ratio("continuous move, driver / curl -K (time per move)", v.of("driver"),
                                            v.of("curl"), v.ratio("ratio", "driver", "curl"), 1.2, true, "ms");
    return met ? 0 : 1;
}
