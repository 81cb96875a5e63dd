// The live audio stream against the simulated recorder's audio endpoint,
// played into SDL's disk driver so that the queued samples can be read back.
#include "../support/logcapture.h"
#include "audiostream.h"
#include "curltls.h"
#include "audiotestsupport.h"
#include "ff_audio_decoder_sdl_player.h"
#include "korvanesim.h"
#include "simaudio.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <SDL.h>

// Plays streams from the simulated recorder through AudioStream and checks the state messages, the
// log, the timing and the samples SDL writes to disk. initTestCase has to run first: it selects
// the disk driver, starts the simulator and sets the authority used for HTTPS. Most tests then
// follow one path: create a stream, connect a recorder and a spy for the thread's end, begin the
// stream, wait for that end and compare. The simulator, the output file and the accepted
// certificates are shared between tests, so a test that depends on one of them resets it first.
class TestAudioStream : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void bandwidth_data();
    void bandwidth();
    void sequences_data();
    void sequences();
    void resampledToStereo48k();
    void stallEndsQuietly();
    void secondStopDoesNothing();
    void httpsVerified_data();
    void httpsVerified();
    void stopBeforeDecoderRuns();
    void liveQueueIsBounded();

private:
    AudioStream *stream(const QString &uri);

    KorvaneSim m_sim;
    // Refers to m_sim, so it is declared after it and destroyed before it.
    std::unique_ptr<SimAudio> m_audio;
    QTemporaryDir m_dir;
    // Path of the disk driver's output inside m_dir, which removes it together with the directory.
    QString m_disk;
};

void TestAudioStream::initTestCase()
{
    m_disk = m_dir.filePath(QStringLiteral("out.raw"));
    // SDL is told "alsa" and the environment stays untouched: other threads read it.
    if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER")) {
        ff_audio_decoder_sdl_player::prepare_audio_driver();
        QCOMPARE(SDL_GetHint(SDL_HINT_AUDIODRIVER), "alsa");
        QVERIFY(!qEnvironmentVariableIsSet("SDL_AUDIODRIVER"));
    }
    // Both variables are set before the audio subsystem starts, as SDL chooses its driver there.
    // The second prepare call must then follow the environment instead of the earlier "alsa".
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", m_disk.toLocal8Bit());
    ff_audio_decoder_sdl_player::prepare_audio_driver();
    // A driver the environment names is kept.
    QCOMPARE(qgetenv("SDL_AUDIODRIVER"), QByteArray("disk"));
    QCOMPARE(SDL_GetHint(SDL_HINT_AUDIODRIVER), "disk");
    QVERIFY2(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0, SDL_GetError());
    m_audio = std::make_unique<SimAudio>(m_sim);
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    // The recorder's authority stands in for the embedded one.
    CurlTls::set_authority_file(m_sim.pki()->certificatePath(TestPki::Kind::Ca));
    QString error;
    // Tries the tone encoder once up front. If it yields nothing, the run stops here with the
    // encoder's own error instead of failing later in each stream test.
    QVERIFY2(!SimAudio::toneFrames(16000, 1, 1000, &error).isEmpty(), qPrintable(error));
}

void TestAudioStream::cleanupTestCase()
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The caller owns the returned stream. The port is read at the call, so the simulator must already
// be running.
AudioStream *TestAudioStream::stream(const QString &uri)
{
    return new AudioStream(QStringLiteral("http"), QStringLiteral("127.0.0.1"), uri,
                           QString::number(m_sim.httpPort()), QStringLiteral("aac"), false);
}

void TestAudioStream::bandwidth_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("text");
    // The rows fit a whole-number bytes / 5 * 8, divided first: 4 gives 0, and 639 gives 127 * 8 =
    // 1016. 640 gives 1024, the first value shown as kB, and 655360 gives 1048576, the first shown
    // as MB.
    QTest::newRow("4 bytes") << 4 << "0 bytes/s";
    QTest::newRow("639 bytes") << 639 << "1016 bytes/s";
    QTest::newRow("640 bytes") << 640 << "1 kB/s";
    QTest::newRow("655360 bytes") << 655360 << "1 MB/s";
}

