// The Hanwha driver against the simulated Hanwha camera: the requests of the
// gestures, the busy gate and its stop timer, the false click, presets in
// both list forms, and the verdict on the replies.
#include "hanwhaptz.h"
#include "simcamera.h"
#include "simcamera_hanwha.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Drives a real Hanwhaptz over HTTP against a simulated camera and compares both ends: what the
// camera received and what the driver signalled. Rig holds the pair and writes the driver's
// signals into two string lists, so a whole exchange can be compared at once. A test prepares the
// camera, starts it, creates the driver, sends a gesture or preset and waits for idle before it
// reads any result. do_PTZ() and do_Preset() return at once, 1 for accepted and -1 for refused,
// and the outcome of a request comes later by signal.
const QString controlPath = QStringLiteral("/stw-cgi/ptzcontrol.cgi");
const QString configPath = QStringLiteral("/stw-cgi/ptzconfig.cgi");

// Call start() before make(), which reads the camera's host and port. The signal handlers capture
// this, so a Rig has to stay where it was built.
struct Rig
{
    // A plain pointer kept for the tests' own use. The camera takes ownership on the next line, so
    // it must not be deleted here, and it has to be declared before the camera that is built from
    // it.
    SimCameraHanwha *hanwha = new SimCameraHanwha;
    SimCamera camera{std::unique_ptr<SimCameraPersonality>(hanwha)};
    // Declared after the camera, so it is destroyed first and the driver never outlives the server
    // it talks to.
    std::unique_ptr<Hanwhaptz> driver;
    // Filled by status_message and presetsListed in the order they arrive. An accepted request
    // without a list leaves it empty.
    QStringList lines;     // "<status> <command> <fault>" and "presets … <extra>"
    QStringList finished;  // "<status> <command>"

    bool start() { return camera.start(); }
    void make(const QString &channel, const QString &panTilt = QString(), const QString &zoom = QString())
    {
        driver = std::make_unique<Hanwhaptz>(QStringLiteral("http"), camera.host(), QString::number(camera.port()),
                                             QStringLiteral("admin"), QStringLiteral("secret"), panTilt, zoom,
                                             channel, true, false);
        QObject::connect(driver.get(), &NativePTZInterface::status_message,
                         [this](int status, const QString &command, const QString &fault, const QString &d) {
                             // The three texts go into one arg() call, so a percent sign in a
                             // camera's fault text is not taken for a place marker.
                             lines << QStringLiteral("%1 %2 %3 %4").arg(status).arg(command, fault, d);
                         });
        QObject::connect(driver.get(), &NativePTZInterface::presetsListed,
                         [this](const QList<NativePTZInterface::PresetInfo> &list, const QString &extra) {
                             QStringList items;
                             for (const auto &p : list)
                                 items << p.token + QLatin1Char('|') + p.name + QLatin1Char('|') + p.extra;
                             // The text after the entries is the channel the list was filtered by,
                             // or -1 for no filter.
                             lines << QStringLiteral("presets ") + items.join(QLatin1Char(',')) + QLatin1Char(' ')
                                          + extra;
                         });
        QObject::connect(driver.get(), &NativePTZInterface::send_request_finished_ex,
                         [this](int status, const QString &command, const QString &) {
                             finished << QStringLiteral("%1 %2").arg(status).arg(command);
                         });
    }
    // The count is the total since the camera started, not the number of new requests: a test with
    // three requests passes 1, 2 and 3. The time limit applies to each of the two waits
    // separately.
    bool idleAfter(int requests, int ms = 3000)
    {
        if (!camera.waitForRequest(QString(), ms, requests))
            return false;
        QElapsedTimer t;
        t.start();
        // qWait() runs the event loop, which the driver needs to receive its answer. A plain sleep
        // would keep it busy until the limit.
        while (!driver->isIdle() && t.elapsed() < ms)
            QTest::qWait(10);
        // A short extra wait lets late signals arrive, and the state is read again so that a
        // follow-up request started meanwhile shows up.
        QTest::qWait(30);
        return driver->isIdle();
    }
    // Uses the raw query, so percent-encoding stays visible. At least one request must have
    // arrived before the call.
    QString lastQuery() const { return QString::fromLatin1(camera.lastRequest()->rawQuery); }
};

} // namespace

