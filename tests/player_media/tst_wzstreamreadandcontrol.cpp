/*
 * Drives WZStreamReadAndControl by hand: a test opens a seek file with init_displayer, sets a
 * rate, pauses the engine's timer, then calls the read-and-display methods itself while moving a
 * VirtualClock on between them. A Watcher listens to the engine's display signals, keeps what was
 * shown and releases each picture's buffer. Three generated days are made once and shared by the
 * tests, while index parsing uses small hand-written seek files. Moves between files depend on a
 * read-ahead that runs beside the test, so some loops wait for it and run the event loop. Much of
 * the engine's inner path is checked through its log lines.
 */
#include "recordinglayout.h"
#include "recordingsgenerator.h"
#include "wzstreamreadandcontrol.h"

#include "../support/logcapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/buffer.h>
}

#include <chrono>

// The playback engine over hand-made seek files and generated recordings, its
// pacing driven by hand on a virtual clock (the engine's own timer is stopped).
class TestStreamReadAndControl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void seek_reader_data();
    void seek_reader();
    void missing_stream_is_detected();
    void fps_estimate_data();
    void fps_estimate();
    void stamp_times_data();
    void stamp_times();
    void intervals_data();
    void intervals();
    void pacing_data();
    void pacing();
    void rate_changes();
    void positioning_data();
    void positioning();
    void a_seek_shows_its_picture_once_data();
    void a_seek_shows_its_picture_once();
    void a_seek_decodes_its_picture_once_data();
    void a_seek_decodes_its_picture_once();
    void moves_across_files();
    void next_file_of_another_stream();
    void steps_across_files();
    void current_file_outside_the_list();
    void current_file_named_otherwise_data();
    void current_file_named_otherwise();
    void camera_changes_data();
    void camera_changes();
    void accessors_across_a_boundary_and_after_stop();
    void each_picture_reference_released_once();

private:
    QTemporaryDir tmp;
    RecDay day;      // 3 minutes, 4 s each, 25 fps, key every 10 pictures, camera 1
    RecDay sparse;   // 1 minute, 4 s, 25 fps, one key picture, camera 3
    RecDay slow;     // 1 minute, 10 s, 2 fps, camera 4
};

namespace {

using Clock = std::chrono::system_clock;
// Must equal the gop given to the shared day in initTestCase; loops use it to tell when the engine
// has entered the last key interval of a file.
constexpr int PlayerGop = 10;

// The clock the engine paces with, moved by the test.
struct VirtualClock
{
    // A fixed starting point, so no result depends on the time of the run.
    Clock::time_point now = Clock::time_point(std::chrono::hours(24 * 365 * 50));
    void advance(int ms) { now += std::chrono::milliseconds(ms); }
    WZStreamReadAndControl::Clock function()
    {
        // The returned function points at this object, so a test must declare its clock before its
        // engine: locals are destroyed in reverse order and the clock then outlives its user.
        return [this] { return now; };
    }
};

QString write_index(const QString &path, const QByteArray &lines, int data_bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile seek(path);
    seek.open(QIODevice::WriteOnly);
    seek.write(lines);
    // The data file lies beside the index, .wzvideo for .wzseek and .wzaudio otherwise. Its
    // content is filler, but its size matters: blocks past its end are left out by the reader.
    QFile data(RecordingLayout::with_suffix(path, path.endsWith(QLatin1String(".wzseek")) ? QStringLiteral(".wzvideo")
                                                                                          : QStringLiteral(".wzaudio")));
    data.open(QIODevice::WriteOnly);
    data.write(QByteArray(data_bytes, 'x'));
    return path;
}

QStringList video_paths(const RecDay &day, int camera)
{
    // The day's own order is kept, so the tests can take files.at(i) as minute i.
    QStringList out;
    for (const RecFile &f : day.files) {
        if (!f.audio && f.camera == camera)
            out.append(f.data_path);
    }
    return out;
}

// init_displayer takes the index as the current file but the data files as its list, so the tests
// convert from one to the other all the time.
QString seek_of(const QString &data) { return RecordingLayout::with_suffix(data, QStringLiteral(".wzseek")); }

// Frames shown by the engine: index, time stamp, speed, key flag.
struct Shown
{
    int index;
    QString stamp;
    double fps;
    bool key;
};

struct Watcher
{
    // The engine is the context object of both connections, so they end with it. The watcher must
    // be attached before the calls whose pictures are to be counted.
    explicit Watcher(WZStreamReadAndControl *engine)
    {
        QObject::connect(engine, &WZStreamReadAndControl::set_display_frame, engine,
                         [this](uint8_t *, int, int, int, QString stamp, QString, bool, int id, double fps, bool key,
                                AVBufferRef *held) {
                             shown.append({id, stamp, fps, key});
                             pending = held;
                         });
        QObject::connect(engine, &WZStreamReadAndControl::release_display_buf, engine, [this](AVBufferRef *buf) {
            // Counts a release only when it is not null and is the very buffer that came with the
            // picture shown last.
            paired += buf == pending && buf ? 1 : 0;
            // The receiver owns the reference it is given and drops it here. The call sets just
            // the local pointer to null, so pending has to be cleared by itself.
            av_buffer_unref(&buf);
            pending = nullptr;
        });
    }
    qint64 shown_ms(int i) const
    {
        // The engine sends its stamps in a readable form, unlike the 17 digits of the seek files,
        // so they are parsed with another pattern.
        return QDateTime::fromString(shown.at(i).stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toMSecsSinceEpoch();
    }
    QList<Shown> shown;
    AVBufferRef *pending = nullptr;
    int paired = 0;
};

// Each day has a root folder and a camera of its own, so the files of one cannot turn up in the
// list of another.
RecDay make_day(const QString &parent, const QString &root, QDate date, int camera, int minutes, int seconds, int fps,
                int gop)
{
    RecordingsGenerator generator(parent, root);
    RecDayPlan plan;
    plan.date = date;
    plan.start = QTime(12, 0, 0);
    plan.minutes = minutes;
    plan.seconds = seconds;
    plan.fps = fps;
    plan.gop = gop;
    plan.size = QSize(64, 48);
    plan.previews = false;
    plan.journal = false;
    plan.cameras = {RecCameraPlan(camera)};
    return generator.add_day(plan);
}

} // namespace

void TestStreamReadAndControl::initTestCase()
{
    QVERIFY(tmp.isValid());
    // Each minute holds 4 s × 25 = 100 pictures, 40 ms apart, with keys at 0, 10, 20 up to 90, so
    // one key every 400 ms. Most expected indexes below come from these numbers.
    day = make_day(tmp.path(), QStringLiteral("korvane_0000-0000-0000-0001"), QDate(2025, 6, 19), 1, 3, 4, 25, 10);
    // A gop of 1000 over 100 pictures leaves picture 0 as the only key, so a seek inside this file
    // has no later key to land on.
    sparse = make_day(tmp.path(), QStringLiteral("korvane_0000-0000-0000-0002"), QDate(2025, 6, 19), 3, 1, 4, 25, 1000);
    slow = make_day(tmp.path(), QStringLiteral("korvane_0000-0000-0000-0003"), QDate(2025, 6, 19), 4, 1, 10, 2, 2);
    // The tests index this list up to 2 without checking. A failure here stops the whole class
    // before that can go wrong.
    QCOMPARE(video_paths(day, 1).size(), 3);
}

void TestStreamReadAndControl::seek_reader_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("data_bytes");
    QTest::addColumn<QString>("wanted");
    // Kept records as "offset/size/content type/key".
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("streams");

