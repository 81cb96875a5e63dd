// From the page to the camera: an overlay whose description names the
// Hikvision driver moves the simulated camera on the page's PTZ commands and
// on the canvas's gestures; an overlay without a driver sends its click to the
// recorder's web PTZ.
#include "../support/testpage.h"
#include "canvas.h"
#include "fujiptz.h"
#include "hikptz.h"
#include "jsinterface.h"
#include "korvanesim.h"
#include "simcamera.h"
#include "simcamera_fuji.h"
#include "simcamera_hik.h"
#include "simvideostream.h"
#include "simwebptz.h"
#include "videoplugin.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
// The two ends a gesture can arrive at: the recorder, with the video stream and the web PTZ, and
// the camera. Start it before calling load(), which reads the ports of both servers.
struct World
{
    World() : camera(QStringLiteral("hik"))
    {
        KorvaneSim::Options options;
        options.https = false;
        recorder = std::make_unique<KorvaneSim>(options);
        SimVideoStream::install(*recorder);
        web.install(*recorder);
        // The same user and password as load() puts into the description; if they differ, the
        // driver's requests are not authorized.
        camera.setAuth(SimCamera::Auth::Digest, QStringLiteral("admin"), QStringLiteral("secret"));
    }
    bool start() { return recorder->start() && camera.start(); }

    // An overlay of a 400 x 300 stream; with the camera's driver when `hik`.
    QJsonObject load(int id, bool hik) const
    {
        QJsonObject m{{"mesg_type", "video_overlay_load"},
                      {"video_id", id},
                      {"proto", "http"},
                      {"ip", "127.0.0.1"},
                      {"videoport", int(recorder->httpPort())},
                      {"url", "/wzstream?codec=h264&size=400x300"},
                      {"left", 0},
                      {"top", 0},
                      {"width", 400},
                      {"height", 300},
                      {"eventtype", "holdclic,rightclic,zoom,area"},
                      {"eventurl", recorder->httpUrl(SimWebPtz::path()).toString() + QStringLiteral("?camera=3")}};
        // These keys are the whole difference between the two kinds of overlay. The event address
        // is present in both, so a gesture that wrongly goes to the recorder is noticed there.
        if (hik) {
            m.insert("direct_ptz_driver", "HIK");
            m.insert("direct_ptz_proto", "http");
            m.insert("direct_ptz_ip", camera.host());
            m.insert("direct_ptz_port", int(camera.port()));
            m.insert("direct_ptz_user", "admin");
            m.insert("direct_ptz_password", "secret");
            // Shows up in the request paths as "/channels/2/" and as the leading "2" of the
            // commands the simulated camera records.
            m.insert("direct_ptz_channel", 2);
        }
        return m;
    }

    std::unique_ptr<KorvaneSim> recorder;
    SimWebPtz web;
    SimCamera camera;
};
}

class TestPtzEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void page_command_reaches_the_camera_data();
    void page_command_reaches_the_camera();
    void click_reaches_the_camera_or_the_recorder_data();
    void click_reaches_the_camera_or_the_recorder();
    void page_zoom_speed_reaches_a_fuji_lens();
    void hold_moves_the_camera_then_stops_it();
};

void TestPtzEndToEnd::page_command_reaches_the_camera_data()
{
    QTest::addColumn<QString>("ptz");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    // The page's vector is pan, tilt, zoom: "50,-20,0" becomes one body with all three elements,
    // the zero zoom included.
    QTest::newRow("pan-tilt vector") << "50,-20,0" << "/ISAPI/PTZCtrl/channels/2/continuous"
                                     << "<PTZData><pan>50</pan><tilt>-20</tilt><zoom>0</zoom></PTZData>";
    // A named zoom command sends the zoom element alone, at 100, without pan and tilt.
    QTest::newRow("zoom to the tele end") << "zoomtelemax" << "/ISAPI/PTZCtrl/channels/2/continuous"
                                          << "<PTZData><zoom>100</zoom></PTZData>";
}

void TestPtzEndToEnd::page_command_reaches_the_camera()
{
    QFETCH(QString, ptz);
    QFETCH(QString, path);
    QFETCH(QString, body);
    World world;
    QVERIFY(world.start());
    TestPage<> page;
    page.send(world.load(1, true));
    Canvas *canvas = page.canvas(1);
    QVERIFY(canvas);
    QVERIFY(TestPage<>::playing(canvas, 400));
    // Polled because the driver need not be usable as soon as the video plays; a command sent too
    // early would not test the camera's road.
    QTRY_VERIFY_WITH_TIMEOUT(canvas->ptz_control()->native_ptz_usable(), 5000);
    QVERIFY(qobject_cast<HikPtz *>(canvas->ptz_control()->get_ptz_driver()));
    page.send(QJsonObject{{"mesg_type", "ptz_control"}, {"plugin_id", 1}, {"ptz", ptz}, {"type", "continuous"}});
    QVERIFY(world.camera.waitForRequest(path, 5000));
    // With Digest the first request may arrive without credentials and be answered by the
    // challenge. waitForRequest() can already return on that one, so the test goes on when the
    // latest request is authorized.
    QTRY_VERIFY(world.camera.lastRequest()->authorized);
    // A copy, so that the checks below all look at the same request even if another one comes in.
    const SimCameraRequest r = *world.camera.lastRequest();
    QCOMPARE(r.method, QByteArray("PUT"));
    QCOMPARE(QString::fromUtf8(r.body), body);
    QCOMPARE(r.authScheme, QStringLiteral("digest"));
    QCOMPARE(world.web.gestures(), QStringList());
}

