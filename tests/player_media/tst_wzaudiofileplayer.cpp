/*
 * Checks the sound player at three levels: read_pcm on a queue filled by hand, MemoryInput alone,
 * and whole players decoding generated files on their own thread. For most whole players
 * TestOutput stands in for the sound device and plays nothing, so PCM leaves the queue only when a
 * test sets the video clock and calls read_pcm. Results show in the queue, the parsing_finished
 * signal, the log and the recorded output calls. Blocking queued calls make the test wait until
 * the player's thread has done a step.
 */
#include "audiooutput.h"
#include "memoryinput.h"
#include "recencoder.h"
#include "recordinglayout.h"
#include "recordingsgenerator.h"
#include "wzaudiofileplayer.h"

#include "../support/logcapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

// The audio file player: its pacing rule on queued PCM, the block source, and
// decoding of generated sound files through an output that the test pulls.
class TestAudioFilePlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void read_pcm_data();
    void read_pcm();
    void memory_input_data();
    void memory_input();
    void decodes_ahead_and_finishes();
    void anchor_data();
    void anchor();
    void seek_data();
    void seek();
    void decoder_follows_the_file();
    void pause_resume_and_stop_reach_the_output();
    void empty_index_never_finishes();
    void default_output_or_the_silent_path();

private:
    QTemporaryDir tmp;
};