    // The fields are time, stream, content type, picture size, key flag and byte count. No offset
    // is written: a block starts where the bytes of all the lines before it end, whatever their
    // stream.
    const QByteArray a = "20250619120000000:video1:frame/h264:64x48:1:100\n";
    const QByteArray b = "20250619120000000:video2:frame/h264:32x24:1:30\n";
    const QByteArray c = "20250619120000040:video1:frame/h264:64x48:0:50\n";
    const QByteArray d = "20250619120000040:video2:frame/h264:32x24:0:20\n";
    // The blocks take 100, 30, 50 and 20 bytes, so they start at 0, 100, 130 and 180. Stream 2
    // owns the second and the fourth.
    QTest::newRow("interleaved, stream 2 after stream 1's bytes")
        << ".wzseek" << (a + b + c + d) << 200 << "2" << QStringList{"100/30/libx264/1", "180/20/libx264/0"}
        << QStringList{"1", "2"};
    // The 10 bytes of stream 11 come first, so the block of stream 1 starts at 10 even though the
    // other line is not kept.
    QTest::newRow("stream 1 is not stream 11")
        << ".wzseek" << QByteArray("20250619120000000:video11:frame/h264:64x48:1:10\n" + a) << 200 << "1"
        << QStringList{"10/100/libx264/1"} << QStringList{"11", "1"};
    QTest::newRow("decoder names whatever the case")
        << ".wzseek"
        << QByteArray("20250619120000000:video1:H.265:64x48:1:10\n"
                      "20250619120000040:video1:FRAME/MPEG4:64x48:1:10\n"
                      "20250619120000080:video1:jpeg:64x48:1:10\n"
                      "20250619120000120:video1:frame/H264:64x48:1:10\n")
        << 40 << "1" << QStringList{"0/10/hevc/1", "10/10/mpeg4/1", "20/10/mjpeg/1", "30/10/libx264/1"}
        << QStringList{"1"};
    // The line is dropped for its unreadable time, but its 10 bytes are in the data file all the
    // same: without counting them the next block would be read from 0.
    QTest::newRow("a bad time still holds its bytes")
        << ".wzseek" << QByteArray("2025061912000000X:video1:frame/h264:64x48:1:10\n" + a) << 200 << "1"
        << QStringList{"10/100/libx264/1"} << QStringList{"1"};
    // The short line has no byte count, so nothing after it can be placed. The third line is well
    // formed and must still be left out.
    QTest::newRow("a five-field line ends the list")
        << ".wzseek" << QByteArray(a + "20250619120000040:video1:frame/h264:64x48:1\n" + c) << 200 << "1"
        << QStringList{"0/100/libx264/1"} << QStringList{"1"};
    // The second block would run from 100 to 150 in a file of 120 bytes.
    QTest::newRow("a block past the data file's end is left out")
        << ".wzseek" << QByteArray(a + c) << 120 << "1" << QStringList{"0/100/libx264/1"} << QStringList{"1"};
    // Sound lines have four fields and no key flag, hence the empty last part of each expected
    // record.
    QTest::newRow("sound index keeps its content type")
        << ".wzaudioseek"
        << QByteArray("20250619120000000:audio1:audio/aac:300\n20250619120001000:audio1:audio/aac:200\n") << 500
        << "1" << QStringList{"0/300/audio/aac/", "300/200/audio/aac/"} << QStringList{"1"};
}

void TestStreamReadAndControl::seek_reader()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, lines);
    QFETCH(int, data_bytes);
    QFETCH(QString, wanted);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, streams);

    // The row name is part of the folder, so rows do not overwrite each other. The 5 that starts
    // the file name is what comes back as CAMERA 5.
    const QString seek = write_index(tmp.filePath(QStringLiteral("reader/%1/5_20250619_120000%2")
                                                      .arg(QTest::currentDataTag(), suffix)),
                                     lines, data_bytes);
    WZStreamReadAndControl engine;
    QSignalSpy reported(&engine, &WZStreamReadAndControl::send_available_videostream);
    QString detected;
    // Reached through the data file as well as through its index.
    const QString data = RecordingLayout::with_suffix(seek, suffix == ".wzseek" ? QStringLiteral(".wzvideo")
                                                                                : QStringLiteral(".wzaudio"));
    for (const QString &path : {seek, data}) {
        const QList<WZFrame> records = engine.read_seek_file(QFileInfo(path), wanted, detected);
        QStringList got;
        for (const WZFrame &f : records) {
            got << QStringLiteral("%1/%2/%3/%4").arg(f.get_offset()).arg(f.get_size()).arg(f.get_content_type(),
                                                                                          f.get_keyframe());
            QCOMPARE(f.get_filepath(), data);
            QCOMPARE(f.get_camera_name(), QStringLiteral("CAMERA 5"));
            QCOMPARE(f.get_in_range(), 1);
            QCOMPARE(f.get_streamid(), wanted);
        }
        QCOMPARE(got, kept);
    }
    // The detected stream is filled in only when the wanted one is missing, and each row asks for
    // one that exists.
    QVERIFY(detected.isEmpty());
    QCOMPARE(reported.size(), 2);
    // The streams are listed in the order they first appear, not sorted: 11 comes before 1 where
    // its line comes first.
    QCOMPARE(reported.at(0).at(0).toStringList(), streams);

    // A missing index: nothing, not even the stream list.
    const QList<WZFrame> none = engine.read_seek_file(QFileInfo(tmp.filePath("reader/none/5_x.wzseek")), wanted, detected);
    QVERIFY(none.isEmpty());
    QCOMPARE(reported.size(), 2);

    // A read-ahead given up: nothing either.
    const std::atomic_bool stop{true};
    // The flag is already set when the read begins, so it must give up without records and without
    // a third report of the streams.
    QVERIFY(engine.read_seek_file(QFileInfo(seek), wanted, detected, &stop).isEmpty());
    QCOMPARE(reported.size(), 2);
}

