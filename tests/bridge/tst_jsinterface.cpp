/*
 * Drives the bridge object by sending it the JSON messages a web page would send, then checks what
 * comes out: exact log lines, the overlay registry, the geometry and visibility of the canvases,
 * and the messages sent back through signalmesg. Test functions that use a TestPage build their
 * own, so no overlay outlives its row. Data flows from a fixture through page.send to the bridge,
 * which acts on the fake host; the return path is watched with signal spies. Where a test captures
 * the log or spies on signals after loading overlays, the order matters, because the loads produce
 * output of their own.
 */
#include "jsinterface.h"

#include "../support/logcapture.h"
#include "canvas.h"
#include "../support/testpage.h"
#include "nativeptzinterface.h"
#include "videoplugin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

// The web-channel object: dispatch and the overlay messages against a fake view.
class TestJsInterface : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name: one ending in _data is not run as a test but fills the
    // table for the slot without the suffix, which then runs once per row. Renaming one of a pair
    // without the other separates the test from its rows.
    void dispatch_data();
    void dispatch();
    void foreignPageGetsNothing();
    void sendState();
    void pageTextInTheLog_data();
    void pageTextInTheLog();
    void startTime_data();
    void startTime();
    void windowFlags();
    void load_data();
    void load();
    void loadAgainReplaces();
    void unloadHideShow_data();
    void unloadHideShow();
    void snapshot_data();
    void snapshot();
    void videoControl_data();
    void videoControl();
    void ptzControl_data();
    void ptzControl();
    void pluginsPosition();
    void overlayMessagesReachThePage();
    void producerOnAnotherThread();
};

namespace {

QJsonObject json(const QString &text)
{
    // A parse error gives an empty object here, so it meets the check below just as a literal {}
    // would.
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    // Without this stop, a typo in a fixture would send a message with no type, which the bridge
    // ignores silently, and tests expecting no effect would pass for the wrong reason.
    if (o.isEmpty())
        qFatal("bad fixture %s", qPrintable(text));
    return o;
}

// A page overlay message on a closed loopback port: the canvas never gets a frame.
QJsonObject load_message(int id, double left = 10.9, double top = 20)
{
    // The width is fractional on purpose, like the default left: the geometry tests expect 320.9
    // to become 320 and 10.9 to become 10, so the fraction is dropped, not rounded.
    QJsonObject m = json(QStringLiteral(R"({"mesg_type":"video_overlay_load","proto":"http","ip":"127.0.0.1",
        "videoport":9,"url":"/wzstream?codec=h264","width":320.9,"height":240})"));
    m.insert(QStringLiteral("video_id"), id);
    m.insert(QStringLiteral("left"), left);
    m.insert(QStringLiteral("top"), top);
    return m;
}

} // namespace

