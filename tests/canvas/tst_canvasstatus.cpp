// The texts over a view without a view: the state they are made from, the
// rates and the frame times published to the page.
#include "canvasstatus.h"

#include <QSignalSpy>
#include <QtTest>

#include <chrono>

namespace {

// Drives CanvasStatus with chosen texts, rates and clock times and reads back its header texts,
// counters and signals. The fixture holds the configuration, the widget size and the picture
// rectangle, which the status fetches through a callback, so a test sets them and then calls the
// status. Two spies count the signals: one for times published to the page, one for changes that
// call for a repaint. No test has to sleep, because the time is passed in as an argument.
struct Status
{
    ViewConfig config;
    QSize widget{640, 360};
    QRect picture;
    // The members the callback reads are declared above it and the spies below, since a spy can
    // connect only to a status that already exists.
    CanvasStatus status{[this] {
        CanvasStatus::View v;
        // The status receives a pointer, not a copy, so a setting changed by a test counts from
        // the next call on.
        v.config = &config;
        v.widget = widget;
        v.picture = picture;
        return v;
    }};
    QSignalSpy published{&status, &CanvasStatus::time_published};
    QSignalSpy changed{&status, &CanvasStatus::changed};
};

using Clock = std::chrono::system_clock;
using std::chrono::milliseconds;

} // namespace

class TestCanvasStatus : public QObject
{
    Q_OBJECT
private slots:
    void error_texts_data();
    void error_texts();
    void buffering_repaints_on_change();
    void fps_window();
    void published_times_data();
    void published_times();
    void error_times_data();
    void error_times();
    void osd_point_size_data();
    void osd_point_size();
};

void TestCanvasStatus::error_texts_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A message made only of letters, digits and underscores is taken for a code, and its
    // underscores are shown as spaces.
    QTest::newRow("code with underscores") << "NO_SIGNAL" << "NO SIGNAL";
    QTest::newRow("letters beyond ASCII") << "caméra_2" << "caméra 2";
    // Each underscore gives a space of its own; runs are not merged.
    QTest::newRow("doubled underscore") << "A__B" << "A  B";
    // One character outside letters, digits and underscores, here the exclamation mark, leaves the
    // whole message as it came. A space does the same in the next row.
    QTest::newRow("punctuation keeps the text") << "WAIT_NOW!" << "WAIT_NOW!";
    QTest::newRow("a sentence keeps its underscores") << "no_video here" << "no_video here";
    QTest::newRow("no underscore") << "NO VIDEO" << "NO VIDEO";
    QTest::newRow("empty") << "" << "";
}

void TestCanvasStatus::error_texts()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    Status s;
    QCOMPARE(s.status.get_error_text(), QString());
    // The second argument tells whether the picture stays behind the text: false gives a black
    // background, true does not.
    s.status.show_error(message, false);
    QVERIFY(s.status.error_shown());
    QVERIFY(s.status.error_background_black());
    QCOMPARE(s.status.get_error_text(), shown);
    s.status.show_error(message, true);
    QVERIFY(!s.status.error_background_black());
    // A new picture removes the text; the last one is kept for the next error.
    s.status.clear_error();
    QVERIFY(!s.status.error_shown());
    QCOMPARE(s.status.get_error_text(), QString());
    // What is kept is the converted text, not the message as it was passed in.
    QCOMPARE(s.status.error_text(), shown);
}

// The view repaints when the buffering state or its whole percentage changes,
// not for every report.
void TestCanvasStatus::buffering_repaints_on_change()
{
    Status s;
    s.config.buffer_size_in_ms = 500;
    s.status.set_timestamp(QStringLiteral("2026-12-26 10:00:00.000"));
    s.status.buffering(true, 10.2);
    QCOMPARE(s.changed.count(), 1);
    // 10.9 still counts as 10: the percentage is cut, not rounded, so no second repaint is asked
    // for.
    s.status.buffering(true, 10.9);
    QCOMPARE(s.changed.count(), 1);
    QCOMPARE(s.status.status_header_texts().left, QStringLiteral("Buffering 10 % ..."));
    s.status.buffering(true, 11.0);
    s.status.buffering(false, 11.0);
    // The step from 10 to 11 and the end of the buffering add one change each to the first.
    QCOMPARE(s.changed.count(), 3);
    QCOMPARE(s.status.status_header_texts().left, s.status.get_timestamp());
    // A picture ends the buffering and keeps its percentage.
    s.status.buffering(true, 100.0);
    // Unlike a report with false, this call carries no percentage, so the 100 from the line before
    // must remain.
    s.status.clear_buffering();
    QVERIFY(!s.status.buffering_active());
    QCOMPARE(s.status.buffering_percent(), 100);
}

