// The gestures on a view's picture on their own, without a stream: a 400 x 300
// widget over a 400 x 300 picture hands its events to the gestures, and each
// row scripts events and lists, in order, the camera commands and the signals
// that come out.
#include "canvasdewarp.h"
#include "canvasinput.h"
#include "canvasoverlays.h"
#include "canvaszoom.h"
#include "recordingptzdriver.h"
#include "viewconfig.h"

#include <QGraphicsEllipseItem>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

// One zone that leads to camera 3. The rows rely on the point 200,150 lying inside it and 20,150
// outside.
const QString kZone = QStringLiteral(
    R"({"wzshapes":[{"id":"2","type":"rect","camId":3,"coord":{"x":250,"y":100,"width":500,"height":800}}]})");


// A widget that hands its events to the gestures, as the view does.
class Host : public QWidget
{
public:
    // Must be set before the first event arrives, as the handlers use it without a check; Rig does
    // so in its constructor.
    CanvasInput *input = nullptr;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // A false result means the gestures did not take the event, so it goes on to QWidget.
        // Release and wheel work the same way; the other handlers have no such fallback.
        if (!input->press(event))
            QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!input->release(event))
            QWidget::mouseReleaseEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override { input->move(event); }
    void wheelEvent(QWheelEvent *event) override
    {
        if (!input->wheel(event))
            QWidget::wheelEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override { input->double_click(event); }
    void leaveEvent(QEvent *) override { input->leave(); }
    void keyPressEvent(QKeyEvent *event) override { input->key_press(event); }
};

// The view's modes a row starts from.
struct Rig
{
    // Order matters in this struct: log comes before the parts that write to it and so outlives
    // them, and input comes last so that it is destroyed before the parts it points to.
    ViewConfig config;
    CanvasInput::View view;
    QStringList log;
    Host host;
    // input is still null when ptz is built. The lambda reads the member at each call, so it may
    // be called only after the constructor has made input.
    CanvasPtz ptz{[this] { return input->ptz_view(); }};
    // Widget, codec and picture all have the same size, so a mouse position is also a picture
    // position. The view is fixed and does not follow the host into full screen.
    CanvasZoom zoom{[] {
        CanvasZoom::View v;
        v.widget = QSize(400, 300);
        v.codec = QSize(400, 300);
        v.picture = QRect(0, 0, 400, 300);
        v.target = v.picture;
        v.source = v.picture;
        return v;
    }};
    CanvasDewarp dewarp{&zoom};
    CanvasOverlays overlays;
    // A circle of radius 20 around 200,150: a double click at 200,150 is inside it, one at 100,75
    // is outside.
    QGraphicsEllipseItem centre{QRectF(180, 130, 40, 40)};
    std::unique_ptr<CanvasInput> input;

