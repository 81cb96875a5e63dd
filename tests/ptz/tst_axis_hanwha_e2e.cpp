// From the page to the camera: an overlay whose description names the Axis
// or Hanwha driver builds it for its view; the driver probes (Axis) and
// reports what it offers, and the page's "ptz_control" move and a click on
// the picture reach the simulated camera as that vendor's requests.
#include "../support/testpage.h"
#include "axisptz.h"
#include "canvas.h"
#include "hanwhaptz.h"
#include "jsinterface.h"
#include "korvanesim.h"
#include "nativeptzinterface.h"
#include "simcamera.h"
#include "simcamera_axis.h"
#include "simcamera_hanwha.h"
#include "simvideostream.h"
#include "videoplugin.h"

#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

// The two simulated devices behind one row: the recorder serves the stream the overlay plays and
// gives the event address, while the camera takes the vendor's PTZ requests. load() writes both
// ports into the page's message, so the test calls start() first. After that the test drives the
// page and reads what reached the camera through lines().
struct World
{
    // The initialisers read the parameter, which hides the member of the same name.
    explicit World(const QString &driver) : driver(driver), camera(driver)
    {
        // HTTPS is off because load() names plain http for both the stream and the direct PTZ
        // connection.
        KorvaneSim::Options options;
        options.https = false;
        recorder = std::make_unique<KorvaneSim>(options);
        SimVideoStream::install(*recorder);
        // The user and password must stay equal to the ones load() sends. lines() drops
        // unauthorised requests, so a mismatch would show up as missing requests.
        camera.setAuth(SimCamera::Auth::DigestOrBasic, QStringLiteral("op"), QStringLiteral("pw"));
    }
    // The camera is not started when the recorder fails, and either failure makes the row fail at
    // its first check.
    bool start() { return recorder->start() && camera.start(); }

    // An overlay of a 400 x 300 stream with the camera's driver on channel 2.
    QJsonObject load(int id) const
    {
        // The speed ratio of 2 doubles pan and tilt, so the page's 10,-5 must reach the camera as
        // 20,-10. The channel 2 set here is what the expected requests carry as camera=2 or
        // Channel=2. The driver name goes out in upper case, "axis" as "AXIS".
        return QJsonObject{{"mesg_type", "video_overlay_load"},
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
                           {"eventurl", recorder->httpUrl(QStringLiteral("/cgi-bin/wzptzevent")).toString()},
                           {"direct_ptz_driver", driver.toUpper()},
                           {"direct_ptz_proto", "http"},
                           {"direct_ptz_ip", camera.host()},
                           {"direct_ptz_port", int(camera.port())},
                           {"direct_ptz_user", "op"},
                           {"direct_ptz_password", "pw"},
                           {"direct_ptz_speed_ratio", 2},
                           {"direct_ptz_zoomspeed_ratio", 1},
                           {"direct_ptz_channel", 2}};
    }

    // The authorised requests, "<METHOD> <path>?<raw query>".
    QStringList lines() const
    {
        QStringList out;
        for (const SimCameraRequest &r : camera.requests()) {
            if (!r.authorized)
                continue; // the first leg of an authentication exchange
            QString line = QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
            // The question mark is added only for a request with a query, so the optics probe,
            // which has none, compares as a bare "POST <path>".
            if (!r.rawQuery.isEmpty())
                line += QLatin1Char('?') + QString::fromLatin1(r.rawQuery);
            out << line;
        }
        return out;
    }

    // The lower-case vendor name from the data row. It selects the simulated camera and, in upper
    // case, the driver named in the overlay's message.
    QString driver;
    // A pointer because the options have to be filled in before the recorder is built in the
    // constructor's body.
    std::unique_ptr<KorvaneSim> recorder;
    SimCamera camera;
};

} // namespace

// One data-driven test takes the whole way from page to camera, once per vendor. The stages build
// on each other: probe, then page move, then click, and each comparison covers the full list of
// requests so far, so an extra or reordered request fails too.
class TestAxisHanwhaE2e : public QObject
{
    Q_OBJECT
private slots:
    void pageAndClickReachTheCamera_data();
    void pageAndClickReachTheCamera();
};

