// The Hikvision driver against the simulated Hikvision camera: exact URL and
// body of each gesture, the busy gate with its 150 ms stop retry, and error
// answers.
#include "hikptz.h"
#include "simcamera.h"
#include "simcamera_hik.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

// Sends each gesture through a HikPtz to a simulated camera and checks the HTTP request down to
// path and XML body. Each test builds its own camera and driver, connects to the driver's signals
// before it sends, and then waits for the finished signal. That signal carries 1 for success, 0
// when there was nothing to send and -2 for an error. The small helpers build the expected bodies
// from numbers, so the table rows show just the values that matter.
class TestHikPtz : public QObject
{
    Q_OBJECT
private slots:
    void gestures_data();
    void gestures();
    void nothing_sent_data();
    void nothing_sent();
    void busy_stop_is_retried_on_its_channel();
    void error_status_is_an_error_data();
    void error_status_is_an_error();
    void presets_and_capabilities();
};

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Corners on a scale from 0 to 255 with y counted upwards from the bottom, so the start point has
// the larger y.
const QString kPosition = QStringLiteral("<Position3D><StartPoint><positionX>%1</positionX><positionY>%2</positionY>"
                                         "</StartPoint><EndPoint><positionX>%3</positionX><positionY>%4</positionY>"
                                         "</EndPoint></Position3D>");
QString move(int pan, int tilt, int zoom)
{
    return QStringLiteral("<PTZData><pan>%1</pan><tilt>%2</tilt><zoom>%3</zoom></PTZData>").arg(pan).arg(tilt).arg(zoom);
}
// Full zoom gestures send no pan or tilt element at all, which is a different body from move(0, 0,
// zoom).
QString zoomOnly(int zoom)
{
    return QStringLiteral("<PTZData><zoom>%1</zoom></PTZData>").arg(zoom);
}
QString position(int sx, int sy, int ex, int ey)
{
    return kPosition.arg(sx).arg(sy).arg(ex).arg(ey);
}
}