// Each test function builds its own Rig, so camera state, stored channel and signal lists start
// fresh for every row.
class TestHanwhaPtz : public QObject
{
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void busyGateAndStopTimer();
    void falseClick();
    void presetRequests();
    void presetList_data();
    void presetList();
    void verdict_data();
    void verdict();
};

// channelText is the channel the driver is created with, channel is the one passed with the
// gesture, and channelAfter is what the driver must hold afterwards.
void TestHanwhaPtz::requests_data()
{
    QTest::addColumn<QString>("channelText");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("channel");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("z");
    QTest::addColumn<int>("areaWidth");
    QTest::addColumn<int>("areaHeight");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("channelAfter");
    // A channel given with the gesture wins over the stored one and replaces it: "1" becomes "2".
    QTest::newRow("stop") << "1" << "ContinuousMove" << 2 << 0.f << 0.f << 0.f << -1 << -1
                          << "msubmenu=stop&action=control&OperationType=All&Channel=2" << "2";
    QTest::newRow("move, channel kept") << "" << "ContinuousMove" << 2 << 40.5f << -10.f << 0.f << -1 << -1
                                        << "msubmenu=continuous&action=control&Pan=41&Tilt=-10"
                                           "&NormalizedSpeed=True&Channel=2"
                                        << "2";
    // Channel -1 uses the stored "4" and leaves it unchanged. A zoom of -30 alone is still a move,
    // with Pan and Tilt sent as 0.
    QTest::newRow("stored channel") << "4" << "Joystick_ContinuousMove" << -1 << 0.f << 0.f << -30.f << -1 << -1
                                    << "msubmenu=continuous&action=control&Pan=0&Tilt=0&Zoom=-30"
                                       "&NormalizedSpeed=True&Channel=4"
                                    << "4";
    QTest::newRow("no channel at all") << "" << "STOP" << -1 << 0.f << 0.f << 0.f << -1 << -1
                                       << "msubmenu=stop&action=control&OperationType=All" << "";
    QTest::newRow("right click") << "1" << "right_clic" << 1 << 0.f << 0.f << 0.f << -1 << -1
                                 << "msubmenu=relative&action=control&ZoomPulse=-9999&Channel=1" << "1";
    QTest::newRow("zoomtelemax") << "1" << "zoomtelemax" << 1 << 0.f << 0.f << 0.f << -1 << -1
                                 << "msubmenu=relative&action=control&ZoomPulse=9999&Channel=1" << "1";
    // Channel 0 counts as given, so it is sent and stored as "0". The corners are quarters of the
    // 1920 x 1080 picture used by requests().
    QTest::newRow("area") << "1" << "area" << 0 << 480.f << 270.f << 0.f << 960 << 540
                          << "msubmenu=areazoom&action=control&X1=2500&Y1=2500&X2=7500&Y2=7500&Type=ZoomIn&Channel=0"
                          << "0";
}

void TestHanwhaPtz::requests()
{
    QFETCH(QString, channelText);
    QFETCH(QString, type);
    QFETCH(int, channel);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, z);
    QFETCH(int, areaWidth);
    QFETCH(int, areaHeight);
    QFETCH(QString, query);
    QFETCH(QString, channelAfter);
    Rig rig;
    QVERIFY(rig.start());
    rig.make(channelText);
    // The return value means just that the request was taken; the camera has not answered yet.
    QCOMPARE(rig.driver->do_PTZ(type, false, 1920, 1080, channel, x, y, z, areaWidth, areaHeight), 1);
    QVERIFY(rig.idleAfter(1));
    QCOMPARE(rig.camera.lastRequest()->path, controlPath);
    QCOMPARE(rig.lastQuery(), query);
    QCOMPARE(rig.driver->channelText(), channelAfter);
    QCOMPARE(rig.finished, QStringList{"1 " + type});
    // Success is reported by the finished signal alone, so no status message may appear.
    QCOMPARE(rig.lines, QStringList{});
}

