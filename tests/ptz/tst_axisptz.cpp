// The Axis driver against the simulated Axis camera: the probe against each
// kind of camera, the gate with its single held request and stop timer, the
// gestures on both routes, presets, and the answer handler's table.
#include "axisptz.h"
#include "simcamera.h"
#include "simcamera_axis.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

using Mode = SimCameraAxis::Mode;

// The optics path takes JSON by POST. The PTZ path takes moves, the position query, and the
// listing and recall of presets by GET, while the config path takes changes to stored presets. The
// tests below compare against these paths, so one edit here changes the expected requests and the
// scripted answers together.
const QString opticsPath = QStringLiteral("/axis-cgi/opticscontrol.cgi");
const QString ptzPath = QStringLiteral("/axis-cgi/com/ptz.cgi");
const QString configPath = QStringLiteral("/axis-cgi/com/ptzconfig.cgi");

// Builds the body of an optics request without parameters. The comparison is textual, so the key
// order has to match what the driver writes.
QByteArray body(const char *method)
{
    return QByteArray(R"({"apiVersion":"1.2","context":"korvane","method":")") + method + "\"}";
}

// Signals of a driver as lines: "<status> <command> <fault>" for status
// messages, "presets <token>=<name>,… <extra>" for lists.
struct Recorder
{
    // Status messages and preset lists share one list, so the order between the two signals can be
    // checked as well.
    QStringList lines;
    // Kept apart from the lines so that a test can compare results without the messages around
    // them.
    QList<int> finished;
    // The connections are made on a finished driver, so a signal emitted inside the driver's
    // constructor would not be recorded.
    explicit Recorder(NativePTZInterface *driver)
    {
        QObject::connect(driver, &NativePTZInterface::status_message,
                         [this](int status, const QString &command, const QString &fault, const QString &d) {
                             // On another driver name this marks the test as failed and leaves the
                             // slot, so the message is not added to the lines.
                             QVERIFY(d == QLatin1String("AXIS"));
                             // Command and fault are filled in by one call, so a percent sign
                             // inside the command is not taken for the next placeholder.
                             lines << QStringLiteral("%1 %2 %3").arg(status).arg(command, fault);
                         });
        QObject::connect(driver, &NativePTZInterface::presetsListed,
                         [this](const QList<NativePTZInterface::PresetInfo> &list, const QString &extra) {
                             QStringList items;
                             for (const auto &p : list)
                                 items << p.token + QLatin1Char('=') + p.name;
                             // The blank before the extra text stays when that text is empty,
                             // which is why expected lines such as "presets 1=Home,12=Door " end
                             // in a blank.
                             lines << QStringLiteral("presets ") + items.join(QLatin1Char(',')) + QLatin1Char(' ')
                                          + extra;
                         });
        QObject::connect(driver, &NativePTZInterface::send_request_finished,
                         [this](int status) { finished << status; });
    }
};

// "<METHOD> <path>?<raw query>", and " <body>" when there is one.
QStringList requestLines(const SimCamera &camera)
{
    // Requests are listed in the order of arrival and without a filter, so a repeated request or a
    // refused one shows up too.
    QStringList out;
    for (const SimCameraRequest &r : camera.requests()) {
        QString line = QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        if (!r.rawQuery.isEmpty())
            line += QLatin1Char('?') + QString::fromLatin1(r.rawQuery);
        if (!r.body.isEmpty())
            line += QLatin1Char(' ') + QString::fromUtf8(r.body);
        out << line;
    }
    return out;
}

// A simulated Axis camera with a driver on it. The order of use is fixed: set the camera's mode
// and presets, start() it, then make() the driver, which needs the port, and settle() before
// looking at results. Members are destroyed in reverse, so the recorder and driver go before the
// camera.
struct Rig
{
    // The camera takes ownership on the next line; this pointer is kept to script and inspect the
    // personality and is valid as long as the camera. It must be declared first, because the
    // camera's initialiser reads it.
    SimCameraAxis *axis = new SimCameraAxis;
    SimCamera camera{std::unique_ptr<SimCameraPersonality>(axis)};
    std::unique_ptr<AxisPtz> driver;
    std::unique_ptr<Recorder> recorder;

    explicit Rig(Mode mode) { axis->setMode(mode); }
    bool start() { return camera.start(); }
    // The default factors leave pan and tilt unscaled and halve the zoom, so a z of 80 is expected
    // as 40 in the requests. Pass probe as false for a driver that is ready without having sent
    // anything.
    void make(bool probe, const QString &panTilt = QStringLiteral("1"), const QString &zoom = QStringLiteral("0.5"),
              const QString &channel = QStringLiteral("1"))
    {
        driver = std::make_unique<AxisPtz>(QStringLiteral("http"), camera.host(), QString::number(camera.port()),
                                           QStringLiteral("admin"), QStringLiteral("secret"), panTilt, zoom,
                                           channel, probe, false);
        // Attached straight after construction, before the event loop runs again, so answers to
        // the probe's requests are still ahead.
        recorder = std::make_unique<Recorder>(driver.get());
    }
    // Until the driver is ready, idle and its answers are handled.
    bool settle(int ms = 3000)
    {
        // Polls through the event loop, because the driver's requests and answers need it to make
        // progress. False means that the driver was not ready and idle within the given time.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QTest::qWait(20);
            if (driver->isReady() && driver->isIdle()) {
                // An answer can start a follow-up, as a zoom does when it reads the magnification
                // back. One idle moment is therefore not enough: the driver must still be idle 50
                // ms later.
                QTest::qWait(50);
                if (driver->isIdle())
                    return true;
            }
        }
        return false;
    }
};

} // namespace