namespace {

// The output a test installs: records what the player asks of it.
struct Calls
{
    // The player calls its output on its own thread while the test polls the list, so both sides
    // go through this lock.
    QMutex mutex;
    QStringList list;
    QIODevice *device = nullptr;
    void add(const QString &c)
    {
        QMutexLocker lock(&mutex);
        list << c;
    }
    QStringList all()
    {
        QMutexLocker lock(&mutex);
        return list;
    }
};

// Calls belongs to the test and is only pointed to, so it has to outlive the player that uses this
// output.
class TestOutput : public AudioOutput
{
public:
    explicit TestOutput(Calls *calls) : calls(calls) {}
    bool start(QIODevice *d) override
    {
        calls->device = d;
        calls->add(QStringLiteral("start"));
        return true;
    }
    void suspend() override { calls->add(QStringLiteral("suspend")); }
    void resume() override { calls->add(QStringLiteral("resume")); }
    void stop() override { calls->add(QStringLiteral("stop")); }
    Calls *calls;
};

// Local time, as stamp() formats local time too; the two agree in whatever zone the test runs.
const qint64 T0 = QDateTime(QDate(2025, 6, 19), QTime(12, 0, 0)).toMSecsSinceEpoch();

// A chunk of n ms whose every sample frame holds the value v.
QByteArray pcm(int ms, char v) { return QByteArray(ms * WZAudioFilePlayer::BytesPerMs, v); }

// Seventeen digits down to the millisecond: T0 becomes 20250619120000000.
QString stamp(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyyMMddHHmmsszzz")); }

// A .wzaudio of the given blocks at the given times (-1: an unreadable time).
QString write_sound(const QString &path, const QList<QByteArray> &blocks, const QList<qint64> &times)
{
    // The unreadable stamp has the usual seventeen characters, so it fails on its letters and not
    // on its length.
    QStringList stamps;
    for (qint64 t : times)
        stamps << (t < 0 ? QStringLiteral("2025061912XX00000") : stamp(t));
    RecordingsGenerator::write_sound(path, blocks, stamps);
    return path;
}

QList<qint64> seconds_from(qint64 t0, int n)
{
    QList<qint64> out;
    for (int i = 0; i < n; ++i)
        out << t0 + i * 1000;
    return out;
}

// A running player on a test output. Declare it after its Calls: locals go in reverse order, so
// output calls made while the player is deleted still find the list. The factory is set before
// start(), or the player would open the default device.
struct Started
{
    Started(const QString &path, Calls *calls)
    {
        player = new WZAudioFilePlayer(path);
        player->set_output_factory([calls] { return new TestOutput(calls); });
        player->start();
    }
    ~Started() { delete player; }
    WZAudioFilePlayer *player;
};

} // namespace

void TestAudioFilePlayer::initTestCase() { QVERIFY(tmp.isValid()); }

void TestAudioFilePlayer::read_pcm_data()
{
    // The video clock in ms; 0 means that none has been set, and the pull then gives silence and
    // leaves the queue alone.
    QTest::addColumn<qint64>("clock");
    // Chunks: start (relative to T0) and length in ms; each chunk's bytes are its number + 1.
    QTest::addColumn<QList<int>>("starts");
    QTest::addColumn<QList<int>>("lengths");
    // Bytes asked for, at 192 per ms: 48 sample frames of 4 bytes. A pull of 960 is 5 ms.
    QTest::addColumn<int>("pull");
    // What the pull gives: runs "value x bytes", then the chunks left.
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("left");

    QTest::newRow("no clock yet") << qint64(0) << QList<int>{0} << QList<int>{100} << 960 << "0x960" << 1;
    // Only whole frames of 4 bytes are taken, so a pull of 3 is all silence and the chunk stays.
    QTest::newRow("less than one sample frame") << T0 << QList<int>{0} << QList<int>{100} << 3 << "0x3" << 1;
    // 962 bytes hold 240 whole frames, 960 bytes, and a rest of 2 that is filled with zeros.
    QTest::newRow("4n + 2: the last 2 silent") << T0 << QList<int>{0} << QList<int>{100} << 962 << "1x960 0x2" << 1;
    QTest::newRow("201 ms ahead waits") << T0 << QList<int>{201} << QList<int>{100} << 960 << "0x960" << 1;
    // The limit itself still plays: a chunk may start up to and including 200 ms after the clock.
    QTest::newRow("200 ms ahead plays") << T0 << QList<int>{200} << QList<int>{100} << 960 << "1x960" << 1;
    // The first chunk ends at 799, 201 ms before the clock at 1000, one past the limit. The second
    // starts right on the clock.
    QTest::newRow("ended over 200 ms ago: dropped")
        << T0 + 1000 << QList<int>{0, 1000} << QList<int>{799, 100} << 960 << "2x960" << 1;
    // The first chunk ends at 850, 150 ms behind the clock, and gives nothing. The second runs
    // from 900 to 1100 and is entered at 1000, so the 50 ms pulled are all its own and its other
    // half stays queued.
    QTest::newRow("ended within 200 ms: skipped to its end, the next plays")
        << T0 + 1000 << QList<int>{0, 900} << QList<int>{850, 200} << 192 * 50 << "2x9600" << 1;
    // Half of the 100 ms are already past. The other 50 ms give 9600 bytes, and the last 10 ms of
    // the pull are 1920 bytes of silence.
    QTest::newRow("behind the clock: skipped forward to it")
        << T0 + 50 << QList<int>{0} << QList<int>{100} << 192 * 60 << "1x9600 0x1920" << 0;
    // The first chunk ends at 100 and the next starts at 350. The remaining 50 ms of the pull stay
    // silent and the second chunk waits for a later one.
    QTest::newRow("a jump of 250 ms ends the fill")
        << T0 << QList<int>{0, 350} << QList<int>{100, 100} << 192 * 150 << "1x19200 0x9600" << 1;
    // The second chunk gives 50 of its 100 ms; a chunk used in part still counts as queued.
    QTest::newRow("consecutive chunks run on")
        << T0 << QList<int>{0, 100} << QList<int>{100, 100} << 192 * 150 << "1x19200 2x9600" << 1;
    QTest::newRow("empty queue") << T0 << QList<int>{} << QList<int>{} << 960 << "0x960" << 0;
}

void TestAudioFilePlayer::read_pcm()
{
    QFETCH(qint64, clock);
    QFETCH(QList<int>, starts);
    QFETCH(QList<int>, lengths);
    QFETCH(int, pull);
    QFETCH(QString, given);
    QFETCH(int, left);
    // Never started, so no thread or output takes part and only the queue is at work.
    WZAudioFilePlayer player(QStringLiteral("/nowhere.wzaudio"));
    for (int i = 0; i < starts.size(); ++i) {
        const QByteArray bytes = pcm(lengths.at(i), char(i + 1));
        player.push_pcm(bytes.constData(), bytes.size(), T0 + starts.at(i));
    }
    player.set_video_clock_ms(clock);
    // Filled with a value that no chunk uses: a byte left unwritten would show up as a run of 85.
    QByteArray out(pull, char(0x55));
    // The full length is returned even when part or all of it is silence.
    QCOMPARE(player.read_pcm(out.data(), pull), qint64(pull));
    QStringList runs;
    // Sums up the output as runs of equal bytes, so 960 bytes of 1 and then 2 of 0 read "1x960
    // 0x2".
    for (int i = 0; i < out.size();) {
        int j = i;
        while (j < out.size() && out.at(j) == out.at(i))
            ++j;
        runs << QStringLiteral("%1x%2").arg(int(out.at(i))).arg(j - i);
        i = j;
    }
    QCOMPARE(runs.join(QLatin1Char(' ')), given);
    QCOMPARE(player.queued_chunks(), left);
    // A null buffer or a length of zero gives 0 and no silence is written.
    QCOMPARE(player.read_pcm(nullptr, 10), qint64(0));
    QCOMPARE(player.read_pcm(out.data(), 0), qint64(0));
}

void TestAudioFilePlayer::memory_input_data()
{
    QTest::addColumn<int>("whence");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("result");
    QTest::addColumn<qint64>("position");
    // From position 4 in 10 bytes.
    QTest::newRow("set") << SEEK_SET << qint64(7) << qint64(7) << qint64(7);
    // The end is a valid position although nothing can be read there; one byte further is refused.
    QTest::newRow("set to the end") << SEEK_SET << qint64(10) << qint64(10) << qint64(10);
    QTest::newRow("set past the end") << SEEK_SET << qint64(11) << qint64(-1) << qint64(4);
    QTest::newRow("set before the start") << SEEK_SET << qint64(-1) << qint64(-1) << qint64(4);
    QTest::newRow("current") << SEEK_CUR << qint64(3) << qint64(7) << qint64(7);
    QTest::newRow("end") << SEEK_END << qint64(-2) << qint64(8) << qint64(8);
    // Asks for the length only, so the position stays at 4.
    QTest::newRow("size") << AVSEEK_SIZE << qint64(0) << qint64(10) << qint64(4);
    QTest::newRow("other whence") << 7 << qint64(0) << qint64(-1) << qint64(4);
}

void TestAudioFilePlayer::memory_input()
{
    QFETCH(int, whence);
    QFETCH(qint64, offset);
    QFETCH(qint64, result);
    QFETCH(qint64, position);
    const QByteArray block("0123456789");
    MemoryInput input(block);
    uint8_t buffer[16];
    // Static functions that take the object as an opaque pointer, the form in which FFmpeg calls
    // its input callbacks.
    QCOMPARE(MemoryInput::read(&input, buffer, 4), 4);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 4), QByteArray("0123"));
    QCOMPARE(MemoryInput::seek(&input, offset, whence), result);
    // A refused seek must leave the position where the first read put it, at 4.
    QCOMPARE(input.position, position);

    // Reads stop at the end with end of file; a capacity of 0 too.
    input.position = 8;
    // Two bytes are left at position 8: the first read comes back short, and only the next one
    // reports the end.
    QCOMPARE(MemoryInput::read(&input, buffer, 16), 2);
    QCOMPARE(MemoryInput::read(&input, buffer, 16), AVERROR_EOF);
    input.position = 0;
    QCOMPARE(MemoryInput::read(&input, buffer, 0), AVERROR_EOF);

    // A block that is no transport stream does not open.
    QVERIFY(input.open() != MemoryInput::Open::Ok);
}