void TestJsInterface::dispatch_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    // Types that have a real handler. The loop below gives a row expecting the "no handler" line
    // to any accepted type that is not in this list.
    const QStringList handled = {QStringLiteral("video_overlay_load"), QStringLiteral("video_overlay_unload"),
                                 QStringLiteral("video_overlay_hide"), QStringLiteral("video_overlay_show"),
                                 QStringLiteral("video_overlay_snapshot"), QStringLiteral("video_control"),
                                 QStringLiteral("ptz_control"), QStringLiteral("video_plugins_position"),
                                 QStringLiteral("audio_play"), QStringLiteral("audio_stream_playing"),
                                 QStringLiteral("audio_recording"), QStringLiteral("joystick_control"),
                                 QStringLiteral("external_keypad"),
                                 QStringLiteral("raw_video_download"), QStringLiteral("archive_download"),
                                 QStringLiteral("wzdata_direct_download"), QStringLiteral("video_export"),
                                 QStringLiteral("get_browsers_list"), QStringLiteral("http_redirection"),
                                 QStringLiteral("active_session_windows"), QStringLiteral("set_url_to_window")};
    // The order counts, since the lists are compared element by element: a type added to the
    // bridge must be added here at the same position.
    const QStringList expected = {
        "video_overlay_load", "video_overlay_unload", "video_overlay_hide", "video_overlay_show",
        "video_overlay_snapshot", "raw_video_download", "archive_download", "wzdata_direct_download",
        "video_export", "get_browsers_list", "http_redirection", "video_control", "ptz_control",
        "audio_play", "audio_stream_playing", "audio_recording", "joystick_control",
        "external_keypad", "active_session_windows", "set_url_to_window", "video_plugins_position"};
    QCOMPARE(JsInterface::message_types(), expected);
    for (const QString &type : expected) {
        if (!handled.contains(type))
            QTest::newRow(qPrintable(type)) << QStringLiteral("{\"mesg_type\":\"%1\"}").arg(type)
                                            << QStringLiteral("[INFO] JSInterface :: %1 :: no handler").arg(type);
    }
    // The trailing space belongs to the expected text, because the test looks for a whole line
    // equal to it. Nothing follows the colon as the message carries no timestamp.
    QTest::newRow("load") << R"({"mesg_type":"video_overlay_load"})"
                          << "[INFO] JSInterface :: video_overlay_load :: is reload timestamp exist : ";
    QTest::newRow("snapshot") << R"({"mesg_type":"video_overlay_snapshot"})"
                              << "[ERROR] JSInterface :: snapshot :: plugin not found";
    // The message has no video_id, and the -1 at the end of the line shows the id that the handler
    // falls back to.
    QTest::newRow("video_control") << R"({"mesg_type":"video_control"})"
                                   << "[WARN] JSInterface :: video control :: id not found :: -1";
    QTest::newRow("ptz_control") << R"({"mesg_type":"ptz_control"})" << "[INFO] JSInterface :: ptz_control";
    QTest::newRow("position") << R"({"mesg_type":"video_plugins_position"})"
                              << "[INFO] JSInterface :: MESG value (jsonobject) :: video_plugins_position";
    // Messages that end before any dialog opens.
    QTest::newRow("raw_video_download") << R"({"mesg_type":"raw_video_download","destination_dir":".."})"
                                        << "[ERROR] JSInterface :: rawvideo download :: directory null or empty";
    // An id containing a slash ends with the same line as the ".." directory above, so neither
    // gets as far as a dialog.
    QTest::newRow("archive_download") << R"({"mesg_type":"archive_download","archive_id":"a/b"})"
                                      << "[ERROR] JSInterface :: wzarchive download :: directory null or empty";
    QTest::newRow("wzdata_direct_download") << R"({"mesg_type":"wzdata_direct_download","default_name":".."})"
                                            << "[ERROR] JSInterface :: wzdata download :: default name refused";
    QTest::newRow("video_export") << R"({"mesg_type":"video_export"})"
                                  << "[ERROR] JSInterface :: video export :: video parameters not defined";
    QTest::newRow("get_browsers_list") << R"({"mesg_type":"get_browsers_list"})"
                                       << "[INFO] JSInterface :: get browsers list";
    QTest::newRow("http_redirection") << R"({"mesg_type":"http_redirection","browser":"other"})"
                                      << "[INFO] JSInterface :: redirection HTTP";
    QTest::newRow("set_url_to_window") << R"({"mesg_type":"set_url_to_window"})"
                                       << "[WARN] JSInterface :: MESG value (jsonobject) :: set_url_to_window :: "
                                          "wrong id parameters ";
    // Type names are matched with their case, so this spelling is unknown although its lower-case
    // form is handled.
    QTest::newRow("other case") << R"({"mesg_type":"Video_Overlay_Load"})"
                                << "[ERROR] JSInterface :: Unknown type Video_Overlay_Load";
    QTest::newRow("unknown") << R"({"mesg_type":"nope"})" << "[ERROR] JSInterface :: Unknown type nope";
    // A type that is not text, is missing or is empty is dropped without a log line, unlike an
    // unknown name, which is reported. The empty expected line stands for that silence.
    QTest::newRow("numeric type") << R"({"mesg_type":12})" << QString();
    QTest::newRow("no type") << R"({"video_id":1})" << QString();
    QTest::newRow("empty type") << R"({"mesg_type":""})" << QString();
}

