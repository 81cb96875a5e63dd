// Digital zoom, zoom windows, the fisheye dewarp and its navigation.
#include "canvasfixtures.h"

#include <QtTest>

using namespace fixtures;

namespace {

// RGB32 gives the pixel checks one known format, whatever format the pixmap has.
QImage grab_image(Canvas *canvas)
{
    return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb at(const QImage &image, int x, int y)
{
    // Setting the alpha bits lets the result be compared directly with opaque colours such as
    // kRed.
    return image.pixel(x, y) | 0xff000000;
}

void send_move(Canvas *canvas, QPoint p, Qt::MouseButtons buttons = Qt::LeftButton)
{
    // A move has no button of its own: NoButton is its cause, and the buttons held during the drag
    // go in the next argument.
    QMouseEvent move(QEvent::MouseMove, QPointF(p), canvas->mapToGlobal(QPointF(p)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
}

void send_wheel(Canvas *canvas, QPoint p, int delta)
{
    // The turn goes in the angle delta, where 120 is one notch of a common wheel, and the pixel
    // delta stays empty.
    QWheelEvent wheel(QPointF(p), canvas->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &wheel);
}

// A 400 x 300 view of a 400 x 300 quadrant picture with the digital zoom on.
void start_zoom_view(Canvas *canvas)
{
    // View and stream have the same size, so without zoom one view pixel is one stream pixel and
    // the tests can use one set of coordinates for both.
    start_fed(canvas, 400, 300);
    reconfigure(*canvas, [&](ViewConfig &c) { c.zoom_enabled = true; });
    feed(canvas, quadrants(400, 300, 1600), 400, 300, 1600);
    canvas->show();
    QVERIFY(QTest::qWaitForWindowExposed(canvas));
    grab_image(canvas);
}

bool yellowish(QRgb c)
{
    // Limits instead of an exact colour leave room for blending at the border. White fails by its
    // blue, pure red by its green and pure green by its red.
    return qRed(c) > 180 && qGreen(c) > 180 && qBlue(c) < 100;
}

} // namespace

class TestCanvasZoom : public QObject
{
    Q_OBJECT
private slots:
    void wheel_levels_data();
    void wheel_levels();
    void wheel_keeps_the_point_under_the_pointer();
    void click_zoom_and_right_press();
    void zoom_window();
    void zoom_window_geometry_data();
    void zoom_window_geometry();
    void dewarp_of_a_fisheye_data();
    void dewarp_of_a_fisheye();
    void dewarp_navigation();
};

void TestCanvasZoom::wheel_levels_data()
{
    QTest::addColumn<QList<int>>("deltas");
    // Each entry is the event name and the zoom factor, in the form wheel_levels() builds from the
    // signal.
    QTest::addColumn<QStringList>("events");
    // The fourth notch changes no level but is still reported.
    QTest::newRow("forward to 8 and no further")
        << QList<int>{120, 120, 120, 120} << QStringList{"zoom_in 2", "zoom_in 4", "zoom_in 8", "zoom_in 8"};
    // Leaving level 2 is reported as zoom_out with factor 1, not as zoom_in 1.
    QTest::newRow("back down to none") << QList<int>{120, 120, 120, -120, -120, -120}
                                       << QStringList{"zoom_in 2", "zoom_in 4", "zoom_in 8", "zoom_in 4",
                                                      "zoom_in 2", "zoom_out 1"};
    QTest::newRow("back without zoom") << QList<int>{-120} << QStringList{"zoom_out 1"};
}

void TestCanvasZoom::wheel_levels()
{
    QFETCH(QList<int>, deltas);
    QFETCH(QStringList, events);
    Canvas canvas;
    start_zoom_view(&canvas);
    QSignalSpy spy(&canvas, &Canvas::send_clic_event);
    for (int delta : deltas)
        send_wheel(&canvas, QPoint(100, 75), delta);
    QStringList got;
    // Arguments 1 and 2, the crop's left and top, are left out here; the next test checks them.
    for (const QList<QVariant> &e : spy)
        got << e.at(0).toString() + QLatin1Char(' ') + QString::number(e.at(3).toInt());
    QCOMPARE(got, events);
}

void TestCanvasZoom::wheel_keeps_the_point_under_the_pointer()
{
    Canvas canvas;
    start_zoom_view(&canvas);
    QSignalSpy spy(&canvas, &Canvas::send_clic_event);
    send_wheel(&canvas, QPoint(100, 75), 120);
    // At level 2 the crop is 200 x 150. The pointer is a quarter of the way across and down, so
    // the crop starts at 100 - 50 = 50 and 75 - 37.5 = 37.5, expected as 38.
    QCOMPARE(canvas.zoom_control()->crop(), QRect(50, 38, 200, 150));
    QCOMPARE(spy.first(), (QList<QVariant>{QStringLiteral("zoom_in"), 50, 38, 2}));
    // The crop shows stream x 50..249, y 38..187 over the whole view, twice as large.
    const QImage shot = grab_image(&canvas);
    // View (290, 215) shows stream x 50 + 145 = 195 and y 38 + 107 = 145, just inside the red
    // quadrant, which ends at (200, 150). The other three points lie just across one or both
    // borders.
    QCOMPARE(at(shot, 290, 215), kRed);
    QCOMPARE(at(shot, 310, 215), kGreen);
    QCOMPARE(at(shot, 290, 235), kBlue);
    QCOMPARE(at(shot, 310, 235), kWhite);
}

void TestCanvasZoom::click_zoom_and_right_press()
{
    Canvas canvas;
    start_zoom_view(&canvas);
    QSignalSpy spy(&canvas, &Canvas::send_clic_event);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(100, 75));
    QCOMPARE(canvas.zoom_control()->level(), 2);
    // Unlike the wheel, a click centres the crop on its point: 100 - 200 / 2 = 0 and 75 - 150 / 2
    // = 0.
    QCOMPARE(canvas.zoom_control()->crop(), QRect(0, 0, 200, 150));
    QImage shot = grab_image(&canvas);
    QCOMPARE(at(shot, 10, 10), kRed);
    // The far corner of the view shows about (195, 145), still red, so the crop fills the whole
    // view.
    QCOMPARE(at(shot, 390, 290), kRed);
    // Only a press is sent: the zoom must drop without waiting for the release.
    QTest::mousePress(&canvas, Qt::RightButton, {}, QPoint(100, 75));
    QCOMPARE(canvas.zoom_control()->level(), 0);
    shot = grab_image(&canvas);
    QCOMPARE(at(shot, 390, 290), kWhite);
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("zoom_out"));
}

void TestCanvasZoom::zoom_window()
{
    Canvas canvas;
    start_zoom_view(&canvas);
    // A rubber band from (100, 50), where the drag passes its threshold, to
    // (220, 130), over the red-green border at x 200.
    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(94, 50));
    // The press 6 pixels to the left is not part of the band, which starts at this first move.
    send_move(&canvas, QPoint(100, 50));
    send_move(&canvas, QPoint(220, 130));
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(220, 130));
    QCOMPARE(canvas.zoom_control()->windows().size(), 1);
    const CanvasZoom::Window window = canvas.zoom_control()->windows().first();
    // A QRect made from two points includes both, so this window is 121 x 81 pixels.
    QCOMPARE(window.source_rect, QRect(QPoint(100, 50), QPoint(220, 130)));
    QCOMPARE(window.factor, 1.5);
    // A zoom window is separate from the zoom of the whole view, whose level stays 0.
    QCOMPARE(canvas.zoom_control()->level(), 0);

    // Magnified around (160, 90): the green beyond x 200 leaves the window.
    QImage shot = grab_image(&canvas);
    // Inside the window, x 210 shows 160 + 50 / 1.5 = 193, which is red, although the plain
    // picture is green there. x 230 is outside the window and shows the picture itself.
    QCOMPARE(at(shot, 210, 90), kRed);
    QCOMPARE(at(shot, 230, 90), kGreen);
    // x 100 is the window's left edge, where its frame is drawn.
    QVERIFY(yellowish(at(shot, 100, 90)));

    send_wheel(&canvas, QPoint(160, 90), 120);
    // One notch over the window multiplies its factor by 1.15, here 1.5 to 1.725. The tolerance
    // absorbs floating-point rounding.
    QVERIFY(qAbs(canvas.zoom_control()->windows().first().factor - 1.5 * 1.15) < 1e-9);

    // A right press brings it back to 1, the next removes it.
    QTest::mousePress(&canvas, Qt::RightButton, {}, QPoint(160, 90));
    QCOMPARE(canvas.zoom_control()->windows().first().factor, 1.0);
    shot = grab_image(&canvas);
    // At factor 1 the window shows x 210 as it is, so the green is back.
    QCOMPARE(at(shot, 210, 90), kGreen);
    QTest::mousePress(&canvas, Qt::RightButton, {}, QPoint(160, 90));
    QVERIFY(canvas.zoom_control()->windows().isEmpty());
}