void TestStreamReadAndControl::missing_stream_is_detected()
{
    LogCapture log;
    const QString seek = write_index(tmp.filePath(QStringLiteral("detect/6_20250619_120000.wzseek")),
                                     "20250619120000000:video1:frame/h264:64x48:1:10\n"
                                     "20250619120000000:video2:frame/h264:64x48:1:10\n",
                                     20);
    WZStreamReadAndControl engine;
    engine.set_audio_enabled(false);
    QSignalSpy errors(&engine, &WZStreamReadAndControl::error);
    QString detected;
    QVERIFY(engine.read_seek_file(QFileInfo(seek), QStringLiteral("3"), detected).isEmpty());
    // The read itself returns nothing; it names the first stream of the file so that the caller
    // can ask again with that one.
    QCOMPARE(detected, QStringLiteral("1"));

    // Opening stream 3 adopts the file's first stream and plays it.
    const QString file = video_paths(day, 1).first();
    QVERIFY(engine.init_displayer(QFileInfo(seek_of(file)), QStringLiteral("3"), {file}));
    QCOMPARE(engine.stream_id(), QStringLiteral("1"));
    QVERIFY(log.has("[INFO] WZStream read & control :: ID STREAM NOT FOUND, set to 1"));
    QCOMPARE(engine.frame_count(), 100);
    QVERIFY(errors.isEmpty());

    // A file with no line at all: no frame, error -10.
    const QString empty = write_index(tmp.filePath(QStringLiteral("detect/6_20250619_120100.wzseek")), "", 0);
    // With no line there is no stream to fall back on either, so the open fails instead of trying
    // again.
    QVERIFY(!engine.init_displayer(QFileInfo(empty), QStringLiteral("1"), {RecordingLayout::with_suffix(empty, ".wzvideo")}));
    QVERIFY(log.has("[ERROR] WZStream read & control :: Read Seek File :: no frame found"));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), -10);
    // The 100 frames of the file opened before are gone: a failed open does not leave the old list
    // in place.
    QCOMPARE(engine.frame_count(), 0);
}

void TestStreamReadAndControl::fps_estimate_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("step_ms");
    QTest::addColumn<double>("fps");
    QTest::addColumn<QString>("warning");
    QTest::newRow("25 fps over 10 s") << 250 << 40 << 25.0 << "";
    QTest::newRow("2 fps") << 20 << 500 << 2.0 << "";
    // 30 frames make 29 gaps of 33 ms, 957 ms in all, so the estimate is 29 / 0.957 = 30.3. A span
    // below a second is still measured.
    QTest::newRow("30 fps within one second") << 30 << 33 << 1000.0 * 29 / 957 << "";
    // From here on first and last stamps coincide or do not exist, so nothing can be divided and
    // 25 is taken with a warning.
    QTest::newRow("one frame") << 1 << 40 << 25.0 << "durée < 1 s (1 frames), repli sur 25 fps";
    QTest::newRow("all at one time") << 5 << 0 << 25.0 << "durée < 1 s (5 frames), repli sur 25 fps";
    QTest::newRow("none") << 0 << 40 << 25.0 << "aucune frame, repli sur 25 fps";
}

void TestStreamReadAndControl::fps_estimate()
{
    QFETCH(int, frames);
    QFETCH(int, step_ms);
    QFETCH(double, fps);
    QFETCH(QString, warning);
    LogCapture log;
    QList<WZFrame> list;
    const QDateTime t0(QDate(2025, 6, 19), QTime(12, 0, 0, 0));
    for (int i = 0; i < frames; ++i) {
        WZFrame f;
        f.set_timestamp(t0.addMSecs(qint64(i) * step_ms).toString(QStringLiteral("yyyyMMddHHmmsszzz")));
        list.append(f);
    }
    QVERIFY(qAbs(WZStreamReadAndControl::estimate_fps(list) - fps) < 0.01);
    if (!warning.isEmpty())
        QVERIFY(log.has(QStringLiteral("[WARN] WZStream read & control :: get FPS :: ") + warning));
}

// A list's times are each stamp's own, also where the minute, the hour or the
// day changes and where a stamp does not read.
void TestStreamReadAndControl::stamp_times_data()
{
    QTest::addColumn<QStringList>("stamps");
    QTest::newRow("one minute") << QStringList{"20250619120000000", "20250619120000040", "20250619120059960"};
    // The first two stamps are 40 ms apart but differ in minute and hour, and 23:59:59.999 is
    // followed by another day, so nothing kept from the stamp before may be reused here.
    QTest::newRow("minute, hour and day change")
        << QStringList{"20250619125959960", "20250619130000000", "20250619130000040", "20250619235959999",
                       "20250620000000000", "20250620000001000"};
    // The bad stamps have a second of 60, a letter among the digits, too few digits and no text.
    // Each has readable neighbours in the same minute, whose time it must not take over.
    QTest::newRow("stamps that do not read, in a minute already read")
        << QStringList{"20250619120000000", "20250619120060000", "2025061912000x000", "20250619120001000",
                       "202506191200", "", "20250619120002000"};
    // The minute changes at every stamp and goes backward as well, so a kept minute has to be
    // replaced both ways.
    QTest::newRow("a minute back and forth")
        << QStringList{"20250619120100000", "20250619120000000", "20250619120100040", "20250619120000040"};
}

void TestStreamReadAndControl::stamp_times()
{
    QFETCH(QStringList, stamps);
    QList<WZFrame> list;
    QList<qint64> expected;
    for (const QString &stamp : stamps) {
        WZFrame f;
        f.set_timestamp(stamp);
        list.append(f);
        // The single conversion is the reference. For a stamp that does not read, the list must
        // give whatever the single call gives.
        expected.append(WZStreamReadAndControl::timestamp_ms(stamp));
    }
    QCOMPARE(WZStreamReadAndControl::stamp_times(list), expected);
}

void TestStreamReadAndControl::intervals_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("fps");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<bool>("keys");
    QTest::addColumn<int>("interval");
    // Every frame: at least two ticks per frame, so each shows when due.
    QTest::newRow("1 at 25 fps") << 1 << 25.0 << 24 << false << 20;
    // The interval is half a frame's time cut to whole milliseconds: 1000 / 30 / 2 = 16.67 gives
    // 16. The divisor is the frame rate less one, 29 here. The direction changes neither.
    QTest::newRow("-1 at 30 fps") << -1 << 30.0 << 29 << false << 16;
    QTest::newRow("1 at 2 fps") << 1 << 2.0 << 1 << false << 250;
    QTest::newRow("1, rate unknown") << 1 << -1.0 << 1 << false << 1000;
    // From a rate of 2 up, key frames alone are read and the file's fps no longer counts: the
    // divisor is twice the rate without its sign, 4 here, and the interval 1000 / 4 = 250.
    QTest::newRow("2") << 2 << 25.0 << 4 << true << 250;
    QTest::newRow("-4") << -4 << 25.0 << 8 << true << 125;
    // 1000 / 16 is 62.5, cut to 62. The loops below that play at rate 8 advance the clock by the
    // same 62 ms.
    QTest::newRow("8") << 8 << 25.0 << 16 << true << 62;
    QTest::newRow("3") << 3 << 25.0 << 6 << true << 166;
}