    // The mode is matched by its exact text, apart from the "ptz" prefix. An unknown mode leaves
    // just the defaults set here, with full screen allowed.
    explicit Rig(const QString &mode)
    {
        // The identifiers come back in the expected lines: 4 in "bandeau 4" and 5 in "camera 5 3".
        config.set_plugin_id(QStringLiteral("4"));
        config.video_id = 5;
        config.event_types = QStringList{QStringLiteral("holdclic"), QStringLiteral("rightclic"),
                                         QStringLiteral("zoom"), QStringLiteral("area")};
        // The prefix test covers both "ptz" and "ptz, area only"; the second then has its event
        // types cut down to the area.
        config.events_enabled = mode.startsWith(QLatin1String("ptz"));
        if (mode == QLatin1String("ptz, area only"))
            config.event_types = QStringList{QStringLiteral("area")};
        config.zoom_enabled = mode == QLatin1String("zoom");
        config.dewarp360 = mode == QLatin1String("dewarp");
        config.bandeau_mode = mode == QLatin1String("banner tile");
        config.fullscreen_enable = mode != QLatin1String("no full screen");
        view.first_frame = true;
        view.picture = QRect(0, 0, 400, 300);
        view.codec = QSize(400, 300);
        view.zones = mode == QLatin1String("zones");
        // The shapes go in as base64 text and are painted once for the view's picture before any
        // step is played. The image itself is thrown away.
        if (view.zones) {
            QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            overlays.set_shapes(QString::fromLatin1(kZone.toUtf8().toBase64()));
            overlays.paint_zones(&painter, view.picture);
        }
        // Driver and signals write to the same log, so the order between them is checked too; the
        // "ptz " prefix tells the driver's lines apart.
        ptz.set_ptz_driver(new RecordingPtzDriver(QStringLiteral("AXIS"), QStringLiteral("clic, area"), &log, QStringLiteral("ptz ")));
        CanvasInput::Parts parts;
        parts.ptz = &ptz;
        parts.zoom = &zoom;
        parts.dewarp = &dewarp;
        parts.overlays = &overlays;
        parts.centre = &centre;
        CanvasInput::Hooks hooks;
        // Returns the current state of view at each call, so changes a test makes after
        // construction still reach the gestures.
        hooks.view = [this] { return view; };
        hooks.shown_image = [] { return QSize(400, 300); };
        input = std::make_unique<CanvasInput>(&host, nullptr, config, parts, hooks);
        host.input = input.get();
        // The offset from 0,0 lets the test check that leaving full screen restores the position
        // as well as the size.
        host.setGeometry(10, 20, 400, 300);
        const auto clic = [this](const QString &name, int x, int y, int value) {
            log << QStringLiteral("clic %1 %2 %3 %4").arg(name).arg(x).arg(y).arg(value);
        };
        // Input and zoom share one handler, so a "clic" line does not show which of them sent it.
        QObject::connect(input.get(), &CanvasInput::send_clic_event, clic);
        QObject::connect(&zoom, &CanvasZoom::clic_event, clic);
        QObject::connect(input.get(), &CanvasInput::change_camera_id,
                         [this](int v, int camera) { log << QStringLiteral("camera %1 %2").arg(v).arg(camera); });
        QObject::connect(input.get(), &CanvasInput::emitBandeau,
                         [this](const QString &id) { log << QStringLiteral("bandeau ") + id; });
        QObject::connect(input.get(), &CanvasInput::entered_fullscreen, [this] { log << QStringLiteral("entered"); });
        QObject::connect(input.get(), &CanvasInput::exited_fullscreen, [this] { log << QStringLiteral("exited"); });
    }

    // One step: "press L x y", "move L x y" (L, R or - for the buttons held),
    // "release L x y", "dclick L x y", "wheel delta x y" or "key Escape".
    void play(const QString &step)
    {
        const QStringList w = step.split(QLatin1Char(' '));
        // A key step has two words, so it must return before w[2] and w[3] are read. The second
        // word is not looked at: Escape is sent whatever it says.
        if (w[0] == QLatin1String("key")) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&host, &key);
            return;
        }
        const QPointF p(w[2].toInt(), w[3].toInt());
        if (w[0] == QLatin1String("wheel")) {
            // The delta goes in as the vertical angle; 120 is one notch of a usual mouse wheel.
            // The pixel delta is left null.
            QWheelEvent wheel(p, host.mapToGlobal(p), QPoint(), QPoint(0, w[1].toInt()), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&host, &wheel);
            return;
        }
        // "-" or any other word gives NoButton, which scripts a move with nothing held.
        const Qt::MouseButton button =
            w[1] == QLatin1String("L") ? Qt::LeftButton : (w[1] == QLatin1String("R") ? Qt::RightButton : Qt::NoButton);
        QEvent::Type type = QEvent::MouseButtonPress;
        Qt::MouseButtons held = button;
        if (w[0] == QLatin1String("move"))
            type = QEvent::MouseMove;
        else if (w[0] == QLatin1String("release"))
            type = QEvent::MouseButtonRelease;
        else if (w[0] == QLatin1String("dclick"))
            type = QEvent::MouseButtonDblClick;
        // As in Qt's own move events, the changed button is NoButton and the held ones are in the
        // buttons state. "move L 100 90" therefore reads as a drag with the left button down.
        QMouseEvent event(type, p, host.mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          Qt::NoModifier);
        // sendEvent delivers before it returns, so the steps of a row run strictly one after
        // another.
        QCoreApplication::sendEvent(&host, &event);
    }
};

} // namespace