void TestAudioFilePlayer::decodes_ahead_and_finishes()
{
    const QList<QByteArray> blocks = RecEncoder::sound(3);
    QCOMPARE(blocks.size(), 3);
    const QString path = write_sound(tmp.filePath("ahead/1_20250619_120000.wzaudio"), blocks, seconds_from(T0, 3));
    Calls calls;
    LogCapture log;
    Started s(path, &calls);
    // Connected after the start, yet it misses nothing: decoding holds at about a second ahead
    // while blocks are left.
    QSignalSpy finished(s.player, &WZAudioFilePlayer::parsing_finished);
    // One second ahead, not the whole file.
    QTRY_VERIFY(s.player->queued_ms() >= 1000);
    // The file holds about 3000 ms, so this bound fails if it was decoded in one go.
    QVERIFY(s.player->queued_ms() < 2500);
    QVERIFY(log.has("[INFO] WZAudioFilePlayer :: open reader :: " + path + " :: blocks 3"));
    QCOMPARE(calls.all().value(0), QStringLiteral("start"));

    // Pulled on a clock: the queue drains, the rest is decoded, once finished.
    QByteArray buffer(192 * 100, 0);
    // Clock and pull both move 100 ms at a time, so each read takes what the clock has passed.
    for (qint64 clock = T0; clock < T0 + 3000; clock += 100) {
        s.player->set_video_clock_ms(clock);
        // This clock runs faster than real time, so each step waits for decoded sound, unless the
        // file is already at its end.
        QTRY_VERIFY(s.player->queued_ms() > 0 || finished.size() == 1);
        s.player->read_pcm(buffer.data(), buffer.size());
    }
    QTRY_COMPARE(finished.size(), 1);
    // More pump ticks: still once.
    QMetaObject::invokeMethod(s.player, "decode_pump", Qt::BlockingQueuedConnection);
    // A blocking call returns after the pump has run on the player's thread, so the count that
    // follows is settled.
    QMetaObject::invokeMethod(s.player, "decode_pump", Qt::BlockingQueuedConnection);
    QCOMPARE(finished.size(), 1);
    // 8 kHz mono became 48 kHz stereo S16 about one second per block.
    QVERIFY(!log.has("swr_convert_frame failed"));
}

