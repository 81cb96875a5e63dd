// Shape zones laid over a view: built at the first paint, hovered, clicked.
#include "canvasfixtures.h"

#include <QtTest>

using namespace fixtures;

namespace {

// The base64 alphabet is plain ASCII, so the Latin-1 conversion loses nothing, while toUtf8()
// keeps characters outside ASCII in the JSON intact.
QString zones_text(const QString &json)
{
    return QString::fromLatin1(json.toUtf8().toBase64());
}

// An 800 x 450 view of an 800 x 450 stream: the picture rectangle is the widget.
void start_zone_view(Canvas *canvas, const QString &json)
{
    start_fed(canvas, 800, 450);
    // The click test expects this id again, as the number 12, in the first argument of
    // change_camera_id.
    reconfigure(*canvas, [&](ViewConfig &c) { c.set_video_id(QStringLiteral("12")); });
    canvas->set_shapes(zones_text(json));
    // The last argument is the row length in bytes: 800 pixels of 4 bytes make 3200.
    feed(canvas, plain(800, 450, kBlack), 800, 450, 3200);
    canvas->show();
    // QVERIFY returns from this helper only, so after a failure here the calling test still runs
    // on.
    QVERIFY(QTest::qWaitForWindowExposed(canvas));
    // grab() renders synchronously, so a paint has run before the caller sends any mouse event.
    canvas->grab();
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which supply the rows
// for the slot of the same name. Each test builds its own Canvas, so no zones or zoom carry over.
class TestCanvasZones : public QObject
{
    Q_OBJECT
private slots:
    void click_data();
    void click();
    void hover_and_outline();
    void hidden_under_digital_zoom();
    void empty_text_removes_the_zones();
};

void TestCanvasZones::click_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QPoint>("point");
    // A camera of -1 stands for a click that must send no signal.
    QTest::addColumn<int>("camera");
    const QString polygon =
        QStringLiteral(R"({"wzshapes":[{"id":"1","type":"polygon","camId":7,"coord":{"points":"0,0 1000,0 1000,1000 0,1000"}}]})");
    const QString rect = QStringLiteral(
        R"({"wzshapes":[{"id":"2","type":"rect","camId":3,"coord":{"x":250,"y":100,"width":500,"height":800}}]})");
    const QString ellipse = QStringLiteral(
        R"({"wzshapes":[{"id":"3","type":"ellipse","camId":4,"coord":{"cx":500,"cy":500,"rx":100,"ry":50}}]})");
    QTest::newRow("polygon over the picture") << polygon << QPoint(400, 225) << 7;
    // (250, 100, 500, 800) per mille of 800 x 450 is (200, 45) 400 x 360.
    QTest::newRow("rect: inside its corner") << rect << QPoint(202, 47) << 3;
    // The zone spans x 200 to 600 and y 45 to 405, so 197 misses by 3 pixels and, in the next row,
    // 407 by 2.
    QTest::newRow("rect: left of it") << rect << QPoint(197, 47) << -1;
    QTest::newRow("rect: below it") << rect << QPoint(300, 407) << -1;
    // Centre (400, 225), radii 80 across and 22 down.
    QTest::newRow("ellipse: across") << ellipse << QPoint(477, 225) << 4;
    // 24 pixels below the centre is past the radius of 22, while 77 across in the row above is
    // still within 80.
    QTest::newRow("ellipse: below") << ellipse << QPoint(400, 249) << -1;
    // The first zone covers (0, 0) to (480, 270) and the second starts at (320, 180), so the point
    // lies in both and the later entry must win.
    QTest::newRow("later zone on top")
        << QStringLiteral(R"({"wzshapes":[{"type":"rect","camId":1,"coord":{"x":0,"y":0,"width":600,"height":600}},)"
                          R"({"type":"rect","camId":2,"coord":{"x":400,"y":400,"width":600,"height":600}}]})")
        << QPoint(400, 225) << 2;
    QTest::newRow("zone without camera")
        << QStringLiteral(R"({"wzshapes":[{"type":"rect","coord":{"x":0,"y":0,"width":1000,"height":1000}}]})")
        << QPoint(400, 225) << -1;
    // The point is the centre of this shape, so only its type can keep it from answering.
    QTest::newRow("circle is no zone")
        << QStringLiteral(R"({"wzshapes":[{"type":"circle","camId":5,"coord":{"cx":500,"cy":500,"rx":400,"ry":400}}]})")
        << QPoint(400, 225) << -1;
    // Far outside per mille: computed without overflow, so the zone lands off the picture.
    QTest::newRow("huge coordinates")
        << QStringLiteral(R"({"wzshapes":[{"type":"rect","camId":6,"coord":{"x":3000000,"y":0,"width":1000,"height":1000}}]})")
        << QPoint(400, 225) << -1;
}

void TestCanvasZones::click()
{
    QFETCH(QString, json);
    QFETCH(QPoint, point);
    QFETCH(int, camera);
    Canvas canvas;
    start_zone_view(&canvas, json);
    // The spy starts after the set-up, so it counts signals of the click alone.
    QSignalSpy spy(&canvas, &Canvas::change_camera_id);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, point);
    if (camera < 0) {
        QCOMPARE(spy.size(), 0);
    } else {
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first(), (QList<QVariant>{12, camera}));
    }
}