void TestJsInterface::dispatch()
{
    QFETCH(QString, message);
    QFETCH(QString, line);
    TestPage<> page;
    // Capturing starts after the page is built, so lines logged during its construction cannot
    // upset the rows that expect no output.
    LogCapture log;
    page.send(json(message));
    // With no expected line the whole log must be empty. Otherwise one captured line must equal
    // the expected one, and other lines may surround it; on failure the full log is printed.
    if (line.isEmpty())
        QCOMPARE(log.texts(), QStringList());
    else
        QVERIFY2(log.texts().contains(line), qPrintable(log.text()));
}

void TestJsInterface::foreignPageGetsNothing()
{
    TestPage<> page;
    // Turns off the host's mark for a page of its own server before anything is sent. Both
    // directions are then checked: messages and log text coming from the page, and state going to
    // it.
    page.host.server_page = false;
    QSignalSpy toPage(page.bridge, &JsInterface::signalmesg);
    LogCapture log;
    page.send(load_message(1));
    // An id of -1 unloads all overlays on an accepted page, so an empty unloaded list shows that
    // the message was stopped before it reached the host.
    page.send(json(R"({"mesg_type":"video_overlay_unload","video_id":-1})"));
    page.bridge->log(QStringLiteral("hello"));
    page.bridge->send_state(QStringLiteral("joystick_control"), QStringLiteral("joystick unload"));
    QVERIFY(page.host.registry.is_empty());
    QVERIFY(page.host.unloaded.isEmpty());
    QCOMPARE(toPage.count(), 0);
    QVERIFY(!log.has(QStringLiteral("video_overlay_load ::")));
    QVERIFY(!log.has(QStringLiteral("LOG value")));
}

void TestJsInterface::sendState()
{
    TestPage<> page;
    QSignalSpy toPage(page.bridge, &JsInterface::signalmesg);
    page.bridge->send_state(QStringLiteral("joystick_control"), QStringLiteral("joystick unload"));
    QCOMPARE(toPage.count(), 1);
    // The first index picks the emission, the second its argument. Comparing whole objects also
    // fails on an extra key.
    const QJsonObject m = toPage.at(0).at(0).toJsonObject();
    QCOMPARE(m, json(R"({"mesg_type":"joystick_control","state":"joystick unload"})"));
}

void TestJsInterface::pageTextInTheLog_data()
{
    QTest::addColumn<bool>("asLog");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    // Only the secret's value is masked, in JSON text as well as in key=value text; the key and
    // the text around it stay readable.
    QTest::newRow("log json password")
        << true << R"({"onvif_password":"hunter2"})"
        << R"([INFO] JSInterface :: LOG value (string) {"onvif_password":"****"})";
    QTest::newRow("mesg text password") << false << "direct_ptz_password=hunter2 ok"
                                        << "[INFO] JSInterface :: MESG value (string) direct_ptz_password=**** ok";
    // The line break becomes a space, so page text cannot start a log line of its own: "x", break,
    // "[ERROR] MAIN" stays inside one INFO line.
    QTest::newRow("log forged line") << true << "x\n[ERROR] MAIN :: forged"
                                     << "[INFO] JSInterface :: LOG value (string) x [ERROR] MAIN :: forged";
}