void TestPtzEndToEnd::click_reaches_the_camera_or_the_recorder_data()
{
    QTest::addColumn<bool>("hik");
    QTest::newRow("camera driver: position3D") << true;
    QTest::newRow("no driver: the recorder's web PTZ") << false;
}

void TestPtzEndToEnd::click_reaches_the_camera_or_the_recorder()
{
    QFETCH(bool, hik);
    World world;
    QVERIFY(world.start());
    TestPage<> page;
    page.send(world.load(1, hik));
    Canvas *canvas = page.canvas(1);
    QVERIFY(canvas);
    QVERIFY(TestPage<>::playing(canvas, 400));
    // The click is delivered to a real window, which has to be on screen before the mouse events
    // are sent.
    canvas->show();
    QVERIFY(QTest::qWaitForWindowExposed(canvas));
    QCOMPARE(canvas->ptz_control()->native_ptz_usable(), hik);
    // The middle of the picture, whatever the canvas's own size.
    const QPoint centre(canvas->width() / 2, canvas->height() / 2);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, centre);
    if (hik) {
        QVERIFY(world.camera.waitForRequest(QStringLiteral("/ISAPI/PTZCtrl/channels/2/position3D"), 5000));
        // A click on the middle travels as two points one unit apart on both axes, 127,128 and
        // 128,127.
        QTRY_COMPARE(world.camera.personalityAs<SimCameraHik>()->commands(),
                     QStringList{QStringLiteral("2 position3D 127,128 128,127")});
        QCOMPARE(world.web.gestures(), QStringList());
    } else {
        QVERIFY(world.recorder->waitForRequest(SimWebPtz::path(), 5000));
        // The recorder gets stream coordinates, not canvas ones: the middle of a 400 x 300 picture
        // is 200,150 however large the canvas is. The page's session id goes along with it.
        QCOMPARE(world.web.gestures(),
                 QStringList{QStringLiteral("clic=200,150 400x300 PHPSESSID=") + page.host.get_session_id()});
        // Without the driver keys the camera must not see a single request, not even a probe.
        QCOMPARE(world.camera.requestCount(), 0);
    }
}

// Holding the button starts a continuous move and releasing it must end in a standstill, even when
// a stop comes while an earlier request is still running.
void TestPtzEndToEnd::hold_moves_the_camera_then_stops_it()
{
    World world;
    QVERIFY(world.start());
    world.camera.setDelay(50); // stops meet a busy driver now and then
    TestPage<> page;
    page.send(world.load(1, true));
    Canvas *canvas = page.canvas(1);
    QVERIFY(canvas);
    QVERIFY(TestPage<>::playing(canvas, 400));
    canvas->show();
    QVERIFY(QTest::qWaitForWindowExposed(canvas));
    QTRY_VERIFY(canvas->ptz_control()->native_ptz_usable());
    // Far right at half height, for example 360,150 on a canvas of 400 x 300, which asks for a pan
    // to the right and hence a positive value.
    const QPoint right(canvas->width() * 9 / 10, canvas->height() / 2);
    QTest::mousePress(canvas, Qt::LeftButton, {}, right);
    auto *hik = world.camera.personalityAs<SimCameraHik>();
    QTRY_VERIFY_WITH_TIMEOUT(hik->moving(2), 3000);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, right);
    QTRY_VERIFY_WITH_TIMEOUT(!hik->moving(2), 3000);
    // The last command is compared below, so the repeats have to be over by then.
    QTest::qWait(800); // the canvas's repeated stops
    const QStringList commands = hik->commands();
    QVERIFY2(commands.first().startsWith(QLatin1String("2 continuous pan=")), qPrintable(commands.join('|')));
    // Cuts the pan value out of the text: from "2 continuous pan=50 tilt=0 zoom=0" the part
    // between the first two "=" is "50 tilt", and its first word is 50.
    QVERIFY(commands.first().section(QLatin1Char('='), 1, 1).section(QLatin1Char(' '), 0, 0).toInt() > 0);
    QCOMPARE(commands.last(), QStringLiteral("2 continuous pan=0 tilt=0 zoom=0"));
    QVERIFY(!hik->moving(2));
}

// Nothing builds a Fuji driver from a page; handed to a view, it gets the
// page's zoom speed.
void TestPtzEndToEnd::page_zoom_speed_reaches_a_fuji_lens()
{
    SimCamera lens(QStringLiteral("fuji"));
    QVERIFY(lens.start());
    Canvas canvas;
    canvas.ptz_control()->set_ptz_driver(new Fujiptz(QStringLiteral("http"), lens.host(), QString::number(lens.port()),
                                                     QString(), QString(), QString(), QString(), QStringLiteral("1"),
                                                     false, false));
    // The second value is the one that arrives: 0.5 becomes "SetZoomSpeedEx 5". The first one
    // sends nothing to this lens, as the list has a single command.
    canvas.set_ptz_speed(1.0, 0.5);
    QVERIFY(lens.waitForRequest(QStringLiteral("/xaccma.cgi"), 3000));
    QCOMPARE(lens.personalityAs<SimCameraFuji>()->commands(), QStringList{QStringLiteral("SetZoomSpeedEx 5")});
}

// The tests show and click widgets, so they need the full application object rather than the
// guiless one.
QTEST_MAIN(TestPtzEndToEnd)
#include "tst_ptz_e2e.moc"
