// The zoom of a view on its own: a fixed 400 x 300 view of an 800 x 600 stream,
// the gestures, and what they tell the view.
#include "canvaszoom.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

CanvasZoom::View view_of_the_stream()
{
    CanvasZoom::View v;
    v.widget = QSize(400, 300);
    v.codec = QSize(800, 600);
    v.picture = QRect(0, 0, 400, 300);
    v.target = QRect(0, 0, 400, 300);
    v.source = QRect(0, 0, 800, 600);
    return v;
}

struct Zoom
{
    CanvasZoom::View view = view_of_the_stream();
    CanvasZoom zoom{[this] { return view; }};
    QSignalSpy clics{&zoom, &CanvasZoom::clic_event};
    QSignalSpy factor{&zoom, &CanvasZoom::factor_changed};

    // A band drawn from `from` (where the press has moved past the drag
    // threshold) to `to`, released over an image of the stream's size.
    void band(QPoint from, QPoint to)
    {
        zoom.press(from - QPoint(10, 0));
        QVERIFY(zoom.drag_test(from));
        QVERIFY(zoom.is_band_active());
        zoom.band_move(to);
        zoom.band_release(QSize(800, 600));
    }
};

} // namespace

class TestCanvasZoomState : public QObject
{
    Q_OBJECT
private slots:
    void pan_stays_inside_the_stream_data();
    void pan_stays_inside_the_stream();
    void wheel_out_to_no_zoom();
    void bands_make_windows_data();
    void bands_make_windows();
    void window_drag_follows_a_removed_window();
    void right_press_drops_the_zoom_only_when_asked();
    void fisheye_navigation_bounds_data();
    void fisheye_navigation_bounds();
};

void TestCanvasZoomState::pan_stays_inside_the_stream_data()
{
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QRect>("crop");
    // Level 2 around the centre: a 400 x 300 crop at (200, 150); one view pixel is one stream pixel.
    QTest::newRow("small step") << QPoint(-10, -5) << QRect(210, 155, 400, 300);
    QTest::newRow("past the right edge") << QPoint(-1000, 0) << QRect(400, 150, 400, 300);
    QTest::newRow("past the top left") << QPoint(1000, 1000) << QRect(0, 0, 400, 300);
}

void TestCanvasZoomState::pan_stays_inside_the_stream()
{
    QFETCH(QPoint, drag);
    QFETCH(QRect, crop);
    Zoom z;
    z.zoom.press(QPointF(200, 150));
    z.zoom.click();
    QCOMPARE(z.zoom.level(), 2);
    QCOMPARE(z.zoom.crop(), QRect(200, 150, 400, 300));
    z.zoom.press(QPointF(200, 150));
    QVERIFY(z.zoom.is_drag_armed());
    z.zoom.pan(QPointF(200, 150) + drag);
    QCOMPARE(z.zoom.crop(), crop);
    QCOMPARE(z.zoom.origin(), QPointF(crop.topLeft()));
    QCOMPARE(z.clics.last(), (QList<QVariant>{QStringLiteral("zoom_pan"), crop.left(), crop.top(), 2}));
}

void TestCanvasZoomState::wheel_out_to_no_zoom()
{
    Zoom z;
    QVERIFY(z.zoom.wheel(QPointF(100, 75), QPoint(0, 120)));
    QCOMPARE(z.zoom.level(), 2);
    QVERIFY(z.zoom.is_zoomed());
    QCOMPARE(z.zoom.factor(), 2);
    QVERIFY(z.zoom.wheel(QPointF(100, 75), QPoint(0, -120)));
    QCOMPARE(z.zoom.level(), 0);
    QVERIFY(!z.zoom.is_zoomed());
    QVERIFY(!CanvasZoom::valid(z.zoom.crop()));
    QCOMPARE(z.clics.last(), (QList<QVariant>{QStringLiteral("zoom_out"), 0, 0, 1}));
    QCOMPARE(z.factor.count(), 2);
    // A wheel without a vertical turn is the view's own.
    QVERIFY(!z.zoom.wheel(QPointF(100, 75), QPoint(0, 0)));
}

void TestCanvasZoomState::bands_make_windows_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("windows");
    // After a first window over (20, 20)-(120, 120).
    QTest::newRow("apart") << QPoint(200, 150) << QPoint(300, 250) << 2;
    QTest::newRow("overlapping: the new one replaces") << QPoint(130, 130) << QPoint(60, 60) << 1;
    QTest::newRow("too small to count") << QPoint(200, 150) << QPoint(205, 250) << 1;
}

