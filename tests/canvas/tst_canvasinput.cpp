// Gestures on a live view become PTZ commands: to a camera driver when one is
// usable, else to the recorder's web PTZ.
#include "canvasfixtures.h"
#include "korvanesim.h"
#include "recordingptzdriver.h"
#include "simwebptz.h"

#include <QtTest>

using namespace fixtures;

namespace {


// A move changes no button, so button() is NoButton, while buttons() still reports the left one as
// down; that is what makes the canvas see a drag and not a hover. sendEvent delivers before it
// returns, so successive moves arrive in the order they are written.
void send_move(Canvas *canvas, QPoint p, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(p), canvas->mapToGlobal(QPointF(p)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
}

// The angle delta counts eighths of a degree, so 120 is one notch of an ordinary mouse wheel:
// positive turns away from the user, negative towards. The pixel delta stays null, which leaves
// the angle as the sole source of the zoom direction.
void send_wheel(Canvas *canvas, QPoint p, int delta)
{
    QWheelEvent wheel(QPointF(p), canvas->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &wheel);
}

// A 400 x 300 view of a 400 x 300 stream, page events on.
void start_view(Canvas *canvas, const QStringList &types)
{
    start_fed(canvas, 400, 300);
    // Four bytes a pixel: a row of 400 takes 1600 bytes.
    feed(canvas, plain(400, 300, kBlack), 400, 300, 1600);
    reconfigure(*canvas, [&](ViewConfig &c) {
        c.events_enabled = true;
        c.event_types = types;
    });
    canvas->show();
    QVERIFY(QTest::qWaitForWindowExposed(canvas));
    canvas->grab(); // places the centre circle
}

// The gestures a row scripts.
void play(Canvas *canvas, const QString &gesture)
{
    // Points are in the 400 x 300 view, whose centre is (200, 150). A name that matches no branch
    // sends nothing.
    if (gesture == QLatin1String("hold")) {
        // 180 pixels right of the centre and level with it, so the move that follows is purely
        // horizontal.
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(380, 150));
        QTest::qWait(320);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(380, 150));
    } else if (gesture == QLatin1String("hold and leave")) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(380, 150));
        QTest::qWait(320);
        // No release follows: leaving the widget has to end the hold by itself.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(canvas, &leave);
    } else if (gesture == QLatin1String("click")) {
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(100, 75));
    } else if (gesture == QLatin1String("area")) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(50, 50));
        // The drag passes through (100, 90), which is neither its press, its release nor its
        // middle. The area-only row relies on that to tell which point became the click.
        send_move(canvas, QPoint(100, 90));
        send_move(canvas, QPoint(150, 120));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(150, 120));
    } else if (gesture == QLatin1String("wheel")) {
        send_wheel(canvas, QPoint(200, 150), 120);
        send_wheel(canvas, QPoint(200, 150), 120); // inside the lock-out: dropped
    } else if (gesture == QLatin1String("wheel out")) {
        send_wheel(canvas, QPoint(200, 150), -120);
    } else if (gesture == QLatin1String("right")) {
        QTest::mousePress(canvas, Qt::RightButton, {}, QPoint(100, 75));
        QTest::mouseRelease(canvas, Qt::RightButton, {}, QPoint(100, 75));
    }
}

// The event types a page can list, here all four. Rows pass a shorter list to show that an
// unlisted gesture is dropped or turned into another one.
const QStringList kAll = {QStringLiteral("holdclic"), QStringLiteral("rightclic"), QStringLiteral("zoom"),
                          QStringLiteral("area")};

} // namespace

// The tests with a RecordingPtzDriver get each driver call as one line of text in a local list;
// the web tests set no driver, so the same gestures reach the simulated recorder as requests. Each
// _data slot fills the table for the slot of the same name, which runs once per row with a new
// canvas, so no timer or half-finished gesture passes from one row to the next.
class TestCanvasInput : public QObject
{
    Q_OBJECT
private slots:
    void native_gestures_data();
    void native_gestures();
    void release_sends_eleven_stops();
    void page_commands_data();
    void page_commands();
    void driver_gives_up();
    void hold_vector_data();
    void hold_vector();
    void double_click_data();
    void double_click();
    void web_gestures_data();
    void web_gestures();
    void web_session_stays_on_the_view_server();
    void web_session_with_the_port_in_the_host();
};