// Each test builds its own Rig, so no camera or driver state passes from one to the next. A test
// acts on the driver and then compares two sides: what the camera received, through requests or
// commands(), and what the driver told its listeners, through the recorder.
class TestAxisPtz : public QObject
{
    Q_OBJECT
private slots:
    void probe_data();
    void probe();
    void lastHeldCommandRuns();
    void heldPresetReplacedByMove();
    void gestures_data();
    void gestures();
    void gestureOnFinishedGoesOut();
    void opticsZoom();
    void stopTimer();
    void stopOnCameraWithoutPtz();
    void presets();
    void handler_data();
    void handler();
};

void TestAxisPtz::probe_data()
{
    // The mode is stored as an int so that it fits a plain column; the test casts it back.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("opticsError");
    QTest::addColumn<QStringList>("script"); // "<path> <status> <body>", or "<path> garbage"
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("capabilities");
    const QString optics = QStringLiteral("POST ") + opticsPath + QLatin1Char(' ');
    const QString position = QStringLiteral("GET ") + ptzPath + QStringLiteral("?query=position");
    // An optics camera is asked three times: whether the interface answers, then for its
    // capabilities again to learn the maximum magnification, then for the current magnification.
    // The position query is not sent, as the optics answer already settles the kind of camera.
    QTest::newRow("optics") << int(Mode::Optics) << "" << QStringList{}
                            << QStringList{optics + body("getCapabilities"), optics + body("getCapabilities"),
                                           optics + body("getOptics")}
                            << QStringList{"1 Capabilities AXIS capabilities: OPTICS (zoom)"} << "opticszoom";
    // When optics is not available the driver falls back to the position query, and a good answer
    // to that gives the full set of PTZ capabilities.
    QTest::newRow("ptz cgi") << int(Mode::PtzCgi) << "" << QStringList{} << QStringList{optics + body("getCapabilities"), position}
                             << QStringList{"1 Capabilities clic, area, joystick, presets"}
                             << "clic, area, joystick, presets";
    // Here the refusal comes as a JSON error object instead, and it leads to the same fallback
    // without a message of its own.
    QTest::newRow("optics error object") << int(Mode::PtzCgi) << "Method not supported" << QStringList{}
                                         << QStringList{optics + body("getCapabilities"), position}
                                         << QStringList{"1 Capabilities clic, area, joystick, presets"}
                                         << "clic, area, joystick, presets";
    // Both questions fail, which is reported once with status -1 and leaves the capabilities
    // empty.
    QTest::newRow("neither") << int(Mode::Neither) << "" << QStringList{} << QStringList{optics + body("getCapabilities"), position}
                             << QStringList{"-1 Capabilities no PTZ/optics"} << "";
    // A login page ends the probe at once: the position query is not tried. Two lines are
    // reported, the authorisation failure and then the missing capabilities.
    QTest::newRow("401 page") << int(Mode::Unauthorized) << "" << QStringList{} << QStringList{optics + body("getCapabilities")}
                              << QStringList{"-2 Auth 401 Unauthorized", "-1 Capabilities no PTZ/optics"} << "";
    // The 404 page for optics passes silently, since many cameras may lack it and the fallback
    // follows. The same page for the position query is reported, as no further question is left.
    QTest::newRow("404 pages") << int(Mode::NotFound) << "" << QStringList{} << QStringList{optics + body("getCapabilities"), position}
                               << QStringList{"-2 PtzQueryPosition HTTP/HTML error response",
                                              "-1 Capabilities no PTZ/optics"}
                               << "";
    const QString ptzCaps = QStringLiteral("1 Capabilities clic, area, joystick, presets");
    const QString none = QStringLiteral("-1 Capabilities no PTZ/optics");
    // The blank after the status leaves an empty body. Nothing usable came back, so the driver
    // goes on to the position query.
    QTest::newRow("optics probe: empty answer") << int(Mode::PtzCgi) << "" << QStringList{opticsPath + " 200 "}
                                                << QStringList{optics + body("getCapabilities"), position}
                                                << QStringList{ptzCaps} << "clic, area, joystick, presets";
    QTest::newRow("optics probe: no data") << int(Mode::PtzCgi) << ""
                                           << QStringList{opticsPath + R"( 200 {"apiVersion":"1.2"})"}
                                           << QStringList{optics + body("getCapabilities"), position}
                                           << QStringList{ptzCaps} << "clic, area, joystick, presets";
    // The camera does have PTZ in this mode, but a login page on the first request still stops the
    // probe before that can be found out.
    QTest::newRow("optics probe: login page") << int(Mode::PtzCgi) << ""
                                              << QStringList{opticsPath + " 401 <html><h1>Unauthorized</h1></html>"}
                                              << QStringList{optics + body("getCapabilities")}
                                              << QStringList{"-2 Auth 401 Unauthorized", none} << "";
    // The status is 200, so it is the text that tells the driver there is no PTZ here.
    QTest::newRow("position: 404 in text") << int(Mode::PtzCgi) << "" << QStringList{ptzPath + " 200 HTTP 404"}
                                           << QStringList{optics + body("getCapabilities"), position}
                                           << QStringList{none} << "";
    QTest::newRow("position: empty") << int(Mode::PtzCgi) << "" << QStringList{ptzPath + " 204 "}
                                     << QStringList{optics + body("getCapabilities"), position}
                                     << QStringList{none} << "";
    // Bytes that are not HTTP fail the request itself, and the probe must still conclude instead
    // of leaving the driver unready.
    QTest::newRow("position: no HTTP answer") << int(Mode::PtzCgi) << "" << QStringList{ptzPath + " garbage"}
                                                 << QStringList{optics + body("getCapabilities"), position}
                                                 << QStringList{none} << "";
}

