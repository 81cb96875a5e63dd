// The Fuji lens driver against the simulated Fuji camera: the raw quoted
// queries, the zoom speed, the busy gate with its stop retry, refusals.
#include "fujiptz.h"
#include "simcamera.h"
#include "simcamera_fuji.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

// Drives a Fujiptz object against a simulated camera and checks both what it returns and what
// reaches the camera. Each test builds a fresh Rig, so no zoom factor, pending command or recorded
// request carries over between data rows. A call's return value is checked first; the outcome of
// the request comes later through signals, so the tests spin the event loop before reading the
// camera's record.
class TestFujiPtz : public QObject
{
    Q_OBJECT
private slots:
    void gestures_data();
    void gestures();
    void zoom_speed_data();
    void zoom_speed();
    void busy_data();
    void busy();
    void error_status();
};

namespace {
// The quotes go in literally and nothing is percent-encoded: SetZoomControl with 10100 gives
// cmd="SetZoomControl"&arg="10100".
QString query(const char *name, const char *arg)
{
    return QStringLiteral("cmd=\"%1\"&arg=\"%2\"").arg(QLatin1String(name), QLatin1String(arg));
}

// The driver is declared after the camera, so it is destroyed first and never outlives the server
// it talks to.
struct Rig
{
    Rig() : camera(QStringLiteral("fuji")) {}
    // The driver is built only once the camera has started, because its constructor takes the host
    // and port. On failure it stays null, so callers wrap this in QVERIFY, which leaves the test
    // before the pointer is used.
    bool start(const QString &zoomSpeed)
    {
        if (!camera.start())
            return false;
        driver = std::make_unique<Fujiptz>(QStringLiteral("http"), camera.host(), QString::number(camera.port()),
                                           QString(), QString(), QString(), zoomSpeed, QStringLiteral("1"), false,
                                           false);
        return true;
    }
    SimCamera camera;
    std::unique_ptr<Fujiptz> driver;
};
}

void TestFujiPtz::gestures_data()
{
    QTest::addColumn<QString>("zoomSpeed");
    QTest::addColumn<QString>("type");
    QTest::addColumn<float>("z");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("sent"); // empty: nothing
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("zoom in, factor 0.5") << "0.5" << "ContinuousMove" << 50.f << 1 << query("SetZoomControl", "10100");
    // The sign of factor times z picks the direction: -1 * 50 is negative, hence 10200 (out)
    // rather than 10100 (in). A product of zero gives the stop, 10000.
    QTest::newRow("negative factor: out") << "-1" << "ContinuousMove" << 50.f << 1
                                          << query("SetZoomControl", "10200");
    QTest::newRow("factor 0: stop") << "0" << "ContinuousMove" << 50.f << 1 << query("SetZoomControl", "10000");
    QTest::newRow("factor not a number: stop") << "fast" << "ContinuousMove" << 50.f << 1
                                               << query("SetZoomControl", "10000");
    // With an empty factor z alone decides, and its size does not matter: -500 still gives the
    // plain 10200.
    QTest::newRow("no factor: sign only") << "" << "Joystick_ContinuousMove" << -500.f << 1
                                          << query("SetZoomControl", "10200");
    QTest::newRow("NaN: stop") << "0.5" << "ContinuousMove" << nan << 1 << query("SetZoomControl", "10000");
    QTest::newRow("zoomtelemax") << "" << "zoomtelemax" << 0.f << 1 << query("SetAbsoluteZoomPosition", "65535");
    QTest::newRow("zoomwidemax") << "" << "zoomwidemax" << 0.f << 1 << query("SetAbsoluteZoomPosition", "0");
    QTest::newRow("right click") << "" << "right_clic" << 0.f << 1 << query("SetAbsoluteZoomPosition", "0");
    QTest::newRow("click refused") << "" << "clic" << 0.f << -1 << QString();
    QTest::newRow("area refused") << "" << "area" << 10.f << -1 << QString();
    QTest::newRow("STOP refused") << "" << "STOP" << 0.f << -1 << QString();
}

void TestFujiPtz::gestures()
{
    QFETCH(QString, zoomSpeed);
    QFETCH(QString, type);
    QFETCH(float, z);
    QFETCH(int, result);
    QFETCH(QString, sent);
    Rig rig;
    QVERIFY(rig.start(zoomSpeed));
    QSignalSpy finished(rig.driver.get(), &NativePTZInterface::send_request_finished);
    QCOMPARE(rig.driver->do_PTZ(type, false, 640, 480, 1, 5, 5, z, 10, 10), result);
    if (sent.isEmpty()) {
        QVERIFY(rig.driver->isIdle());
        // The wait runs the event loop, so a request sent by mistake would have time to arrive and
        // be counted.
        QTest::qWait(100);
        QCOMPARE(rig.camera.requestCount(), 0);
        return;
    }
    QVERIFY(finished.wait(3000));
    QCOMPARE(finished.first().first().toInt(), 1);
    const SimCameraRequest r = *rig.camera.lastRequest();
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.path, QStringLiteral("/xaccma.cgi"));
    // The undecoded query is compared, since a parsed one could hide a change in how the quotes
    // are sent.
    QCOMPARE(QString::fromLatin1(r.rawQuery), sent);
    QCOMPARE(rig.camera.personalityAs<SimCameraFuji>()->commands().size(), 1);
}

