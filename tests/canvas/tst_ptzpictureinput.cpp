// PTZ gestures on the picture on their own: the stream positions they send
// and the throttle and stops of a hold, for a 400 x 300 view of an 800 x 600 stream.
#include "ptzpictureinput.h"

#include <QtTest>

namespace {
// The view is exactly half the stream in both directions, so without a letterbox one view pixel
// stands for two stream pixels.
const QSize kWidget(400, 300);
const QSize kCodec(800, 600);

// The offset is the margin on one side of the picture. With 50 across, the picture is 400 - 2 * 50
// = 300 pixels wide and keeps the full height of 300.
PtzPictureInput::Placement placement(bool aspect, QPoint offset)
{
    PtzPictureInput::Placement p;
    p.widget = kWidget;
    p.codec = kCodec;
    p.aspect = aspect;
    p.offset = offset;
    return p;
}
} // namespace

// Most cases are tables for static conversions from view to stream positions. The throttle and
// stop tests instead drive one PtzPictureInput step by step, so their calls depend on the state
// left by the calls before them.
class TestPtzPictureInput : public QObject
{
    Q_OBJECT
private slots:
    void hold_vector_data();
    void hold_vector();
    void throttle_waits_for_the_driver();
    void stops_retry_ten_times();
    void area_in_stream_data();
    void area_in_stream();
    void area_between_data();
    void area_between();
    void click_in_stream_data();
    void click_in_stream();
};

void TestPtzPictureInput::hold_vector_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QPoint>("vector");
    // Percent of the smaller side (600) from the centre (400, 300) of the stream; y up.
    QTest::newRow("centre") << QPoint(200, 150) << QPoint(0, 0);
    QTest::newRow("a little right: at least 1") << QPoint(209, 150) << QPoint(1, 0);
    QTest::newRow("a little left: at least -1") << QPoint(191, 150) << QPoint(-1, 0);
    // Point 400 is stream x 800, which is 400 from the centre; 400 / 600 is 66.7 percent, rounded
    // to 67.
    QTest::newRow("right edge") << QPoint(400, 150) << QPoint(67, 0);
    QTest::newRow("top edge: up") << QPoint(200, 0) << QPoint(0, 50);
    // Stream point (0, 600) lies 400 left of and 300 below the centre: -67 across and, with y
    // counted upwards, -50.
    QTest::newRow("bottom left") << QPoint(0, 300) << QPoint(-67, -50);
}

void TestPtzPictureInput::hold_vector()
{
    QFETCH(QPoint, point);
    QFETCH(QPoint, vector);
    QPoint got;
    QVERIFY(PtzPictureInput::hold_vector(point, kWidget, kCodec, &got));
    QCOMPARE(got, vector);
    // A stream size with a zero side gives no vector, and the call reports that by returning
    // false.
    QVERIFY(!PtzPictureInput::hold_vector(point, kWidget, QSize(0, 600), &got));
}

void TestPtzPictureInput::throttle_waits_for_the_driver()
{
    PtzPictureInput ptz;
    ptz.set_hold_point(QPoint(300, 150));
    // The first vector goes out at once and closes the throttle until request_answered() is
    // called. The hold point is remembered along with it.
    PtzPictureInput::HoldStep step = ptz.step_hold(QPoint(10, 0), true);
    QVERIFY(step.send);
    QCOMPARE(step.interval, 150);
    QCOMPARE(ptz.last_hold_point(), QPoint(300, 150));
    // No answer yet: nothing sent, the timer ticks faster.
    step = ptz.step_hold(QPoint(20, 0), true);
    QVERIFY(!step.send);
    QCOMPARE(step.interval, 20);
    // Answered: the same vector is not sent again, a new one is.
    ptz.request_answered();
    // The refused repeat leaves the throttle open, otherwise the new vector on the next line could
    // not be sent.
    QVERIFY(!ptz.step_hold(QPoint(10, 0), true).send);
    QVERIFY(ptz.step_hold(QPoint(20, 0), true).send);
    // A driver that never answers: after 50 waiting ticks the next vector goes.
    for (int i = 0; i < 51; ++i)
        QVERIFY(!ptz.step_hold(QPoint(30, 0), true).send);
    // The loop used up 51 refused ticks, so this is the 52nd call with the same vector and the
    // first that is let through without an answer.
    QVERIFY(ptz.step_hold(QPoint(30, 0), true).send);
    // Without the hold timer nothing is sent, but the vector counts as the last one.
    ptz.request_answered();
    step = ptz.step_hold(QPoint(40, 0), false);
    QVERIFY(!step.send);
    QCOMPARE(step.interval, -1);
    QVERIFY(!ptz.is_ready());
    // The stop vector opens the throttle and forgets the last vector.
    ptz.end_hold();
    QVERIFY(ptz.is_ready());
    // The vector (40, 0) was the last one recorded, so it would be refused as a repeat had
    // end_hold() not cleared it.
    QVERIFY(ptz.step_hold(QPoint(40, 0), true).send);
}