// panTilt and zoomFactor go to the driver's constructor as text, and the other inputs go to
// do_PTZ() with a 640 x 480 picture. An empty factor means unscaled.
void TestHikPtz::gestures_data()
{
    QTest::addColumn<QString>("panTilt");
    QTest::addColumn<QString>("zoomFactor");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("channel");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("z");
    QTest::addColumn<int>("aw");
    QTest::addColumn<int>("ah");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    const QString one = QStringLiteral("1"), half = QStringLiteral("0.5");
    const QString c1 = QStringLiteral("/ISAPI/PTZCtrl/channels/1/continuous");
    const QString p1 = QStringLiteral("/ISAPI/PTZCtrl/channels/1/position3D");
    QTest::newRow("move on channel 2") << one << half << "ContinuousMove" << 2 << 50.f << -20.f << 0.f << -1 << -1
                                       << "/ISAPI/PTZCtrl/channels/2/continuous" << move(50, -20, 0);
    QTest::newRow("joystick zoom halved") << one << half << "Joystick_ContinuousMove" << 1 << 0.f << 0.f << 80.f
                                          << -1 << -1 << c1 << move(0, 0, 40);
    QTest::newRow("pan clamped") << one << half << "Joystick_ContinuousMove" << 1 << 150.f << 0.f << 0.f << -1 << -1
                                 << c1 << move(100, 0, 0);
    // The order matters: 150 x 0.5 = 75 fits the range, while limiting first would give 100 x 0.5
    // = 50. The tilt of -99 x 0.5 = -49.5 is cut to -49.
    QTest::newRow("factor halves before the clamp") << half << QString() << "ContinuousMove" << 1 << 150.f << -99.f
                                                    << 100.f << -1 << -1 << c1 << move(75, -49, 100);
    // Fractions are dropped, not rounded: 10.9 gives 10 and -10.9 gives -10.
    QTest::newRow("no factors: unscaled, cut towards zero") << QString() << QString() << "PanTilt_ContinuousMove" << 1
                                                             << 10.9f << -10.9f << -3.5f << -1 << -1 << c1
                                                             << move(10, -10, -3);
    QTest::newRow("stop whatever the factors") << half << half << "STOP_PanTilt_ContinuousMove" << 1 << 0.f << 0.f
                                               << 0.f << -1 << -1 << c1 << move(0, 0, 0);
    // Infinity becomes 0 just like NaN and is not limited to 100. The valid tilt of 30 is still
    // sent.
    QTest::newRow("not finite: zero") << one << one << "ContinuousMove" << 1 << kNaN << 30.f
                                      << std::numeric_limits<float>::infinity() << -1 << -1 << c1 << move(0, 30, 0);
    // Channels below 1 are raised to 1 in the path, so 0 and -3 lead to the same address.
    QTest::newRow("channel 0 is 1") << one << one << "ContinuousMove" << 0 << 1.f << 1.f << 0.f << -1 << -1 << c1
                                    << move(1, 1, 0);
    QTest::newRow("channel -3 is 1") << one << one << "ContinuousMove" << -3 << 1.f << 1.f << 0.f << -1 << -1 << c1
                                     << move(1, 1, 0);
    // The zoom factor of 0.5 is not applied here: the full 100 is sent.
    QTest::newRow("zoomtelemax") << one << half << "zoomtelemax" << 1 << 0.f << 0.f << 0.f << -1 << -1 << c1
                                 << zoomOnly(100);
    QTest::newRow("zoomwidemax") << one << half << "zoomwidemax" << 1 << 0.f << 0.f << 0.f << -1 << -1 << c1
                                 << zoomOnly(-100);
    QTest::newRow("ZOOM in capitals") << one << half << "ZOOM" << 1 << 0.f << 0.f << 0.f << -1 << -1 << c1
                                      << zoomOnly(-100);
    QTest::newRow("right click zooms out") << one << half << "right_clic" << 3 << 0.f << 0.f << 0.f << -1 << -1
                                           << "/ISAPI/PTZCtrl/channels/3/continuous" << zoomOnly(-100);
    // 320 x 255 / 640 = 127.5 is cut to 127, and y is turned over as 255 - 127 = 128. The end
    // point lies one step right and one step down, so the rectangle is never empty.
    QTest::newRow("click at the centre") << one << one << "clic" << 1 << 320.f << 240.f << 0.f << -1 << -1 << p1
                                         << position(127, 128, 128, 127);
    QTest::newRow("click top-left") << one << one << "clic" << 1 << 0.f << 0.f << 0.f << -1 << -1 << p1
                                    << position(0, 255, 1, 254);
    // 639 x 255 / 640 = 254.6 is cut to 254, which leaves room for the end point at 255. The last
    // row gives 255 - 254 = 1, and its end point reaches 0.
    QTest::newRow("click bottom-right pixel") << one << one << "clic" << 1 << 639.f << 479.f << 0.f << -1 << -1 << p1
                                              << position(254, 1, 255, 0);
    // The canvas gives the centre of the rectangle 100,50 200 x 100.
    QTest::newRow("area from its centre") << one << one << "area" << 1 << 199.f << 99.f << 250.f << 200 << 100 << p1
                                          << position(39, 229, 119, 176);
    // Starts at 100,50 as well. The bottom edge is now 151 instead of 150, and 151 x 255 / 480 =
    // 80.2 gives 255 - 80 = 175.
    QTest::newRow("area of odd size") << one << one << "area" << 1 << 200.f << 100.f << 250.f << 201 << 101 << p1
                                      << position(39, 229, 119, 175);
}