void TestJsInterface::pageTextInTheLog()
{
    QFETCH(bool, asLog);
    QFETCH(QString, text);
    QFETCH(QString, line);
    TestPage<> page;
    QSignalSpy toPage(page.bridge, &JsInterface::signalmesg);
    LogCapture log;
    if (asLog)
        page.bridge->log(text);
    else
        page.bridge->mesg(text);
    // Comparing with a one-element list proves that the text gave exactly one line, which a search
    // for the line would not.
    QCOMPARE(log.texts(), QStringList{line});
    QVERIFY(!log.has(QStringLiteral("hunter2")));
    QCOMPARE(toPage.count(), 0);
}

void TestJsInterface::startTime_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<QString>("expected");
    // The rewritten value is this time with its separators and milliseconds removed: 2024-03-05
    // 14:02:03.250 becomes 20240305140203.
    const QString ts = QStringLiteral("2024-03-05 14:02:03.250");
    QTest::newRow("playback rewritten")
        << "/playback?cam=1&starttime=20230101000000&speed=1" << ts
        << "/playback?cam=1&starttime=20240305140203&speed=1";
    // With a repeated parameter only the last one is replaced; the first keeps its value 1.
    QTest::newRow("last starttime part wins")
        << "/playback?starttime=1&cam=2&starttime=2" << ts << "/playback?starttime=1&cam=2&starttime=20240305140203";
    // From here on an empty result means that there is nothing to rewrite: the path is not
    // /playback in that exact case, the timestamp is missing or unreadable, or the address has no
    // starttime.
    QTest::newRow("no playback") << "/live?starttime=20230101000000" << ts << QString();
    QTest::newRow("Playback other case") << "/Playback?starttime=2023" << ts << QString();
    QTest::newRow("no timestamp") << "/playback?starttime=2023" << QString() << QString();
    QTest::newRow("timestamp does not parse") << "/playback?starttime=2023" << "yesterday" << QString();
    QTest::newRow("no starttime part") << "/playback?cam=1" << ts << QString();
}

void TestJsInterface::startTime()
{
    QFETCH(QString, url);
    QFETCH(QString, timestamp);
    QFETCH(QString, expected);
    QCOMPARE(JsInterface::rewrite_starttime(url, timestamp), expected);
}

void TestJsInterface::windowFlags()
{
    // The flags are compared as whole integers, so one added or lost flag fails the test. The xcb
    // platform has a value of its own, while the other two names share one.
    QCOMPARE(int(VideoPlugin::window_flags(QStringLiteral("xcb"))), 0x80B);
    QCOMPARE(int(VideoPlugin::window_flags(QStringLiteral("offscreen"))), 0x80D);
    QCOMPARE(int(VideoPlugin::window_flags(QStringLiteral("wayland"))), 0x80D);
}

void TestJsInterface::load_data()
{
    QTest::addColumn<bool>("hasOrigin");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<double>("left");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QRect>("geometry");
    // The expected position is the page's position plus the host's origin, here 100 and 50: left
    // 10.9 becomes 10 and gives 110, top 20 gives 70.
    QTest::newRow("placed and shown") << true << false << 10.9 << true << true << QRect(110, 70, 320, 240);
    QTest::newRow("hidden window") << true << true << 10.9 << true << false << QRect(110, 70, 320, 240);
    QTest::newRow("no page origin") << false << false << 10.9 << false << false << QRect();
    // 1e12 does not fit in an int, so the load is refused as a whole instead of being placed at a
    // converted value.
    QTest::newRow("left beyond int") << true << false << 1e12 << false << false << QRect();
}

