#include "../support/logcapture.h"
#include "playergeneratedday.h"
#include "wzstreamreadandcontrol.h"

#include <QThreadPool>
#include <QtTest>

// The road from a time to a minute file and the engine, over generated
// minutes: the file a time falls in, the transport buttons, the step to the
// neighbouring file and the camera change against the engine's stream.
class TestPlayerTransport : public QObject
{
    Q_OBJECT
private slots:
    void file_of_a_time_data();
    void file_of_a_time();
    void missing_index_is_never_chosen();
    void unknown_camera_takes_the_first_files_camera();
    void transport_buttons();
    void neighbouring_file_data();
    void neighbouring_file();
    void camera_change_data();
    void camera_change();
    void adopted_stream_is_played_when_selected();
    void failed_change_forgets_the_previous_file();
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }
};

void TestPlayerTransport::file_of_a_time_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("file"); // hh:mm of camera 3, empty when none
    QTest::addColumn<int>("state");
    QTest::newRow("inside the first") << PlayerGeneratedDay::ms(QTime(10, 15, 15)) << "1015" << 1;
    QTest::newRow("last second of the first") << PlayerGeneratedDay::ms(QTime(10, 15, 59, 999)) << "1015" << 1;
    QTest::newRow("start of the second") << PlayerGeneratedDay::ms(QTime(10, 16, 0)) << "1016" << 1;
    QTest::newRow("full stamp") << "20240312101730" << "1017" << 1;
    QTest::newRow("after the last") << PlayerGeneratedDay::ms(QTime(10, 18, 0)) << "" << 0;
    QTest::newRow("before the first") << PlayerGeneratedDay::ms(QTime(10, 14, 59)) << "" << 0;
    QTest::newRow("other date, same time") << "20240313101515" << "" << 0;
}

void TestPlayerTransport::file_of_a_time()
{
    QFETCH(QString, argument);
    QFETCH(QString, file);
    QFETCH(int, state);

    PlayerGeneratedDay day;
    VIVezozuInferfaceController c;
    QCOMPARE(day.load(c).size(), 3);
    c.set_selected_camera("Hall");
    QCOMPARE(c.selected_camera_id(), 3);
    QSignalSpy started(&c, &VIVezozuInferfaceController::startRead);
    c.set_wzstream_reader_read_timestamp(argument);
    QCOMPARE(c.current_file(), file.isEmpty() ? QString() : day.file(3, file));
    QCOMPARE(c.play_state(), state);
    QCOMPARE(started.isEmpty(), file.isEmpty());

    // A time with no file leaves a playing file where it was.
    c.set_wzstream_reader_read_timestamp(PlayerGeneratedDay::ms(QTime(10, 16, 30)));
    LogCapture log;
    c.set_wzstream_reader_read_timestamp(PlayerGeneratedDay::ms(QTime(11, 0, 0)));
    QVERIFY(log.has("[WARN] VIVezozu Interface Controller :: fail to get datetime"));
    QCOMPARE(c.current_file(), day.file(3, "1016"));
    QCOMPARE(c.play_state(), 1);
}

void TestPlayerTransport::missing_index_is_never_chosen()
{
    PlayerGeneratedDay day;
    VIVezozuInferfaceController c;
    day.load(c);
    c.set_selected_camera("Hall");
    const QString second = day.file(3, "1016");
    QVERIFY(QFile::remove(QString(second).replace(".wzvideo", ".wzseek")));
    LogCapture log;
    c.set_wzstream_reader_read_timestamp(PlayerGeneratedDay::ms(QTime(10, 16, 10)));
    QCOMPARE(c.current_file(), QString());
    QCOMPARE(log.count("timeline get datetime :: remove " + second), 1);
    QVERIFY(log.has("set wzstream reader read on empty file"));
}

void TestPlayerTransport::unknown_camera_takes_the_first_files_camera()
{
    PlayerGeneratedDay day;
    VIVezozuInferfaceController c;
    day.load(c);
    c.set_selected_camera("Personne");
    QCOMPARE(c.selected_camera_id(), -1);
    c.set_wzstream_reader_read_timestamp(PlayerGeneratedDay::ms(QTime(10, 15, 1)));
    const int first = QFileInfo(c.day_video_files().first()).fileName().section('_', 0, 0).toInt();
    QCOMPARE(QFileInfo(c.current_file()).fileName().section('_', 0, 0).toInt(), first);
}