void TestHikPtz::gestures()
{
    QFETCH(QString, panTilt);
    QFETCH(QString, zoomFactor);
    QFETCH(QString, type);
    QFETCH(int, channel);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, z);
    QFETCH(int, aw);
    QFETCH(int, ah);
    QFETCH(QString, path);
    QFETCH(QString, body);
    SimCamera camera(QStringLiteral("hik"));
    camera.setAuth(SimCamera::Auth::Digest, QStringLiteral("admin"), QStringLiteral("secret"));
    QVERIFY2(camera.start(), qPrintable(camera.errorString()));
    HikPtz driver(QStringLiteral("http"), camera.host(), QString::number(camera.port()), QStringLiteral("admin"),
                  QStringLiteral("secret"), panTilt, zoomFactor, QStringLiteral("1"), false, false);
    QCOMPARE(driver.driverName(), QStringLiteral("HIK"));
    // Must exist before do_PTZ() is called, or a signal could be missed.
    QSignalSpy finished(&driver, &NativePTZInterface::send_request_finished);
    QCOMPARE(driver.do_PTZ(type, false, 640, 480, channel, x, y, z, aw, ah), 1);
    QCOMPARE(driver.command(), type);
    QVERIFY(finished.wait(3000));
    QCOMPARE(finished.first().first().toInt(), 1);
    // Copied after the finished signal, when the request has been received and answered.
    const SimCameraRequest r = *camera.lastRequest();
    QCOMPARE(r.method, QByteArray("PUT"));
    QCOMPARE(r.path, path);
    QCOMPARE(QString::fromUtf8(r.body), body);
    QCOMPARE(r.header("Content-Type"), QByteArray("application/xml"));
    QCOMPARE(r.authScheme, QStringLiteral("digest"));
    QVERIFY(r.authorized);
    // Digest needs a challenge from the camera before the authorised request, yet one gesture must
    // still count as one command.
    QCOMPARE(camera.personalityAs<SimCameraHik>()->commands().size(), 1);
}

// The width is used for the height too. The third row has a valid size, so there the type alone is
// the reason that nothing is sent.
void TestHikPtz::nothing_sent_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("width");
    QTest::newRow("click without picture size") << "clic" << -1;
    QTest::newRow("area without picture size") << "area" << 0;
    QTest::newRow("unknown type") << "STOP" << 640;
}

void TestHikPtz::nothing_sent()
{
    QFETCH(QString, type);
    QFETCH(int, width);
    SimCamera camera(QStringLiteral("hik"));
    QVERIFY(camera.start());
    HikPtz driver(QStringLiteral("http"), camera.host(), QString::number(camera.port()), QString(), QString(),
                  QString(), QString(), QStringLiteral("1"), false, false);
    QSignalSpy finished(&driver, &NativePTZInterface::send_request_finished);
    // Returns 1 although no request goes out. The caller learns that from the finished signal,
    // which carries 0.
    QCOMPARE(driver.do_PTZ(type, false, width, width, 1, 5, 5, 0, 10, 10), 1);
    QVERIFY(driver.isIdle());
    QCOMPARE(finished.size(), 0); // queued: a caller that waits for it is connected by then
    QVERIFY(finished.wait(1000));
    QCOMPARE(finished.first().first().toInt(), 0);
    // Gives a wrongly sent request time to arrive before the count is checked.
    QTest::qWait(100);
    QCOMPARE(camera.requestCount(), 0);
}

void TestHikPtz::busy_stop_is_retried_on_its_channel()
{
    SimCamera camera(QStringLiteral("hik"));
    QVERIFY(camera.start());
    // Keeps the first request open long enough for the three refused calls below.
    camera.setDelay(400);
    HikPtz driver(QStringLiteral("http"), camera.host(), QString::number(camera.port()), QString(), QString(),
                  QString(), QString(), QStringLiteral("4"), false, false);
    QSignalSpy finished(&driver, &NativePTZInterface::send_request_finished);
    QCOMPARE(driver.do_PTZ(QStringLiteral("ContinuousMove"), false, -1, -1, 4, 40, 0, 0, -1, -1), 1);
    QVERIFY(!driver.isIdle());
    QCOMPARE(driver.do_PTZ(QStringLiteral("ContinuousMove"), false, -1, -1, 4, 60, 0, 0, -1, -1), -1); // dropped
    // A ContinuousMove with all speeds at 0 counts as a stop. It is refused too, but the driver
    // sends it again later.
    QCOMPARE(driver.do_PTZ(QStringLiteral("ContinuousMove"), false, -1, -1, 4, 0, 0, 0, -1, -1), -1);
    // A second stop while the retry is already waiting must not lead to a second request.
    QCOMPARE(driver.do_PTZ(QStringLiteral("STOP_PanTilt_ContinuousMove"), false, -1, -1, 4, 0, 0, 0, -1, -1), -1);
    QVERIFY(finished.wait(3000));
    // Measured from the end of the first request, so the delay of 400 ms is not part of the time
    // allowed for the retry.
    QElapsedTimer sinceIdle;
    sinceIdle.start();
    camera.setDelay(0);
    QVERIFY(camera.waitForRequest(QString(), 2000, 2));
    QVERIFY2(sinceIdle.elapsed() < 400, qPrintable(QString::number(sinceIdle.elapsed())));
    QVERIFY(finished.wait(2000));
    QTest::qWait(500); // one retry armed, one stop sent
    // The move with pan 60 must be missing, and the stop must go to channel 4.
    QCOMPARE(camera.personalityAs<SimCameraHik>()->commands(),
             (QStringList{"4 continuous pan=40 tilt=0 zoom=0", "4 continuous pan=0 tilt=0 zoom=0"}));
    QVERIFY(!camera.personalityAs<SimCameraHik>()->moving(4));
}