void TestStreamReadAndControl::intervals()
{
    QFETCH(int, rate);
    QFETCH(double, fps);
    QFETCH(int, divisor);
    QFETCH(bool, keys);
    QFETCH(int, interval);
    int n = 0;
    bool k = false;
    // The divisor and the key flag come back through the pointers, over starting values that no
    // row expects for the divisor.
    QCOMPARE(WZStreamReadAndControl::interval_for(rate, fps, &n, &k), interval);
    QCOMPARE(n, divisor);
    QCOMPARE(k, keys);
}

void TestStreamReadAndControl::pacing_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("tick_ms");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("keys_only");
    QTest::newRow("1 at 25 fps") << "day" << 1 << 20 << 100 << false;
    // A tick of 41 ms is longer than the 40 ms of a frame, so the engine falls behind by 1 ms a
    // tick and has to skip a frame now and then to keep to the clock.
    QTest::newRow("1 at 25 fps, coarse ticks") << "day" << 1 << 41 << 50 << false;
    QTest::newRow("1 at 2 fps") << "slow" << 1 << 250 << 24 << false;
    // 6 ticks of 250 ms at rate 2 move 3000 ms, within the 4 s of the file. The other rows stay
    // inside their file too, as the list holds no next one.
    QTest::newRow("2 with a key every 10") << "day" << 2 << 250 << 6 << true;
    QTest::newRow("4") << "day" << 4 << 125 << 6 << true;
    QTest::newRow("-1") << "day" << -1 << 20 << 100 << false;
    QTest::newRow("-2") << "day" << -2 << 250 << 6 << true;
}

// Rate r shows, after T ms of the clock, the frame of r × T ms later (earlier),
// within one frame (one key interval at key-frame rates).
void TestStreamReadAndControl::pacing()
{
    QFETCH(QString, which);
    QFETCH(int, rate);
    QFETCH(int, tick_ms);
    QFETCH(int, ticks);
    QFETCH(bool, keys_only);
    const RecDay &d = which == "slow" ? slow : day;
    const int camera = which == "slow" ? 4 : 1;
    const QString file = video_paths(d, camera).first();

    VirtualClock clock;
    WZStreamReadAndControl engine;
    engine.set_audio_enabled(false);
    engine.set_clock(clock.function());
    Watcher watch(&engine);
    QVERIFY(engine.init_displayer(QFileInfo(seek_of(file)), QStringLiteral("1"), {file}));
    // An opened file stands at its first frame, with nothing before it. Continuing in the
    // direction "previous" puts the engine at the last one, so there is something to play
    // backward.
    if (rate < 0) {
        QVERIFY(engine.continue_read(file, QStringLiteral("1"), false, QStringLiteral("previous")));
    }
    engine.change_rate(rate);
    // Setting a rate starts the engine's timer. It is paused right after, so that the loop below
    // is the one source of ticks; the rate stays.
    engine.pause_read(); // the test ticks
    // The tolerance: key frames lie 10 × 40 = 400 ms apart, single frames 1000 / fps, so 40 ms in
    // the day and 500 ms in the slow one.
    const int step = qAbs(rate) > 1 ? 400 : int(1000 / engine.fps());
    // One call more than there are ticks: the first falls at time zero, the last after the full
    // time has passed.
    for (int i = 0; i <= ticks; ++i) {
        if (rate > 0)
            engine.read_and_display_next_frame(false);
        else
            engine.read_and_display_previous_frame(false);
        if (i < ticks)
            clock.advance(tick_ms);
    }
    QVERIFY(watch.shown.size() >= 2);
    // Measured between the first and the last picture shown, so the place where playback began
    // does not matter. For a negative rate both numbers are negative.
    const qint64 moved = watch.shown_ms(watch.shown.size() - 1) - watch.shown_ms(0);
    const qint64 expected = qint64(rate) * tick_ms * ticks;
    QVERIFY2(qAbs(moved - expected) <= step, qPrintable(QStringLiteral("moved %1 ms, expected %2").arg(moved).arg(expected)));
    for (const Shown &s : watch.shown) {
        if (keys_only)
            QVERIFY(s.key);
        // The speed sent with each picture is rate × fps, for example 2 × 25 = 50. Rate -1 is the
        // exception and reports -5.
        QCOMPARE(s.fps, rate == -1 ? -5.0 : rate * engine.fps());
    }
    // Shown in order, never twice.
    for (int i = 1; i < watch.shown.size(); ++i)
        QVERIFY(rate > 0 ? watch.shown.at(i).index > watch.shown.at(i - 1).index
                         : watch.shown.at(i).index < watch.shown.at(i - 1).index);
}

void TestStreamReadAndControl::rate_changes()
{
    LogCapture log;
    const QStringList files = video_paths(day, 1);
    WZStreamReadAndControl engine;
    engine.set_audio_enabled(false);

    // No frame yet: the rate is kept, nothing reads.
    engine.change_rate(2.0);
    QVERIFY(log.has("[INFO] WZStream read & control ::  change rate  :: no frame"));
    QCOMPARE(engine.rate(), 2);
    QVERIFY(!engine.is_reading());

    // The middle file is opened, so there is a neighbour to read ahead on either side.
    QVERIFY(engine.init_displayer(QFileInfo(seek_of(files.at(1))), QStringLiteral("1"), files));
    // Clears what opening has logged, as the next check counts the resets made by the rate change
    // alone.
    log.clear();
    // From 2 to 4 the direction stays forward, so the file being read ahead is still the right one
    // and must be kept.
    engine.change_rate(4.0); // same direction: no reset
    QCOMPARE(log.count("reset Forward Prefetch"), 0);
    QVERIFY(log.has("read forward (keyframes) :: 8 fps"));
    // Twice the rate gives the 8 fps in the log line, and 1000 / 8 gives the 125 ms.
    QCOMPARE(engine.timer_interval(), 125);
    QVERIFY(engine.is_reading());

    log.clear();
    engine.change_rate(-2.0); // direction change: both reset
    QVERIFY(log.has("reset Forward Prefetch"));
    QVERIFY(log.has("reset backward Prefetch"));
    QVERIFY(log.has("read backward :: interval 250 ms"));
    QCOMPARE(engine.speed(), -2.0 * engine.fps());

    engine.change_rate(-1.0);
    QCOMPARE(engine.speed(), -5.0);
    // The rate is kept as an integer, and 0 is treated like 1: the 24 in the log line is the
    // divisor for every frame at 25 fps.
    engine.change_rate(0.5); // truncates to 0: every frame, forward
    QCOMPARE(engine.rate(), 0);
    QVERIFY(log.has("read forward (all frames) :: 24 fps"));

    // The rate change has left the engine reading, so the first toggle pauses and the second
    // resumes.
    engine.toggle_pause();
    QVERIFY(!engine.is_reading());
    QVERIFY(log.has("[INFO] WZStream read & control :: set pause"));
    engine.toggle_pause();
    QVERIFY(engine.is_reading());
    QVERIFY(log.has("[INFO] WZStream read & control :: unset pause"));
}