void TestPlayerTransport::transport_buttons()
{
    PlayerGeneratedDay day;
    VIVezozuInferfaceController c;
    day.load(c);
    c.set_selected_camera("Hall");

    // Stopped: pause does nothing, a frame step still asks the engine.
    c.pause_button();
    QCOMPARE(c.play_state(), 0);
    c.next_frame_button();
    QCOMPARE(c.play_state(), 0);

    // Stopped with no read time: start at the day's first file.
    c.start_button();
    QCOMPARE(c.play_state(), 1);
    QCOMPARE(QFileInfo(c.current_file()).fileName().section('_', 2), QString("101500.wzvideo"));

    c.pause_button();
    QCOMPARE(c.play_state(), 2);
    LogCapture log;
    c.start_button();
    QCOMPARE(c.play_state(), 1);
    QVERIFY(!log.has("set wzstream reader"));

    // Stopped with a read time: start repositions there.
    c.setTime(QTime(10, 16, 20));
    c.set_selected_camera("Hall");
    QCOMPARE(c.current_file(), day.file(3, "1016"));
    c.previous_frame_button();
    QCOMPARE(c.play_state(), 2);

    c.set_playback_rate(-4);
    QCOMPARE(c.play_state(), 1);
    QCOMPARE(c.playback_rate(), -4.0);
}

void TestPlayerTransport::neighbouring_file_data()
{
    QTest::addColumn<QStringList>("indexed"); // hh:mm of camera 3 in the day index
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("next");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("to");
    QTest::newRow("next minute") << QStringList{"1015", "1016", "1017"} << "1015" << true << false << "1016";
    QTest::newRow("next later file") << QStringList{"1015", "1017"} << "1015" << true << false << "1017";
    QTest::newRow("previous minute") << QStringList{"1015", "1016", "1017"} << "1017" << false << false << "1016";
    QTest::newRow("previous earlier file") << QStringList{"1015", "1017"} << "1017" << false << false << "1015";
    QTest::newRow("paused keeps pausing") << QStringList{"1015", "1016", "1017"} << "1015" << true << true << "1016";
    QTest::newRow("root named like a time") << QStringList{"1015", "1016", "1017"} << "1015" << true << true << "1016";
    QTest::newRow("nothing after the last") << QStringList{"1015", "1016", "1017"} << "1017" << true << false << "1017";
}

void TestPlayerTransport::neighbouring_file()
{
    QFETCH(QStringList, indexed);
    QFETCH(QString, from);
    QFETCH(bool, next);
    QFETCH(bool, paused);
    QFETCH(QString, to);

    // The generated root lies in a folder named like the first minute's time.
    PlayerGeneratedDay day(3, {}, QString(QTest::currentDataTag()).startsWith("root") ? "101500" : "");
    QStringList videos;
    for (const QString &t : indexed)
        videos << day.file(3, t);
    VIVezozuInferfaceController c;
    day.load(c, videos);
    c.set_selected_camera("Hall");
    c.set_wzstream_reader_read_timestamp("20240312" + from + "05");
    QCOMPARE(c.current_file(), day.file(3, from));
    if (paused)
        c.pause_button();
    if (next)
        c.set_next_file();
    else
        c.set_previous_file();
    QCOMPARE(c.current_file(), day.file(3, to));
    QCOMPARE(c.play_state(), paused ? 2 : 1);
}

void TestPlayerTransport::camera_change_data()
{
    QTest::addColumn<QString>("first");  // camera selected first, empty: none
    QTest::addColumn<int>("via");        // camera whose 10:15 file plays in between, 0: none
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("second");     // camera whose 10:16 file follows
    QTest::addColumn<QString>("road");   // "continue decoding" or "init decoder"
    QTest::addColumn<bool>("plays");
    QTest::addColumn<QString>("stream"); // the engine's stream afterwards

    QTest::newRow("engine not prepared") << "" << 0 << 1 << 3 << "init decoder" << true << "1";
    QTest::newRow("equal streams") << "Hall" << 0 << 1 << 7 << "continue decoding" << true << "1";
    QTest::newRow("equal streams backward") << "Hall" << 0 << -1 << 7 << "continue decoding" << true << "1";
    // Camera 5 records stream 2 only: the engine reads the file under its
    // own stream and adopts that id ...
    QTest::newRow("file of another stream only") << "Hall" << 0 << 1 << 5 << "continue decoding" << true << "2";
    QTest::newRow("another stream, engine not prepared") << "" << 0 << 1 << 5 << "init decoder" << true << "2";
    // ... so the next change compares the adopted 2 with the selected 1.
    QTest::newRow("different streams") << "Hall" << 5 << 1 << 3 << "init decoder" << true << "1";
}