// Each row lists the expected signals in order: the finished signal comes before the status
// message, and success brings no status message.
void TestHikPtz::error_status_is_an_error_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status"); // forced on the answer, 0: the camera's own
    QTest::addColumn<QStringList>("results");
    QTest::newRow("wrong password: 401") << "wrong" << 0
                                         << QStringList{"finished -2", "status -2 zoom 401 HIK"};
    QTest::newRow("camera fails: 500") << "secret" << 500 << QStringList{"finished -2", "status -2 zoom 500 HIK"};
    QTest::newRow("accepted") << "secret" << 0 << QStringList{"finished 1"};
}

void TestHikPtz::error_status_is_an_error()
{
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QStringList, results);
    SimCamera camera(QStringLiteral("hik"));
    camera.setAuth(SimCamera::Auth::DigestOrBasic, QStringLiteral("admin"), QStringLiteral("secret"));
    // Without a forced status the camera judges the login itself, which is where the 401 for the
    // wrong password comes from.
    if (status)
        camera.sim().setGlobalFault(SimFault::wrongStatus(status));
    QVERIFY(camera.start());
    HikPtz driver(QStringLiteral("http"), camera.host(), QString::number(camera.port()), QStringLiteral("admin"),
                  password, QString(), QString(), QStringLiteral("1"), false, false);
    QStringList got;
    connect(&driver, &NativePTZInterface::send_request_finished, this,
            [&got](int s) { got << QStringLiteral("finished %1").arg(s); });
    connect(&driver, &NativePTZInterface::status_message, this,
            [&got](int s, const QString &c, const QString &f, const QString &d) {
                got << QStringLiteral("status %1 %2 %3 %4").arg(s).arg(c, f, d);
            });
    QCOMPARE(driver.do_PTZ(QStringLiteral("zoom"), true, -1, -1, 1, 0, 0, 0, -1, -1), 1);
    QTRY_COMPARE(got.size(), results.size());
    // The lists are now equally long; this wait catches an extra signal that arrives late.
    QTest::qWait(50);
    QCOMPARE(got, results);
    QVERIFY(driver.isIdle());
}

// No camera runs here, because neither call may cause traffic. Unlike a gesture with nothing to
// send, do_Preset() returns 1 and no finished signal follows, so a caller must not wait for one.
void TestHikPtz::presets_and_capabilities()
{
    HikPtz driver(QStringLiteral("http"), QStringLiteral("127.0.0.1"), QStringLiteral("1"), QString(), QString(),
                  QString(), QString(), QStringLiteral("1"), false, false);
    QSignalSpy finished(&driver, &NativePTZInterface::send_request_finished);
    QCOMPARE(driver.do_Preset(QStringLiteral("GotoPreset"), QStringLiteral("1"), QString()), 1);
    QCOMPARE(driver.capabilities(), QStringLiteral("clic, area, joystick"));
    QTest::qWait(50);
    QCOMPARE(finished.size(), 0);
    QVERIFY(!driver.supportsPtz());
    QVERIFY(driver.isIdle());
}

QTEST_GUILESS_MAIN(TestHikPtz)
#include "tst_hikptz.moc"