void TestStreamReadAndControl::positioning_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("shown_index");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("next_index");
    // 12:00:01 is picture 25, which is no key. The next key is picture 30, at 1.2 s, still inside
    // the second asked for.
    QTest::newRow("a second: its first key frame") << "day" << "20250619120001" << 30 << "12:00:01" << 30;
    // 2 s × 25 is picture 50, itself a key, so the seek lands exactly on the time.
    QTest::newRow("between key frames: the next one") << "day" << "20250619120002" << 50 << "12:00:02" << 50;
    QTest::newRow("17 digits: the first key frame") << "day" << "20250619120002000" << 0 << "12:00:00" << 0;
    // The only key is picture 0, so the decoder has to run from there up to picture 50, and that
    // one alone may be shown.
    QTest::newRow("no key frame after: from the one before") << "sparse" << "20250619120002" << 50 << "12:00:02" << 50;
    // The last picture, 99, is at 3.96 s, hence 12:00:03 on the clock display.
    QTest::newRow("past the file: its last frame") << "sparse" << "20250619120200" << 99 << "12:00:03" << 99;
}

void TestStreamReadAndControl::positioning()
{
    QFETCH(QString, which);
    QFETCH(QString, target);
    QFETCH(int, shown_index);
    QFETCH(QString, time);
    QFETCH(int, next_index);
    const QString file = which == "sparse" ? video_paths(sparse, 3).first() : video_paths(day, 1).first();
    WZStreamReadAndControl engine;
    engine.set_audio_enabled(false);
    Watcher watch(&engine);
    QSignalSpy times(&engine, &WZStreamReadAndControl::setTime);
    QVERIFY(engine.init_displayer(QFileInfo(seek_of(file)), QStringLiteral("1"), {file}));
    engine.set_read_timestamp(target);
    // The watcher was there before the file was opened, so this also says that opening shows no
    // picture by itself.
    QCOMPARE(watch.shown.size(), 1);
    QCOMPARE(watch.shown.first().index, shown_index);
    QVERIFY(!times.isEmpty());
    QCOMPARE(times.last().at(0).toTime().toString(QStringLiteral("HH:mm:ss")), time);
    // The engine stays on the picture shown instead of moving past it; the next test makes sure
    // that reading on does not show it again.
    QCOMPARE(engine.index(), next_index);
}

// While playing, a seek shows the picture it lands on, and reading goes on
// from the pictures beside it in the reading direction, at once, also when the
// rate is set again: the sink never gets the seek's picture a second time.
void TestStreamReadAndControl::a_seek_shows_its_picture_once_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("tick_ms");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("shown_index");
    QTest::addColumn<bool>("rate_again");
    QTest::newRow("forward onto a key frame") << "day" << 1 << 40 << "20250619120001" << 30 << false;
    QTest::newRow("forward, the rate set again") << "day" << 1 << 40 << "20250619120001" << 30 << true;
    QTest::newRow("forward, key frames only") << "day" << 2 << 250 << "20250619120002" << 50 << false;
    QTest::newRow("backward onto a key frame") << "day" << -1 << 40 << "20250619120001" << 30 << false;
    QTest::newRow("backward, the rate set again") << "day" << -1 << 40 << "20250619120001" << 30 << true;
    // The picture is reached by decoding up to it, so going on forward can use the decoder where
    // it stands, while going backward needs the pictures before it.
    QTest::newRow("forward, from the key frame before") << "sparse" << 1 << 40 << "20250619120002" << 50 << false;
    QTest::newRow("backward, from the key frame before") << "sparse" << -1 << 40 << "20250619120002" << 50 << false;
}

void TestStreamReadAndControl::a_seek_shows_its_picture_once()
{
    QFETCH(QString, which);
    QFETCH(int, rate);
    QFETCH(int, tick_ms);
    QFETCH(QString, target);
    QFETCH(int, shown_index);
    QFETCH(bool, rate_again);
    const QString file = which == "sparse" ? video_paths(sparse, 3).first() : video_paths(day, 1).first();
    VirtualClock clock;
    WZStreamReadAndControl engine;
    engine.set_audio_enabled(false);
    engine.set_clock(clock.function());
    Watcher watch(&engine);
    QVERIFY(engine.init_displayer(QFileInfo(seek_of(file)), QStringLiteral("1"), {file}));
    // As the player seeks: the file is read in the playing direction, then the time is set.
    QVERIFY(engine.continue_read(file, QStringLiteral("1"), false,
                                 rate < 0 ? QStringLiteral("previous") : QStringLiteral("next")));
    engine.change_rate(rate);
    engine.pause_read(); // the test ticks
    engine.set_read_timestamp(target);
    // Setting the same rate again starts the timer once more, so it is paused again; the picture
    // of the seek must not be replayed by that.
    if (rate_again) {
        engine.change_rate(rate);
        engine.pause_read();
    }
    for (int i = 0; i < 6; ++i) {
        clock.advance(tick_ms);
        if (rate > 0)
            engine.read_and_display_next_frame(false);
        else
            engine.read_and_display_previous_frame(false);
    }
    // The seek's picture and at least two more, so the order below is tested on both sides of the
    // first step.
    QVERIFY(watch.shown.size() >= 3);
    // Neither opening, continuing nor the rate change has shown a picture before the seek did.
    QCOMPARE(watch.shown.first().index, shown_index);
    QStringList order;
    for (const Shown &s : watch.shown)
        order << QString::number(s.index);
    // The order is strict, so a picture repeated after the seek, such as 30 30 31, fails just like
    // a step in the wrong direction.
    for (int i = 1; i < watch.shown.size(); ++i)
        QVERIFY2(rate > 0 ? watch.shown.at(i).index > watch.shown.at(i - 1).index
                          : watch.shown.at(i).index < watch.shown.at(i - 1).index,
                 qPrintable(order.join(' ')));
}