void TestAxisPtz::probe()
{
    QFETCH(int, mode);
    QFETCH(QString, opticsError);
    QFETCH(QStringList, script);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, expected);
    QFETCH(QString, capabilities);
    Rig rig{Mode(mode)};
    // The error and the scripted answers have to be in place before make(), because the probe
    // starts with the driver.
    rig.axis->setOpticsError(opticsError);
    for (const QString &entry : script) {
        const QString path = entry.section(QLatin1Char(' '), 0, 0);
        // The entry is split at blanks only as far as needed: path, then status, then the body
        // with its own blanks kept. For "HTTP 404" the status is 200 and the text stays whole.
        const QString rest = entry.section(QLatin1Char(' '), 1);
        if (rest == QLatin1String("garbage")) {
            rig.camera.sim().setFault(path, SimFault::garbage());
            // A garbage entry carries no status or body, so the parsing below does not apply.
            continue;
        }
        const QByteArray text = rest.section(QLatin1Char(' '), 1).toUtf8();
        // The body's first character picks the content type, so the HTML rows arrive as pages and
        // the others as text.
        rig.axis->scriptAnswer(path, rest.section(QLatin1Char(' '), 0, 0).toInt(), text,
                               text.startsWith('<') ? "text/html" : "text/plain");
    }
    QVERIFY(rig.start());
    rig.make(true);
    QVERIFY(rig.settle());
    QCOMPARE(requestLines(rig.camera), requests);
    QCOMPARE(rig.recorder->lines, expected);
    QCOMPARE(rig.driver->capabilities(), capabilities);
    // The comparison above has shown at least one request, so taking the first is valid. In all
    // rows it is the optics question, which has the JSON headers.
    const SimCameraRequest first = rig.camera.requests().first();
    QCOMPARE(first.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(first.header("Accept"), QByteArray("application/json"));
    QCOMPARE(first.header("User-Agent"), QByteArray("Korvane"));
    // Looks at the headers in the order received. The check below also proves that User-Agent was
    // found: with accept at 0 or more, an agent still at -1 would fail.
    int accept = -1, agent = -1;
    for (int i = 0; i < first.headers.size(); ++i) {
        if (first.headers[i].first.compare("Accept", Qt::CaseInsensitive) == 0)
            accept = i;
        if (first.headers[i].first.compare("User-Agent", Qt::CaseInsensitive) == 0)
            agent = i;
    }
    QVERIFY(accept >= 0 && accept < agent);
    // Only an optics probe reads the lens; 12 and 1 are the values the simulated camera holds when
    // the test sets none.
    if (mode == int(Mode::Optics)) {
        QCOMPARE(rig.driver->lensMaxMagnification(), 12.0);
        QCOMPARE(rig.driver->lensMagnification(), 1.0);
    }
}

// The driver holds one command while it is busy, and a newer command replaces the held one without
// any report. All three calls return 1, so 1 means accepted, not sent.
void TestAxisPtz::lastHeldCommandRuns()
{
    Rig rig(Mode::PtzCgi);
    QVERIFY(rig.start());
    rig.make(true);
    // Three commands during the probe: only the last goes out, after it.
    QCOMPARE(rig.driver->do_PTZ("ContinuousMove", false, -1, -1, 1, 10, 0, 0, -1, -1), 1);
    QCOMPARE(rig.driver->do_PTZ("clic", false, 640, 480, 1, 5, 5, 0, -1, -1), 1);
    QCOMPARE(rig.driver->do_PTZ("ContinuousMove", false, -1, -1, 2, 0, 30, 0, -1, -1), 1);
    // Two requests on this path: the first is the probe's position query, the second the command
    // that was held.
    QVERIFY(rig.camera.waitForRequest(ptzPath, 3000, 2));
    QVERIFY(rig.settle());
    // The move from the last call, on camera 2, is the only one the camera carried out.
    QCOMPARE(rig.axis->commands(), QStringList{"2 continuouspantiltmove=0,30 continuouszoommove=0"});
    // Once the probe is over the label comes back unchanged; while it runs, the label begins with
    // "Probe:".
    QCOMPARE(rig.driver->probeLabel(QStringLiteral("X")), QStringLiteral("X"));
}