// The shown rate takes the received one once per window of 1.101 s, never
// during a pause; a picture without a rate leaves it.
void TestCanvasStatus::fps_window()
{
    Status s;
    s.config.video_infos = true;
    s.status.set_timestamp(QStringLiteral("2026-12-26 10:00:00.000"));
    s.status.speed_receive(1000);
    const Clock::time_point t0 = Clock::now();
    // Sets the start of the window to a known time, so the limits below are exact to the
    // millisecond.
    s.status.restart_fps_window(t0);
    s.status.receive_fps(12.5);
    s.status.display_update();
    // At 1100 ms the window is still open: the received 12.5 is not shown yet and the count of
    // display updates goes on.
    s.status.roll_fps_window(t0 + milliseconds(1100), false);
    QCOMPARE(s.status.fps_shown(), 0.0);
    QCOMPARE(s.status.display_updates(), 1.0);
    // One millisecond later the window closes: the received rate becomes the shown one and the
    // update count returns to 0.
    s.status.roll_fps_window(t0 + milliseconds(1101), false);
    QCOMPARE(s.status.fps_shown(), 12.5);
    QCOMPARE(s.status.display_updates(), 0.0);
    // 1000 bytes are 8000 bits, and 8000 / 1024 = 7.8125, shown with two decimals.
    QCOMPARE(s.status.status_header_texts().right, QStringLiteral("FPS 12.50 - 7.81 kb/s"));

    s.status.receive_fps(0);
    QCOMPARE(s.status.fps_received(), 12.5);
    s.status.receive_fps(25);
    // 1899 ms have passed since the last roll, more than enough, but the pause flag keeps 12.5 on
    // show.
    s.status.roll_fps_window(t0 + milliseconds(3000), true);
    QCOMPARE(s.status.fps_shown(), 12.5);
    s.status.roll_fps_window(t0 + milliseconds(3001), false);
    QCOMPARE(s.status.fps_shown(), 25.0);
    // The window starts again where it was taken.
    s.status.receive_fps(5);
    // The last roll was at 3001 ms, so only 999 ms have passed and the received 5 has to wait.
    s.status.roll_fps_window(t0 + milliseconds(4000), false);
    QCOMPARE(s.status.fps_shown(), 25.0);
}

void TestCanvasStatus::published_times_data()
{
    QTest::addColumn<bool>("signal_off");
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("current");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("time");     // empty: nothing published
    QTest::addColumn<QString>("published");  // the speed as published
    const QString t0 = QStringLiteral("2026-12-26 10:00:00.960");
    const QString t1 = QStringLiteral("2026-12-26 10:00:01.040");
    // The texts are just 80 ms apart, but the second goes from 00 to 01, and that triggers the
    // publishing. The time is sent as its digits alone. The speed is 1000 x 8 / 1024 = 7.8, cut to
    // 7.
    QTest::newRow("next second") << false << true << t0 << t1 << 1000.0 << "20261226100001040" << "7";
    QTest::newRow("same second") << false << true << QStringLiteral("2026-12-26 10:00:01.000") << t1 << 1000.0
                                 << "" << "";
    // Both times read 10:00:01, and the different date does not count as a change.
    QTest::newRow("same second of another day") << false << true << QStringLiteral("2026-12-25 10:00:01.500")
                                                << t1 << 1000.0 << "" << "";
    QTest::newRow("first picture") << false << true << "" << t1 << 1000.0 << "20261226100001040" << "7";
    QTest::newRow("not asked") << false << false << t0 << t1 << 1000.0 << "" << "";
    // With timestamp_signal_off a differing text is enough, even within the same second and with
    // send_timestamp off. The speed is 100 x 8 = 800 bits.
    QTest::newRow("every other text") << true << false << QStringLiteral("2026-12-26 10:00:01.000") << t1 << 100.0
                                      << "20261226100001040" << "800";
    QTest::newRow("every other text, same text") << true << true << t1 << t1 << 100.0 << "" << "";
    // 127 x 8 = 1016 stays below 1024 and is sent in bits; 128 in the next row gives exactly 1024
    // and is sent as 1.
    QTest::newRow("speed in bits below 1024") << false << true << t0 << t1 << 127.0 << "20261226100001040"
                                              << "1016";
    QTest::newRow("speed in kilobits") << false << true << t0 << t1 << 128.0 << "20261226100001040" << "1";
    // 131072 x 8 = 1048576, which is 1024 x 1024; from there on the number is in bits again. A
    // reader of the signal gets no unit with it.
    QTest::newRow("speed in bits from 1 Mb") << false << true << t0 << t1 << 131072.0 << "20261226100001040"
                                             << "1048576";
}