// The expected values fit 10 - round(9 * speed), with speed clamped to 0..1. The row 0.5 pins the
// order of rounding: 4.5 becomes 5 and 10 - 5 = 5, while rounding 10 - 4.5 = 5.5 would give 6.
void TestFujiPtz::zoom_speed_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("arg");
    QTest::newRow("0.5: 4.5 rounds to 5") << 0.5 << "5";
    QTest::newRow("0: 10") << 0.0 << "10";
    QTest::newRow("1: 1") << 1.0 << "1";
    QTest::newRow("below 0: 10") << -3.0 << "10";
    QTest::newRow("above 1: 1") << 7.0 << "1";
    QTest::newRow("0.05: 0.45 rounds to 0") << 0.05 << "10";
}

void TestFujiPtz::zoom_speed()
{
    QFETCH(double, speed);
    QFETCH(QString, arg);
    Rig rig;
    QVERIFY(rig.start(QString()));
    QSignalSpy finished(rig.driver.get(), &NativePTZInterface::send_request_finished);
    QCOMPARE(rig.driver->set_zoom_speed(speed), 1);
    QCOMPARE(rig.driver->command(), QStringLiteral("set_zoom"));
    QVERIFY(finished.wait(3000));
    QCOMPARE(QString::fromLatin1(rig.camera.lastRequest()->rawQuery),
             QStringLiteral("cmd=\"SetZoomSpeedEx\"&arg=\"%1\"").arg(arg));
}

void TestFujiPtz::busy_data()
{
    QTest::addColumn<float>("z");
    QTest::addColumn<QStringList>("commands");
    QTest::newRow("a stop is retried") << 0.f
                                       << QStringList{"SetZoomControl 10100", "SetZoomControl 10000"};
    QTest::newRow("a move is dropped") << 30.f << QStringList{"SetZoomControl 10100"};
}

void TestFujiPtz::busy()
{
    QFETCH(float, z);
    QFETCH(QStringList, commands);
    Rig rig;
    QVERIFY(rig.start(QString()));
    // The delayed answer keeps the first move pending while the next three calls are made.
    rig.camera.setDelay(300);
    QSignalSpy finished(rig.driver.get(), &NativePTZInterface::send_request_finished);
    QCOMPARE(rig.driver->do_PTZ(QStringLiteral("ContinuousMove"), true, -1, -1, 1, 0, 0, 50, -1, -1), 1);
    QCOMPARE(rig.driver->do_PTZ(QStringLiteral("ContinuousMove"), true, -1, -1, 1, 0, 0, z, -1, -1), -1);
    // Both refused calls return -1, a stop included, yet two refused stops lead to a single
    // retried 10000 in the expected list.
    QCOMPARE(rig.driver->do_PTZ(QStringLiteral("ContinuousMove"), true, -1, -1, 1, 0, 0, z, -1, -1), -1);
    QCOMPARE(rig.driver->set_zoom_speed(0.5), -1); // not kept
    QVERIFY(finished.wait(3000));
    rig.camera.setDelay(0);
    // Leaves time for the retried stop to arrive, and for a move that should have been dropped to
    // show up. The exact list comparison also proves that the refused speed command was not sent
    // later.
    QTest::qWait(700);
    QCOMPARE(rig.camera.personalityAs<SimCameraFuji>()->commands(), commands);
}

// The call itself still returns 1, because the request was started; the HTTP 500 is reported only
// through the signals. Both slots append to one list, so the comparison also fixes their order:
// finished before status.
void TestFujiPtz::error_status()
{
    Rig rig;
    rig.camera.sim().setGlobalFault(SimFault::wrongStatus(500));
    QVERIFY(rig.start(QString()));
    QStringList got;
    connect(rig.driver.get(), &NativePTZInterface::send_request_finished, this,
            [&got](int s) { got << QStringLiteral("finished %1").arg(s); });
    connect(rig.driver.get(), &NativePTZInterface::status_message, this,
            [&got](int s, const QString &c, const QString &f, const QString &d) {
                got << QStringLiteral("status %1 %2 %3 %4").arg(s).arg(c, f, d);
            });
    QCOMPARE(rig.driver->do_PTZ(QStringLiteral("zoomtelemax"), true, -1, -1, 1, 0, 0, 0, -1, -1), 1);
    QTRY_COMPARE(got.size(), 2);
    QCOMPARE(got, (QStringList{"finished -2", "status -2 zoomtelemax 500 FUJI"}));
}

// No GUI application is needed, but the core event loop is, for network replies and signal waits.
QTEST_GUILESS_MAIN(TestFujiPtz)
#include "tst_fujiptz.moc"