void TestHanwhaPtz::busyGateAndStopTimer()
{
    Rig rig;
    // The late answer holds the first request open while all the refused calls below are made.
    rig.camera.setDelay(300);
    QVERIFY(rig.start());
    rig.make(QStringLiteral("1"));
    QCOMPARE(rig.driver->do_PTZ("ContinuousMove", false, -1, -1, 3, 50, 0, 0, -1, -1), 1);
    // Busy: a move is refused and arms nothing; a stop is refused and arms the timer once.
    QCOMPARE(rig.driver->do_PTZ("ContinuousMove", false, -1, -1, 3, 20, 0, 0, -1, -1), -1);
    QVERIFY(!rig.driver->stopTimerActive());
    // Refused like the move above, but a stop must not get lost, so the driver remembers it and
    // sends it once it is free.
    QCOMPARE(rig.driver->do_PTZ("STOP_PanTilt_ContinuousMove", false, -1, -1, 3, 0, 0, 0, -1, -1), -1);
    QVERIFY(rig.driver->stopTimerActive());
    // Presets and clicks meet the same gate. Neither is sent later, as the list of two commands
    // below shows.
    QCOMPARE(rig.driver->do_Preset("GotoPreset", "1", ""), -1);
    QCOMPARE(rig.driver->do_PTZ("clic", false, -1, 480, 1, 5, 5, 0, -1, -1), -1);
    rig.camera.setDelay(0);
    // The second request is the stop sent by the timer; no call in this test asks for it again.
    QVERIFY(rig.camera.waitForRequest(controlPath, 3000, 2));
    QTRY_VERIFY(rig.driver->isIdle());
    // Leaves time for a stop sent twice to reach the camera before the commands are counted.
    QTest::qWait(400);
    // The stop goes to channel 3, where the movement runs, and not to the channel "1" the driver
    // was created with. The refused move with pan 20 must be missing.
    QCOMPARE(rig.hanwha->lines(), (QStringList{"continuous Pan=50 Tilt=0 NormalizedSpeed=True Channel=3",
                                               "stop OperationType=All Channel=3"}));
    QVERIFY(!rig.hanwha->moving(3));
    QVERIFY(!rig.driver->stopTimerActive());
}

void TestHanwhaPtz::falseClick()
{
    Rig rig;
    QVERIFY(rig.start());
    rig.make(QStringLiteral("1"), QStringLiteral("0.1"));
    // One call leads to two requests: the move towards the click and, a little later, a stop sent
    // by the driver itself. Channel -1 makes both use the stored "1".
    QCOMPARE(rig.driver->do_PTZ("clic", false, 1920, 1080, -1, 1920, 540, 0, -1, -1), 1);
    QVERIFY(rig.camera.waitForRequest(controlPath, 3000, 2));
    const QList<SimCameraHanwha::Command> commands = rig.hanwha->commands();
    // Has to come before the list is indexed, since a failed compare leaves the function.
    QCOMPARE(commands.size(), 2);
    QCOMPARE(commands[0].line, QStringLiteral("continuous Pan=89 Tilt=0 NormalizedSpeed=True Channel=1"));
    QCOMPARE(commands[1].line, QStringLiteral("stop OperationType=All Channel=1"));
    const qint64 gap = commands[1].ms - commands[0].ms;
    // The gap decides how far the camera turns. The lower bound proves that the stop waits, and
    // the upper one leaves room for a slow machine.
    QVERIFY2(gap >= 250 && gap < 800, qPrintable(QString::number(gap)));
    // The camera sees the stop before the driver has its answer, so this check is retried until
    // both results are in.
    QTRY_COMPARE(rig.finished, (QStringList{"1 ContinuousMove", "1 STOP"}));
    QVERIFY(!rig.hanwha->moving(1));
}