void TestCanvasStatus::published_times()
{
    QFETCH(bool, signal_off);
    QFETCH(bool, send);
    QFETCH(QString, previous);
    QFETCH(QString, current);
    QFETCH(double, speed);
    QFETCH(QString, time);
    QFETCH(QString, published);
    Status s;
    s.config.timestamp_signal_off = signal_off;
    s.config.send_timestamp = send;
    s.status.speed_receive(speed);
    s.status.publish_time(previous, current);
    // Returns here because there is no signal whose arguments could be read.
    if (time.isEmpty()) {
        QCOMPARE(s.published.count(), 0);
        return;
    }
    // Also guards takeFirst(), which must not be called on an empty list.
    QCOMPARE(s.published.count(), 1);
    const QList<QVariant> args = s.published.takeFirst();
    QCOMPARE(args.at(0).toString(), time);
    QCOMPARE(args.at(1).toString(), QStringLiteral("0"));
    QCOMPARE(args.at(2).toString(), published);
}

void TestCanvasStatus::error_times_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("time");
    QTest::newRow("a time") << true << "2026-12-26 10:00:05.120" << "20261226100005120";
    QTest::newRow("a tag") << true << "NO VIDEO" << "";
    QTest::newRow("not asked") << false << "2026-12-26 10:00:05.120" << "";
}

// An error text that is a time is published like a picture's, whatever the time before.
void TestCanvasStatus::error_times()
{
    QFETCH(bool, send);
    QFETCH(QString, error);
    QFETCH(QString, time);
    Status s;
    s.config.send_timestamp = send;
    // Set for all rows to show that it has no say here: the row with send false publishes nothing,
    // although publish_time() would publish with this setting.
    s.config.timestamp_signal_off = true;
    s.status.publish_error_time(error);
    QCOMPARE(s.published.count(), time.isEmpty() ? 0 : 1);
    if (!time.isEmpty())
        QCOMPARE(s.published.first().at(0).toString(), time);
}

void TestCanvasStatus::osd_point_size_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("picture_height");
    QTest::addColumn<int>("widget_height");
    QTest::addColumn<int>("size");
    // The automatic size would be 360 / 20 = 18, so 16 shows that the picture is not consulted.
    QTest::newRow("fixed size") << false << 360 << 480 << 16;
    // The automatic size is a twentieth of the picture's height: 200 / 20 = 10. The view's 480
    // would give 24, cut to 18.
    QTest::newRow("from the picture") << true << 200 << 480 << 10;
    // 250 / 20 = 12.5 is rounded up to 13.
    QTest::newRow("rounded") << true << 250 << 480 << 13;
    QTest::newRow("at most 18") << true << 1080 << 1080 << 18;
    // 60 / 20 = 3 is raised to 6, and 1080 / 20 = 54 in the row above is lowered to 18.
    QTest::newRow("at least 6") << true << 60 << 480 << 6;
    // A picture of height 0 counts as none, so the view's height is used: 240 / 20 = 12.
    QTest::newRow("from the view before a picture") << true << 0 << 240 << 12;
}

void TestCanvasStatus::osd_point_size()
{
    QFETCH(bool, automatic);
    QFETCH(int, picture_height);
    QFETCH(int, widget_height);
    QFETCH(int, size);
    Status s;
    s.config.text_size_auto = automatic;
    s.picture = QRect(0, 10, 640, picture_height);
    s.widget = QSize(640, widget_height);
    QCOMPARE(s.status.osd_point_size(), size);
}

QTEST_GUILESS_MAIN(TestCanvasStatus)
#include "tst_canvasstatus.moc"