void TestAudioFilePlayer::anchor_data()
{
    // How far the second block's stamp lies from the end of the first block's sound, in ms.
    QTest::addColumn<int>("drift");
    QTest::addColumn<bool>("reanchored");
    QTest::newRow("500 ms keeps the running time") << 500 << false;
    // The smallest drift that counts; up to 500 ms the chunks follow the running time, so that
    // small errors in the stamps leave no holes or overlaps.
    QTest::newRow("501 ms takes the block's time") << 501 << true;
    QTest::newRow("-501 ms takes the block's time") << -501 << true;
}

namespace {
// The decoded length of one block, in ms as the player counts it (samples / 48).
qint64 decoded_ms(const QString &path)
{
    Calls calls;
    Started s(path, &calls);
    QSignalSpy finished(s.player, &WZAudioFilePlayer::parsing_finished);
    // wait() only notices signals that come after it is called. A finish between the spy and the
    // wait lets it time out, and the list then tells this from a player that never finished.
    if (!finished.wait(5000) && finished.isEmpty())
        return -1;
    // Nothing was pulled, so the queue still holds the whole block. A stereo S16 sample frame
    // takes 4 bytes, and 48 of them last one ms.
    qint64 samples = 0;
    for (const auto &c : s.player->queued())
        samples += c.pcm.size() / 4;
    return samples / 48;
}
} // namespace

