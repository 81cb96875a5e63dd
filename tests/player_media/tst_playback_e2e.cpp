#include "audiooutput.h"
#include "canvas.h"
#include "playerfixture.h"
#include "recencoder.h"
#include "recordinglayout.h"
#include "videodecoder.h"
#include "wzaudiofileplayer.h"
#include "wzfile.h"
#include "wzindexmanager.h"
#include "wzstreamreadandcontrol.h"

#include "../support/logcapture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QIODevice>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>

// The playback engine playing the player's fixture root onto an offscreen
// canvas, paced on a virtual clock, with its sound pulled on that clock: what
// an operator sees and hears across the day's minute files.
class TestPlaybackEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rate_one_across_the_day_with_its_beeps();
    void shown_frames_match_the_ffmpeg_program();
    void rate_eight();
    void backward_across_a_boundary();
    void seeks_data();
    void seeks();
    void camera_change();
    void sound_released_with_the_engine();

private:
    QTemporaryDir tmp;
    RecDay day;
};

namespace {

using Clock = std::chrono::system_clock;

// The pulled device, shared: the sound player stops its output on its own
// thread, possibly after the test's player is gone.
using DeviceSlot = std::shared_ptr<std::atomic<QIODevice *>>;

class PulledOutput : public AudioOutput
{
public:
    explicit PulledOutput(DeviceSlot device) : device(std::move(device)) {}
    bool start(QIODevice *d) override
    {
        *device = d;
        return true;
    }
    void suspend() override {}
    void resume() override {}
    void stop() override { *device = nullptr; }
    DeviceSlot device;
};

QStringList camera_files(const RecDay &day, int camera)
{
    QStringList out;
    for (const RecFile &f : day.files) {
        if (!f.audio && f.camera == camera)
            out << f.data_path;
    }
    return out;
}

QString seek_of(const QString &data) { return RecordingLayout::with_suffix(data, QStringLiteral(".wzseek")); }

qint64 ms_of(const QString &shown)
{
    return QDateTime::fromString(shown, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toMSecsSinceEpoch();
}

const qint64 Noon = QDateTime(QDate(2025, 6, 19), QTime(12, 0, 0)).toMSecsSinceEpoch();

// The engine, the canvas it paints on, its virtual clock and what it showed.
struct Player
{
    struct Picture
    {
        qint64 ms;
        int index;
        bool key;
        QByteArray md5; // of the decoded picture, as the ffmpeg program's framemd5 counts it
    };

    Player()
    {
        engine.set_clock([this] { return now; });
        engine.set_audio_output_factory([this] { return new PulledOutput(device_slot); });
        canvas.run_control()->set_player_display();
        canvas.resize(320, 240);
        canvas.show();
        QObject::connect(&engine, &WZStreamReadAndControl::set_display_frame, &canvas,
                         qOverload<uint8_t *, int, int, int, QString, QString, bool, int, double, bool, AVBufferRef *>(
                             &Canvas::displayFrame),
                         Qt::QueuedConnection);
        QObject::connect(&engine, &WZStreamReadAndControl::release_display_buf, &canvas, &Canvas::onReleaseDisplayBuf,
                         Qt::QueuedConnection);
        QObject::connect(&engine, &WZStreamReadAndControl::set_display_frame, &engine,
                         [this](uint8_t *, int, int, int, QString stamp, QString, bool, int id, double, bool key,
                                AVBufferRef *) {
                             Picture p{ms_of(stamp), id, key, {}};
                             if (hash_pictures)
                                 p.md5 = md5_of(engine.decoder()->get_avframe());
                             shown.append(p);
                         },
                         Qt::DirectConnection);
    }

    static QByteArray md5_of(const AVFrame *f)
    {
        const auto format = AVPixelFormat(f->format);
        QByteArray packed(av_image_get_buffer_size(format, f->width, f->height, 1), 0);
        av_image_copy_to_buffer(reinterpret_cast<uint8_t *>(packed.data()), packed.size(), f->data, f->linesize,
                                format, f->width, f->height, 1);
        return QCryptographicHash::hash(packed, QCryptographicHash::Md5).toHex();
    }

    bool open(const QString &data, const QStringList &files, const QString &stream = QStringLiteral("1"))
    {
        return engine.init_displayer(QFileInfo(seek_of(data)), stream, files);
    }

    void rate(double r)
    {
        engine.change_rate(r);
        engine.pause_read(); // the test ticks on its own clock
    }

    // One tick of ms: the engine's read, what it queued, the clock.
    void tick(int ms)
    {
        if (engine.speed() > 0)
            engine.read_and_display_next_frame(false);
        else
            engine.read_and_display_previous_frame(false);
        QCoreApplication::processEvents();
        now += std::chrono::milliseconds(ms);
    }

    Clock::time_point now = Clock::time_point(std::chrono::hours(24 * 365 * 50));
    WZStreamReadAndControl engine;
    Canvas canvas;
    DeviceSlot device_slot = std::make_shared<std::atomic<QIODevice *>>(nullptr);
    QIODevice *device() const { return device_slot->load(); }
    QList<Picture> shown;
    bool hash_pictures = false;
};

} // namespace

void TestPlaybackEndToEnd::initTestCase()
{
    QVERIFY(tmp.isValid());
    day = PlayerFixture::write(tmp.path());
    QVERIFY2(!day.files.isEmpty(), "the fixture root needs the ffmpeg program");
    QCOMPARE(camera_files(day, 1).size(), 3);
    QCOMPARE(camera_files(day, 2).size(), 3);
    // The day as the player's controller finds it: its index and camera names.
    QList<QFileInfo> videos, alarms, tags, audios, previews;
    WZIndexManager().get_value_from_indexfile(day.folder, &videos, &alarms, &tags, &audios, &previews);
    QCOMPARE(videos.size(), 6);
    QCOMPARE(audios.size(), 6);
    QCOMPARE(alarms.size(), 12); // six pictures and their thumbnails
    QCOMPARE(tags.size(), 6);
    QCOMPARE(previews.size(), 12);
    QVERIFY(!WZIndexManager().get_wzvideo_indexfile_lastmodified_hash(QFileInfo(day.folder)).isEmpty());
    QHash<int, QString> cameras;
    cameras = WZFile::check_and_parse_nfo_file(QFileInfo(day.folder + QStringLiteral("/index.wznfo")), cameras);
    QCOMPARE(cameras.value(1), QStringLiteral("Entrée"));
    QCOMPARE(cameras.value(2), QStringLiteral("Parking"));
    QVERIFY(QFileInfo(day.folder).path().endsWith(PlayerFixture::root_name()));
    QCOMPARE(QFileInfo(day.folder).fileName(), QStringLiteral("2025-06-19"));
}

// Rate 1 from 12:00:00 to the end of the day's last file: every frame once, in
// real time, two prefetched moves, the end of the list; the sound pulled on the
// same clock beeps within 40 ms of each whole second on screen.
void TestPlaybackEndToEnd::rate_one_across_the_day_with_its_beeps()
{
    LogCapture log;
    Player p;
    const QStringList files = camera_files(day, 1);
    QVERIFY(p.open(files.first(), files));
    QVERIFY(p.engine.audio_player());
    QTRY_VERIFY(p.device());
    p.rate(1.0);

    const int tick_ms = 10;
    const int bytes = tick_ms * WZAudioFilePlayer::BytesPerMs;
    QByteArray sound(bytes, 0);
    QList<qint64> onsets; // the time on screen when a beep began
    int quiet = 0;
    qint64 virtual_ms = 0;
    qint64 first_shown = -1;
    while (!log.has("next :: end of list reached") && virtual_ms < 200000) {
        const int left = p.engine.frame_count() - p.engine.index();
        if (left >= 0 && left < 3)
            QTRY_VERIFY(p.engine.next_prefetch_finished() || p.engine.current_seek_file().filePath() == seek_of(files.last()));
        p.tick(tick_ms);
        virtual_ms += tick_ms;
        if (p.shown.isEmpty())
            continue;
        if (first_shown < 0)
            first_shown = p.shown.first().ms;
        // Decoding runs on real time: once the engine's requests have reached
        // the player, wait for the sound of this time.
        WZAudioFilePlayer *audio = p.engine.audio_player();
        QMetaObject::invokeMethod(audio, [] {}, Qt::BlockingQueuedConnection);
        QTRY_VERIFY(audio->queued_ms() >= 100 || audio->next_block() >= audio->blocks());
        p.device()->read(sound.data(), bytes);
        const auto *samples = reinterpret_cast<const qint16 *>(sound.constData());
        for (int i = 0; i < bytes / 4; ++i) {
            const bool loud = std::abs(samples[2 * i]) > 4000;
            if (loud && quiet > 48 * 300)
                onsets << p.shown.last().ms + i / 48;
            quiet = loud ? 0 : quiet + 1;
        }
    }
    QVERIFY(log.has("[INFO] WZStream read & control :: next :: end of list reached"));
    QCOMPARE(log.count("[INFO] WZStream read & control :: next :: switching to next file (prefetched): "), 2);
    QCOMPARE(log.count("synchronously loading"), 0);

    // Every frame of the three files, in order, 40 ms apart, also across the
    // minute boundaries; shown in real time.
    QCOMPARE(int(p.shown.size()), 3 * 60 * PlayerFixture::Fps);
    qint64 worst = 0;
    for (int i = 1; i < p.shown.size(); ++i)
        worst = qMax(worst, p.shown.at(i).ms - p.shown.at(i - 1).ms);
    QCOMPARE(worst, qint64(40));
    QCOMPARE(p.shown.first().ms, Noon);
    QVERIFY(qAbs(virtual_ms - (p.shown.last().ms - first_shown)) <= 3 * tick_ms + 40);

    // A beep per second, each within 40 ms of its second on screen.
    QVERIFY2(onsets.size() >= 170, qPrintable(QString::number(onsets.size())));
    qint64 off = 0;
    for (qint64 t : onsets) {
        const qint64 into = (t - Noon) % 1000;
        off = qMax(off, qMin(into, 1000 - into));
    }
    QVERIFY2(off <= 40, qPrintable(QStringLiteral("a beep %1 ms off its second").arg(off)));
    QVERIFY(QDir().mkpath(QStringLiteral(LUMORA_TEST_BINARY_DIR "/screenshots")));
    p.canvas.grab().save(QStringLiteral(LUMORA_TEST_BINARY_DIR "/screenshots/player_engine_end.png"));
}

// The pictures shown at rate 1 are the ffmpeg program's: same count, same
// checksums; key pictures where the index says.
void TestPlaybackEndToEnd::shown_frames_match_the_ffmpeg_program()
{
    const QStringList files = camera_files(day, 1);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-f"), QStringLiteral("h264"), QStringLiteral("-i"),
                                            files.first(), QStringLiteral("-f"), QStringLiteral("framemd5"),
                                            QStringLiteral("-")});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QList<QByteArray> expected;
    for (const QByteArray &line : ffmpeg.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            expected << line.split(',').last().trimmed();
    }
    QCOMPARE(expected.size(), 60 * PlayerFixture::Fps);

    Player p;
    p.hash_pictures = true;
    p.engine.set_audio_enabled(false);
    QVERIFY(p.open(files.first(), {files.first()}));
    p.rate(1.0);
    while (p.engine.index() < p.engine.frame_count())
        p.tick(20);
    QCOMPARE(int(p.shown.size()), expected.size());
    for (int i = 0; i < p.shown.size(); ++i) {
        QCOMPARE(p.shown.at(i).index, i);
        QCOMPARE(p.shown.at(i).md5, expected.at(i));
        QCOMPARE(p.shown.at(i).key, i % PlayerFixture::Gop == 0);
    }
}

