// Continuous moves through the Hikvision driver to the simulated camera on
// loopback against the curl command sending the same PUTs over one kept-alive
// connection, in the same run: time per move and the ratio.
// Usage: bench_ptz [moves=200]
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

template <typename F>
double best_of(F run)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i)
        best = std::min(best, run());
    return best;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int moves = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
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

    camera.clearRequests();
    const double driver = best_of([&] { return run_driver(camera, moves); });
    const int driverRequests = camera.requestCount();
    QSet<quint64> driverConnections;
    for (const SimCameraRequest &r : camera.requests())
        driverConnections.insert(r.connectionId);
    camera.clearRequests();
    const double curl = best_of([&] { return run_curl(camera, moves, config); });
    const int curlRequests = camera.requestCount();
    QSet<quint64> connections;
    for (const SimCameraRequest &r : camera.requests())
        connections.insert(r.connectionId);

    std::printf("bench_ptz: %d continuous moves to the simulated Hikvision camera (Digest), best of 3\n", moves);
    std::printf("  HikPtz + job worker : %8.3f ms/move  (%d requests, %lld connections over 3 runs)\n",
                driver * 1000 / moves, driverRequests, qlonglong(driverConnections.size()));
    std::printf("  curl -K, kept alive : %8.3f ms/move  (%d requests, %lld connections over 3 runs)\n",
                curl * 1000 / moves, curlRequests, qlonglong(connections.size()));
    std::printf("  ratio driver / curl : %8.2f\n", curl > 0 ? driver / curl : 0.0);
    return 0;
}