// A seek as the player makes it, on a camera that plays: the file goes on
// in continue_read, then the time is set. The picture shown is decoded and
// converted once, and it is the one the time asks for.
void TestStreamReadAndControl::a_seek_decodes_its_picture_once_data()
{
    QTest::addColumn<int>("minute");      // of the day's three, the one sought
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("shown_index");
    QTest::addColumn<QString>("shown_at");
    QTest::newRow("to the minute's start") << 0 << "20250619120000" << 0 << "12:00:00.000";
    // Picture 25 is asked for and key 30 is shown: 30 × 40 ms = 1.200 s.
    QTest::newRow("to a key picture") << 0 << "20250619120001" << 30 << "12:00:01.200";
    QTest::newRow("between key pictures: the next one") << 0 << "20250619120002" << 50 << "12:00:02.000";
    QTest::newRow("across minutes, to its start") << 1 << "20250619120100" << 0 << "12:01:00.000";
    // 12:02:03 is picture 75 of the third minute. The next key is 80, at 80 × 40 ms = 3.200 s.
    QTest::newRow("across minutes, inside") << 2 << "20250619120203" << 80 << "12:02:03.200";
}

void TestStreamReadAndControl::a_seek_decodes_its_picture_once()
{
    QFETCH(int, minute);
    QFETCH(QString, target);
    QFETCH(int, shown_index);
    QFETCH(QString, shown_at);
    const QStringList files = video_paths(day, 1);
    WZStreamReadAndControl engine;
    engine.set_audio_enabled(false);
    QVERIFY(engine.init_displayer(QFileInfo(seek_of(files.first())), QStringLiteral("1"), files));
    Watcher watch(&engine);
    // The counters are running totals, so they are noted here and the work of the seek is taken as
    // a difference.
    const int decoded = engine.decodedPictureCount();
    const int converted = engine.convertedPictureCount();
    // The file changes here while the wanted time is not yet known. If this call decoded the first
    // picture of the file, the count below would be 2 for a seek to any other place.
    QVERIFY(engine.continue_read(files.at(minute), QStringLiteral("1"), true, QStringLiteral("next")));
    engine.set_read_timestamp(target);
    // Stops the timer before anything runs the event loop, so no later picture can add to the
    // counts.
    engine.pause_read();
    QCOMPARE(engine.decodedPictureCount() - decoded, 1);
    QCOMPARE(engine.convertedPictureCount() - converted, 1);
    QCOMPARE(watch.shown.size(), 1);
    QCOMPARE(watch.shown.first().index, shown_index);
    QVERIFY(watch.shown.first().key);
    QCOMPARE(watch.shown.first().stamp, QStringLiteral("2025-06-19 ") + shown_at);
    // The seek alone does not choose the file: it was continue_read that made the wanted minute
    // the current one.
    QCOMPARE(engine.current_seek_file().filePath(), seek_of(files.at(minute)));
}

void TestStreamReadAndControl::moves_across_files()
{
    LogCapture log;
    const QStringList files = video_paths(day, 1);
    VirtualClock clock;
    WZStreamReadAndControl engine;
    engine.set_audio_enabled(false);
    engine.set_clock(clock.function());
    Watcher watch(&engine);
    QVERIFY(engine.init_displayer(QFileInfo(seek_of(files.first())), QStringLiteral("1"), files));
    // At rate 8 the engine passes 62 × 8 = 496 ms of recording per tick, a little more than one
    // key interval of 400 ms.
    engine.change_rate(8.0);
    engine.pause_read();
    // 3 files of 4 s at rate 8: 1.5 s of clock; each move is queued.
    for (int i = 0; i < 40 && engine.frame_count() > 0; ++i) {
        // The next file's list is read ahead in time for the move.
        if (engine.index() >= engine.frame_count() - PlayerGop && engine.current_seek_file().filePath() != seek_of(files.last()))
            QTRY_VERIFY(engine.next_prefetch_finished());
        // The virtual clock runs much faster than a real one, so without the wait above the end of
        // the file could come before the next list is ready. The last file has no next one and is
        // not waited for.
        engine.read_and_display_next_frame(false);
        // A queued move takes place when the event loop runs, so without this call the engine
        // would stay in the first file.
        QCoreApplication::processEvents();
        clock.advance(62);
    }
    // Three files make two moves, and both must have used the list read ahead.
    QCOMPARE(log.count("[INFO] WZStream read & control :: next :: switching to next file (prefetched): "), 2);
    QVERIFY(log.has("[INFO] WZStream read & control :: next :: end of list reached"));
    QCOMPARE(engine.current_seek_file().filePath(), seek_of(files.last()));
    QVERIFY(watch.shown.last().stamp.startsWith(QStringLiteral("2025-06-19 12:02:03")));
    // Each picture's time text is its own, across the minutes.
    QStringList minutes;
    for (int i = 0; i < watch.shown.size(); ++i) {
        // The first 16 characters are the date, the hour and the minute.
        const QString minute = watch.shown.at(i).stamp.left(16);
        // A minute is added whenever it differs from the last one, so a jump back to an earlier
        // minute would show up as an extra entry.
        if (minutes.isEmpty() || minutes.last() != minute)
            minutes << minute;
        QVERIFY(i == 0 || watch.shown_ms(i) > watch.shown_ms(i - 1));
    }
    QCOMPARE(minutes, (QStringList{"2025-06-19 12:00", "2025-06-19 12:01", "2025-06-19 12:02"}));

    // After a change of direction the forward prefetch is gone: the next end
    // reads the next file at once.
    QVERIFY(engine.init_displayer(QFileInfo(seek_of(files.first())), QStringLiteral("1"), files));
    // Back and then forward again: each change of direction drops what was read ahead, so the
    // engine reaches the end with no list ready.
    engine.change_rate(-2.0);
    engine.change_rate(8.0);
    engine.pause_read();
    // The first part has logged its own moves, which must not satisfy the checks below.
    log.clear();
    // The two kinds of move are told apart by their words: a prefetched one logs "switching", one
    // that reads on the spot logs "switched". There is no wait for the read-ahead here, and 20
    // ticks cover 9.9 s, well past the 4 s of the file.
    for (int i = 0; i < 20 && !log.has("switched to next file"); ++i) {
        engine.read_and_display_next_frame(false);
        QCoreApplication::processEvents();
        clock.advance(62);
    }
    QVERIFY(log.has("[INFO] WZStream read & control :: next :: synchronously loading: "));
    QVERIFY(log.has("[INFO] WZStream read & control :: next :: switched to next file (sync): "));
}