void TestPlaybackEndToEnd::rate_eight()
{
    Player p;
    p.engine.set_audio_enabled(false);
    const QStringList files = camera_files(day, 1);
    QVERIFY(p.open(files.first(), files));
    p.rate(8.0);
    for (int i = 0; i <= 32; ++i)
        p.tick(62);
    // 32 × 62 ms of clock: 15.9 s of video, key pictures only, within one key interval.
    QVERIFY(p.shown.size() > 20);
    const qint64 moved = p.shown.last().ms - p.shown.first().ms;
    QVERIFY2(qAbs(moved - 8 * 32 * 62) <= 400, qPrintable(QString::number(moved)));
    for (const auto &s : p.shown)
        QVERIFY(s.key);
}

void TestPlaybackEndToEnd::backward_across_a_boundary()
{
    LogCapture log;
    Player p;
    p.engine.set_audio_enabled(false);
    const QStringList files = camera_files(day, 1);
    QVERIFY(p.open(files.at(1), files)); // the minute of streams 1 and 2
    p.engine.set_read_timestamp(QStringLiteral("20250619120101"));
    QCOMPARE(p.shown.last().ms, Noon + 61200); // the key picture after 12:01:01
    p.rate(-1.0);
    QTRY_VERIFY(p.engine.previous_prefetch_finished());
    for (int i = 0; i < 200; ++i)
        p.tick(10);
    QVERIFY(log.has("[INFO] WZStream read & control :: prev :: switching to previous file (prefetched): "));
    QCOMPARE(p.engine.current_seek_file().filePath(), seek_of(files.at(0)));
    // Back in time without a hole at the boundary: 2 s of clock, 2 s of video.
    qint64 worst = 0;
    for (int i = 2; i < p.shown.size(); ++i) {
        QVERIFY(p.shown.at(i).ms < p.shown.at(i - 1).ms);
        worst = qMax(worst, p.shown.at(i - 1).ms - p.shown.at(i).ms);
    }
    QVERIFY(worst <= 40);
    QVERIFY(qAbs(p.shown.last().ms - (Noon + 59200)) <= 60);
}