void TestAudioFilePlayer::anchor()
{
    QFETCH(int, drift);
    QFETCH(bool, reanchored);
    const QList<QByteArray> blocks = RecEncoder::sound(2);
    // Measured, not taken as 1000 ms, since the drift has to be exact to the millisecond.
    const qint64 d = decoded_ms(write_sound(tmp.filePath("anchor/one/1_20250619_120000.wzaudio"), {blocks.at(0)}, {T0}));
    QVERIFY(d > 900);
    // The second block comes when the first's sound ends, give or take the drift.
    const QString two = write_sound(tmp.filePath(QStringLiteral("anchor/%1/2_20250619_120000.wzaudio").arg(drift)),
                                    {blocks.at(0), blocks.at(0)}, {T0, T0 + d + drift});
    Calls calls;
    Started s(two, &calls);
    QSignalSpy finished(s.player, &WZAudioFilePlayer::parsing_finished);
    // The first block fills the second ahead; a pull makes room for the second.
    QTRY_VERIFY(s.player->queued_ms() >= 900);
    // The read skips to the clock and then takes 10 ms, so about 610 ms leave the queue and the
    // pump decodes the second block.
    s.player->set_video_clock_ms(T0 + 600);
    QByteArray buffer(192 * 10, 0);
    s.player->read_pcm(buffer.data(), buffer.size());
    QTRY_COMPARE(finished.size(), 1);
    QList<qint64> starts;
    for (const auto &c : s.player->queued())
        starts << c.start_ms;
    // Just one of the two times may appear. With d at 1000 and a drift of 501, the second block
    // starts at T0 + 1501 if its stamp is taken and at T0 + 1000 if the running time goes on.
    QCOMPARE(starts.contains(T0 + d + drift), reanchored);
    QCOMPARE(starts.contains(T0 + d), !reanchored);
}

void TestAudioFilePlayer::seek_data()
{
    QTest::addColumn<qint64>("clock");
    QTest::addColumn<int>("block");
    QTest::addColumn<qint64>("start");
    // The line of an unreadable time is no block at all (the index reader drops it).
    QTest::newRow("before the first") << T0 - 5000 << 0 << T0;
    // The block chosen is the last one that starts at or before the clock.
    QTest::newRow("inside the second") << T0 + 1500 << 1 << T0 + 1000;
    // With the unreadable line dropped, the blocks start at 0, 1000, 2000 and 4000 ms, so 3200
    // falls to block 2.
    QTest::newRow("in the hole of the unreadable time: the third") << T0 + 3200 << 2 << T0 + 2000;
    // The fifth block written is number 3, as the numbers count only the lines that were kept.
    QTest::newRow("after the last") << T0 + 60000 << 3 << T0 + 4000;
}

void TestAudioFilePlayer::seek()
{
    QFETCH(qint64, clock);
    QFETCH(int, block);
    QFETCH(qint64, start);
    const QList<QByteArray> blocks = RecEncoder::sound(5);
    const QList<qint64> times{T0, T0 + 1000, T0 + 2000, -1, T0 + 4000};
    const QString path = write_sound(tmp.filePath("seek/1_20250619_120000.wzaudio"), blocks, times);
    Calls calls;
    LogCapture log;
    Started s(path, &calls);
    // Lets the queue fill from the file's start first, so that the seek has old sound to throw
    // away.
    QTRY_VERIFY(s.player->queued_ms() >= 900);
    QMetaObject::invokeMethod(s.player, "seek", Qt::BlockingQueuedConnection, Q_ARG(qlonglong, clock));
    QVERIFY(log.has(QStringLiteral("[INFO] WZAudioFilePlayer :: seek %1 ms -> block %2").arg(clock).arg(block)));
    // Decoding starts again at that block, its time the new anchor.
    QTRY_VERIFY(s.player->queued_ms() > 0);
    // The front of the queue belongs to the new block, which shows that the sound queued before
    // the seek is gone.
    QCOMPARE(s.player->queued().front().start_ms, start);
}

void TestAudioFilePlayer::decoder_follows_the_file()
{
    // From 8 kHz sound to 48 kHz sound: the decoder and its resampler are built again.
    const QList<QByteArray> tone = RecEncoder::sound(2);
    const QList<QByteArray> beeps = RecEncoder::beeps(2);
    QCOMPARE(beeps.size(), 2);
    const QString first = write_sound(tmp.filePath("follow/1_20250619_120000.wzaudio"), {tone.at(0)}, {T0});
    const QString second =
        write_sound(tmp.filePath("follow/1_20250619_120100.wzaudio"), {beeps.at(0)}, {T0 + 60000});
    LogCapture log;
    Calls calls;
    Started s(first, &calls);
    QSignalSpy finished(s.player, &WZAudioFilePlayer::parsing_finished);
    // A single block fits in the second ahead, so the file finishes without a pull.
    QTRY_COMPARE(finished.size(), 1);
    // The same player goes on with another file, and parsing_finished comes once more for it.
    QMetaObject::invokeMethod(s.player, "change_wzaudio_file", Qt::BlockingQueuedConnection, Q_ARG(QString, second));
    QTRY_COMPARE(finished.size(), 2);
    // One second of sound, every frame converted.
    const qint64 ms = s.player->queued_ms();
    // The upper bound also shows that the change emptied the queue: with the first file's sound
    // still in it there would be about 2000 ms.
    QVERIFY2(ms > 950 && ms < 1100, qPrintable(QString::number(ms)));
    QVERIFY(!log.has("swr_convert_frame failed"));
    QCOMPARE(s.player->queued().front().start_ms, T0 + 60000);
}

