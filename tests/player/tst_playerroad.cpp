#include "../support/logcapture.h"
#include "alarmviewer.h"
#include "alarmviewerprompter.h"
#include "canvas.h"
#include "playerfixture.h"
#include "playergeneratedday.h"
#include "wzstreamreadandcontrol.h"

#include <QRandomGenerator>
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
    void plays_the_fixture_root();
    void unusable_minute_at_the_play_position_data();
    void unusable_minute_at_the_play_position();
    void plays_a_copy_in_capitals_data();
    void plays_a_copy_in_capitals();
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

private:
    struct Player
    {
        Player()
        {
            canvas.run_control()->set_stream_start(false);
            canvas.run_control()->set_player_display();
            reconfigure(canvas, [&](ViewConfig &c) { c.aspect_ratio = true; });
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
    QVERIFY(!p.canvas.status().get_timestamp().isEmpty());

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

    // Camera 5 records stream 2 only: the engine goes on there under that
    // stream and adopts its id.
    c.change_camera(QFileInfo(day.file(5, "1016")));
    QCOMPARE(c.reader()->stream_id(), QString("2"));
    QCOMPARE(c.current_file(), day.file(5, "1016"));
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

// The player's fixture root: cameras 1 "Entrée" (its second minute holds
// streams 1 and 2) and 2 "Parking", three minutes from 12:00:00 on 2025-06-19.
void TestPlayerRoad::plays_the_fixture_root()
{
    QTemporaryDir tmp;
    QString root;
    const RecDay day = PlayerFixture::write(tmp.path(), &root);
    if (day.folder.isEmpty())
        QSKIP("the ffmpeg program could not make the fixture's sound");
    const auto file = [&](int camera, const QString &hhmm) {
        return day.folder + "/" + hhmm + "00/" + QString::number(camera) + "_20250619_" + hhmm + "00.wzvideo";
    };
    const auto ms = [](int h, int m, int s) { return QString::number(QTime(h, m, s).msecsSinceStartOfDay()); };

    Player p;
    VIVezozuInferfaceController &c = p.controller;
    QCOMPARE(c.get_available_days("file://" + root), QStringList{"2025-06-19"});
    QStringList cameras = load_day(c, root, "2025-06-19");
    cameras.sort();
    QCOMPARE(cameras, (QStringList{"Entrée", "Parking"}));
    c.set_selected_camera("Entrée");
    QCOMPARE(c.day_timestamp_list(), (QList<qint64>{43200000, 43260000, 43320000}));
    QVERIFY(!c.day_alarm_list_string().isEmpty());
    QVERIFY(!c.day_preview_list_string().isEmpty());

    // Near the end of the first minute at 8x: the engine moves on by itself
    // into the minute of two streams.
    QSignalSpy streams(&c, &VIVezozuInferfaceController::updateStreams);
    QSignalSpy times(&c, &VIVezozuInferfaceController::timeChanged);
    c.set_wzstream_reader_read_timestamp(ms(12, 0, 57));
    QCOMPARE(c.current_file(), file(1, "1200"));
    c.set_playback_rate(8);
    QTRY_VERIFY_WITH_TIMEOUT(c.get_current_read_time_is_ms() >= QTime(12, 1, 1).msecsSinceStartOfDay(), 20000);
    QVERIFY(streams.count() > 0);
    QDir().mkpath(LUMORA_TEST_BINARY_DIR "/screenshots");
    QVERIFY(p.canvas.grab().save(LUMORA_TEST_BINARY_DIR "/screenshots/player_fixture_minute2.png"));

    // A snapshot of the shown frame and an alarm picture open image windows.
    struct Quiet : AlarmViewerPrompter
    {
        QString save_file_name(const QString &, const QString &, const QString &) override { return {}; }
        void message(QMessageBox::Icon, const QString &, const QString &text) override { messages << text; }
        QStringList messages;
    } quiet;
    AlarmViewer::set_prompter(&quiet);
    const auto viewers = [] {
        QList<AlarmViewer *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<AlarmViewer *>(w))
                out << v;
        return out;
    };
    c.pause_button();
    QCoreApplication::processEvents();
    const QString shown = p.canvas.status().get_timestamp();
    c.snapshot_full_button();
    QCOMPARE(viewers().size(), 1);
    QCOMPARE(viewers().first()->loaded_name(), QString(shown).replace(':', '_') + ".jpg");
    QCOMPARE(viewers().first()->register_name(), QString(shown).replace(':', '_') + ".jpg");
    QVERIFY(!viewers().first()->shown_pixmap().isNull());
    delete viewers().first();
    // The export still starts at the shown frame after the snapshot.
    QCOMPARE(p.canvas.status().get_timestamp(), shown);
    QSignalSpy export_opened(&c, &VIVezozuInferfaceController::openExportRequested);
    c.video_export();
    QCOMPARE(export_opened.count(), 1);
    const QString picture = c.day_alarm_list_string().first().toMap().value("image").toString();
    QVERIFY(QFileInfo::exists(picture));
    c.open_alarm_popup(picture);
    QCOMPARE(viewers().size(), 1);
    QCOMPARE(viewers().first()->source_path(), picture);
    QVERIFY(!viewers().first()->shown_pixmap().isNull());
    delete viewers().first();
    AlarmViewer::set_prompter(nullptr);
    QCOMPARE(quiet.messages, QStringList());
    c.start_button();
    QCOMPARE(c.play_state(), 1);

    // Same stream: camera 2's minute follows without setting the engine up.
    LogCapture log;
    c.change_camera(QFileInfo(file(2, "1201")));
    QVERIFY(log.has("change camera :: continue decoding"));
    int seen = times.count();
    QTRY_VERIFY_WITH_TIMEOUT(times.count() > seen + 3, 20000);
    QCOMPARE(c.play_state(), 1);

    // Stream 2 of camera 1's second minute: a different stream, set up again.
    log.clear();
    c.set_playback_rate(1);
    c.setTime(QTime(12, 1, 10));
    c.set_selected_videostream(2);
    QVERIFY(log.has("change camera :: init decoder"));
    QCOMPARE(c.current_file(), file(1, "1201"));
    QCOMPARE(c.reader()->stream_id(), QString("2"));
    seen = times.count();
    QTRY_VERIFY_WITH_TIMEOUT(times.count() > seen + 3, 20000);

    // Camera 2 has stream 1 only: the engine goes on there under stream 1 ...
    log.clear();
    c.change_camera(QFileInfo(file(2, "1201")));
    QVERIFY(log.has("change camera :: continue decoding"));
    QCOMPARE(c.reader()->stream_id(), QString("1"));
    QCOMPARE(c.current_file(), file(2, "1201"));
    seen = times.count();
    QTRY_VERIFY_WITH_TIMEOUT(times.count() > seen + 3, 20000);
    // ... so the way back to camera 1 compares 1 with the selected 2 and sets
    // the engine up again on stream 2.
    log.clear();
    c.change_camera(QFileInfo(file(1, "1201")));
    QVERIFY(log.has("change camera :: init decoder"));
    QCOMPARE(c.reader()->stream_id(), QString("2"));
    seen = times.count();
    QTRY_VERIFY_WITH_TIMEOUT(times.count() > seen + 3, 20000);
    QCOMPARE(c.play_state(), 1);

    // Stream 1 again, on camera 2 at the shown time: set up, and playing.
    log.clear();
    c.set_selected_camera("Parking");
    c.set_selected_videostream(1);
    QVERIFY(QFileInfo(c.current_file()).fileName().startsWith("2_20250619_1201"));
    QCOMPARE(c.reader()->stream_id(), QString("1"));
    seen = times.count();
    QTRY_VERIFY_WITH_TIMEOUT(times.count() > seen + 3, 20000);
}

// Camera 3's minute of 10:16 is garbage (its index or its pictures) and the
// user asks for 10:16:00: the nearest usable minute in the reading direction
// plays, at 8x too, and the log names the minute passed over. Asked from a
// stopped camera the engine is set up on it; asked while playing the engine
// continues there.
void TestPlayerRoad::unusable_minute_at_the_play_position_data()
{
    QTest::addColumn<QString>("damage");   // "index" or "pictures"
    QTest::addColumn<bool>("playing");     // the camera plays 10:15 when 10:16 is asked
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("plays");    // hhmm of the minute that plays
    QTest::newRow("garbage index, camera just chosen") << "index" << false << 8 << "1017";
    QTest::newRow("garbage pictures, camera just chosen") << "pictures" << false << 8 << "1017";
    QTest::newRow("garbage index, while playing") << "index" << true << 1 << "1017";
    QTest::newRow("garbage pictures, while playing") << "pictures" << true << 8 << "1017";
    QTest::newRow("garbage index, while playing backward") << "index" << true << -1 << "1015";
}

void TestPlayerRoad::unusable_minute_at_the_play_position()
{
    QFETCH(QString, damage);
    QFETCH(bool, playing);
    QFETCH(int, rate);
    QFETCH(QString, plays);
    PlayerGeneratedDay day;
    const QString broken = day.file(3, "1016");
    const QString target = damage == "index" ? QString(broken).replace(".wzvideo", ".wzseek") : broken;
    QFile file(target);
    const qint64 size = file.size();
    QVERIFY(size > 0);
    QRandomGenerator noise(53);
    QByteArray garbage(int(size), Qt::Uninitialized);
    for (char &c : garbage)
        c = char(noise.bounded(256));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(garbage), size);
    file.close();

    Player p;
    VIVezozuInferfaceController &c = p.controller;
    QCOMPARE(day.load(c).size(), 3);
    c.set_selected_camera("Hall");
    if (playing) {
        c.set_wzstream_reader_read_timestamp(PlayerGeneratedDay::ms(QTime(10, 15, 0)));
        QCOMPARE(c.current_file(), day.file(3, "1015"));
        c.set_playback_rate(rate);
    }
    LogCapture log;
    QStringList read_times;
    connect(&c, &VIVezozuInferfaceController::timeChanged, this, [&] { read_times << c.current_read_time(); });
    c.set_wzstream_reader_read_timestamp(PlayerGeneratedDay::ms(QTime(10, 16, 0)));
    QCOMPARE(c.play_state(), 1);
    if (!playing)
        c.set_playback_rate(rate);
    const QTime start = QTime::fromString(plays + "00", "HHmmss");
    // The minute's pictures reach the canvas and the read time runs through
    // them; the garbage minute is never on screen, not even as a time.
    QTRY_VERIFY_WITH_TIMEOUT(p.canvas.status().get_timestamp().startsWith("2024-03-12 " + start.toString("HH:mm")), 20000);
    if (rate > 0)
        QTRY_VERIFY_WITH_TIMEOUT(c.get_current_read_time_is_ms() >= start.addSecs(1).msecsSinceStartOfDay(), 20000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(c.get_current_read_time_is_ms() < start.addSecs(1).msecsSinceStartOfDay(), 20000);
    QVERIFY2(read_times.filter(QRegularExpression("^1016")).isEmpty(), qPrintable(read_times.join(' ')));
    QCOMPARE(c.current_file(), day.file(3, plays));
    QVERIFY(log.has("[WARN] WZStream read & control :: unusable file skipped: " + broken));
    if (playing || rate != 8)
        return;
    QDir().mkpath(LUMORA_TEST_BINARY_DIR "/screenshots");
    QVERIFY(p.canvas.grab().save(LUMORA_TEST_BINARY_DIR "/screenshots/player_unusable_minute_" + damage + ".png"));
}

// Camera 3's minutes copied with their suffixes in capitals: the day index
// lists them, so the timeline shows them, and a time on it plays them, minute
// after minute, as it does the lower-case files.
void TestPlayerRoad::plays_a_copy_in_capitals_data()
{
    QTest::addColumn<QString>("video");  // the suffixes given to the minutes
    QTest::addColumn<QString>("seek");
    QTest::newRow("video in capitals") << ".WZVIDEO" << ".wzseek";
    QTest::newRow("video and index in capitals") << ".WZVIDEO" << ".WZSEEK";
}

void TestPlayerRoad::plays_a_copy_in_capitals()
{
    QFETCH(QString, video);
    QFETCH(QString, seek);
    PlayerGeneratedDay day;
    const auto spelt = [&](const QString &hhmm) { return QString(day.file(3, hhmm)).replace(".wzvideo", video); };
    for (const char *hhmm : {"1015", "1016", "1017"}) {
        const QString lower = day.file(3, QLatin1String(hhmm));
        QVERIFY(QFile::rename(lower, spelt(QLatin1String(hhmm))));
        if (seek != ".wzseek")
            QVERIFY(QFile::rename(QString(lower).replace(".wzvideo", ".wzseek"), QString(lower).replace(".wzvideo", seek)));
    }
    WZIndexManager().background_generation(day.day.folder);

    Player p;
    VIVezozuInferfaceController &c = p.controller;
    QCOMPARE(load_day(c, day.root, "2024-03-12").size(), 3);
    c.set_selected_camera("Hall");
    QCOMPARE(c.day_timestamp_list().size(), 3);
    c.set_wzstream_reader_read_timestamp(PlayerGeneratedDay::ms(QTime(10, 15, 0)));
    QCOMPARE(c.current_file(), spelt("1015"));
    QCOMPARE(c.play_state(), 1);
    c.set_playback_rate(8);
    QTRY_VERIFY_WITH_TIMEOUT(c.get_current_read_time_is_ms() >= QTime(10, 16, 1).msecsSinceStartOfDay(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(p.canvas.status().get_timestamp().startsWith("2024-03-12 10:16"), 20000);
}

QTEST_MAIN(TestPlayerRoad)
#include "tst_playerroad.moc"