void TestAudioStream::bandwidth()
{
    QFETCH(int, bytes);
    QFETCH(QString, text);
    QCOMPARE(ff_audio_decoder_sdl_player::bandwidth_text(bytes), text);
}

void TestAudioStream::sequences_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("stopAfterMs");  // -1: the stream ends by itself
    QTest::addColumn<QStringList>("steps");
    // "Audio stream closing." comes twice here: once from the stop itself and once when the thread
    // ends. The rows without a stop have only the last one.
    QTest::newRow("stop from the page")
        << SimAudio::livePath() + "?rate=16000" << 3500
        << QStringList{"Audio starting...", "Audio stream closing.", "no audio.", "Audio stream closing."};
    QTest::newRow("stream ends") << SimAudio::livePath() + "?frames=30" << -1
                                 << QStringList{"Audio starting...", "no audio.", "Audio stream closing."};
    QTest::newRow("open fails")
        << "/audio/missing" << -1
        << QStringList{"Audio starting...", "Audio stream error : Could not open stream.", "no audio.",
                       "Audio stream closing."};
    // A reply that is not audio and carries no frames must look the same to the page as a missing
    // address.
    QTest::newRow("no audio stream")
        << SimAudio::livePath() + "?ctype=text/plain&frames=0" << -1
        << QStringList{"Audio starting...", "Audio stream error : Could not open stream.", "no audio.",
                       "Audio stream closing."};
}

void TestAudioStream::sequences()
{
    QFETCH(QString, uri);
    QFETCH(int, stopAfterMs);
    QFETCH(QStringList, steps);
    LogCapture log;
    StateRecorder rec;
    // Declared after the log and the recorder, so the stream is destroyed while both still exist.
    std::unique_ptr<AudioStream> s(stream(uri));
    connect(s.get(), &AudioStream::send_mesg, &rec, &StateRecorder::take);
    QSignalSpy finished(s.get(), &QThread::finished);
    s->begin_stream();
    if (stopAfterMs >= 0) {
        QTest::qWait(stopAfterMs);
        s->stop_stream();
    }
    QVERIFY(finished.wait(20000));
    // Retried, because messages may still be waiting in this thread's event queue when the end of
    // the stream is seen. The steps leave out the "Audio playing" texts, which vary in number and
    // are checked separately below.
    QTRY_COMPARE(rec.steps(), steps);
    // keys() returns sorted names, so this also proves that a message carries no further field.
    for (const QJsonObject &m : rec.messages)
        QCOMPARE(m.keys(), (QStringList{"mesg_type", "state"}));
    // Only the row that plays for 3500 ms gets here; the others end by themselves and promise no
    // throughput report.
    if (stopAfterMs > 3000) {
        // The stream's throughput was reported while it played: 16 kHz AAC is a few kB/s.
        bool reported = false;
        for (const QString &t : rec.states)
            reported = reported || (t.startsWith(QLatin1String("Audio playing : ")) && t.endsWith(QLatin1String("kB/s")));
        QVERIFY2(reported, qPrintable(rec.states.join(" | ")));
    }
    QCOMPARE(log.count(QStringLiteral("[INFO] Audio decoder :: thread quit")), 1);
}

