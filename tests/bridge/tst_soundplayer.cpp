// The sound player against the simulated recorder's sound file, played into
// SDL's disk driver: the file's own rate in stereo, an address that fails, and
// a player deleted while its sound plays.
#include "../support/logcapture.h"
#include "audiotestsupport.h"
#include "ff_audio_decoder_sdl_player.h"
#include "korvanesim.h"
#include "simaudio.h"
#include "soundplayer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <SDL.h>

// The simulator and SDL's audio subsystem are started once and shared by the tests, while each
// test has its own player and log capture.
class TestSoundPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void playsAtItsOwnRate();
    void failedAddressLeavesNoThread_data();
    void failedAddressLeavesNoThread();
    void deletedWhilePlaying();

private:
    KorvaneSim m_sim;
    // Declared after the simulator it is built on, so it is destroyed before it.
    std::unique_ptr<SimAudio> m_audio;
    QTemporaryDir m_dir;
    QString m_disk;
};

void TestSoundPlayer::initTestCase()
{
    m_disk = m_dir.filePath(QStringLiteral("out.raw"));
    // SDL picks its driver when the audio subsystem starts, so the environment must be set before
    // SDL_InitSubSystem().
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", m_disk.toLocal8Bit());
    QVERIFY2(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0, SDL_GetError());
    m_audio = std::make_unique<SimAudio>(m_sim);
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
}

void TestSoundPlayer::cleanupTestCase()
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void TestSoundPlayer::playsAtItsOwnRate()
{
    // Removes output left by another test, so the samples read below belong to this player.
    QFile::remove(m_disk);
    LogCapture log;
    SoundPlayer player(m_sim.httpUrl(SimAudio::soundPath()).toString() + "?freq=441&seconds=1.5", true);
    QVERIFY(player.get_decoder());
    // The decoder pointer going null marks the end of playback. Reading the disk file earlier
    // could miss its tail.
    QTRY_VERIFY_WITH_TIMEOUT(!player.get_decoder(), 15000);
    QVERIFY(log.has(QStringLiteral("[INFO] Audio Streamdecoder :: Define specific out formats for MPEG")));
    QVERIFY(log.has(QStringLiteral("[INFO] Audio Streamdecoder :: in sample rate 22050")));
    const DiskAudio out = DiskAudio::read(m_disk);
    const int at = out.first_sound();
    QVERIFY2(at >= 0, "no samples reached the device");
    // 441 Hz at 22050 Hz: 88 rising crossings in 0.2 s of samples (4410); played
    // at 48 kHz after resampling it would be about 40.
    const int from = at + 2205;
    QVERIFY2(out.left.size() >= from + 4410, qPrintable(QStringLiteral("%1 %2").arg(out.left.size()).arg(at)));
    // The whole sound was played, its start included (1.5 s, 33075 samples).
    int last = at;
    // Finds the last sample louder than 2000, so trailing silence does not count as sound. The
    // distance from the first sound must exceed 29767 samples, nine tenths of the whole.
    for (int i = at; i < out.left.size(); ++i) {
        if (std::abs(out.left.at(i)) > 2000)
            last = i;
    }
    QVERIFY2(last - at > 33075 * 9 / 10, qPrintable(QString::number(last - at)));
    const int crossings = out.rising_crossings(from, 4410);
    // Allows four crossings either side of 88, still far from the 40 or so of a resampled tone.
    QVERIFY2(crossings >= 84 && crossings <= 92, qPrintable(QString::number(crossings)));
    QVERIFY(out.channels_equal(from, 4410));
}

void TestSoundPlayer::failedAddressLeavesNoThread_data()
{
    // "%1" stands for the simulator's port, known only at run time. The file row has none, and
    // replace() leaves it unchanged.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("line");
    QTest::newRow("not found") << "http://127.0.0.1:%1/audio/missing.mp3"
                               << "[ERROR] Audio Streamdecoder :: Could not open http://127.0.0.1:%1/audio/missing.mp3";
    QTest::newRow("file scheme") << "file:///etc/hostname"
                                 << "[ERROR] Audio Streamdecoder :: Could not open file:///etc/hostname";
    // The server answers here, but with a text type and no frames. The expected line stops before
    // the query.
    QTest::newRow("no audio") << "http://127.0.0.1:%1/audio/live?ctype=text/plain&frames=0"
                              << "[ERROR] Audio Streamdecoder :: Could not open http://127.0.0.1:%1/audio/live";
}

void TestSoundPlayer::failedAddressLeavesNoThread()
{
    QFETCH(QString, url);
    QFETCH(QString, line);
    const QString port = QString::number(m_sim.httpPort());
    LogCapture log;
    SoundPlayer player(QString(url).replace("%1", port), true);
    // Watches the decoder object itself, so it goes null only when that object is destroyed. The
    // player's own pointer is checked separately afterwards.
    QPointer<ff_audio_decoder_sdl_player> decoder = player.get_decoder();
    QVERIFY(decoder);
    QTRY_VERIFY_WITH_TIMEOUT(!decoder, 10000);
    QVERIFY(!player.get_decoder());
    QVERIFY2(log.has(QString(line).replace("%1", port)), qPrintable(log.all().join('\n')));
}

void TestSoundPlayer::deletedWhilePlaying()
{
    LogCapture log;
    // Six seconds of sound, so about 5.7 s are still to play when the player is deleted after the
    // 300 ms wait.
    auto *player = new SoundPlayer(m_sim.httpUrl(SimAudio::soundPath()).toString() + "?seconds=6", true);
    QTRY_VERIFY(log.has(QStringLiteral("[INFO] Audio Streamdecoder :: Device open :: ")));
    QTest::qWait(300);
    QElapsedTimer clock;
    clock.start();
    delete player;
    // The stop flag goes up before the first wait: the thread ends within it.
    QVERIFY(log.has(QStringLiteral("[INFO] Audio decoder :: Destroy :: is running 1")));
    QVERIFY(!log.has(QStringLiteral("[INFO] Audio decoder :: Destroy :: wait 1")));
    // Well under the remaining sound: deletion must cut playback short, not wait for its end.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestSoundPlayer)
#include "tst_soundplayer.moc"