// A recorded call reads: name, a digit, three numbers, a pair. The digit is 1 for the wheel's zoom
// and 0 in the other calls here. The pair is the width and height of a drawn area, or -1,-1 when
// there is none.
void TestCanvasInput::native_gestures_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QStringList>("calls");
    const QString stop = QStringLiteral("ContinuousMove 0 0,0,0 -1,-1");
    // The pointer is 380 - 200 = 180 pixels from the centre, and 180 of the view's height of 300
    // is 60 percent, hence 60,0,0. The release then sends the same call with all speeds at zero.
    QTest::newRow("hold moves towards the pointer") << "AXIS" << kAll << "hold"
                                                   << QStringList{"ContinuousMove 0 60,0,0 -1,-1", stop};
    QTest::newRow("leaving stops the hold") << "AXIS" << kAll << "hold and leave"
                                           << QStringList{"ContinuousMove 0 60,0,0 -1,-1", stop};
    QTest::newRow("click after 150 ms") << "AXIS" << kAll << "click" << QStringList{"clic 0 100,75,0 -1,-1"};
    // The drag from (50, 50) to (150, 120) makes a rectangle of 100 x 70. Its last pixels are 149
    // and 119, so the integer centre is (50 + 149) / 2 = 99 and (50 + 119) / 2 = 84, not 100 and
    // 85.
    QTest::newRow("area: its centre") << "AXIS" << kAll << "area" << QStringList{"area 0 99,84,400 100,70"};
    // Same drag, same size, but this driver name gets the rectangle's top left corner instead of
    // its centre.
    QTest::newRow("area: Hanwha gets the corner") << "HANWHA" << kAll << "area"
                                                  << QStringList{"area 0 50,50,400 100,70"};
    // With holdclic and rightclic not listed, the drag ends as a click at 100,90: the first move
    // of the gesture, not the press or the release.
    QTest::newRow("area-only page: a drag becomes a click")
        << "AXIS" << QStringList{"area"} << "area" << QStringList{"clic 0 100,90,0 -1,-1"};
    QTest::newRow("wheel zooms once, then a safety stop")
        << "AXIS" << kAll << "wheel"
        << QStringList{"ContinuousMove 1 0,0,50 -1,-1", "STOP_PanTilt_ContinuousMove 0 0,0,0 -1,-1"};
    // Turning the other way flips the sign of the zoom speed; the stop that follows is the same.
    QTest::newRow("wheel back") << "AXIS" << kAll << "wheel out"
                                << QStringList{"ContinuousMove 1 0,0,-50 -1,-1",
                                               "STOP_PanTilt_ContinuousMove 0 0,0,0 -1,-1"};
    // An unlisted zoom leaves no trace at all, not even the safety stop.
    QTest::newRow("wheel without zoom listed") << "AXIS" << QStringList{"holdclic"} << "wheel" << QStringList{};
    QTest::newRow("right press") << "AXIS" << kAll << "right" << QStringList{"right_clic 0 0,0,0 -1,-1"};
}

void TestCanvasInput::native_gestures()
{
    QFETCH(QString, driver);
    QFETCH(QStringList, types);
    QFETCH(QString, gesture);
    QFETCH(QStringList, calls);
    Canvas canvas;
    QStringList got;
    // The driver appends to got, so it is installed before the view starts and before the first
    // gesture.
    canvas.ptz_control()->set_ptz_driver(new RecordingPtzDriver(driver, QStringLiteral("clic, area, joystick"), &got));
    start_view(&canvas, types);
    play(&canvas, gesture);
    // Some calls come late: a click waits 150 ms and a wheel's stop follows after a delay.
    // Comparing sooner would miss them.
    QTest::qWait(900);
    // Keeps the first of each equal call, so the comparison checks which calls were made and in
    // what order they first appeared, not how often.
    got.removeDuplicates(); // the release's repeated stops are counted elsewhere
    QCOMPARE(got, calls);
}

// Counts what native_gestures folds together. After one hold and release the zero-speed move must
// be in the list exactly eleven times, all of them within the 900 ms wait, and the real move must
// come before them.
void TestCanvasInput::release_sends_eleven_stops()
{
    Canvas canvas;
    QStringList got;
    canvas.ptz_control()->set_ptz_driver(new RecordingPtzDriver(QStringLiteral("HIK"), QStringLiteral("clic, area, joystick"), &got));
    start_view(&canvas, kAll);
    play(&canvas, QStringLiteral("hold"));
    QTest::qWait(900);
    QCOMPARE(got.count(QStringLiteral("ContinuousMove 0 0,0,0 -1,-1")), 11);
    QCOMPARE(got.first(), QStringLiteral("ContinuousMove 0 60,0,0 -1,-1"));
}