// Presets and gestures share the one held place, so a later move drops a waiting preset.
void TestAxisPtz::heldPresetReplacedByMove()
{
    Rig rig(Mode::PtzCgi);
    rig.axis->setPreset(1, 4, QStringLiteral("Quai"));
    QVERIFY(rig.start());
    rig.make(true);
    // Confirms that the probe is still running, otherwise the preset would go out at once instead
    // of being held.
    QVERIFY(rig.driver->probeLabel(QStringLiteral("X")).startsWith(QLatin1String("Probe:")));
    QCOMPARE(rig.driver->do_Preset("GotoPreset", "4", ""), 1);
    // A held preset is marked by the prefix "PRESET:", while a held gesture shows its bare type.
    QCOMPARE(rig.driver->pendingType(), QStringLiteral("PRESET:GotoPreset"));
    QCOMPARE(rig.driver->do_PTZ("ContinuousMove", false, -1, -1, 1, 0, 0, 20, -1, -1), 1);
    QVERIFY(rig.settle());
    // The preset is gone and only the move was carried out, with the zoom scaled by the default
    // factor: 20 x 0.5 = 10.
    QCOMPARE(rig.axis->commands(), QStringList{"1 continuouspantiltmove=0,0 continuouszoommove=10"});
    // The preset held next goes out by itself once the driver is free.
    QCOMPARE(rig.driver->do_Preset("GotoPreset", "4", ""), 1);
    QVERIFY(rig.settle());
    QCOMPARE(rig.axis->commands().last(), QStringLiteral("1 gotoserverpresetno=4"));
}

void TestAxisPtz::gestures_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("zoomFlag");
    QTest::addColumn<int>("channel");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("z");
    QTest::addColumn<QString>("query"); // empty: nothing sent
    // The return value of do_PTZ. It is 1 in all rows, so the outcome of an unknown type shows
    // only in the finished signal.
    QTest::addColumn<int>("result");
    // The same numbers as in the test of the query text: -25.7 is truncated to -25 and 80 x 0.5
    // gives 40.
    QTest::newRow("move") << "ContinuousMove" << false << 2 << 40.f << -25.7f << 80.f
                          << "continuouspantiltmove=40,-25&continuouszoommove=40&camera=2" << 1;
    // The zoom flag does not lead to the optics interface on a PTZ dome; the zoom goes into the
    // move as 50 x 0.5 = 25. Channel 0 is sent as camera 1.
    QTest::newRow("joystick zoom on a dome") << "Joystick_ContinuousMove" << true << 0 << 0.f << 0.f << 50.f
                                             << "continuouspantiltmove=0,0&continuouszoommove=25&camera=1" << 1;
    QTest::newRow("click") << "clic" << false << 0 << 640.f << 360.f << 0.f
                           << "center=640,360&imagewidth=1280&imageheight=720&camera=1" << 1;
    QTest::newRow("area") << "area" << false << 1 << 200.f << 150.f << 400.f
                          << "areazoom=200,150,400&imagewidth=1280&imageheight=720&camera=1" << 1;
    QTest::newRow("zoomtelemax") << "zoomtelemax" << true << 1 << 0.f << 0.f << 0.f
                                 << "zoom=9999&imagewidth=1280&imageheight=720&camera=1" << 1;
    // The call accepts the gesture, but the type gives no query. The caller still gets a finished
    // signal, with 0, so it is not left waiting.
    QTest::newRow("unknown: nothing, finished 0") << "tour" << false << 1 << 0.f << 0.f << 0.f << "" << 1;
}

void TestAxisPtz::gestures()
{
    QFETCH(QString, type);
    QFETCH(bool, zoomFlag);
    QFETCH(int, channel);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, z);
    QFETCH(QString, query);
    QFETCH(int, result);
    Rig rig(Mode::PtzCgi);
    QVERIFY(rig.start());
    // Without a probe the driver sends nothing by itself, so the requests counted below come from
    // the gesture alone.
    rig.make(false);
    QVERIFY(rig.settle());
    QCOMPARE(rig.driver->do_PTZ(type, zoomFlag, 1280, 720, channel, x, y, z, -1, -1), result);
    if (query.isEmpty()) {
        // A signal emitted inside the call would reach a caller that has not yet seen the return
        // value.
        QCOMPARE(rig.recorder->finished, QList<int>{}); // queued, not inside the call
        QTRY_COMPARE(rig.recorder->finished, QList<int>{0});
        // Leaves time for a request that should not exist to arrive before the count is checked.
        QTest::qWait(100);
        QCOMPARE(rig.camera.requestCount(), 0);
        return;
    }
    QVERIFY(rig.camera.waitForRequest(ptzPath));
    QCOMPARE(QString::fromLatin1(rig.camera.lastRequest()->rawQuery), query);
    // The driver labels the request "PTZ:" and the type. The handler rows further down use labels
    // of the same form.
    QCOMPARE(rig.driver->command(), QStringLiteral("PTZ:") + type);
    QTRY_COMPARE(rig.recorder->finished, QList<int>{1});
}

void TestAxisPtz::gestureOnFinishedGoesOut()
{
    // A caller that sends its next gesture as soon as one is finished (the
    // joystick) gets it sent, not held behind an answer that replays nothing.
    Rig rig(Mode::PtzCgi);
    QVERIFY(rig.start());
    rig.make(false);
    QVERIFY(rig.settle());
    // Counts the follow-ups and gives their speeds: 10 for the first, 20 for the second. The limit
    // of two keeps the chain from running on forever.
    int next = 0;
    QList<int> results;
    // The next gesture is sent from inside the finished signal, so the driver must already count
    // as free when it emits. The slot uses local variables by reference, and the waiting below
    // happens while they are still alive.
    connect(rig.driver.get(), &NativePTZInterface::send_request_finished, [&](int status) {
        if (status == 1 && next < 2)
            results << rig.driver->do_PTZ("Joystick_ContinuousMove", true, -1, -1, 1, ++next * 10, 0, 0, -1, -1);
    });
    QCOMPARE(rig.driver->do_PTZ("Joystick_ContinuousMove", true, -1, -1, 1, 5, 0, 0, -1, -1), 1);
    // The first gesture and its two follow-ups.
    QVERIFY(rig.camera.waitForRequest(ptzPath, 3000, 3));
    QVERIFY(rig.settle());
    QCOMPARE(results, (QList<int>{1, 1}));
    QCOMPARE(rig.axis->commands(), (QStringList{"1 continuouspantiltmove=5,0 continuouszoommove=0",
                                                "1 continuouspantiltmove=10,0 continuouszoommove=0",
                                                "1 continuouspantiltmove=20,0 continuouszoommove=0"}));
    // An empty held place shows that the last gesture was sent rather than left behind.
    QVERIFY(!rig.driver->hasPendingRequest());
}

