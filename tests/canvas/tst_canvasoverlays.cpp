// What a view lays over its picture, on its own: shape zones built for a
// picture rectangle and hovered, and draw-overlay commands through the zoom.
#include "canvasoverlays.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {
const QString kRectZone = QStringLiteral(
    R"({"wzshapes":[{"id":"2","type":"rect","camId":3,"coord":{"x":250,"y":100,"width":500,"height":800}}]})");

QImage blank()
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

void paint(CanvasOverlays &overlays, QImage *image, QRect area)
{
    if (!overlays.has_shapes())
        overlays.set_shapes(QString::fromLatin1(kRectZone.toUtf8().toBase64()));
    QPainter painter(image);
    overlays.paint_zones(&painter, area);
}
} // namespace

class TestCanvasOverlays : public QObject
{
    Q_OBJECT
private slots:
    void zones_follow_the_picture_rectangle();
    void hover_changes_once();
    void commands_data();
    void commands();
};

void TestCanvasOverlays::zones_follow_the_picture_rectangle()
{
    CanvasOverlays overlays;
    QImage image = blank();
    QCOMPARE(overlays.zone_at(QPointF(100, 100)), -1);
    // (250, 100) 500 x 800 per mille of a 200 x 100 area: (50, 10) 100 x 80.
    paint(overlays, &image, QRect(0, 0, 200, 100));
    QCOMPARE(overlays.zone_count(), 1);
    QCOMPARE(overlays.zone_at(QPointF(60, 20)), 0);
    QCOMPARE(overlays.zone_camera(0), 3);
    QCOMPARE(overlays.zone_at(QPointF(60, 95)), -1);
    QCOMPARE(overlays.zone_camera(1), -1);
    // The picture moved down 100 pixels: the zones are built again there.
    paint(overlays, &image, QRect(0, 100, 200, 100));
    QCOMPARE(overlays.zone_at(QPointF(60, 20)), -1);
    QCOMPARE(overlays.zone_at(QPointF(60, 120)), 0);
    overlays.clear_zones();
    QCOMPARE(overlays.zone_count(), 0);
    QCOMPARE(overlays.zone_at(QPointF(60, 120)), -1);
}

void TestCanvasOverlays::hover_changes_once()
{
    CanvasOverlays overlays;
    QImage image = blank();
    paint(overlays, &image, QRect(0, 0, 200, 100));
    QVERIFY(overlays.set_hovered_zone(0));
    QVERIFY(!overlays.set_hovered_zone(0));
    // The hovered zone is filled at the next paint.
    image = blank();
    paint(overlays, &image, QRect(0, 0, 200, 100));
    QVERIFY(qBlue(image.pixel(100, 50)) > 50);
    QVERIFY(overlays.set_hovered_zone(-1));
    image = blank();
    paint(overlays, &image, QRect(0, 0, 200, 100));
    QCOMPARE(image.pixel(100, 50), qRgb(0, 0, 0));
}

void TestCanvasOverlays::commands_data()
{
    QTest::addColumn<bool>("zoomed");
    QTest::addColumn<int>("source");
    QTest::addColumn<QPoint>("red");
    QTest::addColumn<QPoint>("black");
    // F_RECT from (10, 10) to (40, 40) of the reference picture.
    QTest::newRow("view of a 400 pixel reference: halved") << false << 400 << QPoint(12, 12) << QPoint(30, 30);
    QTest::newRow("view of a 100 pixel reference: doubled") << false << 100 << QPoint(70, 70) << QPoint(90, 90);
    // Zoom level 2 from (5, 5): the rectangle is drawn at 2 x (x - 5).
    QTest::newRow("under the zoom") << true << 200 << QPoint(50, 50) << QPoint(70, 70);
    QTest::newRow("no reference size: nothing drawn") << false << 0 << QPoint() << QPoint(30, 30);
}

void TestCanvasOverlays::commands()
{
    QFETCH(bool, zoomed);
    QFETCH(int, source);
    QFETCH(QPoint, red);
    QFETCH(QPoint, black);
    CanvasOverlays::Mapping m;
    m.zoomed = zoomed;
    m.level = 2;
    m.origin = QPointF(5, 5);
    m.source_width = m.source_height = source;
    m.view_width = m.view_height = 200;
    QString text = QStringLiteral("F_RECT{x1=10;y1=10;x2=40;y2=40;border-color=red;color=red;alpha=255}");
    QImage image = blank();
    {
        QPainter painter(&image);
        CanvasOverlays::paint_commands(&painter, DrawOverlayCommands::split(&text), m);
    }
    if (!red.isNull())
        QCOMPARE(image.pixel(red), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(black), qRgb(0, 0, 0));
}

QTEST_MAIN(TestCanvasOverlays)
#include "tst_canvasoverlays.moc"