void TestCanvasZoom::zoom_window_geometry_data()
{
    QTest::addColumn<QRect>("band");
    QTest::addColumn<QRect>("second");
    QTest::addColumn<int>("windows");
    // One side below 10 pixels is enough to refuse the band, however long the other is.
    QTest::newRow("9 x 50 makes none") << QRect(10, 10, 9, 50) << QRect() << 0;
    QTest::newRow("10 x 10 makes one") << QRect(10, 10, 10, 10) << QRect() << 1;
    // 100 x 100 windows: an overlap of 20 x 10 pixels (2 %) replaces, 19 x 10 keeps both.
    QTest::newRow("2 % overlap replaces") << QRect(10, 10, 100, 100) << QRect(90, 100, 100, 100) << 1;
    // The first window ends at x 109 and y 109, so a second one from (91, 100) shares 19 x 10 =
    // 190 of its 10000 pixels.
    QTest::newRow("1.9 % overlap keeps both") << QRect(10, 10, 100, 100) << QRect(91, 100, 100, 100) << 2;
}

void TestCanvasZoom::zoom_window_geometry()
{
    QFETCH(QRect, band);
    QFETCH(QRect, second);
    QFETCH(int, windows);
    Canvas canvas;
    start_zoom_view(&canvas);
    // bottomRight() is the last pixel inside the rectangle, so a band from corner to corner has
    // exactly the size of r. The press lies 6 pixels to the left to pass the drag threshold at the
    // corner itself.
    auto draw = [&canvas](const QRect &r) {
        QTest::mousePress(&canvas, Qt::LeftButton, {}, r.topLeft() - QPoint(6, 0));
        send_move(&canvas, r.topLeft());
        send_move(&canvas, r.bottomRight());
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, r.bottomRight());
    };
    draw(band);
    // A null rectangle marks a row with one band only. For the others, a press at (84, 100), as
    // draw() would make it, would land inside the first window instead of starting a new band.
    if (!second.isNull()) { // drawn from its far corner, away from the first window
        QTest::mousePress(&canvas, Qt::LeftButton, {}, second.bottomRight() + QPoint(6, 0));
        send_move(&canvas, second.bottomRight());
        send_move(&canvas, second.topLeft());
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, second.topLeft());
    }
    QCOMPARE(canvas.zoom_control()->windows().size(), windows);
}