void TestJsInterface::load()
{
    QFETCH(bool, hasOrigin);
    QFETCH(bool, hidden);
    QFETCH(double, left);
    QFETCH(bool, registered);
    QFETCH(bool, visible);
    QFETCH(QRect, geometry);
    TestPage<> page;
    // The host must be set up before the load is sent, because the handler places and shows the
    // overlay while it deals with the message.
    page.host.has_origin = hasOrigin;
    page.host.hidden = hidden;
    LogCapture log;
    page.send(load_message(4, left));
    QCOMPARE(page.host.registry.has_video_plugin(4), registered);
    if (!registered) {
        // Nothing refers to it any more: it is gone, not leaked.
        QCOMPARE(log.count(QStringLiteral("[INFO] VideoPlugin :: destroy 4")), 1);
        return;
    }
    Canvas *c = page.canvas(4);
    QVERIFY(c);
    QCOMPARE(c->geometry(), geometry);
    QCOMPARE(c->isVisible(), visible);
    // The canvas is a top-level window that still has the host as its parent, so its geometry is
    // not relative to the host. That is why the origin has to be added.
    QVERIFY(c->isWindow());
    QCOMPARE(c->parentWidget(), &page.host);
    QCOMPARE(log.has(QStringLiteral("parent not visible, do not show plugin")), hidden);
}

void TestJsInterface::loadAgainReplaces()
{
    TestPage<> page;
    page.send(load_message(7));
    VideoPlugin *first = page.host.registry.get_video_plugin(7);
    QVERIFY(first);
    // Started after the first load, so the single destroy line counted below comes from the
    // replacement.
    LogCapture log;
    page.send(load_message(7, 50));
    // The host is told of the unload once, for the old overlay. With one entry left in the
    // registry and x at 150 (50 plus the origin's 100), the survivor is the new one.
    QCOMPARE(page.host.unloaded, QList<int>{7});
    QCOMPARE(page.host.registry.video_plugin_count(), 1);
    QCOMPARE(log.count(QStringLiteral("[INFO] VideoPlugin :: destroy 7")), 1);
    QCOMPARE(page.canvas(7)->x(), 150);
}

void TestJsInterface::unloadHideShow_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<int>>("unloaded");
    QTest::addColumn<QList<bool>>("visible");
    // Expected visibility by overlay: index 0 is id 1 and index 1 is id 2. This value means that
    // the message changed nothing.
    const QList<bool> both{true, true};
    QTest::newRow("unload one") << R"({"mesg_type":"video_overlay_unload","video_id":2})" << QList<int>{2}
                                << QList<bool>{true, false};
    // Only -1 means all overlays. It is recorded as a single -1, not as one entry for each view; a
    // missing id or -2 touches nothing.
    QTest::newRow("unload all") << R"({"mesg_type":"video_overlay_unload","video_id":-1})" << QList<int>{-1}
                                << QList<bool>{false, false};
    QTest::newRow("unload absent id") << R"({"mesg_type":"video_overlay_unload"})" << QList<int>() << both;
    QTest::newRow("unload -2") << R"({"mesg_type":"video_overlay_unload","video_id":-2})" << QList<int>() << both;
    QTest::newRow("hide one") << R"({"mesg_type":"video_overlay_hide","video_id":1})" << QList<int>()
                              << QList<bool>{false, true};
    QTest::newRow("hide all") << R"({"mesg_type":"video_overlay_hide","video_id":-1})" << QList<int>()
                              << QList<bool>{false, false};
    QTest::newRow("hide -2") << R"({"mesg_type":"video_overlay_hide","video_id":-2})" << QList<int>() << both;
    // An id given as text is not converted to a number, so "1" does not hide overlay 1.
    QTest::newRow("hide id as text") << R"({"mesg_type":"video_overlay_hide","video_id":"1"})" << QList<int>()
                                     << both;
    QTest::newRow("hide unknown id") << R"({"mesg_type":"video_overlay_hide","video_id":9})" << QList<int>()
                                     << both;
}

