/*
 * Feeds pan, tilt and zoom gestures to the ONVIF driver and compares what a simulated camera
 * receives with the expected SOAP bodies. A table pairs each gesture with its body, its result
 * code and whether a Stop must follow by itself; one test runs all rows, and two others cover a
 * move answered with a fault and moves that cannot be sent. Results arrive through
 * send_request_finished, normally two signals per answered request, so the spies are set up before
 * the move and the event loop runs before anything is counted.
 */
#include "logcapture.h"
#include "onvif_ptz.h"
#include "onvifcamera.h"

#include <QSignalSpy>
#include <QTest>

using namespace onvifcamera;

// Gestures of the canvas and the joystick against the simulated camera: the
// body the camera receives, the owner's codes, and the click's automatic stop.
class TestOnvifMoves : public QObject
{
    Q_OBJECT

private slots:
    void gesture_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("zoomOnly");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QString>("panRange"); // continuous pan range of the node
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<float>("z");
        QTest::addColumn<QString>("body");     // empty: nothing is sent
        QTest::addColumn<int>("code");         // the owner's last send_request_finished
        QTest::addColumn<bool>("autoStop");

        const QString cm = QStringLiteral("ContinuousMove");
        auto velocity = [&](const QString &v) { return ptzOp(cm, QStringLiteral("<Velocity>") + v + QStringLiteral("</Velocity>")); };
        const QString full = QStringLiteral("-1;1");