void TestAxisPtz::opticsZoom()
{
    Rig rig(Mode::Optics);
    rig.axis->setMaxMagnification(21);
    QVERIFY(rig.start());
    // An empty zoom factor leaves the speed unscaled, so +100 below is one full step.
    rig.make(true, QStringLiteral("1"), QString());
    QVERIFY(rig.settle());
    QCOMPARE(rig.driver->lensMaxMagnification(), 21.0);
    // Drops the probe's requests, so the zoom's own two can be compared by position.
    rig.camera.clearRequests();
    // From 1.0 with a step of 0.4: +100 gives 1.4, read back from the camera.
    QCOMPARE(rig.driver->do_PTZ("ContinuousMove", true, -1, -1, 1, 0, 0, 100, -1, -1), 1);
    QVERIFY(rig.settle());
    // The first check is the camera's own state, the next the value that the driver read back; the
    // two must agree.
    QCOMPARE(rig.axis->magnification(), 1.4);
    QCOMPARE(rig.driver->lensMagnification(), 1.4);
    const QStringList lines = requestLines(rig.camera);
    // One zoom costs two requests: the set, then the query that reads back what the camera
    // applied.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("POST ") + opticsPath
                           + R"( {"apiVersion":"1.2","context":"korvane","method":"setMagnification",)"
                             R"("params":{"optics":[{"magnification":1.4,"opticsId":"0"}]}})");
    QCOMPARE(lines[1], QStringLiteral("POST ") + opticsPath + QLatin1Char(' ') + body("getOptics"));
    // The label is that of the last request, the read-back, which follows the set by itself.
    QCOMPARE(rig.driver->command(), QStringLiteral("OpticsGetOptics")); // no probe label after a command
    // A pan on a zoom-only camera: refused; a joystick move without zoom: nothing, finished 0.
    rig.recorder->lines.clear();
    rig.recorder->finished.clear();
    // This call returns -1 and reports the reason, because the zoom flag is false and the camera
    // has no pan or tilt.
    QCOMPARE(rig.driver->do_PTZ("ContinuousMove", false, -1, -1, 1, 30, 0, 0, -1, -1), -1);
    QCOMPARE(rig.recorder->lines, QStringList{"-2 ContinuousMove AXIS: PTZ not supported on this camera"});
    // With the zoom flag set but z at 0 there is no step to take. The call is accepted and
    // finishes with 0, without a request or a message, although x and y are not 0.
    QCOMPARE(rig.driver->do_PTZ("Joystick_ContinuousMove", true, -1, -1, 1, 30, 10, 0, -1, -1), 1);
    QTRY_COMPARE(rig.recorder->finished, QList<int>{0});
    QTest::qWait(100);
    // Still the two requests of the zoom; neither of the last two gestures reached the camera.
    QCOMPARE(rig.camera.requestCount(), 2);
    // The floor: -100 twice from 1.4 ends at 1.0.
    QCOMPARE(rig.driver->do_PTZ("zoomwidemax", true, -1, -1, 1, 0, 0, -100, -1, -1), 1);
    QVERIFY(rig.settle());
    QCOMPARE(rig.driver->do_PTZ("zoomwidemax", true, -1, -1, 1, 0, 0, -100, -1, -1), 1);
    QVERIFY(rig.settle());
    QCOMPARE(rig.axis->magnification(), 1.0);
}

void TestAxisPtz::stopTimer()
{
    Rig rig(Mode::PtzCgi);
    QVERIFY(rig.start());
    rig.make(false);
    QVERIFY(rig.settle());
    // The delay keeps the first move in flight long enough for the next calls to find the driver
    // busy.
    rig.camera.setDelay(300);
    // Busy with a move: a stop on camera 3 is held and the timer armed once.
    QCOMPARE(rig.driver->do_PTZ("ContinuousMove", false, -1, -1, 3, 50, 0, 0, -1, -1), 1);
    // The stop cannot go out yet, so it is held and the timer is started to see that it gets
    // through.
    QCOMPARE(rig.driver->do_PTZ("STOP_PanTilt_ContinuousMove", false, -1, -1, 3, 0, 0, 0, -1, -1), 1);
    QVERIFY(rig.driver->stopTimerActive());
    QTest::qWait(60);
    // A NaN speed is sent as 0, so this is a stop as well. It takes the held place from the first
    // stop, as the pending type shows next.
    QCOMPARE(rig.driver->do_PTZ("ContinuousMove", false, -1, -1, 3, std::numeric_limits<float>::quiet_NaN(), 0, 0,
                                -1, -1),
             1);
    QCOMPARE(rig.driver->pendingType(), QStringLiteral("ContinuousMove"));
    // The move and the first stop after it.
    QVERIFY(rig.camera.waitForRequest(ptzPath, 3000, 2));
    // Gives the timer time to fire while answers are still slow, before the delay is removed.
    QTest::qWait(400);
    rig.camera.setDelay(0);
    QVERIFY(rig.settle());
    QTest::qWait(400);
    const QStringList commands = rig.axis->commands();
    // The number of stops depends on timing, so only the minimum is fixed: the move and one stop.
    QVERIFY2(commands.size() >= 2, qPrintable(commands.join(" | ")));
    QCOMPARE(commands.first(), QStringLiteral("3 continuouspantiltmove=50,0 continuouszoommove=0"));
    // Whatever was sent after the move must be a stop on the same camera; a repeated stop is
    // harmless, a repeated move would not be.
    for (int i = 1; i < commands.size(); ++i)
        QCOMPARE(commands[i], QStringLiteral("3 continuouspantiltmove=0,0 continuouszoommove=0"));
    // A timer still running would go on sending stops to a camera that stands still.
    QVERIFY(!rig.driver->stopTimerActive());
}