void TestPtzPictureInput::stops_retry_ten_times()
{
    PtzPictureInput ptz;
    ptz.press();
    ptz.hold_tick();
    ptz.set_hold_running(true);
    ptz.set_ready(false);
    // The argument tells a retry from a new stop. A new stop clears the press, the hold and the
    // running timer, and opens the throttle even though it was closed just before.
    QVERIFY(ptz.begin_stop(false));
    QVERIFY(!ptz.is_pressed() && !ptz.is_hold_started() && !ptz.is_hold_running());
    QVERIFY(ptz.is_ready());
    // This position far outside the view marks that there is no hold point.
    QCOMPARE(ptz.hold_point(), QPoint(-9999, -9999));
    for (int i = 0; i < 10; ++i)
        QVERIFY2(ptz.begin_stop(true), qPrintable(QString::number(i)));
    // Ten retries were granted in the loop; the eleventh is refused, which ends the retrying.
    QVERIFY(!ptz.begin_stop(true));
    // A new stop starts the count again.
    QVERIFY(ptz.begin_stop(false));
    QVERIFY(ptz.begin_stop(true));
}

void TestPtzPictureInput::area_in_stream_data()
{
    QTest::addColumn<bool>("aspect");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QRect>("stream");
    QTest::addColumn<int>("percent");
    // Both corners belong to the rectangle, so the area is 100 x 50. Doubled it is 200 x 100 from
    // (20, 40), ending at (219, 139). The zoom is the smaller of 800 / 200 and 600 / 100, hence
    // 400 percent.
    QTest::newRow("whole view") << false << QPoint() << QRect(QPoint(10, 20), QPoint(109, 69)) << true
                                << QRect(QPoint(20, 40), QPoint(219, 139)) << 400;
    // A 300 x 300 picture 50 pixels in: 8/3 stream pixels across, 2 down.
    QTest::newRow("letterboxed") << true << QPoint(50, 0) << QRect(QPoint(50, 0), QPoint(149, 99)) << true
                                 << QRect(QPoint(0, 0), QPoint(265, 199)) << 300;
    // Margins of 200 on both sides use up the whole width of 400, so no picture is left to convert
    // to and the call must fail.
    QTest::newRow("letterbox without a picture") << true << QPoint(200, 0) << QRect(QPoint(0, 0), QPoint(9, 9))
                                                 << false << QRect() << 0;
}

void TestPtzPictureInput::area_in_stream()
{
    QFETCH(bool, aspect);
    QFETCH(QPoint, offset);
    QFETCH(QRect, area);
    QFETCH(bool, ok);
    QFETCH(QRect, stream);
    QFETCH(int, percent);
    QRect got;
    QCOMPARE(PtzPictureInput::area_in_stream(area, placement(aspect, offset), &got), ok);
    if (!ok)
        return;
    QCOMPARE(got, stream);
    QCOMPARE(PtzPictureInput::area_zoom_percent(got, kCodec), percent);
}

void TestPtzPictureInput::area_between_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("area");
    // The drag covers only 3 x 2 pixels and is widened to 10 x 10 from the press point, 100 to 109
    // in both directions.
    QTest::newRow("a small drag grows to ten pixels") << QPoint(100, 100) << QPoint(103, 102)
                                                      << QRect(QPoint(100, 100), QPoint(109, 109));
    QTest::newRow("up and left") << QPoint(100, 100) << QPoint(50, 60) << QRect(QPoint(50, 60), QPoint(99, 99));
    // The pointer is outside the view, so the area ends at its last pixel, (399, 299).
    QTest::newRow("past the view's corner") << QPoint(380, 280) << QPoint(450, 350)
                                            << QRect(QPoint(380, 280), QPoint(399, 299));
}

void TestPtzPictureInput::area_between()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, pointer);
    QFETCH(QRect, area);
    PtzPictureInput ptz;
    ptz.set_press_position(press);
    QCOMPARE(ptz.drag_area(pointer, kWidget), area);
    // drag_area() itself marks the drag as active and pressed; press() is not called here.
    // end_area() has to clear both marks.
    QVERIFY(ptz.is_area_drag_active() && ptz.is_pressed());
    ptz.end_area();
    QVERIFY(!ptz.is_area_drag_active() && !ptz.is_pressed());
}

void TestPtzPictureInput::click_in_stream_data()
{
    QTest::addColumn<bool>("aspect");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QPointF>("click");
    QTest::addColumn<QPointF>("stream");
    QTest::newRow("whole view") << false << QPoint() << QPointF(100, 75) << QPointF(200, 150);
    // The left margin comes off first: (200 - 50) * 800 / 300 = 400 across, and 75 * 2 = 150 down.
    QTest::newRow("letterboxed") << true << QPoint(50, 0) << QPointF(200, 75) << QPointF(400, 150);
}

void TestPtzPictureInput::click_in_stream()
{
    QFETCH(bool, aspect);
    QFETCH(QPoint, offset);
    QFETCH(QPointF, click);
    QFETCH(QPointF, stream);
    const QPointF got = PtzPictureInput::click_in_stream(click, placement(aspect, offset));
    // The letterbox factor 8/3 has no exact floating-point value, so a small tolerance is allowed.
    QVERIFY2(qAbs(got.x() - stream.x()) < 1e-3 && qAbs(got.y() - stream.y()) < 1e-3,
             qPrintable(QStringLiteral("%1, %2").arg(got.x()).arg(got.y())));
}

// No application object and no event loop are needed, since the tests call the hold steps
// themselves instead of waiting for a timer.
QTEST_APPLESS_MAIN(TestPtzPictureInput)
#include "tst_ptzpictureinput.moc"