void TestJsInterface::unloadHideShow()
{
    QFETCH(QString, message);
    QFETCH(QList<int>, unloaded);
    QFETCH(QList<bool>, visible);
    TestPage<> page;
    page.send(load_message(1));
    page.send(load_message(2, 400));
    page.send(json(message));
    QCOMPARE(page.host.unloaded, unloaded);
    for (int id : {1, 2}) {
        Canvas *c = page.canvas(id);
        // An unloaded overlay has no canvas, so a null pointer counts as not visible; the null
        // check must come first.
        QCOMPARE(c != nullptr && c->isVisible(), visible.at(id - 1));
    }
    if (message.contains(QLatin1String("hide"))) {
        // The same message is sent again with "hide" turned into "show", keeping its id. Both
        // overlays must then be visible, also in the rows whose id matched nothing.
        page.send(json(QString(message).replace(QLatin1String("hide"), QLatin1String("show"))));
        for (int id : {1, 2})
            QVERIFY(page.canvas(id)->isVisible());
    }
}

void TestJsInterface::snapshot_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("upload");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("address");
    QTest::newRow("displayed picture") << "" << "/cgi-bin/snapshot.php?cam=1" << "snapshot"
                                       << "https://127.0.0.1:8443/cgi-bin/snapshot.php?cam=1";
    QTest::newRow("full") << "full" << "/up" << "snapshot_full" << "https://127.0.0.1:8443/up";
    // The type is compared with its case, so "Full" takes the path of the displayed picture.
    QTest::newRow("Full is not full") << "Full" << "/up" << "snapshot" << "https://127.0.0.1:8443/up";
    // The upload path is joined to the server's address. Text starting with @ would turn that
    // address into user info, and // would name another host, so both are refused and neither
    // signal is emitted.
    QTest::newRow("user info host") << "" << "@evil.example/up" << "" << "";
    QTest::newRow("scheme-relative host") << "full" << "//evil.example/up" << "" << "";
}

void TestJsInterface::snapshot()
{
    QFETCH(QString, type);
    QFETCH(QString, upload);
    QFETCH(QString, signal);
    QFETCH(QString, address);
    TestPage<> page;
    page.send(load_message(3));
    VideoPlugin *p = page.host.registry.get_video_plugin(3);
    QSignalSpy shot(p, &VideoPlugin::snapshot);
    QSignalSpy full(p, &VideoPlugin::snapshot_full);
    LogCapture log;
    QJsonObject m{{"mesg_type", "video_overlay_snapshot"}, {"video_id", 3}, {"snapshot_upload_uri", upload}};
    // Without a type the key is left out altogether, which tests the default and not an empty
    // value.
    if (!type.isEmpty())
        m.insert(QStringLiteral("snapshot_type"), type);
    page.send(m);
    QCOMPARE(shot.count(), signal == QLatin1String("snapshot") ? 1 : 0);
    QCOMPARE(full.count(), signal == QLatin1String("snapshot_full") ? 1 : 0);
    if (signal.isEmpty()) {
        QVERIFY(log.has(QStringLiteral("[ERROR] JSInterface :: snapshot :: upload uri refused")));
        return;
    }
    // The counts above prove that just one of the two spies holds an emission, so whichever is not
    // empty has the arguments.
    const QList<QVariant> args = (shot.isEmpty() ? full : shot).at(0);
    QCOMPARE(args.at(0).toString(), QStringLiteral("S3551ONKEY0123"));
    QCOMPARE(args.at(1).toString(), address);
}

void TestJsInterface::videoControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("step");
    // The word in the message and the step it starts are opposites: "play" leads to setPause and
    // "pause" to setStart. Swapping them to match the words breaks these rows.
    QTest::newRow("play pauses") << "play" << "] :: setPause";
    QTest::newRow("pause resumes") << "pause" << "] :: setStart";
    QTest::newRow("other") << "stop" << "";
}

void TestJsInterface::videoControl()
{
    QFETCH(QString, control);
    QFETCH(QString, step);
    TestPage<> page;
    page.send(load_message(5));
    LogCapture log;
    page.send(QJsonObject{{"mesg_type", "video_control"}, {"control", control}, {"video_id", 5}});
    // For the "other" row the step is empty, so both comparisons expect zero lines.
    QCOMPARE(log.matching(QStringLiteral("] :: setPause")).size(), step.endsWith(QLatin1String("setPause")) ? 1 : 0);
    QCOMPARE(log.matching(QStringLiteral("] :: setStart")).size(), step.endsWith(QLatin1String("setStart")) ? 1 : 0);
}

