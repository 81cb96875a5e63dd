/*
 * Sends focus commands through the ONVIF driver to a simulated camera and checks both ends: the
 * request bodies the camera logged and the status_message signals the driver emitted. Small
 * builders at the top compose the expected XML, and one dispatcher turns a table row's number into
 * a driver call. The tests note the length of the camera's log before acting and then look only at
 * later entries, because connecting has already filled it with startup requests. Driver calls
 * return at once with whether the command was accepted; the outcome follows by signal, so the
 * tests must run the event loop before reading results.
 */
#include "logcapture.h"
#include "onvifcamera.h"
#include "simfault.h"

#include <QSignalSpy>
#include <QTest>

using namespace onvifcamera;

namespace {

// Serves twice: as the XML namespace in the expected bodies and, with a slash and the operation
// name appended, as the SOAP action.
const QString kImg = QStringLiteral("http://www.onvif.org/ver20/imaging/wsdl");

// The result is compared with the received body as plain text, so prefixes, attribute order and
// the lack of whitespace count, not only the XML meaning. The focus argument is inserted as
// markup, without escaping.
QString move(const QString &focus)
{
    return QStringLiteral("<timg:Move xmlns:timg=\"%1\" xmlns:tt=\"%2\"><timg:VideoSourceToken>src0</timg:VideoSourceToken>"
                          "<timg:Focus>%3</timg:Focus></timg:Move>")
        .arg(kImg, kSchemaNs, focus);
}
// Takes the distance as text because its formatting is under test too: steps carry six decimals
// ("0.010000"), whereas continuous speeds carry three ("0.400").
QString step(const QString &distance)
{
    return move(QStringLiteral("<tt:Relative><tt:Distance>%1</tt:Distance></tt:Relative>").arg(distance));
}
// Binds the prefix tr2 to the same namespace that the other bodies call timg. An XML parser would
// see no difference, but the text comparison does, so the prefix has to match what the driver
// writes.
QString setMode(const QString &mode)
{
    return QStringLiteral("<tr2:SetImagingSettings xmlns:tr2=\"%1\" xmlns:tt=\"%2\"><tr2:VideoSourceToken>src0"
                          "</tr2:VideoSourceToken><tr2:ImagingSettings><tt:Focus><tt:AutoFocusMode>%3</tt:AutoFocusMode>"
                          "</tt:Focus></tr2:ImagingSettings><tr2:ForcePersistence>true</tr2:ForcePersistence>"
                          "</tr2:SetImagingSettings>")
        .arg(kImg, kSchemaNs, mode);
}
// %1 stands in both the opening and the closing tag, so one name fills both. With the default
// extra, %3 becomes empty and the video source token is the only child.
QString single(const char *name, const QString &extra = QString())
{
    return QStringLiteral("<timg:%1 xmlns:timg=\"%2\"><timg:VideoSourceToken>src0</timg:VideoSourceToken>%3</timg:%1>")
        .arg(QLatin1String(name), kImg, extra);
}

enum Op { SetAuto, SetManual, OnePush, Continuous, Step, Stop, Status };

// The direction is cast without a range check, which lets a row pass a number such as 7 to the
// driver. In the tables 1 means Near and 2 means Far. Status has no case of its own and is reached
// through default. The returned bool says only that the driver took the command.
bool run(Onvif *d, int op, int direction, float value)
{
    const auto dir = NativePTZInterface::FocusDirection(direction);
    switch (op) {
    case SetAuto: return d->setFocusMode(NativePTZInterface::Auto);
    case SetManual: return d->setFocusMode(NativePTZInterface::Manual);
    case OnePush: return d->focusOnePush();
    case Continuous: return d->focusContinuous(dir, value);
    case Step: return d->focusStep(dir, value);
    case Stop: return d->focusStop();
    default: return d->getFocusStatus();
    }
}

// Joins operation and verdict, as in "Move ok", so that comparing one list checks the order, the
// number and the outcome of the requests together.
QStringList ops(const QList<SimCameraOnvif::Entry> &entries)
{
    QStringList out;
    for (const SimCameraOnvif::Entry &e : entries)
        out << e.operation + QLatin1Char(' ') + e.verdict;
    return out;
}

} // namespace