void TestPlaybackEndToEnd::seeks_data()
{
    QTest::addColumn<int>("camera");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("target");
    QTest::addColumn<qint64>("shown");
    QTest::newRow("a key second") << 1 << 0 << "20250619120030" << Noon + 30000;
    QTest::newRow("inside a key interval: the next key picture") << 2 << 1 << "20250619120115" << Noon + 75200;
    QTest::newRow("with milliseconds: the file's first key picture") << 1 << 2 << "20250619120230250" << Noon + 120000;
    QTest::newRow("MPEG-4 minute") << 2 << 2 << "20250619120207" << Noon + 127200;
}

void TestPlaybackEndToEnd::seeks()
{
    QFETCH(int, camera);
    QFETCH(int, minute);
    QFETCH(QString, target);
    QFETCH(qint64, shown);
    Player p;
    p.engine.set_audio_enabled(false);
    const QStringList files = camera_files(day, camera);
    QVERIFY(p.open(files.at(minute), files));
    p.engine.set_read_timestamp(target);
    QCOMPARE(p.shown.size(), 1);
    QCOMPARE(p.shown.first().ms, shown);
    QTRY_COMPARE(p.canvas.status().get_timestamp(),
                 QDateTime::fromMSecsSinceEpoch(shown).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    // Playing on from there.
    p.rate(1.0);
    for (int i = 0; i < 10; ++i)
        p.tick(20);
    QVERIFY(p.shown.last().ms >= shown + 120);
}

// Between the day's two cameras: the same stream goes on in the other camera's
// file; another stream needs the engine set up again.
void TestPlaybackEndToEnd::camera_change()
{
    Player p;
    p.engine.set_audio_enabled(false);
    const QStringList first = camera_files(day, 1);
    const QStringList second = camera_files(day, 2);
    QVERIFY(p.open(first.at(0), first));
    p.rate(1.0);
    for (int i = 0; i < 5; ++i)
        p.tick(40);
    QCOMPARE(p.engine.stream_id(), QStringLiteral("1"));
    QVERIFY(p.engine.continue_read(second.at(0), QStringLiteral("1"), true, QStringLiteral("next")));
    p.engine.pause_read();
    const int before = int(p.shown.size());
    for (int i = 0; i < 5; ++i)
        p.tick(40);
    QVERIFY(p.shown.size() > before);
    QCOMPARE(p.engine.current_seek_file().filePath(), seek_of(second.at(0)));

    // Camera 1's second minute in stream 2, then camera 2 in stream 1.
    QVERIFY(p.open(first.at(1), first, QStringLiteral("2")));
    QCOMPARE(p.engine.stream_id(), QStringLiteral("2"));
    QVERIFY(!p.engine.continue_read(second.at(1), QStringLiteral("1"), true, QStringLiteral("next")));
    QVERIFY(p.open(second.at(1), second));
    QCOMPARE(p.engine.stream_id(), QStringLiteral("1"));
    p.rate(1.0);
    const int again = int(p.shown.size());
    for (int i = 0; i < 5; ++i)
        p.tick(40);
    QVERIFY(p.shown.size() > again);
    QVERIFY(p.shown.last().ms >= Noon + 60000);
}

// The engine never deletes a player whose thread runs: it asks it to stop and
// the player goes once its thread has ended, thread object included.
void TestPlaybackEndToEnd::sound_released_with_the_engine()
{
    auto *p = new Player;
    const QStringList files = camera_files(day, 2);
    QVERIFY(p->open(files.at(0), files));
    QPointer<WZAudioFilePlayer> audio = p->engine.audio_player();
    QVERIFY(audio);
    QPointer<QThread> thread = audio->audio_thread();
    QTRY_VERIFY(p->device());
    QVERIFY(thread->isRunning());
    delete p;
    QTRY_VERIFY(audio.isNull());
    QVERIFY(thread.isNull());
}

QTEST_MAIN(TestPlaybackEndToEnd)
#include "tst_playback_e2e.moc"