void TestJsInterface::ptzControl_data()
{
    QTest::addColumn<int>("overlays");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("received");
    // With overlays 5 and -3 loaded, -1 picks the lowest id, which is -3. A negative id can thus
    // belong to a real overlay, and -1 is not an id to look up here.
    QTest::newRow("lowest id for -1") << 2 << R"({"plugin_id":-1,"ptz":"1,0,0","type":"continuous"})"
                                      << QStringList{"-3 ContinuousMove"};
    // A relative command reaches the driver as written, whereas the continuous "1,0,0" arrives
    // under the name ContinuousMove.
    QTest::newRow("given id") << 2 << R"({"plugin_id":5,"ptz":"zoom_in","type":"relative"})"
                              << QStringList{"5 zoom_in"};
    QTest::newRow("unknown id") << 2 << R"({"plugin_id":9,"ptz":"1,0,0","type":"continuous"})" << QStringList{};
    QTest::newRow("no overlay") << 0 << R"({"ptz":"1,0,0","type":"continuous"})" << QStringList{};
    QTest::newRow("no type") << 2 << R"({"ptz":"1,0,0"})" << QStringList{};
}

void TestJsInterface::ptzControl()
{
    QFETCH(int, overlays);
    QFETCH(QString, message);
    QFETCH(QStringList, received);
    // A camera driver that records the commands of the view it belongs to.
    class Driver : public NativePTZInterface
    {
    public:
        Driver(int id, QStringList *calls) : id(id), calls(calls) {}
        int do_PTZ(QString command, bool, int, int, int, float, float, float, int, int) override
        {
            // Records the id with the command, as in "5 zoom_in", so that a command sent to the
            // wrong view shows up. The numeric arguments are not recorded.
            calls->append(QString::number(id) + QLatin1Char(' ') + command);
            return 1;
        }
        int id;
        QStringList *calls;
    };
    TestPage<> page;
    QStringList calls;
    if (overlays) {
        page.send(load_message(5));
        // Loaded after id 5, so choosing the first overlay loaded instead of the lowest id would
        // fail.
        page.send(load_message(-3, 400));
        page.canvas(5)->ptz_control()->set_ptz_driver(new Driver(5, &calls));
        page.canvas(-3)->ptz_control()->set_ptz_driver(new Driver(-3, &calls));
    }
    LogCapture log;
    QJsonObject m = json(message);
    m.insert(QStringLiteral("mesg_type"), QStringLiteral("ptz_control"));
    page.send(m);
    // The handler logs its entry even in the rows where no driver is called, which tells an
    // ignored command from a message that never arrived.
    QVERIFY(log.has(QStringLiteral("[INFO] JSInterface :: ptz_control")));
    QCOMPARE(calls, received);
}

void TestJsInterface::pluginsPosition()
{
    TestPage<> page;
    // A left of zero and a top of 30 make the offset visible on one axis only: entry 1 at 10.9 and
    // 5 ends at 10 and 35.
    page.host.origin = QRect(0, 30, 800, 600);
    page.send(load_message(1));
    page.send(load_message(2));
    // Hidden first, to show that placing an overlay also makes it visible again.
    page.canvas(2)->hide();
    // Id 9 has no overlay and is passed over without stopping the list. The last entry names id 1
    // again with a left too large for an int; coming after the good entry, it would overwrite that
    // geometry if it were applied.
    page.send(json(R"({"mesg_type":"video_plugins_position","video_plugins":[
        {"id":1,"left":10.9,"top":5,"width":100.9,"height":80},
        {"id":2,"left":0,"top":0,"width":50,"height":50},
        {"id":9,"left":0,"top":0,"width":50,"height":50},
        {"id":1,"left":1e300,"top":0,"width":50,"height":50}]})"));
    QVERIFY(page.host.placed_by_page);
    QCOMPARE(page.canvas(1)->geometry(), QRect(10, 35, 100, 80));
    QCOMPARE(page.canvas(2)->geometry(), QRect(0, 30, 50, 50));
    QVERIFY(page.canvas(2)->isVisible());
}