class TestCanvasGestures : public QObject
{
    Q_OBJECT
private slots:
    void gestures_data();
    void gestures();
};

// An empty state is a view with a picture and no error; "no picture", "error" and "shadow" each
// change that one thing. The last column is whether the gestures must count as full screen after
// the final step.
void TestCanvasGestures::gestures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<bool>("full_screen");
    // The last number tells the button: 0 here for the left one, 1 in the row with the right
    // double click.
    const QString dclick = QStringLiteral("clic double_clic 100 75 0");
    const QString unzoom = QStringLiteral("clic zoom_out 0 0 1");
    const QStringList drag{"press L 50 50", "move L 100 90", "move L 150 120", "release L 150 120"};

    QTest::newRow("PTZ: right press") << "ptz" << "" << QStringList{"press R 100 75"}
                                      << QStringList{"ptz right_clic 0 0,0,0 -1,-1"} << false;
    // The steps follow each other without a pause, so the second one falls into the lock-out and
    // only one command comes out.
    QTest::newRow("PTZ: one wheel step in the lock-out")
        << "ptz" << "" << QStringList{"wheel 120 200 150", "wheel 120 200 150"}
        << QStringList{"ptz ContinuousMove 1 0,0,50 -1,-1"} << false;
    // From 50,50 to 150,120 the area is 100 wide and 70 high. The point 99,84 matches
    // QRect::center() for that rectangle, whose last pixels are at 149 and 119.
    QTest::newRow("PTZ: area drag") << "ptz" << "" << drag << QStringList{"ptz area 0 99,84,400 100,70"} << false;
    QTest::newRow("PTZ, area only: the drag becomes a release, no area")
        << "ptz, area only" << "" << drag << QStringList{} << false;
    QTest::newRow("PTZ: nothing before the first picture")
        << "ptz" << "no picture" << QStringList{"press R 100 75", "wheel 120 200 150"} << QStringList{} << false;
    QTest::newRow("PTZ: nothing under an error")
        << "ptz" << "error" << QStringList{"press R 100 75", "wheel 120 200 150", "dclick L 200 150"}
        << QStringList{} << false;
    QTest::newRow("PTZ: double click off the centre circle")
        << "ptz" << "" << QStringList{"dclick L 100 75"} << QStringList{dclick} << false;
    // The report comes first, then full screen, then the end of the zoom. The row above has the
    // same gesture off the circle, where just the report is left.
    QTest::newRow("PTZ: double click in the centre circle")
        << "ptz" << "" << QStringList{"dclick L 200 150"}
        << QStringList{"clic double_clic 200 150 0", "entered", unzoom} << true;

    // At factor 2 half the picture is shown, 200 x 150. With the point 100,75 kept under the
    // pointer that part starts at 50,37.5, which fits the expected 50 and 38.
    QTest::newRow("zoom: wheel in and out") << "zoom" << "" << QStringList{"wheel 120 100 75", "wheel -120 100 75"}
                                            << QStringList{"clic zoom_in 50 38 2", unzoom} << false;
    // Here the numbers fit a part centred on the click: 200 x 150 around 100,75 starts at 0,0.
    QTest::newRow("zoom: click zoom") << "zoom" << "" << QStringList{"press L 100 75", "release L 100 75"}
                                      << QStringList{"clic zoom_in 0 0 2"} << false;
    QTest::newRow("zoom: right press ends the zoom")
        << "zoom" << "" << QStringList{"wheel 120 100 75", "press R 100 75"}
        << QStringList{"clic zoom_in 50 38 2", unzoom} << false;
    QTest::newRow("zoom: double click enters full screen, the zoom ends")
        << "zoom" << "" << QStringList{"dclick L 100 75"} << QStringList{dclick, "entered", unzoom} << true;
    // The second double click must neither add a line to this log nor switch full screen off
    // again.
    QTest::newRow("zoom: a second double click within 500 ms only logs")
        << "zoom" << "" << QStringList{"dclick L 100 75", "dclick L 100 75"}
        << QStringList{dclick, "entered", unzoom} << true;
    // The first Escape leaves full screen; the second finds nothing to leave and must not send
    // "exited" again.
    QTest::newRow("zoom: Escape leaves full screen")
        << "zoom" << "" << QStringList{"dclick L 100 75", "key Escape", "key Escape"}
        << QStringList{dclick, "entered", unzoom, "exited"} << false;
    // Both gestures send "exited", yet the full-screen flag stays set: the copy asks to be closed
    // and does not change its own state.
    QTest::newRow("zoom: the full-screen copy only says it leaves")
        << "zoom" << "shadow" << QStringList{"dclick L 100 75", "key Escape"} << QStringList{dclick, "exited", "exited"}
        << true;
    QTest::newRow("zoom: right double click") << "zoom" << "" << QStringList{"dclick R 100 75"}
                                              << QStringList{"clic double_clic 100 75 1"} << false;

    // The tile's identifier is sent before full screen is entered.
    QTest::newRow("banner tile: opens its camera") << "banner tile" << "" << QStringList{"dclick L 100 75"}
                                                   << QStringList{dclick, "bandeau 4", "entered", unzoom} << true;
    QTest::newRow("full screen not allowed") << "no full screen" << "" << QStringList{"dclick L 100 75"}
                                             << QStringList{dclick} << false;
    QTest::newRow("dewarp: no full screen") << "dewarp" << "" << QStringList{"dclick L 100 75"}
                                            << QStringList{dclick} << false;
    // The line holds the view's video id, 5, and the zone's camId, 3.
    QTest::newRow("zones: a click on a zone opens its camera")
        << "zones" << "" << QStringList{"press L 200 150", "release L 200 150"} << QStringList{"camera 5 3"}
        << false;
    QTest::newRow("zones: off the zone") << "zones" << "" << QStringList{"press L 20 150", "release L 20 150"}
                                         << QStringList{} << false;
    // The point lies on the zone, but a double click alone must not open the camera.
    QTest::newRow("zones: a double click only reports")
        << "zones" << "" << QStringList{"dclick L 200 150"} << QStringList{"clic double_clic 200 150 0"} << false;
}