void TestAxisPtz::stopOnCameraWithoutPtz()
{
    Rig rig(Mode::Unauthorized);
    QVERIFY(rig.start());
    rig.make(true);
    // A stop held during a probe that meets a login page: refused once the
    // probe concludes, and the timer stops re-arming.
    QCOMPARE(rig.driver->do_PTZ("ContinuousMove", false, -1, -1, 2, 0, 0, 0, -1, -1), 1);
    QVERIFY(rig.driver->stopTimerActive());
    QVERIFY(rig.settle());
    // Long enough for a timer that keeps re-arming to show itself in the checks below.
    QTest::qWait(500);
    QVERIFY(!rig.driver->stopTimerActive());
    // The optics question of the probe is the one request; the refused stop did not reach the
    // camera.
    QCOMPARE(rig.camera.requestCount(), 1);
    QCOMPARE(rig.recorder->lines.mid(0, 2),
             (QStringList{"-2 Auth 401 Unauthorized", "-1 Capabilities no PTZ/optics"}));
    // At most two refusals may follow the two probe lines. Their exact number is left open, but a
    // timer that kept trying would exceed it.
    QVERIFY(rig.recorder->lines.size() <= 4);
    for (const QString &line : rig.recorder->lines.mid(2))
        QCOMPARE(line, QStringLiteral("-2 ContinuousMove AXIS: PTZ not supported on this camera"));
    // Once the probe has found no PTZ, a preset is refused in the call itself, with -1 and a
    // message at once.
    QCOMPARE(rig.driver->do_Preset("ListPresets", "", ""), -1);
    QCOMPARE(rig.recorder->lines.last(),
             QStringLiteral("-2 ListPresets AXIS: PTZ/presets not supported on this camera"));
}

void TestAxisPtz::presets()
{
    Rig rig(Mode::PtzCgi);
    // Both presets belong to channel 2, the channel given to the driver below; the preset calls
    // themselves name no channel.
    rig.axis->setPreset(2, 1, QStringLiteral("Home"));
    rig.axis->setPreset(2, 12, QStringLiteral("Entrée nord"));
    QVERIFY(rig.start());
    rig.make(false, "1", "1", "2");
    QVERIFY(rig.settle());
    rig.recorder->lines.clear();
    QCOMPARE(rig.driver->do_Preset("ListPresets", "", ""), 1);
    QVERIFY(rig.settle());
    // The list is emitted before the status that counts it, so a listener has the entries when
    // success is reported.
    QCOMPARE(rig.recorder->lines,
             (QStringList{"presets 1=Home,12=Entrée nord ", "1 ListPresets AXIS presets listed (2)"}));
    QCOMPARE(QString::fromLatin1(rig.camera.lastRequest()->rawQuery), QStringLiteral("query=presetposcam&camera=2"));
    rig.recorder->lines.clear();
    QCOMPARE(rig.driver->do_Preset("GotoPreset", "Entrée nord", ""), 1);
    QVERIFY(rig.settle());
    QCOMPARE(QString::fromLatin1(rig.camera.lastRequest()->rawQuery),
             QStringLiteral("gotoserverpresetname=Entr%C3%A9e%20nord&camera=2"));
    // The query is checked in encoded form and the camera's record in decoded form, so the accent
    // survives the whole way.
    QCOMPARE(rig.axis->commands().last(), QStringLiteral("2 gotoserverpresetname=Entrée nord"));
    QCOMPARE(rig.recorder->lines, QStringList{}); // 204: an empty answer to a goto reports nothing
    QCOMPARE(rig.driver->do_Preset("SetPreset", "a&camera=9", ""), 1);
    QVERIFY(rig.settle());
    // Setting a preset goes to the config path, unlike the listing and the goto before it.
    QCOMPARE(rig.camera.lastRequest()->path, configPath);
    QCOMPARE(QString::fromLatin1(rig.camera.lastRequest()->rawQuery),
             QStringLiteral("setserverpresetname=a%26camera%3D9&camera=2"));
    // The camera stored the whole text as one name, under the free number 2 between 1 and 12. The
    // "camera=9" inside it did not change the channel.
    QCOMPARE(rig.axis->presets(2).value(2), QStringLiteral("a&camera=9"));
    // No preset 7 exists, so the camera answers with an error text, which the driver passes on as
    // the fault.
    QCOMPARE(rig.driver->do_Preset("RemovePreset", "7", ""), 1);
    QVERIFY(rig.settle());
    QCOMPARE(rig.recorder->lines,
             (QStringList{"1 SetPreset AXIS preset set OK", "-2 RemovePreset Error: preset not found"}));
    // Both calls below are refused before anything is sent, so the count must not change.
    const int sent = rig.camera.requestCount();
    QCOMPARE(rig.driver->do_Preset("SetPreset", "  ", ""), -1);
    QCOMPARE(rig.driver->do_Preset("Home", "1", ""), -1);
    QCOMPARE(rig.recorder->lines.mid(2), (QStringList{"-2 SetPreset AXIS: missing preset name or number",
                                                      "-2 Preset AXIS: unsupported preset action: Home"}));
    QTest::qWait(100);
    QCOMPARE(rig.camera.requestCount(), sent);
}