// Focus through the imaging service of the simulated camera.
class TestOnvifFocus : public QObject
{
    Q_OBJECT

private slots:
    void operation_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("direction");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("command");
        const QString a = kImg + QLatin1Char('/');
        QTest::newRow("mode auto") << int(SetAuto) << 0 << 0.f << setMode("AUTO") << a + "SetImagingSettings"
                                   << "Focus:SetMode:AUTO";
        QTest::newRow("mode manual") << int(SetManual) << 0 << 0.f << setMode("MANUAL") << a + "SetImagingSettings"
                                     << "Focus:SetMode:MANUAL";
        // One push has no request of its own: both the body and the reported command are those of
        // switching to AUTO.
        QTest::newRow("one push is auto") << int(OnePush) << 0 << 0.f << setMode("AUTO") << a + "SetImagingSettings"
                                          << "Focus:SetMode:AUTO";
        QTest::newRow("continuous far")
            << int(Continuous) << 2 << 0.4f << move("<tt:Continuous><tt:Speed>0.400</tt:Speed></tt:Continuous>")
            << a + "Move" << "Focus:Continuous:FAR";
        // Direction travels as the sign of the speed: 0.4 towards Near becomes -0.400, and the
        // same value towards Far stays 0.400.
        QTest::newRow("continuous near is negative")
            << int(Continuous) << 1 << 0.4f << move("<tt:Continuous><tt:Speed>-0.400</tt:Speed></tt:Continuous>")
            << a + "Move" << "Focus:Continuous:NEAR";
        // Two limits in one row: the speed 3 is cut to 1.000, and direction 7, which is neither
        // None nor Near, is handled and reported as Far.
        QTest::newRow("continuous above 1 is full speed")
            << int(Continuous) << 7 << 3.f << move("<tt:Continuous><tt:Speed>1.000</tt:Speed></tt:Continuous>")
            << a + "Move" << "Focus:Continuous:FAR";
        // A zero speed is accepted, unlike a zero step. The expected text has no minus sign, yet
        // the status still names NEAR.
        QTest::newRow("continuous near at 0")
            << int(Continuous) << 1 << 0.f << move("<tt:Continuous><tt:Speed>0.000</tt:Speed></tt:Continuous>")
            << a + "Move" << "Focus:Continuous:NEAR";
        QTest::newRow("stop") << int(Stop) << 0 << 0.f << single("Stop", "<timg:Focus>true</timg:Focus>") << a + "Stop"
                              << "Focus:Stop";
        QTest::newRow("status") << int(Status) << 0 << 0.f << single("GetImagingSettings") << a + "GetImagingSettings"
                                << "Focus:GetStatus";
    }
    void operation()
    {
        QFETCH(int, op);
        QFETCH(int, direction);
        QFETCH(float, value);
        QFETCH(QString, body);
        QFETCH(QString, action);
        QFETCH(QString, command);
        Camera camera;
        QVERIFY(camera.start());
        std::unique_ptr<Onvif> driver = camera.driver();
        QVERIFY(driver);
        // The spy has to be connected before the command is given, or an early signal would be
        // lost.
        QSignalSpy said(driver.get(), &NativePTZInterface::status_message);
        const int from = camera.onvif->entries().size();
        const int requests = camera.sim->requestCount();
        QVERIFY(run(driver.get(), op, direction, value));
        // wait() counts only signals emitted while it runs, so this also requires the status to
        // come from the event loop and not from inside the call above.
        QVERIFY(said.wait(5000));
        QCOMPARE(said.last().at(0).toInt(), 1);
        QCOMPARE(said.last().at(1).toString(), command);
        const QList<SimCameraOnvif::Entry> got = camera.after(from, 1);
        QCOMPARE(ops(got).size(), 1);
        QCOMPARE(got.at(0).body, body);
        QCOMPARE(got.at(0).verdict, QStringLiteral("ok"));
        // The request count taken before the command is also the index of the first request that
        // came after it.
        const SimCameraRequest r = camera.sim->requests().at(requests);
        QCOMPARE(r.path, QStringLiteral("/onvif/imaging_service"));
        // The SOAP action is expected as a parameter of Content-Type. Testing with contains()
        // leaves the other parameters of that header free.
        QVERIFY(r.header("Content-Type").contains("action=\"" + action.toUtf8() + "\""));
        // The log shows what was received; this asks the simulated camera whether the mode really
        // changed.
        if (op == SetManual)
            QCOMPARE(camera.onvif->focusMode(), QStringLiteral("MANUAL"));
    }

    // Steps: 2 % of the camera's relative range at most; the move options are
    // asked once, just before the first step, which goes out unscaled.
    void stepScaling_data()
    {
        QTest::addColumn<bool>("options");
        QTest::addColumn<int>("direction");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("distance");
        // Half a step is 0.5 * 0.02 = 0.01 while no range is known. With -10..5 the factor is 10,
        // the larger magnitude, even when moving towards Far: 0.01 * 10 = 0.1.
        QTest::newRow("options -10..5, far 0.5") << true << 2 << 0.5f << "0.010000" << "0.100000";
        QTest::newRow("no options, far 0.5") << false << 2 << 0.5f << "0.010000" << "0.010000";
        // The value is limited to 1 before scaling: 3 becomes 1, then 1 * 0.02 = 0.02, negative
        // for Near. Without a range the second step equals the first.
        QTest::newRow("no options, near 3") << false << 1 << 3.f << "-0.020000" << "-0.020000";
        QTest::newRow("options, near 1") << true << 1 << 1.f << "-0.020000" << "-0.200000";
    }
    void stepScaling()
    {
        QFETCH(bool, options);
        QFETCH(int, direction);
        QFETCH(float, value);
        QFETCH(QString, first);
        QFETCH(QString, distance);
        SimCameraOnvif::Settings s;
        s.moveOptions = options;
        Camera camera(s);
        QVERIFY(camera.start());
        std::unique_ptr<Onvif> driver = camera.driver();
        QVERIFY(driver);
        QSignalSpy said(driver.get(), &NativePTZInterface::status_message);
        const int from = camera.onvif->entries().size();
        const auto dir = NativePTZInterface::FocusDirection(direction);
        QVERIFY(driver->focusStep(dir, value));
        // Waiting here matters: the second step can be scaled only if the options were read before
        // it is given.
        QVERIFY(said.wait(5000));
        QVERIFY(driver->focusStep(dir, value));
        QVERIFY(said.wait(5000));
        const QList<SimCameraOnvif::Entry> got = camera.after(from, 3);
        // GetMoveOptions counts as "ok" even when the camera has no options to offer, and it is
        // not repeated for the second step in that case either.
        QCOMPARE(ops(got), (QStringList{"GetMoveOptions ok", "Move ok", "Move ok"}));
        QCOMPARE(got.at(0).body, single("GetMoveOptions"));
        QCOMPARE(got.at(1).body, step(first));
        QCOMPARE(got.at(2).body, step(distance));
        // The move options emit nothing: one status per step.
        QCOMPARE(said.size(), 2);
        QCOMPARE(said.at(0).at(1).toString(), direction == 1 ? "Focus:Step:NEAR" : "Focus:Step:FAR");
    }

    // A move-options request that the worker displaced is asked again at the
    // next step, so steps get scaled.
    void displacedMoveOptions()
    {
        Camera camera;
        QVERIFY(camera.start());
        std::unique_ptr<Onvif> driver = camera.driver();
        QVERIFY(driver);
        QSignalSpy said(driver.get(), &NativePTZInterface::status_message);
        const int from = camera.onvif->entries().size();
        // Holds up the answer to the Stop below for 600 ms, so that the step's requests pile up
        // behind it. once() leaves the later requests undelayed.
        camera.sim->sim().setFault(QStringLiteral("/onvif/ptz_service"), SimFault::delay(600).once());
        QCOMPARE(driver->do_PTZ(QStringLiteral("STOP_PanTilt_ContinuousMove"), false, -1, -1, 1, 0, 0, 0, -1, -1), 1);
        QVERIFY(driver->focusStep(NativePTZInterface::Far, 0.5f)); // its move options wait, then are displaced
        QVERIFY(said.wait(5000));
        // Later steps ask for the options again until their answer was read
        // (a step posted with its options may see them displaced again when
        // the worker takes both at once); from then on steps are scaled.
        const auto scaled = [&] {
            // Only the newest entry counts, and it must be a Move: 0.5 * 0.02 * 10 = 0.1 can
            // appear only after the range was read.
            const QList<SimCameraOnvif::Entry> got = camera.onvif->entries().mid(from);
            return !got.isEmpty() && got.last().operation == QLatin1String("Move")
                   && got.last().body == step("0.100000");
        };
        // The limit of six turns a driver that never scales into a failure at the check after the
        // loop, not an endless run.
        for (int i = 0; i < 6 && !scaled(); ++i) {
            QVERIFY(driver->focusStep(NativePTZInterface::Far, 0.5f));
            // One status came from the first step and one more is due per round, so round i = 0
            // expects 2 and round i = 1 expects 3.
            QTRY_COMPARE_WITH_TIMEOUT(said.size(), i + 2, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(camera.onvif->entries().size() > from + 1, 5000);
        }
        QVERIFY(scaled());
        const QList<SimCameraOnvif::Entry> got = camera.onvif->entries().mid(from);
        const QStringList sent = ops(got);
        QCOMPARE(sent.mid(0, 2), (QStringList{"Stop ok", "Move ok"}));
        QCOMPARE(got.at(1).body, step("0.010000")); // the displaced options: unscaled
        // The search starts behind the Stop and the first Move. A missing request yields -1, which
        // the check "options > 1" also rejects.
        const int options = int(sent.indexOf(QStringLiteral("GetMoveOptions ok"), 2));
        QVERIFY2(options > 1, qPrintable(sent.join(", ")));
        QCOMPARE(sent.count(QStringLiteral("GetMoveOptions ok")), 1); // asked until read, then never again
        for (int i = 2; i < options; ++i) // steps before the answer went out unscaled
            QCOMPARE(got.at(i).body, step("0.010000"));
    }

    // Commands given before readiness: the last one is sent at readiness,
    // with the value it was given.
    void pendingAtReadiness_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("continuous near 0.4") << int(Continuous) << QStringList{"Move ok"};
        QTest::newRow("step far 0.5: options first") << int(Step) << QStringList{"GetMoveOptions ok", "Move ok"};
        QTest::newRow("stop") << int(Stop) << QStringList{"Stop ok"};
    }
    void pendingAtReadiness()
    {
        QFETCH(int, op);
        QFETCH(QStringList, sent);
        Camera camera;
        QVERIFY(camera.start());
        // Built through the factory and used before the test runs the event loop, so the commands
        // below meet a driver that is still connecting.
        std::unique_ptr<NativePTZInterface> d(make_ptz_driver(
            QStringLiteral("onvif"), QStringLiteral("http"), camera.sim->host(), camera.port(), QStringLiteral("admin"),
            QStringLiteral("secret"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")));
        auto *driver = qobject_cast<Onvif *>(d.get());
        // This preset and the focus mode are accepted but must leave no trace in the camera's log,
        // since the command after them replaces them.
        QVERIFY(driver->do_Preset(QStringLiteral("GotoPreset"), QStringLiteral("1"), QString()) == 1);
        QVERIFY(driver->setFocusMode(NativePTZInterface::Manual));
        QVERIFY(run(driver, op, op == Continuous ? 1 : 2, op == Continuous ? 0.4f : 0.5f));
        QTRY_VERIFY_WITH_TIMEOUT(driver->isReady(), 10000);
        // Readiness can come before the pending command is answered. The pause also gives a
        // wrongly kept earlier command time to show up.
        QTest::qWait(400);
        // The first six entries are the startup sequence compared below; the pending command's
        // requests begin at index 6. A change to that sequence has to be made in both places.
        const QList<SimCameraOnvif::Entry> got = camera.onvif->entries().mid(6);
        QCOMPARE(ops(camera.onvif->entries().mid(0, 6)),
                 (QStringList{"GetSystemDateAndTime open", "GetServices ok", "GetProfiles ok", "GetNode ok",
                              "GetPresets ok", "GetStatus ok"}));
        QCOMPARE(ops(got), sent);
        if (op == Continuous)
            QCOMPARE(got.at(0).body, move("<tt:Continuous><tt:Speed>-0.400</tt:Speed></tt:Continuous>"));
        if (op == Step)
            QCOMPARE(got.at(1).body, step("0.010000"));
    }

    // Refusals: arguments, no video source token, and a camera whose imaging
    // path is a "404 Not Found" page.
    void refusals()
    {
        Camera camera;
        QVERIFY(camera.start());
        std::unique_ptr<Onvif> driver = camera.driver();
        QVERIFY(driver);
        // Has to exist before the refused calls, as their reasons are checked in the log.
        LogCapture log;
        QVERIFY(!driver->setFocusMode(NativePTZInterface::Unspecified));
        QVERIFY(!driver->focusStep(NativePTZInterface::None, 0.5f));
        // Zero and negative steps are both refused, since the sign of a distance comes from the
        // direction alone.
        QVERIFY(!driver->focusStep(NativePTZInterface::Far, 0.f));
        QVERIFY(!driver->focusStep(NativePTZInterface::Far, -1.f));
        QVERIFY(!driver->focusContinuous(NativePTZInterface::None, 0.5f));
        QVERIFY(log.has(QStringLiteral("[ERROR] ONVIF :: setFocusMode called with Unspecified mode")));
        QVERIFY(log.has(QStringLiteral("[WARN] ONVIF :: focusStep called with direction None")));
        QVERIFY(log.has(QStringLiteral("[WARN] ONVIF :: focusStep called with non-positive step")));
        QVERIFY(log.has(QStringLiteral("[WARN] ONVIF :: focusContinuous called with direction None")));

        SimCameraOnvif::Settings s;
        s.imaging = false;
        Camera bare(s);
        QVERIFY(bare.start());
        std::unique_ptr<Onvif> plain = bare.driver();
        QVERIFY(plain);
        QSignalSpy said(plain.get(), &NativePTZInterface::status_message);
        // The call succeeds because a token is known and the request can be posted; the missing
        // imaging service shows only later, as status -1.
        QVERIFY(plain->setFocusMode(NativePTZInterface::Auto));
        QVERIFY(said.wait(5000));
        QCOMPARE(said.last().at(0).toInt(), -1);
        QCOMPARE(said.last().at(2).toString(), QStringLiteral("HTTP error (404 / not ONVIF imaging)"));
        // The earlier 404 does not make the driver give up on imaging: the next command is posted
        // again and fails on its own.
        QVERIFY(plain->focusStop());
        QVERIFY(said.wait(5000));
        QCOMPARE(said.last().at(0).toInt(), -1);
        QCOMPARE(said.last().at(1).toString(), QStringLiteral("Focus:Stop"));
        QCOMPARE(bare.onvif->log().mid(6), (QStringList{"SetImagingSettings not found", "Stop not found"}));

        // No video source anywhere: nothing is posted.
        SimCameraOnvif::Settings m2;
        m2.media1 = false;
        m2.media2 = true;
        m2.videoSourceInProfiles = false;
        Camera sourceless(m2);
        QVERIFY(sourceless.start());
        std::unique_ptr<Onvif> blind = sourceless.driver();
        // A camera without a video source still becomes ready; only the imaging commands are
        // refused.
        QVERIFY(blind && blind->isReady());
        QSignalSpy told(blind.get(), &NativePTZInterface::status_message);
        const int from = sourceless.onvif->entries().size();
        QVERIFY(!blind->focusStep(NativePTZInterface::Near, 0.5f));
        QVERIFY(!blind->getFocusStatus());
        // No event loop has run since the calls, so both signals were emitted inside them, along
        // with the false results.
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.at(0).at(0).toInt(), -1);
        QCOMPARE(told.at(0).at(1).toString(), QStringLiteral("Focus:Step"));
        QCOMPARE(told.at(1).at(1).toString(), QStringLiteral("Focus:GetStatus"));
        QCOMPARE(told.at(0).at(2).toString(), QStringLiteral("No valid VideoSourceToken available for imaging service"));
        QTest::qWait(200);
        QCOMPARE(sourceless.onvif->entries().size(), from);
    }
};

// Provides an event loop without a GUI, which the spies and timed waits need. The moc include must
// follow because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOnvifFocus)
#include "tst_onvif_focus.moc"