        // (960, 540) is the middle of the 1920 x 1080 canvas that the test passes in. Zero speeds
        // are still sent, reported with code 2 and followed by the automatic stop.
        QTest::newRow("click at the centre: zero speeds, still stopped")
            << "clic" << false << "1" << full << 960.f << 540.f << 0.f << velocity(panTilt("0", "0")) << 2 << true;
        // Canvas y grows downwards while tilt grows upwards: 500 lies above the middle at 540, so
        // tilt is positive, as is pan for 1000 right of 960.
        QTest::newRow("click at (1000, 500)")
            << "clic" << false << "1" << full << 1000.f << 500.f << 0.f << velocity(panTilt("0.01", "0.01")) << 1 << true;
        QTest::newRow("click at (1000, 500), ratio 2")
            << "clic" << false << "2" << full << 1000.f << 500.f << 0.f << velocity(panTilt("0.02", "0.02")) << 1 << true;
        QTest::newRow("click at (1900, 100)")
            << "clic" << false << "1" << full << 1900.f << 100.f << 0.f << velocity(panTilt("0.87", "0.41")) << 1 << true;
        // The ratio multiplies the speeds of the row above, and the limit comes after it: tilt
        // 0.41 * 2 = 0.82 fits, pan 0.87 * 2 = 1.74 is cut to 1.
        QTest::newRow("click at (1900, 100), ratio 2: pan clamped")
            << "clic" << false << "2" << full << 1900.f << 100.f << 0.f << velocity(panTilt("1", "0.82")) << 1 << true;
        // Pan and tilt are sent although zoomOnly is set, with a zero zoom beside them. Inputs are
        // percentages: 50 becomes 0.5 and -100 becomes -1.
        QTest::newRow("joystick: one combined velocity")
            << "Joystick_ContinuousMove" << true << "" << full << 50.f << -100.f << 0.f
            << velocity(panTilt("0.5", "-1") + zoom("0")) << 1 << false;
        QTest::newRow("hold move, ratio 1")
            << "ContinuousMove" << false << "1" << full << 12.f << -7.f << 0.f << velocity(panTilt("0.12", "-0.07")) << 1 << false;
        QTest::newRow("zero speeds give code 2")
            << "ContinuousMove" << false << "1" << full << 0.f << 0.f << 0.f << velocity(panTilt("0", "0")) << 2 << false;
        // For ContinuousMove, zoomOnly does decide the body: the PanTilt element is left out
        // altogether, not sent as zeros.
        QTest::newRow("zoom only") << "ContinuousMove" << true << "1" << full << 0.f << 0.f << 30.f
                                   << velocity(zoom("0.3")) << 1 << false;
        QTest::newRow("150 without ratio is clamped")
            << "ContinuousMove" << false << "" << full << 150.f << -150.f << 0.f << velocity(panTilt("1", "-1")) << 1 << false;
        QTest::newRow("150 with ratio 1 is clamped")
            << "ContinuousMove" << false << "1" << full << 150.f << 0.f << 0.f << velocity(panTilt("1", "0")) << 1 << false;
        // Each sign uses its own end of the range: -50 gives -0.5 * 0.5 = -0.25, whereas +50 in
        // the next row gives 0.5 * 1 = 0.5.
        QTest::newRow("negative speed scaled by the range's minimum")
            << "ContinuousMove" << false << "1" << "-0.5;1" << -50.f << 0.f << 0.f << velocity(panTilt("-0.25", "0")) << 1 << false;
        QTest::newRow("positive speed scaled by the range's maximum")
            << "ContinuousMove" << false << "1" << "-0.5;1" << 50.f << 0.f << 0.f << velocity(panTilt("0.5", "0")) << 1 << false;
        // An empty ratio leaves speeds as they are, but text that is not a number turns them to 0.
        // The code stays 1 here, while zero input gives 2 in the row above.
        QTest::newRow("ratio not a number: pan and tilt 0")
            << "ContinuousMove" << false << "abc" << full << 50.f << 50.f << 0.f << velocity(panTilt("0", "0")) << 1 << false;
        // The type alone sets the speed; x, y and z are all 0 in this row and the two after it.
        QTest::newRow("zoomtelemax zooms in at full speed")
            << "zoomtelemax" << true << "1" << full << 0.f << 0.f << 0.f << velocity(zoom("1")) << 1 << false;
        QTest::newRow("zoomwidemax zooms out") << "zoomwidemax" << true << "1" << full << 0.f << 0.f << 0.f
                                               << velocity(zoom("-1")) << 1 << false;
        // Zooms although zoomOnly is false, and unlike the left click it gets no automatic stop.
        QTest::newRow("right click zooms out") << "right_clic" << false << "1" << full << 0.f << 0.f << 0.f
                                               << velocity(zoom("-1")) << 1 << false;
        QTest::newRow("relative pan and tilt")
            << "RelativeMove" << false << "1" << full << 10.f << -20.f << 0.f
            << ptzOp("RelativeMove", "<Translation>" + panTilt("0.1", "-0.2") + "</Translation>") << 1 << false;
        QTest::newRow("relative zoom") << "RelativeMove" << true << "1" << full << 0.f << 0.f << 50.f
                                       << ptzOp("RelativeMove", "<Translation>" + zoom("0.5") + "</Translation>") << 1 << false;
        // Absolute positions are not percentages: 0.5 is sent as 0.5, not 0.005. Zoom goes along
        // although zoomOnly is false.
        QTest::newRow("absolute: camera coordinates as they are")
            << "AbsoluteMove" << false << "1" << full << 0.5f << -0.25f << 1.f
            << ptzOp("AbsoluteMove", "<Position>" + panTilt("0.5", "-0.25") + zoom("1") + "</Position>") << 1 << false;
        QTest::newRow("six significant digits")
            << "AbsoluteMove" << false << "" << full << 0.1234567f << 1.f << 0.f
            << ptzOp("AbsoluteMove", "<Position>" + panTilt("0.123457", "1") + zoom("0") + "</Position>") << 1 << false;
        QTest::newRow("stop pan, tilt and zoom")
            << "STOP_PanTilt_ContinuousMove" << false << "1" << full << 0.f << 0.f << 0.f
            << ptzOp("Stop", "<PanTilt>true</PanTilt><Zoom>true</Zoom>") << 1 << false;
        QTest::newRow("stop zoom") << "STOP_Zoom_ContinuousMove" << true << "1" << full << 0.f << 0.f << 0.f
                                   << ptzOp("Stop", "<PanTilt>false</PanTilt><Zoom>true</Zoom>") << 1 << false;
        // An empty body marks a type that sends nothing. do_PTZ still returns 1 for it, and the
        // refusal shows only as a single code 0.
        QTest::newRow("area: unknown here") << "area" << false << "1" << full << 100.f << 100.f << 200.f << "" << 0 << false;
        QTest::newRow("another STOP type") << "STOP_Focus" << false << "1" << full << 0.f << 0.f << 0.f << "" << 0 << false;
    }

    void gesture()
    {
        QFETCH(QString, type);
        QFETCH(bool, zoomOnly);
        QFETCH(QString, ratio);
        QFETCH(QString, panRange);
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(float, z);
        QFETCH(QString, body);
        QFETCH(int, code);
        QFETCH(bool, autoStop);

        SimCameraOnvif::Settings s;
        s.continuousPan = panRange;
        Camera camera(s);
        QVERIFY(camera.start());
        std::unique_ptr<Onvif> driver = camera.driver(ratio, ratio);
        QVERIFY(driver && driver->isReady());
        const int from = camera.onvif->entries().size();
        QSignalSpy finished(driver.get(), &NativePTZInterface::send_request_finished);

        QCOMPARE(driver->do_PTZ(type, zoomOnly, 1920, 1080, 1, x, y, z, -1, -1), 1);
        // Log entries to expect: none for an unknown type, the move and its Stop for a click,
        // otherwise the move alone.
        const int expected = body.isEmpty() ? 0 : autoStop ? 2 : 1;
        // An answered request gives two signals, a refused one gives one. The test uses ">="
        // because a click's Stop adds more.
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() >= (expected == 0 ? 1 : 2), 5000);
        // For clicks the pause outlasts the 1000 ms allowed for the stop. For other gestures 450
        // ms is enough to notice an unwanted stop that comes at the lower limit of 300 ms.
        QTest::qWait(autoStop ? 1100 : 450); // an automatic stop comes only after a click
        const QList<SimCameraOnvif::Entry> got = camera.after(from, expected);
        QCOMPARE(got.size(), expected);
        if (expected == 0) {
            QCOMPARE(codes(finished), QList<int>{0});
            return;
        }
        QCOMPARE(got.at(0).body, body);
        QCOMPARE(got.at(0).verdict, QStringLiteral("ok"));
        // The base's 1 for the answer, then the driver's code (then the stop's).
        QCOMPARE(codes(finished).mid(0, 2), (QList<int>{1, code}));
        if (autoStop) {
            QCOMPARE(got.at(1).body, ptzOp("Stop", "<PanTilt>true</PanTilt><Zoom>true</Zoom>"));
            // Measured from the answer to the move, not from its arrival, so the time the camera
            // takes to answer does not count towards the delay.
            const qint64 gap = got.at(1).arrivedMs - got.at(0).answeredMs;
            QVERIFY2(gap >= 300 && gap < 1000, qPrintable(QString::number(gap)));
        }
    }

    // The automatic stop follows a move whose answer is a fault, once.
    void stopAfterFault()
    {
        SimCameraOnvif::Settings s;
        // Makes the simulated camera refuse ContinuousMove, so that the click's move is answered
        // with a fault.
        s.lackingMoves = QStringList{QStringLiteral("ContinuousMove")};
        Camera camera(s);
        QVERIFY(camera.start());
        std::unique_ptr<Onvif> driver = camera.driver();
        QVERIFY(driver);
        const int from = camera.onvif->entries().size();
        QSignalSpy finished(driver.get(), &NativePTZInterface::send_request_finished);
        QSignalSpy said(driver.get(), &NativePTZInterface::status_message);
        QCOMPARE(driver->do_PTZ(QStringLiteral("clic"), false, 1920, 1080, 1, 1000, 500, 0, -1, -1), 1);
        // A fixed pause instead of waiting for the second entry, so that a repeated Stop would
        // also be in the log when it is counted.
        QTest::qWait(1500);
        const QList<SimCameraOnvif::Entry> got = camera.after(from, 2);
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(0).verdict, QStringLiteral("unsupported"));
        QCOMPARE(got.at(1).operation, QStringLiteral("Stop"));
        const qint64 gap = got.at(1).arrivedMs - got.at(0).answeredMs;
        QVERIFY2(gap >= 300 && gap < 1000, qPrintable(QString::number(gap)));
        // Two pairs: 1 for the answer and -1 for the failed move, then 1 and 1 for the Stop, which
        // succeeds.
        QCOMPARE(codes(finished), (QList<int>{1, -1, 1, 1}));
        // Only the failed move reports a status; the successful Stop adds none.
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.at(0).at(0).toInt(), -2);
        QCOMPARE(said.at(0).at(1).toString(), QStringLiteral("PTZ:PanTilt_ContinuousMove"));
        QCOMPARE(said.at(0).at(2).toString(), QStringLiteral("PTZ command failed"));
    }

    // Refusals: without profiles or configuration (-1, nothing sent), and a
    // camera without PTZ service (1, status -2, nothing sent).
    void refusals()
    {
        // Deriving from the driver lets the test swap ptzConfig, which the cases below need to be
        // empty and then null.
        class Rig : public Onvif
        {
        public:
            using Onvif::Onvif;
            void setConfig(Onvif_ptz *c) { ptzConfig = c; }
        };
        Camera camera;
        QVERIFY(camera.start());
        Rig rig(QStringLiteral("http"), camera.sim->host(), camera.port(), QStringLiteral("admin"),
                QStringLiteral("secret"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), true, false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.isReady(), 10000);
        const int from = camera.onvif->entries().size();
        LogCapture log;
        Onvif_ptz empty;
        // Kept so that the driver's own configuration can be put back. The empty one is declared
        // after rig and therefore destroyed before it, so it must not remain installed.
        Onvif_ptz *real = rig.ptzConfiguration();
        rig.setConfig(&empty);
        QCOMPARE(rig.do_PTZ(QStringLiteral("clic"), false, 1920, 1080, 1, 10, 10, 0, -1, -1), -1);
        QVERIFY(log.has(QStringLiteral("[WARN] ONVIF :: do_PTZ :: no profiles.")));
        // Null gives the same -1 as an empty configuration, but is logged as an error that names
        // the command, not as a warning.
        rig.setConfig(nullptr);
        QCOMPARE(rig.do_PTZ(QStringLiteral("clic"), false, 1920, 1080, 1, 10, 10, 0, -1, -1), -1);
        QVERIFY(log.has(QStringLiteral("[ERROR] ONVIF :: send command clic failed, ptz configuration not set.")));
        rig.setConfig(real);
        QTest::qWait(300);
        QCOMPARE(camera.onvif->entries().size(), from);

        SimCameraOnvif::Settings s;
        s.media1 = false;
        s.media2 = true;
        // Without a PTZ service the driver still becomes ready, so the refusal has to come from
        // the move itself.
        s.ptz = false;
        Camera bare(s);
        QVERIFY(bare.start());
        std::unique_ptr<Onvif> driver = bare.driver();
        QVERIFY(driver && driver->isReady());
        const int before = bare.onvif->entries().size();
        QSignalSpy finished(driver.get(), &NativePTZInterface::send_request_finished);
        QSignalSpy said(driver.get(), &NativePTZInterface::status_message);
        QCOMPARE(driver->do_PTZ(QStringLiteral("ContinuousMove"), false, 1920, 1080, 1, 10, 10, 0, -1, -1), 1);
        // A lone 0, without the 1 that precedes it for answered requests, because no request went
        // out and no answer came.
        QTRY_COMPARE(codes(finished), QList<int>{0});
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.at(0).at(2).toString(), QStringLiteral("PTZ service not advertised by device"));
        // Gives a request posted late the time to reach the camera before the log is checked for
        // being unchanged.
        QTest::qWait(200);
        QCOMPARE(bare.onvif->entries().size(), before);
    }
};

QTEST_GUILESS_MAIN(TestOnvifMoves)
#include "tst_onvif_moves.moc"