// The action is text from the page: three numbers for pan, tilt and zoom, or a word. Rows cover
// how the text is read and what the type adds to it.
void TestCanvasInput::page_commands_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("calls");
    // With pan and tilt both 0 the digit is 1; in the next row a pan of 10 makes it 0 and the zoom
    // of 35 travels in the same call.
    QTest::newRow("zoom only") << "0,0,35" << "absolute" << QStringList{"ContinuousMove 1 0,0,35 -1,-1"};
    QTest::newRow("move and zoom") << "10,0,35" << "absolute" << QStringList{"ContinuousMove 0 10,0,35 -1,-1"};
    // Without a third number neither 10 nor 5 reaches the driver: the call made is the all-zero
    // move, that is a stop.
    QTest::newRow("two numbers") << "10,5" << "absolute" << QStringList{"ContinuousMove 0 0,0,0 -1,-1"};
    // A zoom word is not parsed into speeds. The whole text, comma included, becomes the name of
    // the call.
    QTest::newRow("a zoom word") << "zoom_in,now" << "absolute" << QStringList{"zoom_in,now 1 0,0,0 -1,-1"};
    // The type makes the difference: the absolute rows expect no stop after their call, a relative
    // move is ended by one.
    QTest::newRow("relative: stop after 750 ms")
        << "5,5,0" << "relative"
        << QStringList{"ContinuousMove 0 5,5,0 -1,-1", "STOP_PanTilt_ContinuousMove 0 0,0,0 -1,-1"};
    QTest::newRow("other text") << "left" << "absolute" << QStringList{};
}

void TestCanvasInput::page_commands()
{
    QFETCH(QString, action);
    QFETCH(QString, type);
    QFETCH(QStringList, calls);
    Canvas canvas;
    QStringList got;
    canvas.ptz_control()->set_ptz_driver(new RecordingPtzDriver(QStringLiteral("AXIS"), QStringLiteral("clic, area, joystick"), &got));
    start_view(&canvas, kAll);
    canvas.ptz_control()->pluginptz(action, type, QStringLiteral("5"));
    // 100 ms more than the 750 ms after which a relative move is stopped.
    QTest::qWait(850);
    // Duplicates stay in the list here, so a command sent twice fails the row.
    QCOMPARE(got, calls);
}

// A driver that reports it cannot work is disconnected and the view's events are switched off. A
// page command given afterwards must not reach it.
void TestCanvasInput::driver_gives_up()
{
    Canvas canvas;
    QStringList got;
    auto *driver = new RecordingPtzDriver(QStringLiteral("ONVIF"), QStringLiteral("clic, area, joystick"), &got);
    canvas.ptz_control()->set_ptz_driver(driver);
    start_view(&canvas, kAll);
    canvas.ptz_control()->connect_ptz_driver();
    // The test raises the driver's own signal in its place, so no camera is needed for the
    // failure.
    emit driver->status_message(-99, QStringLiteral("GetSystemDateAndTime"), QStringLiteral("not supported"),
                                QStringLiteral("ONVIF"));
    QVERIFY(!driver->isConnected());
    QVERIFY(!canvas.config().events_enabled);
    canvas.ptz_control()->pluginptz(QStringLiteral("0,0,35"), QStringLiteral("absolute"), QString());
    // Empty from start to end: neither connecting nor the later command recorded a call.
    QCOMPARE(got, QStringList());
}

// The vector runs from the view's centre (960, 540) to the pointer, with up as positive. Last
// column: 959 / 1080 is 88.8, so 89. Under half a percent: 5 / 1080 is 0.46, so 0. Small: 20 and
// 40 pixels are 1.9 and 3.7 percent, and both become 1. Five: 54 / 1080 is exactly 5 and stays,
// while 60 pixels below the centre are 5.6 percent, so -6.
void TestCanvasInput::hold_vector_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QString>("call");
    // 1920 x 1080 stream in a 1920 x 1080 view: speeds in percent of 1080.
    QTest::newRow("last column") << QPoint(1919, 540) << "ContinuousMove 0 89,0,0 -1,-1";
    QTest::newRow("under half a percent") << QPoint(965, 545) << "ContinuousMove 0 0,0,0 -1,-1";
    QTest::newRow("small becomes one") << QPoint(980, 500) << "ContinuousMove 0 1,1,0 -1,-1";
    QTest::newRow("five stays") << QPoint(1014, 600) << "ContinuousMove 0 5,-6,0 -1,-1";
}