void TestJsInterface::overlayMessagesReachThePage()
{
    TestPage<> page;
    page.send(load_message(6));
    QSignalSpy toPage(page.bridge, &JsInterface::signalmesg);
    Canvas *c = page.canvas(6);
    // The canvas signals are emitted by hand because no stream runs. They arrive on the same
    // thread, so the three messages can be counted at once without an event loop.
    emit c->onchange_timestamp(QStringLiteral("2024-03-05 14:02:03"), QStringLiteral("25"), QStringLiteral("512"));
    emit c->send_status_message(QStringLiteral("disconnecting"));
    emit c->change_camera_id(6, 42);
    QCOMPARE(toPage.count(), 3);
    // The key names, including the spelling "bandwith", are what the page receives. The ids travel
    // as numbers, while fps and bandwidth stay text.
    QCOMPARE(toPage.at(0).at(0).toJsonObject(),
             json(R"({"mesg_type":"video_timestamp","video_id":6,"timestamp":"2024-03-05 14:02:03","fps":"25","bandwith":"512"})"));
    QCOMPARE(toPage.at(1).at(0).toJsonObject(),
             json(R"({"mesg_type":"plugin_message","message":"disconnecting","video_id":6})"));
    QCOMPARE(toPage.at(2).at(0).toJsonObject(), json(R"({"mesg_type":"camera_switch","plugin_id":6,"camera_id":42})"));
    emit c->hide_all_plugins();
    QVERIFY(!c->isVisible());
    emit c->show_all_plugins();
    QVERIFY(c->isVisible());
}

namespace {

class Producer : public QObject
{
    Q_OBJECT
signals:
    void send_mesg(const QJsonObject &m);

public:
    void burst()
    {
        // The level is the running index, so the receiver can check the order as well as the
        // number of messages.
        for (int i = 0; i < 50; ++i)
            emit send_mesg(QJsonObject{{"mesg_type", "audio_buffer_level"}, {"level", i}});
    }
};

} // namespace

void TestJsInterface::producerOnAnotherThread()
{
    TestPage<> page;
    QSignalSpy toPage(page.bridge, &JsInterface::signalmesg);
    QThread thread;
    Producer producer;
    producer.moveToThread(&thread);
    // The connection type is chosen at each emission: the producer emits on its own thread and the
    // bridge lives on this one, so the calls are queued, and signalmesg is emitted here, where the
    // spy is.
    connect(&producer, &Producer::send_mesg, page.bridge, &JsInterface::recv_mesg_from_cpp);
    thread.start();
    // Runs burst on the producer's thread and waits for it, so all 50 calls are queued when this
    // returns. The thread must already be running, or the wait would never end.
    QMetaObject::invokeMethod(&producer, [&producer] { producer.burst(); }, Qt::BlockingQueuedConnection);
    thread.quit();
    // The thread has to be finished before the locals are destroyed, since a QThread may not be
    // destroyed while it runs.
    thread.wait();
    // The queued calls are delivered only when this thread's event loop runs, which this macro
    // does while it waits; a plain comparison would find none.
    QTRY_COMPARE(toPage.count(), 50);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(toPage.at(i).at(0).toJsonObject(), (QJsonObject{{"mesg_type", "audio_buffer_level"}, {"level", i}}));
}

// Supplies main with the application object that widgets need. The moc file is included below
// because the classes with Q_OBJECT are defined in this source, not in a header.
QTEST_MAIN(TestJsInterface)
#include "tst_jsinterface.moc"