// Rows fed to the handler of a driver that is idle with a move held (a PTZ
// dome) or a zoom held (an optics camera): the signals, the first request
// the driver sends afterwards (its own follow-up query, or the held command
// when the answer replays it), and whether the held command goes out.
void TestAxisPtz::handler_data()
{
    QTest::addColumn<bool>("optics");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("response");
    QTest::addColumn<QStringList>("expected");
    // An empty text means that no request follows at all.
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("replayed");
    // The held move has x = 10, while the move sent before it has x = 20, so this line can only
    // come from the held one.
    const QString move = QStringLiteral("GET ") + ptzPath
                         + QStringLiteral("?continuouspantiltmove=10,0&continuouszoommove=0&camera=1");
    // Shortened on purpose: the test cuts the real request down to this text, because the
    // magnification in its body depends on the row.
    const QString zoom = QStringLiteral("POST ") + opticsPath + QStringLiteral(" setMagnification");
    const QString readBack = QStringLiteral("POST ") + opticsPath + QLatin1Char(' ') + body("getOptics");
    const QString page401 = QStringLiteral("  \n<html><head><title>401 Unauthorized</title></head></html>");
    const QString page404 = QString::fromLatin1(SimCameraAxis::page404());
    // An empty answer to a move is the normal success. It reports nothing and does not release the
    // held command.
    QTest::newRow("move: empty") << false << 1 << "PTZ:ContinuousMove" << "" << QStringList{} << "" << false;
    // An error text after a move is not reported, yet the held command goes out, unlike after an
    // empty answer.
    QTest::newRow("move: error text") << false << 1 << "PTZ:ContinuousMove" << "Error: out of range"
                                      << QStringList{} << move << true;
    QTest::newRow("move: 401 page") << false << 1 << "PTZ:ContinuousMove" << page401
                                    << QStringList{"-2 Auth 401 Unauthorized"} << move << true;
    // The page is reported under the full label of the request, "PTZ:clic", not under the bare
    // type.
    QTest::newRow("move: 404 page") << false << 1 << "PTZ:clic" << page404
                                    << QStringList{"-2 PTZ:clic HTTP/HTML error response"} << move << true;
    // A failed request with a text stays silent and replays the held command; the next row,
    // without a text, does the opposite on both counts.
    QTest::newRow("move: time-out") << false << -1 << "PTZ:ContinuousMove" << "Timeout was reached"
                                    << QStringList{} << move << true;
    QTest::newRow("move: no text") << false << -1 << "PTZ:ContinuousMove" << ""
                                   << QStringList{"-2 PTZ:ContinuousMove Transport error"} << "" << false;
    // "preset=foo" has no number and is left out, so the count is 2.
    QTest::newRow("list") << false << 1 << "ListPresets" << "presetposno1=Home\r\npresetposno12= Door\r\npreset=foo"
                          << QStringList{"presets 1=Home,12=Door ", "1 ListPresets AXIS presets listed (2)"} << move
                          << true;
    // The command is matched without regard to case and reported in its standard spelling.
    QTest::newRow("list: Error line") << false << 1 << "listpresets" << "Error: no PTZ"
                                      << QStringList{"-2 ListPresets Error: no PTZ"} << move << true;
    // One NG line spoils the whole answer: no list is emitted, although the first line is a good
    // preset, and the fault carries the complete trimmed text.
    QTest::newRow("list: NG second line") << false << 1 << "ListPresets" << "presetposno1=A\nNG\n"
                                          << QStringList{"-2 ListPresets presetposno1=A\nNG"} << move << true;
    QTest::newRow("list: 404 page") << false << 1 << "ListPresets" << page404
                                    << QStringList{"-2 ListPresets HTTP/HTML error response"} << move << true;
    // An empty list or goto answer gives no message and leaves the command held. An empty answer
    // to a set or remove counts as success, is reported and releases it.
    QTest::newRow("list: empty") << false << 1 << "ListPresets" << "" << QStringList{} << "" << false;
    QTest::newRow("goto: empty") << false << 1 << "GotoPreset" << "" << QStringList{} << "" << false;
    QTest::newRow("goto: text") << false << 1 << "GotoPreset" << "ok"
                                << QStringList{"1 GotoPreset AXIS preset goto OK"} << move << true;
    QTest::newRow("set: empty") << false << 1 << "SetPreset" << ""
                                << QStringList{"1 SetPreset AXIS preset set OK"} << move << true;
    QTest::newRow("remove: empty") << false << 1 << "RemovePreset" << ""
                                   << QStringList{"1 RemovePreset AXIS preset remove OK"} << move << true;
    QTest::newRow("remove: error") << false << 1 << "RemovePreset" << "Error: preset not found"
                                   << QStringList{"-2 RemovePreset Error: preset not found"} << move << true;
    // The answer supplies the maximum without a message, and the held zoom goes out next.
    QTest::newRow("optics: max") << true << 1 << "OpticsGetCapabilities2"
                                 << R"({"data":{"optics":[{"opticsId":"0","maxMagnification":12}]}})"
                                 << QStringList{} << zoom << true;
    // A magnification below 1 is accepted as an answer without a report, and the held zoom still
    // follows.
    QTest::newRow("optics: read back") << true << 1 << "OpticsGetOptics"
                                       << R"({"data":{"optics":[{"magnification":0.5}]}})" << QStringList{} << zoom
                                       << true;
    // The read-back comes first and the held zoom after it, so the zoom starts from the
    // magnification that the camera really has.
    QTest::newRow("optics: set answered") << true << 1 << "OpticsSetMagnification" << R"({"data":{}})"
                                          << QStringList{} << readBack << true;
    // After a failed set there is nothing to read back, so the held zoom goes out directly.
    QTest::newRow("optics: failed set") << true << -1 << "OpticsSetMagnification" << "Couldn't connect to server"
                                        << QStringList{} << zoom << true;
    // The camera's own message is put into the fault; the rows below get the reader's texts
    // instead.
    QTest::newRow("optics: error message") << true << 1 << "OpticsGetOptics"
                                           << R"({"error":{"code":2104,"message":"Busy"}})"
                                           << QStringList{"-2 OpticsGetOptics AXIS optics failed: Busy"} << zoom
                                           << true;
    QTest::newRow("optics: error number") << true << 1 << "OpticsGetOptics" << R"({"error":3})"
                                          << QStringList{"-2 OpticsGetOptics AXIS optics failed: Axis JSON error"}
                                          << zoom << true;
    QTest::newRow("optics: not JSON") << true << 1 << "OpticsSetMagnification" << "Error"
                                      << QStringList{"-2 OpticsSetMagnification AXIS optics failed: Invalid JSON"}
                                      << zoom << true;
    QTest::newRow("optics: no data") << true << 1 << "OpticsGetOptics" << R"({"apiVersion":"1.2"})"
                                     << QStringList{"-2 OpticsGetOptics AXIS optics failed: No data field"} << zoom
                                     << true;
}