void TestCanvasZones::hover_and_outline()
{
    Canvas canvas;
    start_zone_view(&canvas, QStringLiteral(R"({"wzshapes":[{"type":"rect","camId":3,"coord":{"x":250,"y":100,"width":500,"height":800}}]})"));
    // Without mouse tracking Qt delivers no moves while no button is held, and hovering would go
    // unnoticed.
    QVERIFY(canvas.hasMouseTracking());
    QVERIFY(!canvas.config().events_enabled);
    QImage shot = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The zone's left edge is 250 per mille of 800, which is x 200. The picture is black, so any
    // blue there comes from the outline.
    const QRgb edge = shot.pixel(200, 200);
    QVERIFY(qBlue(edge) > 150 && qRed(edge) < 120); // the blue outline
    QCOMPARE(shot.pixel(400, 200) | 0xff000000, kBlack);
    QTest::mouseMove(&canvas, QPoint(400, 200));
    QCOMPARE(canvas.cursor().shape(), Qt::PointingHandCursor);
    shot = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(qBlue(shot.pixel(400, 200)) > 60); // filled while hovered
    // x 100 is left of the zone, so the pointer shape must go back.
    QTest::mouseMove(&canvas, QPoint(100, 200));
    QCOMPARE(canvas.cursor().shape(), Qt::ArrowCursor);
}

void TestCanvasZones::hidden_under_digital_zoom()
{
    Canvas canvas;
    start_zone_view(&canvas, QStringLiteral(R"({"wzshapes":[{"type":"rect","camId":3,"coord":{"x":0,"y":0,"width":1000,"height":1000}}]})"));
    canvas.zoom_control()->set_zoom(2, 0, 0);
    // This paint runs with the new zoom before the click arrives.
    canvas.grab();
    QSignalSpy spy(&canvas, &Canvas::change_camera_id);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(400, 225));
    QCOMPARE(spy.size(), 0);
    // Level 0 ends the zoom. The shapes are not set again, so the click that now counts proves
    // they were only hidden.
    canvas.zoom_control()->set_zoom(0, 0, 0);
    canvas.grab();
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(400, 225));
    QCOMPARE(spy.size(), 1);
}

void TestCanvasZones::empty_text_removes_the_zones()
{
    Canvas canvas;
    start_zone_view(&canvas, QStringLiteral(R"({"wzshapes":[{"type":"rect","camId":3,"coord":{"x":0,"y":0,"width":1000,"height":1000}}]})"));
    QCOMPARE(canvas.overlay_control().zone_count(), 1);
    // Switched on while zones exist, so the check after the removal shows that empty text leaves
    // this setting alone.
    reconfigure(canvas, [&](ViewConfig &c) { c.events_enabled = true; });
    canvas.set_shapes(QString());
    QCOMPARE(canvas.overlay_control().zone_count(), 0);
    QVERIFY(!canvas.hasMouseTracking());
    QVERIFY(canvas.config().events_enabled);
    QCOMPARE(canvas.overlay_control().zone_at(QPointF(400, 225)), -1);
}

QTEST_MAIN(TestCanvasZones)
#include "tst_canvaszones.moc"