void TestAxisHanwhaE2e::pageAndClickReachTheCamera_data()
{
    QTest::addColumn<QString>("driver");
    // The probe and click columns are lists because a vendor may send none, one or several
    // requests for a stage. The reports column holds status lines in the form built by the test's
    // own slot.
    QTest::addColumn<QStringList>("probe");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QString>("move");
    QTest::addColumn<QStringList>("click");
    // The Axis driver asks for optics first and then for the position, and reports its
    // capabilities once. The click lands in the middle of the 400 x 300 picture, which gives
    // center=200,150.
    QTest::newRow("axis") << "axis"
                          << QStringList{"POST /axis-cgi/opticscontrol.cgi", "GET /axis-cgi/com/ptz.cgi?query=position"}
                          << QStringList{"1 Capabilities clic, area, joystick, presets AXIS"}
                          << "GET /axis-cgi/com/ptz.cgi?continuouspantiltmove=20,-10&continuouszoommove=0&camera=2"
                          << QStringList{"GET /axis-cgi/com/ptz.cgi?center=200,150&imagewidth=400&imageheight=300"
                                         "&camera=2"};
    // The Hanwha driver is expected to send no probe and report nothing. A click on the exact
    // centre has no offset, so it becomes a move at Pan=0 and Tilt=0, followed by a stop of all
    // operations.
    QTest::newRow("hanwha") << "hanwha" << QStringList{} << QStringList{}
                            << "GET /stw-cgi/ptzcontrol.cgi?msubmenu=continuous&action=control&Pan=20&Tilt=-10"
                               "&NormalizedSpeed=True&Channel=2"
                            << QStringList{"GET /stw-cgi/ptzcontrol.cgi?msubmenu=continuous&action=control&Pan=0"
                                           "&Tilt=0&NormalizedSpeed=True&Channel=2",
                                           "GET /stw-cgi/ptzcontrol.cgi?msubmenu=stop&action=control"
                                           "&OperationType=All&Channel=2"};
}

void TestAxisHanwhaE2e::pageAndClickReachTheCamera()
{
    QFETCH(QString, driver);
    QFETCH(QStringList, probe);
    QFETCH(QStringList, reports);
    QFETCH(QString, move);
    QFETCH(QStringList, click);
    World world(driver);
    QVERIFY(world.start());
    TestPage<> page;
    page.send(world.load(1));
    Canvas *canvas = page.canvas(1);
    QVERIFY(canvas);
    NativePTZInterface *ptz = canvas->ptz_control()->get_ptz_driver();
    // Both casts are turned into bool because the two branches of the conditional would otherwise
    // have unrelated pointer types.
    QVERIFY(driver == QLatin1String("axis") ? bool(qobject_cast<AxisPtz *>(ptz))
                                            : bool(qobject_cast<Hanwhaptz *>(ptz)));
    QStringList seen;
    // Connected as soon as the driver is known, since a status emitted before this point would be
    // missing from the comparison with the reports.
    connect(ptz, &NativePTZInterface::status_message,
            [&seen](int status, const QString &command, const QString &fault, const QString &name) {
                seen << QStringLiteral("%1 %2 %3 %4").arg(status).arg(command, fault, name);
            });
    QVERIFY(TestPage<>::playing(canvas, 400));
    QTRY_VERIFY_WITH_TIMEOUT(canvas->ptz_control()->native_ptz_usable(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(world.lines(), probe, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(seen, reports, 5000);
    // The move must find the driver idle, otherwise it could be held behind the last probe request
    // instead of going out at once.
    QTRY_VERIFY(ptz->isIdle());

    page.send(QJsonObject{{"mesg_type", "ptz_control"}, {"plugin_id", 1}, {"ptz", "10,-5,0"}, {"type", "continuous"}});
    // The earlier requests stay in the log, so the expectation grows: the probe, then the move.
    QTRY_COMPARE_WITH_TIMEOUT(world.lines(), probe + QStringList{move}, 5000);
    QTRY_VERIFY(ptz->isIdle());
    QTest::qWait(100);

    // The canvas has to be a visible, exposed window before a simulated mouse click is sent to it.
    canvas->show();
    QVERIFY(QTest::qWaitForWindowExposed(canvas));
    // The centre is computed from the canvas size; at 400 x 300 it is the point 200,150 that the
    // Axis row expects.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() / 2, canvas->height() / 2));
    QTRY_COMPARE_WITH_TIMEOUT(world.lines(), probe + QStringList{move} + click, 5000);
    // The comparison above succeeds as soon as the lists are equal. Waiting and comparing once
    // more catches a request that follows late, such as a second stop.
    QTest::qWait(400);
    QCOMPARE(world.lines(), probe + QStringList{move} + click);
    QCOMPARE(seen, reports);
}

// The canvas is a widget shown on screen, so this test needs the full application object with its
// event loop.
QTEST_MAIN(TestAxisHanwhaE2e)
#include "tst_axis_hanwha_e2e.moc"