void TestStreamReadAndControl::next_file_of_another_stream()
{
    LogCapture log;
    // Minute 2 of this day holds only stream 2.
    RecordingsGenerator generator(tmp.path(), QStringLiteral("korvane_0000-0000-0000-0004"));
    RecDayPlan plan;
    plan.date = QDate(2025, 6, 19);
    plan.start = QTime(12, 0, 0);
    plan.minutes = 2;
    plan.seconds = 1;
    plan.fps = 25;
    plan.gop = 10;
    plan.size = QSize(64, 48);
    plan.previews = false;
    plan.journal = false;
    RecCameraPlan camera(7);
    // Minutes count from 0, so 1 is the second minute, which gets stream 2 in place of the usual
    // one.
    camera.streams_at.insert(1, {2});
    plan.cameras = {camera};
    const RecDay two = generator.add_day(plan);
    const QStringList files = video_paths(two, 7);

    VirtualClock clock;
    WZStreamReadAndControl engine;
    engine.set_audio_enabled(false);
    engine.set_clock(clock.function());
    QVERIFY(engine.init_displayer(QFileInfo(seek_of(files.first())), QStringLiteral("1"), files));
    engine.change_rate(8.0);
    engine.pause_read();
    // The prefetch of stream 1 in the next file finds nothing: the move reads it
    // at once and retries with the file's own stream.
    for (int i = 0; i < 20 && engine.stream_id() == QStringLiteral("1"); ++i) {
        // A minute of 1 s is over after 125 ms at rate 8, so a few ticks are enough. The loop ends
        // as soon as the engine has taken over the other stream.
        engine.read_and_display_next_frame(false);
        clock.advance(62);
    }
    QVERIFY(log.has("[INFO] WZStream read & control :: next :: requested stream '1' not found, retry with detected '2'"));
    // The stream found becomes the engine's own, so later reads ask for 2 and not for the 1 that
    // was first wanted.
    QCOMPARE(engine.stream_id(), QStringLiteral("2"));
    QCOMPARE(engine.current_seek_file().filePath(), seek_of(files.last()));
}

void TestStreamReadAndControl::steps_across_files()
{
    LogCapture log;
    const QStringList files = video_paths(day, 1);
    WZStreamReadAndControl engine;
    engine.set_audio_enabled(false);
    Watcher watch(&engine);
    QVERIFY(engine.init_displayer(QFileInfo(seek_of(files.at(1))), QStringLiteral("1"), files));
    const int count = engine.frame_count();

    // Step backward at the first frame: the previous file's second-to-last
    // frame, once the backward prefetch (started by the first step) is ready.
    engine.read_and_display_previous_frame(true);
    QVERIFY(log.has("[INFO] prev step :: prefetch restarted for expected prev: "));
    // The first step merely starts the read-ahead: it neither waits for it nor shows a picture.
    QVERIFY(watch.shown.isEmpty());
    bool moved = false;
    // QTRY evaluates its expression many times, and once more after it has come true. Without the
    // flag each of those calls would step back again from the picture reached.
    const auto step_back = [&] {
        if (!moved) {
            engine.read_and_display_previous_frame(true);
            moved = engine.current_seek_file().filePath() == seek_of(files.at(0));
        }
        return moved;
    };
    QTRY_VERIFY_WITH_TIMEOUT(step_back(), 5000);
    // The picture can arrive after the move, through the event loop, so it is waited for.
    QTRY_COMPARE(watch.shown.size(), 1);
    // 100 - 2 = 98, and 98 × 40 ms = 3920 ms, which is the 12:00:03.920 checked next.
    QCOMPARE(watch.shown.last().index, count - 2);
    QVERIFY(watch.shown.last().stamp.startsWith(QStringLiteral("2025-06-19 12:00:03.920")));
    QVERIFY(log.has("[INFO] prev step :: switched to previous (prefetched): "));

    // Step forward past the last frame of the last file: nothing more.
    QVERIFY(engine.init_displayer(QFileInfo(seek_of(files.at(2))), QStringLiteral("1"), files));
    // 99 steps lead from picture 0, where the opened file stands, to picture 99.
    for (int i = 1; i < count; ++i)
        engine.read_and_display_next_frame(true);
    QCOMPARE(watch.shown.last().index, count - 1);
    const int shown = int(watch.shown.size());
    // One step past the end must leave the picture count unchanged and only log the reason.
    engine.read_and_display_next_frame(true);
    QCOMPARE(int(watch.shown.size()), shown);
    QVERIFY(log.has("[INFO] next step :: end of list reached"));
}

void TestStreamReadAndControl::current_file_outside_the_list()
{
    LogCapture log;
    const QStringList files = video_paths(day, 1);
    VirtualClock clock;
    WZStreamReadAndControl engine;
    engine.set_audio_enabled(false);
    engine.set_clock(clock.function());
    // The list names other files only.
    QVERIFY(engine.init_displayer(QFileInfo(seek_of(files.at(0))), QStringLiteral("1"), {files.at(1), files.at(2)}));
    engine.change_rate(8.0);
    engine.pause_read();
    // 40 ticks of 62 ms at rate 8 cover 19.8 s, far more than the 4 s file, so the end is reached
    // long before the loop gives up.
    for (int i = 0; i < 40 && !log.has("current file not found"); ++i) {
        engine.read_and_display_next_frame(false);
        clock.advance(62);
    }
    QVERIFY(log.has("[WARN] WZStream read & control :: next :: current file not found in list"));
    QVERIFY(!engine.is_reading());
    // Going backward the same unlisted file is treated as the start of the list, with another
    // message than the forward case.
    engine.change_rate(-8.0);
    engine.pause_read();
    for (int i = 0; i < 40 && !log.has("no previous file available"); ++i) {
        engine.read_and_display_previous_frame(false);
        clock.advance(62);
    }
    QVERIFY(log.has("[INFO] WZStream read & control :: prev :: no previous file available (start of list reached)"));
}

// The current file named through another folder spelling is still the list's
// own: reading goes on into the next one.
void TestStreamReadAndControl::current_file_named_otherwise_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::newRow("through a dot folder") << "dot";
    QTest::newRow("through a linked folder") << "link";
}

void TestStreamReadAndControl::current_file_named_otherwise()
{
    QFETCH(QString, spelling);
    LogCapture log;
    const QStringList files = video_paths(day, 1);
    const QFileInfo seek(seek_of(files.first()));
    QTemporaryDir links;
    // The folder is the same but the text differs, so comparing the paths as plain strings would
    // not find the file in the list.
    QString current = seek.absolutePath() + QStringLiteral("/./") + seek.fileName();
    if (spelling == "link") {
        const QString folder = links.path() + QStringLiteral("/minute");
        // The linked spelling shares no folder name with the listed path; the two meet only when
        // the link is resolved.
        QVERIFY(QFile::link(seek.absolutePath(), folder));
        current = folder + QLatin1Char('/') + seek.fileName();
    }
    VirtualClock clock;
    WZStreamReadAndControl engine;
    engine.set_audio_enabled(false);
    engine.set_clock(clock.function());
    QVERIFY(engine.init_displayer(QFileInfo(current), QStringLiteral("1"), files));
    engine.change_rate(8.0);
    engine.pause_read();
    // "switch" fits both "switching" and "switched", so the loop ends with either kind of move and
    // the check below then demands the prefetched one.
    for (int i = 0; i < 40 && !log.has("next :: switch"); ++i) {
        if (engine.index() >= engine.frame_count() - PlayerGop)
            QTRY_VERIFY(engine.next_prefetch_finished());
        engine.read_and_display_next_frame(false);
        QCoreApplication::processEvents();
        clock.advance(62);
    }
    // The file must have been recognised: otherwise playback would stop at its end as it does for
    // a file outside the list.
    QVERIFY(!log.has("current file not found"));
    QVERIFY(log.has("[INFO] WZStream read & control :: next :: switching to next file (prefetched): "));
}