void TestAudioFilePlayer::pause_resume_and_stop_reach_the_output()
{
    const QString path = write_sound(tmp.filePath("calls/1_20250619_120000.wzaudio"), RecEncoder::sound(1), {T0});
    Calls calls;
    auto *player = new WZAudioFilePlayer(path);
    player->set_output_factory([&calls] { return new TestOutput(&calls); });
    // Taken while the player exists; the guarded pointer turns null when the thread object is
    // deleted.
    QPointer<QThread> thread = player->audio_thread();
    player->start();
    // Waits for the output to start, so that the calls posted next find it there.
    QTRY_COMPARE(calls.all().value(0), QStringLiteral("start"));
    QMetaObject::invokeMethod(player, "pause", Qt::QueuedConnection);
    QMetaObject::invokeMethod(player, "resume", Qt::QueuedConnection);
    // Queued calls to one object run in the order they were posted, so the stop comes after pause
    // and resume.
    QMetaObject::invokeMethod(player, "request_stop", Qt::QueuedConnection);
    QTRY_VERIFY(thread->isFinished());
    QCOMPARE(calls.all(), (QStringList{"start", "suspend", "resume", "stop"}));
    delete player;
    // The thread object goes together with its player.
    QVERIFY(thread.isNull());
}

void TestAudioFilePlayer::empty_index_never_finishes()
{
    // A sound file without a single block: the output still starts, but there is nothing to
    // decode.
    const QString path = write_sound(tmp.filePath("empty/1_20250619_120000.wzaudio"), {}, {});
    Calls calls;
    Started s(path, &calls);
    QSignalSpy finished(s.player, &WZAudioFilePlayer::parsing_finished);
    QTRY_COMPARE(calls.all().value(0), QStringLiteral("start"));
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(s.player, "decode_pump", Qt::BlockingQueuedConnection);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(s.player->blocks(), 0);
    s.player->set_video_clock_ms(T0);
    // Filled with ones, so that the zeros compared afterwards must have been written by the pull.
    QByteArray out(960, 1);
    QCOMPARE(s.player->read_pcm(out.data(), out.size()), qint64(960));
    QCOMPARE(out, QByteArray(960, 0));
}

// Without a test output the player opens the default device; where there is
// none it says so and goes on silent.
void TestAudioFilePlayer::default_output_or_the_silent_path()
{
    const QString path = write_sound(tmp.filePath("default/1_20250619_120000.wzaudio"), RecEncoder::sound(1), {T0});
    LogCapture log;
    auto *player = new WZAudioFilePlayer(path);
    player->start();
    QTRY_VERIFY(log.has("[INFO] WZAudioFilePlayer :: audio output started (") ||
                log.has("[ERROR] WZAudioFilePlayer :: no default audio output device"));
    // Pause and resume have to get through with no output as well; blocking, so both are done
    // before has_output() is asked.
    QMetaObject::invokeMethod(player, "pause", Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(player, "resume", Qt::BlockingQueuedConnection);
    QCOMPARE(player->has_output(), log.has("audio output started"));
    // No video clock is set, so even a real device gets silence and the decoded second stays in
    // the queue.
    QTRY_VERIFY(player->queued_ms() >= 900);
    delete player;
}

QTEST_GUILESS_MAIN(TestAudioFilePlayer)
#include "tst_wzaudiofileplayer.moc"
