#include "../support/logcapture.h"
#include "canvas.h"
#include "playergeneratedday.h"
#include "wzstreamreadandcontrol.h"

#include <QThreadPool>
#include <QtTest>

// The headless player: a controller, its engine and an offscreen canvas
// wired as the player window wires them, over three generated minutes of
// three cameras. A camera change keeps the engine reading when the streams
// match and sets it up again when they differ.
class TestPlayerRoad : public QObject
{
    Q_OBJECT
private slots:
    void plays_across_the_day_and_changes_camera();
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

private:
    struct Player
    {
        Player()
        {
            canvas.set_stream_start(false);
            canvas.set_player_display();
            canvas.set_aspect_ratio(true);
            canvas.resize(320, 240);
            canvas.show();
            controller.set_canvas(&canvas);
            QObject::connect(controller.reader(), &WZStreamReadAndControl::set_display_frame, &canvas,
                             qOverload<uint8_t *, int, int, int, QString, QString, bool, int, double, bool,
                                       AVBufferRef *>(&Canvas::displayFrame),
                             Qt::QueuedConnection);
            QObject::connect(controller.reader(), &WZStreamReadAndControl::release_display_buf, &canvas,
                             &Canvas::onReleaseDisplayBuf, Qt::QueuedConnection);
        }
        Canvas canvas;
        VIVezozuInferfaceController controller;
    };
};

void TestPlayerRoad::plays_across_the_day_and_changes_camera()
{
    PlayerGeneratedDay day;
    Player p;
    VIVezozuInferfaceController &c = p.controller;
    QCOMPARE(day.load(c).size(), 3);
    QSignalSpy times(&c, &VIVezozuInferfaceController::timeChanged);

    // Camera 3 from 10:15:00 at 8x runs through its three minutes by itself.
    c.set_selected_camera("Hall");
    c.set_wzstream_reader_read_timestamp(PlayerGeneratedDay::ms(QTime(10, 15, 0)));
    QCOMPARE(c.play_state(), 1);
    c.set_playback_rate(8);
    QTRY_VERIFY_WITH_TIMEOUT(c.get_current_read_time_is_ms() >= QTime(10, 17, 1).msecsSinceStartOfDay(), 20000);
    QVERIFY(!p.canvas.get_timestamp().isEmpty());

    // The export starts at the shown frame.
    QSignalSpy export_opened(&c, &VIVezozuInferfaceController::openExportRequested);
    c.video_export();
    QCOMPARE(export_opened.count(), 1);

    // Same stream: the engine goes on reading camera 7's file.
    c.set_playback_rate(1);
    LogCapture log;
    c.change_camera(QFileInfo(day.file(7, "1016")));
    QVERIFY(log.has("change camera :: continue decoding"));
    QCOMPARE(c.reader()->stream_id(), QString("1"));
    int seen = times.count();
    QTRY_VERIFY_WITH_TIMEOUT(times.count() > seen + 3, 20000);
    QCOMPARE(c.play_state(), 1);

    // Camera 5 records stream 2 only: selected, it is set up on that stream.
    c.set_selected_camera("Cour");
    QCOMPARE(c.reader()->stream_id(), QString("2"));
    seen = times.count();
    QTRY_VERIFY_WITH_TIMEOUT(times.count() > seen + 3, 20000);

    // Streams differ: back to camera 3 sets the engine up again.
    log.clear();
    c.change_camera(QFileInfo(day.file(3, "1016")));
    QVERIFY(log.has("change camera :: init decoder"));
    QCOMPARE(c.reader()->stream_id(), QString("1"));
    QCOMPARE(c.current_file(), day.file(3, "1016"));
    seen = times.count();
    QTRY_VERIFY_WITH_TIMEOUT(times.count() > seen + 3, 20000);
    QCOMPARE(c.play_state(), 1);
}

QTEST_MAIN(TestPlayerRoad)
#include "tst_playerroad.moc"