void TestCanvasZoom::dewarp_of_a_fisheye_data()
{
    QTest::addColumn<float>("pan");
    // The side in pixels of the square picture handed to remap(), while the stream stays 200 x
    // 200.
    QTest::addColumn<int>("picture");
    QTest::addColumn<QRgb>("colour");
    // A 200 x 200 fisheye, red on its left half and green on its right.
    QTest::newRow("pan 0 looks from the right edge") << 0.0f << 200 << kGreen;
    // At 180 degrees the view starts from the opposite edge, in the red half.
    QTest::newRow("pan 180 from the left edge") << 180.0f << 200 << kRed;
    // The stream says 200 x 200, the picture handed in is 100 x 100: nothing past it is read.
    QTest::newRow("smaller picture after a size change") << 0.0f << 100 << kBlack;
}

void TestCanvasZoom::dewarp_of_a_fisheye()
{
    QFETCH(float, pan);
    QFETCH(int, picture);
    QFETCH(QRgb, colour);
    Canvas canvas;
    canvas.run_control()->setup_codecSize(200, 200);
    canvas.dewarp_control()->setup_scaler_dewrap(200, 200, QString());
    // The buffer can start uninitialised because the loops below write each of its pixels.
    QByteArray fisheye(picture * picture * 4, Qt::Uninitialized);
    auto *p = reinterpret_cast<quint32 *>(fisheye.data());
    for (int y = 0; y < picture; ++y)
        for (int x = 0; x < picture; ++x)
            p[y * picture + x] = x < picture / 2 ? kRed : kGreen;
    const FisheyeDewarp::Geometry g = canvas.dewarp_control()->fisheye().geometry(pan, 0, 45);
    // The sector is centred on the pan, so it starts half the field of view earlier: pan 180 gives
    // 157.5 and pan 0 gives -22.5, which is not wrapped.
    QCOMPARE(g.start_angle, pan - 22.5f);
    // The geometry comes from the stream size, the row length and readable size from the picture.
    // In the last row they differ, and the size passed here is what bounds the reads.
    canvas.dewarp_control()->fisheye().remap(reinterpret_cast<const uint8_t *>(fisheye.constData()), picture * 4, g,
                          QSize(picture, picture));
    const QImage out = canvas.dewarp_control()->fisheye().image();
    QCOMPARE(out.size(), QSize(200, 200));
    // Black counts as neither in the coloured rows, since pixels without a source stay black. In
    // the black row any red or green lands in others, so a single pixel read from the small
    // picture fails the test.
    int hits = 0, others = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const QRgb c = out.pixel(x, y) | 0xff000000;
            if (c == colour)
                ++hits;
            else if (c != kBlack)
                ++others;
        }
    QCOMPARE(others, 0);
    // More than half of the 200 x 200 result must show the colour, so an almost empty picture
    // cannot pass.
    QVERIFY(hits > 200 * 100);
}