void TestAxisPtz::handler()
{
    QFETCH(bool, optics);
    QFETCH(int, status);
    QFETCH(QString, command);
    QFETCH(QString, response);
    QFETCH(QStringList, expected);
    QFETCH(QString, next);
    QFETCH(bool, replayed);
    const QString move = QStringLiteral("GET ") + ptzPath
                         + QStringLiteral("?continuouspantiltmove=10,0&continuouszoommove=0&camera=1");
    const QString zoom = QStringLiteral("POST ") + opticsPath + QStringLiteral(" setMagnification");
    Rig rig(optics ? Mode::Optics : Mode::PtzCgi);
    QVERIFY(rig.start());
    // The optics rig has to probe, because that is how the driver learns that the camera zooms
    // through optics. The dome is ready without it. The empty zoom factor leaves z unscaled.
    rig.make(optics, QStringLiteral("1"), QString());
    QVERIFY(rig.settle());
    // A first command answered with an empty 204 leaves the second one held.
    rig.axis->scriptAnswer(optics ? opticsPath : ptzPath, 204, QByteArray());
    // On the dome the two moves differ in x, 20 and then 10, so the held one can be told apart. On
    // optics both are the same zoom at z = 50.
    const float a = optics ? 0 : 20, b = optics ? 0 : 10, z = optics ? 50 : 0;
    QCOMPARE(rig.driver->do_PTZ("ContinuousMove", optics, -1, -1, 1, a, 0, z, -1, -1), 1);
    QCOMPARE(rig.driver->do_PTZ("ContinuousMove", optics, -1, -1, 1, b, 0, z, -1, -1), 1);
    QVERIFY(rig.settle());
    // The rows depend on this starting point: idle, with one command held.
    QVERIFY(rig.driver->hasPendingRequest());
    // From here on the log holds only what the handler call sets off.
    rig.camera.clearRequests();
    rig.recorder->lines.clear();

    // Called directly with the row's answer while no request is in flight, so rare answers can be
    // tested without a camera that gives them.
    rig.driver->on_request_finished_ex(status, command, response);
    // Compared before the event loop runs, so these messages must come from inside the handler
    // call.
    QCOMPARE(rig.recorder->lines, expected);
    QVERIFY(rig.settle());
    // A replayed command may itself start a follow-up, so the driver is given a pause and checked
    // again.
    QTest::qWait(100);
    QVERIFY(rig.settle());
    QStringList sent = requestLines(rig.camera);
    for (QString &line : sent) {
        // The body holds a computed magnification, so the line is reduced to the fixed text used
        // in the rows. The read-back lines stay complete.
        if (line.contains(QLatin1String("\"setMagnification\"")))
            line = zoom;
    }
    // value(0) gives an empty string for an empty list, which matches the rows where nothing is
    // sent.
    QCOMPARE(sent.value(0), next);
    QCOMPARE(sent.contains(optics ? zoom : move), replayed);
    // A command that went out must have left the held place, and one that did not must still be
    // there, neither lost nor sent twice.
    QCOMPARE(rig.driver->hasPendingRequest(), !replayed);
}

// The driver and camera need an event loop for their network traffic and timers but no windows, so
// a core application is enough.
QTEST_GUILESS_MAIN(TestAxisPtz)
#include "tst_axisptz.moc"