void TestAudioStream::resampledToStereo48k()
{
    // Earlier tests write to the same file. Old samples left in it could satisfy played() before
    // this stream has produced a sound.
    QFile::remove(m_disk);
    StateRecorder rec;
    std::unique_ptr<AudioStream> s(stream(SimAudio::livePath() + "?rate=16000&channels=1&freq=1000"));
    connect(s.get(), &AudioStream::send_mesg, &rec, &StateRecorder::take);
    QSignalSpy finished(s.get(), &QThread::finished);
    s->begin_stream();
    // Until the device has played 0.3 s past the first sound.
    const auto played = [this] {
        // Each try reads the file afresh, as the device keeps appending to it.
        const DiskAudio out = DiskAudio::read(m_disk);
        const int at = out.first_sound();
        return at >= 0 && out.left.size() >= at + 4800 + 9600;
    };
    QTRY_VERIFY_WITH_TIMEOUT(played(), 15000);
    // The stream is stopped and its thread finished before the final read, so the samples measured
    // below no longer change.
    s->stop_stream();
    QVERIFY(finished.wait(15000));
    const DiskAudio out = DiskAudio::read(m_disk);
    const int at = out.first_sound();
    QVERIFY2(at >= 0, "no samples reached the device");
    // 0.2 s from 0.1 s after the first sound: 1 kHz at 48 kHz is a rising crossing
    // every 48 samples, 200 of them; at a wrong rate (16 kHz samples played as
    // 48 kHz) every 16. The spacing holds whatever the machine's load: a late
    // decoder leaves silence between the waves, never shorter waves.
    const int from = at + 4800;
    QVERIFY2(out.left.size() >= from + 9600, qPrintable(QString::number(out.left.size())));
    // The median passes over the few long gaps that silence causes, and one sample either way
    // allows for crossings that fall between samples.
    const int period = out.median_crossing_period(from, 9600);
    QVERIFY2(period >= 47 && period <= 49, qPrintable(QString::number(period)));
    // 9600 / 48 gives 200 crossings for unbroken sound. The lower limit accepts silence in up to
    // half of the window, while the upper one still rejects waves that are too short.
    const int crossings = out.rising_crossings(from, 9600);
    QVERIFY2(crossings >= 100 && crossings <= 210, qPrintable(QString::number(crossings)));
    // The source has one channel, so left and right must carry the same samples.
    QVERIFY(out.channels_equal(from, 9600));
}

void TestAudioStream::stallEndsQuietly()
{
    LogCapture log;
    StateRecorder rec;
    std::unique_ptr<AudioStream> s(stream(SimAudio::livePath() + "?stall=40"));
    connect(s.get(), &AudioStream::send_mesg, &rec, &StateRecorder::take);
    QSignalSpy finished(s.get(), &QThread::finished);
    QElapsedTimer clock;
    clock.start();
    s->begin_stream();
    QVERIFY(finished.wait(30000));
    // 40 * 64 ms is 2.56 s of sound, and with the 10 s timeout about 12.6 s. The upper limit
    // leaves room for start-up and play-out.
    const qint64 ms = clock.elapsed();
    // 40 frames of 64 ms (past the probe), then 10 s without a packet, then the queue plays out.
    QVERIFY2(ms >= 12000 && ms < 17000, qPrintable(QString::number(ms)));
    QCOMPARE(log.count(QStringLiteral("[INFO] Audio Streamdecoder :: timeout read frame 10")), 1);
    // These are the steps of a stream that ends normally: a stall must not add an error message.
    QTRY_COMPARE(rec.steps(), (QStringList{"Audio starting...", "no audio.", "Audio stream closing."}));
}

void TestAudioStream::secondStopDoesNothing()
{
    LogCapture log;
    StateRecorder rec;
    std::unique_ptr<AudioStream> s(stream(SimAudio::livePath()));
    connect(s.get(), &AudioStream::send_mesg, &rec, &StateRecorder::take);
    QSignalSpy finished(s.get(), &QThread::finished);
    s->begin_stream();
    // Waits until the stream has announced itself, so that the first stop meets a started stream.
    QTRY_VERIFY(rec.states.contains(QStringLiteral("Audio starting...")));
    s->stop_stream();
    s->stop_stream();
    QVERIFY(finished.wait(15000));
    // Two stop lines, and the one "no audio message" line of the first.
    QCOMPARE(log.count(QStringLiteral("[INFO] AudioStream Plugin :: stop stream ")), 2 + 1);
    QCOMPARE(log.count(QStringLiteral("[INFO] AudioStream Plugin :: stop stream :: no audio message")), 1);
    // One closing message belongs to the first stop and one to the end of the thread; the second
    // stop must not add a third.
    QTRY_COMPARE(rec.steps().count(QStringLiteral("Audio stream closing.")), 2);
}