void TestCanvasZoomState::bands_make_windows()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, windows);
    Zoom z;
    z.band(QPoint(20, 20), QPoint(120, 120));
    QCOMPARE(z.zoom.windows().size(), 1);
    // Two stream pixels per view pixel.
    QCOMPARE(z.zoom.windows().first().source_rect, QRect(QPoint(40, 40), QPoint(240, 240)));
    QCOMPARE(z.zoom.windows().first().factor, 1.5);
    z.band(from, to);
    QCOMPARE(z.zoom.windows().size(), windows);
    QVERIFY(!z.zoom.is_band_active());
    QVERIFY(!CanvasZoom::valid(z.zoom.band()));
    QCOMPARE(z.zoom.factor(), 2); // 1.5 rounded up
}

void TestCanvasZoomState::window_drag_follows_a_removed_window()
{
    Zoom z;
    z.band(QPoint(20, 20), QPoint(120, 120));
    z.band(QPoint(200, 150), QPoint(300, 250));
    z.zoom.place_windows(QSize(800, 600));
    // A drag of the second window, then the first goes: the drag holds on to the second.
    z.zoom.press(QPointF(250, 200));
    QVERIFY(z.zoom.drag_test(QPointF(260, 210)));
    QVERIFY(z.zoom.is_window_drag_active());
    z.zoom.remove_window(0);
    QCOMPARE(z.zoom.windows().size(), 1);
    const double before = z.zoom.windows().first().centre_x;
    z.zoom.window_drag(QPointF(250, 210));
    QVERIFY(z.zoom.windows().first().centre_x > before);
    QVERIFY(z.zoom.end_window_drag());
    // Removing the dragged window ends the drag.
    z.zoom.press(QPointF(250, 200));
    QVERIFY(z.zoom.drag_test(QPointF(260, 210)));
    z.zoom.remove_window(0);
    QVERIFY(!z.zoom.is_window_drag_active());
    QVERIFY(!z.zoom.end_window_drag());
}

void TestCanvasZoomState::right_press_drops_the_zoom_only_when_asked()
{
    Zoom z;
    z.zoom.set_zoom(4, 100, 100);
    QVERIFY(!z.zoom.right_press(QPointF(10, 10), false));
    QCOMPARE(z.zoom.level(), 4);
    QVERIFY(z.zoom.right_press(QPointF(10, 10), true));
    QCOMPARE(z.zoom.level(), 0);
    QVERIFY(!z.zoom.is_zoomed());
    QCOMPARE(z.clics.count(), 2);
    QCOMPARE(z.clics.last().at(0).toString(), QStringLiteral("zoom_out"));
}

void TestCanvasZoomState::fisheye_navigation_bounds_data()
{
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<float>("pan");
    QTest::addColumn<float>("tilt");
    // From pan 0, tilt 0, field of view 45 (under 50: half steps of -0.25 degree per pixel).
    QTest::newRow("left: the pan wraps below 0") << QPoint(40, 0) << 350.0f << 0.1f;
    QTest::newRow("up: tilt stays above 0") << QPoint(0, 40) << 0.0f << 0.1f;
    QTest::newRow("down: tilt stops at 100") << QPoint(0, -1000) << 0.0f << 100.0f;
}

void TestCanvasZoomState::fisheye_navigation_bounds()
{
    QFETCH(QPoint, drag);
    QFETCH(float, pan);
    QFETCH(float, tilt);
    Zoom z;
    z.zoom.fisheye_press(QPointF(100, 100));
    z.zoom.fisheye_drag(QPointF(100, 100) + drag);
    QCOMPARE(z.zoom.pan_angle(), pan);
    QCOMPARE(z.zoom.tilt(), tilt);
    // The release after a drag ends it and moves nothing more.
    QVERIFY(z.zoom.fisheye_end_drag());
    QVERIFY(!z.zoom.is_drag_armed());
    for (int i = 0; i < 20; ++i)
        z.zoom.fisheye_wheel(true);
    QCOMPARE(z.zoom.field_of_view(), 15.0f);
    for (int i = 0; i < 20; ++i)
        z.zoom.fisheye_wheel(false);
    QCOMPARE(z.zoom.field_of_view(), 90.0f);
}

QTEST_GUILESS_MAIN(TestCanvasZoomState)
#include "tst_canvaszoomstate.moc"