void TestHanwhaPtz::presetRequests()
{
    Rig rig;
    // The preset has to exist on channel 0 for the camera to accept the goto below.
    rig.hanwha->setPreset(0, 7, QStringLiteral("Porte"));
    QVERIFY(rig.start());
    rig.make(QStringLiteral("0"));
    QCOMPARE(rig.driver->do_Preset("gotopreset", " 7 ", ""), 1);
    QVERIFY(rig.idleAfter(1));
    // The stored channel "0" is not part of a goto, while the two config requests below do carry
    // it.
    QCOMPARE(rig.lastQuery(), QStringLiteral("msubmenu=preset&action=control&Preset=7"));
    QCOMPARE(rig.finished, QStringList{"1 Preset:GotoPreset"});
    // The name "Lobby" is not used: the request and the camera's own list both show Preset12.
    QCOMPARE(rig.driver->do_Preset("SetPreset", "12", "Lobby"), 1);
    QVERIFY(rig.idleAfter(2));
    QCOMPARE(rig.camera.lastRequest()->path, configPath);
    QCOMPARE(rig.lastQuery(), QStringLiteral("msubmenu=preset&action=add&Preset=12&Name=Preset12&Channel=0"));
    QCOMPARE(rig.hanwha->presets(0).value(12), QStringLiteral("Preset12"));
    // Any token may be removed; it is encoded, so it adds no field.
    QCOMPARE(rig.driver->do_Preset("RemovePreset", "home&Channel=9", ""), 1);
    QVERIFY(rig.idleAfter(3));
    QCOMPARE(rig.lastQuery(),
             QStringLiteral("msubmenu=preset&action=remove&Preset=home%26Channel%3D9&Channel=0"));
    // The one line in the list. It proves that the goto and the set before it raised no status
    // message; "HANWHA" is the last argument of the signal.
    QCOMPARE(rig.lines, QStringList{"-2 Preset:RemovePreset NG\r\nError Code : 602\r\nError Details : Invalid Preset "
                                    "HANWHA"});
    // Refused before anything is sent: two tokens that are not numeric and one unknown action. The
    // request count therefore stays at 3.
    QCOMPARE(rig.driver->do_Preset("GotoPreset", "home", ""), -1);
    QCOMPARE(rig.driver->do_Preset("SetPreset", "Lobby", ""), -1);
    QCOMPARE(rig.driver->do_Preset("Tour", "1", ""), -1);
    QTest::qWait(100);
    QCOMPARE(rig.camera.requestCount(), 3);
    QCOMPARE(rig.driver->channelText(), QStringLiteral("0"));
}

void TestHanwhaPtz::presetList_data()
{
    QTest::addColumn<QString>("channelText");
    QTest::addColumn<int>("format"); // -1: the scripted reply
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // Holds two channels, so a row can show whether the driver filters the reply itself.
    const QByteArray twoChannels = R"({"PTZPresets":[{"Channel":1,"Presets":[{"Preset":1,"Name":"Porte"}]},)"
                                   R"({"Channel":3,"Presets":[{"Preset":2,"Name":"Quai"},{"Preset":4}]}]})";
    QTest::newRow("json, channel 3") << "3" << -1 << twoChannels << "msubmenu=preset&action=view&Channel=3"
                                     << QStringList{"presets 2|Quai|Channel=3,4|Preset4|Channel=3 3"};
    // Without a stored channel the request asks for channel 1, but the reply is not filtered.
    // Presets of channel 3 are listed too, and the last value is -1.
    QTest::newRow("json, no channel text") << "" << -1 << twoChannels << "msubmenu=preset&action=view&Channel=1"
                                           << QStringList{"presets 1|Porte|Channel=1,2|Quai|Channel=3,"
                                                          "4|Preset4|Channel=3 -1"};
    QTest::newRow("text, no channel text")
        << "" << -1 << QByteArray("Channel.0.Preset.5.Name=\r\nChannel.2.Preset.1.Name= Cour \r\n")
        << "msubmenu=preset&action=view&Channel=1"
        << QStringList{"presets 5|Preset5|Channel=0,1|Cour|Channel=2 -1"};
    // The camera builds its own reply here from the presets set in presetList(). The one on
    // channel 1 must not appear.
    QTest::newRow("camera json") << "2" << int(SimCameraHanwha::ListFormat::Json) << QByteArray()
                                 << "msubmenu=preset&action=view&Channel=2"
                                 << QStringList{"presets 1|Entrée|Channel=2,3|Quai|Channel=2 2"};
    QTest::newRow("camera text") << "2" << int(SimCameraHanwha::ListFormat::Text) << QByteArray()
                                 << "msubmenu=preset&action=view&Channel=2"
                                 << QStringList{"presets 1|Entrée|Channel=2,3|Quai|Channel=2 2"};
    QTest::newRow("error in a name: no list")
        << "1" << -1 << QByteArray(R"({"PTZPresets":[{"Channel":1,"Presets":[{"Preset":1,"Name":"Error room"}]}]})")
        << "msubmenu=preset&action=view&Channel=1"
        << QStringList{R"(-2 Preset:ListPresets {"PTZPresets":[{"Channel":1,"Presets":[{"Preset":1,"Name":"Error room"}]}]} HANWHA)"};
    // A refused list gives one status line and no "presets" line.
    QTest::newRow("NG: no list") << "1" << -1 << QByteArray("NG\r\nError Code : 600\r\n")
                                 << "msubmenu=preset&action=view&Channel=1"
                                 << QStringList{"-2 Preset:ListPresets NG\r\nError Code : 600 HANWHA"};
}