void TestAudioStream::httpsVerified_data()
{
    // The enum travels as an int, which test data can hold without registering a type, and is cast
    // back in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("accepted"); // where the operator accepted the certificate
    QTest::addColumn<bool>("plays");
    QTest::newRow("issued for 127.0.0.1") << int(TestPki::Kind::IpServer) << "" << true;
    QTest::newRow("another host name") << int(TestPki::Kind::NamedServer) << "" << false;
    QTest::newRow("look-alike authority") << int(TestPki::Kind::LookAlike) << "" << false;
    QTest::newRow("expired") << int(TestPki::Kind::Expired) << "" << false;
    QTest::newRow("look-alike accepted for this server") << int(TestPki::Kind::LookAlike) << "this server" << true;
    // An accepted certificate counts for one host and port only, so accepting it for the
    // neighbouring port must not let this server through.
    QTest::newRow("look-alike accepted for another port") << int(TestPki::Kind::LookAlike) << "another port" << false;
}

void TestAudioStream::httpsVerified()
{
    QFETCH(int, kind);
    QFETCH(QString, accepted);
    QFETCH(bool, plays);
    QVERIFY(m_sim.setCertificate(TestPki::Kind(kind)));
    // Accepted certificates outlive a single stream. Without this, the row accepted for this
    // server could make the next one play.
    CurlTls::forget_accepted();
    if (!accepted.isEmpty()) {
        const int port = m_sim.httpsPort() + (accepted == QLatin1String("this server") ? 0 : 1);
        CurlTls::accept_certificate(QStringLiteral("127.0.0.1"), port, m_sim.pki()->certificate(TestPki::Kind(kind)));
    }
    StateRecorder rec;
    // Built by hand because stream() is fixed to plain HTTP and its port.
    std::unique_ptr<AudioStream> s(new AudioStream(QStringLiteral("https"), QStringLiteral("127.0.0.1"),
                                                   SimAudio::livePath() + "?frames=30",
                                                   QString::number(m_sim.httpsPort()), QStringLiteral("aac"), false));
    connect(s.get(), &AudioStream::send_mesg, &rec, &StateRecorder::take);
    QSignalSpy finished(s.get(), &QThread::finished);
    s->begin_stream();
    QVERIFY(finished.wait(20000));
    // Put back before the comparison, which leaves the function when it fails and would otherwise
    // pass this row's certificate on to later tests.
    m_sim.setCertificate(TestPki::Kind::IpServer);
    CurlTls::forget_accepted();
    // A rejected certificate reaches the page as an ordinary failure to open, without a text of
    // its own.
    const QStringList expected = plays ? QStringList{"Audio starting...", "no audio.", "Audio stream closing."}
                                       : QStringList{"Audio starting...", "Audio stream error : Could not open stream.",
                                                     "no audio.", "Audio stream closing."};
    QTRY_COMPARE(rec.steps(), expected);
}

void TestAudioStream::stopBeforeDecoderRuns()
{
    // A stop right after the start holds, however early it comes.
    for (int i = 0; i < 5; ++i) {
        // The stop follows the start with no event loop run between them. Five rounds give the new
        // thread different chances to be ahead of or behind the stop.
        std::unique_ptr<AudioStream> s(stream(SimAudio::livePath()));
        QSignalSpy finished(s.get(), &QThread::finished);
        s->begin_stream();
        s->stop_stream();
        // The stream has no frame limit, so a lost stop would show up as this wait running out.
        QVERIFY(finished.wait(5000));
    }
}

void TestAudioStream::liveQueueIsBounded()
{
    // 96 s of sound as fast as the connection takes it: live playback keeps near
    // real time and lets the excess go instead of queueing it.
    LogCapture log;
    // 1500 frames of 64 ms make the 96 s, and paced=0 sends them without waiting for real time.
    std::unique_ptr<AudioStream> s(stream(SimAudio::livePath() + "?paced=0&frames=1500"));
    QSignalSpy finished(s.get(), &QThread::finished);
    QElapsedTimer clock;
    clock.start();
    s->begin_stream();
    QVERIFY(finished.wait(30000));
    QVERIFY(log.has(QStringLiteral("[WARN] Audio Streamdecoder :: decode and play data :: queue full, audio dropped")));
    // Queueing everything would take about 96 s to play out, so ending within 15 s shows that the
    // excess was dropped.
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestAudioStream)
#include "tst_audiostream.moc"