void TestCanvasZoom::dewarp_navigation()
{
    Canvas canvas;
    start_fed(&canvas, 400, 300);
    reconfigure(canvas, [&](ViewConfig &c) { c.dewarp360 = true; });
    feed(&canvas, quadrants(400, 300, 1600), 400, 300, 1600);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    grab_image(&canvas);
    // The picture centre does not enter the dewarped view.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(200, 150));
    QVERIFY(!canvas.dewarp_control()->is_dewarp_view());
    // The point is 100 pixels straight below the centre, which gives the pan of 90 degrees checked
    // below.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(200, 250));
    QVERIFY(canvas.dewarp_control()->is_dewarp_view());
    QCOMPARE(canvas.zoom_control()->field_of_view(), 70.0f);
    QVERIFY(qAbs(canvas.zoom_control()->pan_angle() - 90.0f) < 0.1f); // straight down
    QCOMPARE(canvas.zoom_control()->tilt(), 20.0f);            // 100 - 100 x 100 / 125
    // Twenty notches are more than the way from 70 to 15 needs, so the value checked is the lower
    // limit.
    for (int i = 0; i < 20; ++i)
        send_wheel(&canvas, QPoint(200, 150), 120);
    QCOMPARE(canvas.zoom_control()->field_of_view(), 15.0f);
    // A drag at fov 15 moves a quarter as fast: 160 px left gives +20 degrees.
    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(300, 150));
    send_move(&canvas, QPoint(140, 150));
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(140, 150));
    // 160 pixels at an eighth of a degree each are 20 degrees, added to the pan of 90.
    QVERIFY(qAbs(canvas.zoom_control()->pan_angle() - 110.0f) < 0.1f);
    QTest::mouseClick(&canvas, Qt::RightButton, {}, QPoint(200, 150));
    QVERIFY(!canvas.dewarp_control()->is_dewarp_view());
}

QTEST_MAIN(TestCanvasZoom)
#include "tst_canvaszoom.moc"