void TestCanvasInput::hold_vector()
{
    QFETCH(QPoint, pointer);
    QFETCH(QString, call);
    Canvas canvas;
    QStringList got;
    canvas.ptz_control()->set_ptz_driver(new RecordingPtzDriver(QStringLiteral("AXIS"), QStringLiteral("clic, area, joystick"), &got));
    // start_view is fixed to 400 x 300, so the larger view is set up by hand in the same order:
    // stream, picture, events, window.
    start_fed(&canvas, 1920, 1080);
    feed(&canvas, plain(1920, 1080, kBlack), 1920, 1080, 1920 * 4);
    reconfigure(canvas, [&](ViewConfig &c) {
        c.events_enabled = true;
        c.event_types = kAll;
    });
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QTest::mousePress(&canvas, Qt::LeftButton, {}, pointer);
    QTest::qWait(320);
    // value(0) yields an empty string when nothing was recorded, so a missing call shows as a
    // failed comparison and not as an out-of-range access.
    QCOMPARE(got.value(0), call);
    QTest::qWait(300); // the same point sends nothing more
    // Checked before the release, whose stops would add to the list.
    QCOMPARE(got.size(), 1);
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, pointer);
}

// Where page events are on, a double click goes to full screen just from the circle in the middle;
// (200, 150) is the centre of the view and (100, 75) lies outside the circle. With events off the
// place does not matter.
void TestCanvasInput::double_click_data()
{
    QTest::addColumn<bool>("events");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("full_screen");
    QTest::newRow("digital zoom view") << false << QPoint(100, 75) << true;
    QTest::newRow("PTZ view, off the centre") << true << QPoint(100, 75) << false;
    QTest::newRow("PTZ view, in the centre circle") << true << QPoint(200, 150) << true;
}

void TestCanvasInput::double_click()
{
    QFETCH(bool, events);
    QFETCH(QPoint, point);
    QFETCH(bool, full_screen);
    Canvas canvas;
    QStringList got;
    canvas.ptz_control()->set_ptz_driver(new RecordingPtzDriver(QStringLiteral("AXIS"), QStringLiteral("clic, area, joystick"), &got));
    start_view(&canvas, QStringList{QStringLiteral("area")});
    reconfigure(canvas, [&](ViewConfig &c) { c.events_enabled = events; });
    const QRect normal = canvas.geometry();
    // The spies are made after the view has started, so they count the double click's signals
    // alone.
    QSignalSpy clicks(&canvas, &Canvas::send_clic_event);
    QSignalSpy entered(&canvas, &Canvas::entered_fullscreen);
    QSignalSpy exited(&canvas, &Canvas::exited_fullscreen);
    QTest::mouseDClick(&canvas, Qt::LeftButton, {}, point);
    // Longer than the 150 ms a single click is held back, so a click that was not cancelled would
    // be in got by now.
    QTest::qWait(200);
    // The signal is sent in all three rows, whether or not full screen follows.
    QCOMPARE(clicks.value(0), (QList<QVariant>{QStringLiteral("double_clic"), point.x(), point.y(), 0}));
    QCOMPARE(got, QStringList()); // the pending single click is dropped
    QCOMPARE(canvas.input_control()->is_fullscreen(), full_screen);
    QCOMPARE(entered.size(), full_screen ? 1 : 0);
    if (!full_screen)
        return;
    QCOMPARE(canvas.geometry(), canvas.screen()->geometry());
    QTest::keyClick(&canvas, Qt::Key_Escape);
    QVERIFY(!canvas.input_control()->is_fullscreen());
    QCOMPARE(canvas.geometry(), normal);
    QCOMPARE(exited.size(), 1);
    QTest::keyClick(&canvas, Qt::Key_Escape); // not in full screen: nothing
    QCOMPARE(exited.size(), 1);
}