void TestPlayerTransport::camera_change()
{
    QFETCH(QString, first);
    QFETCH(int, via);
    QFETCH(int, rate);
    QFETCH(int, second);
    QFETCH(QString, road);
    QFETCH(bool, plays);
    QFETCH(QString, stream);

    LogCapture log;
    PlayerGeneratedDay day;
    VIVezozuInferfaceController c;
    day.load(c);
    QCOMPARE(c.reader()->stream_id(), QString());
    if (!first.isEmpty()) {
        c.set_selected_camera(first);
        c.set_playback_rate(rate);
        c.set_wzstream_reader_read_timestamp(PlayerGeneratedDay::ms(QTime(10, 15, 10)));
        QCOMPARE(c.play_state(), 1);
        QCOMPARE(c.reader()->stream_id(), QString("1"));
    }
    if (via) {
        c.change_camera(QFileInfo(day.file(via, "1015")));
        QCOMPARE(c.reader()->stream_id(), QString("2"));
    }
    const QString before = c.current_file();
    const int state_before = c.play_state();
    log.clear();
    const QString file = day.file(second, "1016");
    c.change_camera(QFileInfo(file));
    QVERIFY2(log.has("change camera :: " + road), qPrintable(log.text()));
    QCOMPARE(c.reader()->stream_id(), stream);
    if (plays) {
        QCOMPARE(c.current_file(), file);
        QCOMPARE(c.play_state(), 1);
        // Backward from the file's last frame, forward from its first.
        const int middle = c.reader()->frame_count() / 2;
        QVERIFY(rate < 0 ? c.reader()->index() > middle : c.reader()->index() < middle);
    } else {
        QCOMPARE(c.current_file(), before);
        QCOMPARE(c.play_state(), road == "init decoder" ? 0 : state_before);
    }
}

void TestPlayerTransport::adopted_stream_is_played_when_selected()
{
    // Camera 5 under the selected stream 1 plays its own stream 2, and the
    // stream list names it; choosing it goes on without a new set-up.
    PlayerGeneratedDay day;
    VIVezozuInferfaceController c;
    day.load(c);
    QSignalSpy streams(&c, &VIVezozuInferfaceController::updateStreams);
    c.set_selected_camera("Cour");
    c.set_wzstream_reader_read_timestamp(PlayerGeneratedDay::ms(QTime(10, 16, 1)));
    QCOMPARE(c.play_state(), 1);
    QCOMPARE(c.current_file(), day.file(5, "1016"));
    QCOMPARE(c.reader()->stream_id(), QString("2"));
    QVERIFY(streams.count() > 0);
    QVERIFY(c.get_videostreams_list().join(",").contains("2"));
    c.setTime(QTime(10, 16, 1));
    LogCapture log;
    c.set_selected_videostream(2);
    QVERIFY(log.has("change camera :: continue decoding"));
    QCOMPARE(c.current_file(), day.file(5, "1016"));
    QCOMPARE(c.play_state(), 1);
    QCOMPARE(c.reader()->stream_id(), QString("2"));
    QVERIFY(c.reader()->frame_count() > 0);
}

void TestPlayerTransport::failed_change_forgets_the_previous_file()
{
    // Camera 5's minute loses its index content: a change to it fails on
    // both roads, and nothing of camera 3 comes back through the rate, a step
    // or a pause.
    LogCapture log;
    PlayerGeneratedDay day;
    VIVezozuInferfaceController c;
    day.load(c);
    const QString broken = day.file(7, "1016");
    QFile seek(QString(broken).replace(".wzvideo", ".wzseek"));
    QVERIFY(seek.open(QIODevice::WriteOnly | QIODevice::Truncate));
    seek.write("garbage\n");
    seek.close();
    QSignalSpy shown(c.reader(), &WZStreamReadAndControl::setTime);

    for (const bool prepared : {true, false}) {
        c.set_selected_camera("Hall");
        c.set_wzstream_reader_read_timestamp(PlayerGeneratedDay::ms(QTime(10, 15, 10)));
        QCOMPARE(c.play_state(), 1);
        if (!prepared)
            c.reader()->stop();
        c.change_camera(QFileInfo(broken));
        QCOMPARE(c.current_file(), day.file(3, "1015"));
        QCOMPARE(c.play_state(), prepared ? 1 : 0);
        QCoreApplication::processEvents();
        shown.clear();
        c.set_playback_rate(2);
        c.next_frame_button();
        c.pause_button();
        c.previous_frame_button();
        c.set_playback_rate(-2);
        QCoreApplication::processEvents();
        QCOMPARE(shown.count(), 0);
    }
}

QTEST_MAIN(TestPlayerTransport)
#include "tst_playertransport.moc"