void TestHanwhaPtz::presetList()
{
    QFETCH(QString, channelText);
    QFETCH(int, format);
    QFETCH(QByteArray, reply);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    Rig rig;
    rig.hanwha->setPreset(2, 1, QStringLiteral("Entrée"));
    rig.hanwha->setPreset(2, 3, QStringLiteral("Quai"));
    rig.hanwha->setPreset(1, 9, QStringLiteral("Autre"));
    if (format >= 0)
        rig.hanwha->setListFormat(SimCameraHanwha::ListFormat(format));
    else
        rig.hanwha->scriptAnswer(reply);
    QVERIFY(rig.start());
    rig.make(channelText);
    QCOMPARE(rig.driver->do_Preset("ListPresets", "", ""), 1);
    QVERIFY(rig.idleAfter(1));
    QCOMPARE(rig.camera.lastRequest()->path, configPath);
    QCOMPARE(rig.lastQuery(), query);
    QCOMPARE(rig.lines, expected);
}

void TestHanwhaPtz::verdict_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("finished");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("OK") << QByteArray("OK\r\n") << QStringList{"1 ContinuousMove"} << QStringList{};
    QTest::newRow("ok") << QByteArray("ok") << QStringList{"1 ContinuousMove"} << QStringList{};
    QTest::newRow("NG") << QByteArray("NG\r\nError Code : 604\r\n") << QStringList{"-2 ContinuousMove"}
                        << QStringList{"-2 ContinuousMove NG\r\nError Code : 604 HANWHA"};
    QTest::newRow("blank") << QByteArray(" \r\n") << QStringList{"-2 ContinuousMove"}
                           << QStringList{"-2 ContinuousMove Empty response HANWHA"};
    // Text that is neither OK nor NG is left to the general verdict, which accepts "Done" but
    // rejects the "Invalid Parameter" reply in the next row.
    QTest::newRow("other text") << QByteArray("Done") << QStringList{"1 ContinuousMove"} << QStringList{};
    QTest::newRow("Invalid Parameter") << QByteArray("Invalid Parameter: Pan") << QStringList{"-2 ContinuousMove"}
                                       << QStringList{"-2 ContinuousMove Invalid Parameter: Pan HANWHA"};
}

void TestHanwhaPtz::verdict()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, finished);
    QFETCH(QStringList, expected);
    Rig rig;
    rig.hanwha->scriptAnswer(reply);
    QVERIFY(rig.start());
    rig.make(QStringLiteral("1"));
    // A pan of 10 keeps this a real move, so the results differ by the scripted reply alone.
    QCOMPARE(rig.driver->do_PTZ("ContinuousMove", false, -1, -1, 1, 10, 0, 0, -1, -1), 1);
    QVERIFY(rig.idleAfter(1));
    QCOMPARE(rig.finished, finished);
    QCOMPARE(rig.lines, expected);
}

// Gives the tests a QCoreApplication, whose event loop the network and timers need, without any
// window system.
QTEST_GUILESS_MAIN(TestHanwhaPtz)
#include "tst_hanwhaptz.moc"