// The recorder gets the pointer's place and the view's size, where a driver gets speeds. An area
// is sent as corner and size (50,50,100,70), the two zoom directions as 1,0 and 0,1, and no stop
// is expected after a wheel.
void TestCanvasInput::web_gestures_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QStringList>("received");
    QTest::newRow("hold then release") << "hold" << QStringList{"holdclic=380,150 400x300 PHPSESSID=s1",
                                                                 "releaseclic=0,0 400x300 PHPSESSID=s1"};
    QTest::newRow("click") << "click" << QStringList{"clic=100,75 400x300 PHPSESSID=s1"};
    QTest::newRow("area") << "area" << QStringList{"area=50,50,100,70 400x300 PHPSESSID=s1"};
    QTest::newRow("wheel in") << "wheel" << QStringList{"zoom=1,0 400x300 PHPSESSID=s1"};
    QTest::newRow("wheel out") << "wheel out" << QStringList{"zoom=0,1 400x300 PHPSESSID=s1"};
    QTest::newRow("right press") << "right" << QStringList{"rightclic=1 400x300 PHPSESSID=s1"};
}

void TestCanvasInput::web_gestures()
{
    QFETCH(QString, gesture);
    QFETCH(QStringList, received);
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim sim(options);
    SimWebPtz web;
    web.install(sim);
    QVERIFY(sim.start());
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) {
        // The stream's server and the event address share host and port, which is why the session
        // id is expected as PHPSESSID in each row.
        c.setup_stream(StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                     QString::number(sim.httpPort()), QString()),
                       QString());
        c.session_id = QStringLiteral("s1");
        c.event_url = sim.httpUrl(SimWebPtz::path()).toString() + QStringLiteral("?camera=3");
    });
    start_view(&canvas, kAll);
    play(&canvas, gesture);
    // Waits for as many requests as the row expects; the 800 ms after that give unexpected ones
    // time to arrive and fail the comparison.
    QVERIFY(sim.waitForRequest(SimWebPtz::path(), 5000, received.size()));
    QTest::qWait(800);
    QStringList got = web.gestures();
    got.removeDuplicates(); // the release repeats its stop
    QCOMPARE(got, received);
    QCOMPARE(sim.requests(SimWebPtz::path()).first().header("Content-Type"),
             QByteArray("application/x-www-form-urlencoded"));
}

// The session id belongs to the server the view streams from. When the event address is on another
// port the gesture is still sent, but without the id.
void TestCanvasInput::web_session_stays_on_the_view_server()
{
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim sim(options);
    SimWebPtz web;
    web.install(sim);
    QVERIFY(sim.start());
    Canvas canvas;
    // The view's server is another port: the event address is elsewhere.
    reconfigure(canvas, [&](ViewConfig &c) {
        c.setup_stream(StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                     QString::number(sim.httpPort() == 1 ? 2 : 1), QString()),
                       QString());
        c.session_id = QStringLiteral("s1");
        c.event_url = sim.httpUrl(SimWebPtz::path()).toString() + QStringLiteral("?camera=3");
    });
    start_view(&canvas, kAll);
    play(&canvas, QStringLiteral("click"));
    QVERIFY(sim.waitForRequest(SimWebPtz::path()));
    QCOMPARE(web.gestures(), QStringList{QStringLiteral("clic=100,75 400x300")});
    // The id must not slip into the address either.
    QVERIFY(!sim.requests(SimWebPtz::path()).first().target.contains("s1"));
}

// The page gave the view's host with its port beside another videoport: the
// event address on that host and port is the view's server, and gets the session.
void TestCanvasInput::web_session_with_the_port_in_the_host()
{
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim sim(options);
    SimWebPtz web;
    web.install(sim);
    QVERIFY(sim.start());
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) {
        // The host carries the simulator's port while the port field says 80. Matching the event
        // address against the field would find another server and drop the session.
        c.setup_stream(StreamAddress(QStringLiteral("http"),
                                     QStringLiteral("127.0.0.1:") + QString::number(sim.httpPort()),
                                     QStringLiteral("80"), QStringLiteral("/wzstream?id=3")),
                       QStringLiteral("-1"));
        c.session_id = QStringLiteral("s1");
        c.event_url = sim.httpUrl(SimWebPtz::path()).toString() + QStringLiteral("?camera=3");
    });
    start_view(&canvas, kAll);
    play(&canvas, QStringLiteral("click"));
    QVERIFY(sim.waitForRequest(SimWebPtz::path()));
    QCOMPARE(web.gestures(), QStringList{QStringLiteral("clic=100,75 400x300 PHPSESSID=s1")});
}

// Supplies main() with an application object. The moc file is included below because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(TestCanvasInput)
#include "tst_canvasinput.moc"