void TestCanvasGestures::gestures()
{
    QFETCH(QString, mode);
    QFETCH(QString, state);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, out);
    QFETCH(bool, full_screen);
    Rig rig(mode);
    // Set after Rig is built; the gestures see it through the view hook.
    rig.view.first_frame = state != QLatin1String("no picture");
    rig.view.error = state == QLatin1String("error");
    const bool shadow = state == QLatin1String("shadow");
    // A full-screen copy starts out as full screen, so both flags are set together.
    rig.input->set_shadow(shadow);
    rig.input->set_fullscreen(shadow);
    // Taken before the first step, as the geometry to come back to.
    const QRect normal = rig.host.geometry();
    for (const QString &step : steps)
        rig.play(step);
    // The whole log is compared, so a missing, extra or misplaced line fails the row.
    QCOMPARE(rig.log, out);
    QCOMPARE(rig.input->is_fullscreen(), full_screen);
    // The copy's geometry is not checked: its flag was set by hand, and the host was never
    // enlarged.
    if (!full_screen)
        QCOMPARE(rig.host.geometry(), normal);
    else if (!shadow)
        QCOMPARE(rig.host.geometry(), QGuiApplication::primaryScreen()->geometry());
}

QTEST_MAIN(TestCanvasGestures)
#include "tst_canvasgestures.moc"