void TestStreamReadAndControl::camera_changes_data()
{
    QTest::addColumn<QString>("prepared"); // none, stream 1, stream 1 then stopped
    QTest::addColumn<QString>("direction");
    QTest::addColumn<bool>("continues");
    QTest::addColumn<int>("index");
    QTest::newRow("not prepared") << "none" << "next" << false << 0;
    QTest::newRow("same stream, forward") << "stream" << "next" << true << 0;
    // Backward playback enters a file at its end: 100 pictures, so index 99.
    QTest::newRow("same stream, backward") << "stream" << "previous" << true << 99;
    QTest::newRow("stopped") << "stopped" << "next" << false << 0;
    // The engine has met a file that holds stream 2 alone and took that stream, so a request for
    // stream 1 is one for another stream.
    QTest::newRow("another stream only") << "other" << "next" << false << 0;
}

// What the controller's camera change meets: continue_read goes on only in the
// engine's own stream; otherwise it refuses and nothing of the old file plays.
void TestStreamReadAndControl::camera_changes()
{
    QFETCH(QString, prepared);
    QFETCH(QString, direction);
    QFETCH(bool, continues);
    QFETCH(int, index);
    const QStringList files = video_paths(day, 1);
    // One line of stream 2 over 10 bytes of filler: the index reads well, but the block holds no
    // picture.
    const QString other = write_index(tmp.filePath(QStringLiteral("other/9_20250619_120000.wzseek")),
                                      "20250619120000000:video2:frame/h264:64x48:1:10\n", 10);
    WZStreamReadAndControl engine;
    engine.set_audio_enabled(false);
    QVERIFY(engine.stream_id().isEmpty());
    if (prepared == "stream" || prepared == "stopped")
        QVERIFY(engine.init_displayer(QFileInfo(seek_of(files.at(0))), QStringLiteral("1"), files));
    if (prepared == "stopped")
        engine.stop();
    if (prepared == "other") {
        // The open fails, and yet the engine has taken over the stream named in the index, so a
        // stream id by itself does not prove that a file plays.
        QVERIFY(!engine.init_displayer(QFileInfo(other), QStringLiteral("1"), {RecordingLayout::with_suffix(other, ".wzvideo")}));
        QCOMPARE(engine.stream_id(), QStringLiteral("2"));
    }
    // The test a caller can make beforehand: the engine's stream equals the wanted one exactly in
    // the rows where continue_read is expected to go on.
    const bool same = engine.stream_id() == QStringLiteral("1");
    QCOMPARE(same, continues);
    QCOMPARE(engine.continue_read(files.at(1), QStringLiteral("1"), true, direction), continues);
    if (continues) {
        QCOMPARE(engine.current_seek_file().filePath(), seek_of(files.at(1)));
        // Forward starts at 0 and backward at 99, so the direction decides where the new file is
        // entered.
        QCOMPARE(engine.index(), index);
        QVERIFY(engine.is_reading());
    } else {
        // Rate, step and pause do not bring back a file.
        engine.change_rate(1.0);
        engine.toggle_pause();
        Watcher watch(&engine);
        // A step is the most direct way to a picture, so if even that shows nothing, no list is
        // left from before the refusal.
        engine.read_and_display_next_frame(true);
        QVERIFY(watch.shown.isEmpty());
    }
}

void TestStreamReadAndControl::accessors_across_a_boundary_and_after_stop()
{
    const QStringList files = video_paths(day, 1);
    VirtualClock clock;
    WZStreamReadAndControl engine;
    engine.set_audio_enabled(false);
    engine.set_clock(clock.function());
    QVERIFY(engine.init_displayer(QFileInfo(seek_of(files.at(0))), QStringLiteral("1"), files));
    QCOMPARE(engine.stream_id(), QStringLiteral("1"));
    QCOMPARE(engine.current_seek_file().filePath(), seek_of(files.at(0)));
    QList<QString> listed;
    for (const QFileInfo &f : engine.seek_files())
        listed << f.filePath();
    // The list was given as data files and comes back as seek files, in the same order.
    QCOMPARE(listed, (QList<QString>{seek_of(files.at(0)), seek_of(files.at(1)), seek_of(files.at(2))}));

    engine.change_rate(8.0);
    engine.pause_read();
    // 12 ticks at rate 8 cover 5.9 s, enough to leave the 4 s file. Either kind of move will do,
    // so the read-ahead is not waited for.
    for (int i = 0; i < 12 && engine.current_seek_file().filePath() == seek_of(files.at(0)); ++i) {
        engine.read_and_display_next_frame(false);
        QCoreApplication::processEvents();
        clock.advance(62);
    }
    QCOMPARE(engine.current_seek_file().filePath(), seek_of(files.at(1)));
    QCOMPARE(engine.stream_id(), QStringLiteral("1"));

    engine.stop();
    // The empty stream id is what makes a stopped engine differ from every wanted stream, as the
    // "stopped" row of camera_changes relies on.
    QVERIFY(engine.stream_id().isEmpty());
    QVERIFY(engine.seek_files().isEmpty());
    // The current file is kept after a stop, while the stream and the list are cleared.
    QCOMPARE(engine.current_seek_file().filePath(), seek_of(files.at(1)));
}

void TestStreamReadAndControl::each_picture_reference_released_once()
{
    const QStringList files = video_paths(day, 1);
    // Made on the heap so that it can be deleted inside the test, while the watcher still exists.
    auto *engine = new WZStreamReadAndControl;
    engine->set_audio_enabled(false);
    Watcher watch(engine);
    QVERIFY(engine->init_displayer(QFileInfo(seek_of(files.at(0))), QStringLiteral("1"), files));
    // Steps, not timed reads: each call shows exactly one picture, so 25 calls give 25 references
    // to count.
    for (int i = 0; i < 25; ++i)
        engine->read_and_display_next_frame(true);
    QCOMPARE(int(watch.shown.size()), 25);
    QCOMPARE(watch.paired, 25); // every reference handed over, then released by its receiver
    delete engine;              // the decoder's own references go with it (the sanitizer build checks)
}

// Creates a QCoreApplication without a GUI. Its event loop is needed for the engine's timer, the
// queued moves and the QTRY waits.
QTEST_GUILESS_MAIN(TestStreamReadAndControl)
#include "tst_wzstreamreadandcontrol.moc"
