// The voice recorder's state texts and its upload to the simulated recorder.
// No sound server runs here, so there is no input device: recordings are
// seeded with an MP4 fixture made by the ffmpeg command.
#include "audiorecorder.h"
#include "audiotestsupport.h"
#include "korvanesim.h"
#include "simaudio.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Each test makes its own AudioRecorder and collects its send_mesg signals in a StateRecorder. The
// simulator and its list of received uploads are shared by the whole run, so tests count uploads
// with that in mind. Qt Test runs the slots in the order they are declared here.
class TestVoiceRecorder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void withoutDevice_data();
    void withoutDevice();
    void uploadAsReceived();
    void failedUpload();
    void playSeededFile();
    void removesOnlyItsOwnFiles();

private:
    QString seed(AudioRecorder &recorder, const QString &stamp);

    // Members are destroyed in reverse order, so m_audio, which is built on m_sim, goes before it.
    KorvaneSim m_sim;
    std::unique_ptr<SimAudio> m_audio;
    QByteArray m_fixture;
};

void TestVoiceRecorder::initTestCase()
{
    m_audio = std::make_unique<SimAudio>(m_sim);
    // A failed check here stops the whole run, since Qt Test runs no test function after
    // initTestCase has failed.
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    QString error;
    m_fixture = SimAudio::toneFile(QStringLiteral("mp4"), 44100, 1, 440, 1.0, &error);
    QVERIFY2(!m_fixture.isEmpty(), qPrintable(error));
}

// Puts a finished recording in place without a device: the fixture is written to the recorder's
// directory and the recorder is told of it. Stamp 20260102-103000 gives
// record_20260102-103000.mp4, whose full path is returned. The file is flushed and closed when f
// goes out of scope at the return.
QString TestVoiceRecorder::seed(AudioRecorder &recorder, const QString &stamp)
{
    QDir().mkpath(recorder.get_directory());
    const QString path = recorder.get_directory() + QStringLiteral("/record_") + stamp;
    QFile f(path + QStringLiteral(".mp4"));
    if (f.open(QIODevice::WriteOnly))
        f.write(m_fixture);
    // The recorder takes the path without its extension, while the file on disk and the returned
    // path carry ".mp4".
    recorder.set_recording_path(path);
    return path + QStringLiteral(".mp4");
}

// Each row pairs a list of calls with the complete list of state texts they must cause, so an
// empty list demands silence.
void TestVoiceRecorder::withoutDevice_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("states");
    QTest::newRow("start") << QStringList{"start"} << QStringList{"Failed to start record : no audio device"};
    QTest::newRow("play before any recording") << QStringList{"play"} << QStringList{"Failed to play : no audio file"};
    QTest::newRow("upload before any recording") << QStringList{"upload"}
                                                 << QStringList{"Failed to upload : no audio file"};
    QTest::newRow("stop while not recording") << QStringList{"stop"} << QStringList{};
    // A failed start must not leave a path behind that play would then take for a recording.
    QTest::newRow("start, then play") << QStringList{"start", "play"}
                                      << QStringList{"Failed to start record : no audio device",
                                                     "Failed to play : no audio file"};
}

void TestVoiceRecorder::withoutDevice()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, states);
    AudioRecorder recorder;
    QCOMPARE(recorder.get_directory(), QDir::homePath() + QStringLiteral("/.Lumora"));
    StateRecorder rec;
    connect(&recorder, &AudioRecorder::send_mesg, &rec, &StateRecorder::take);
    // Any action other than the three named ones falls through to stop_recording, which is how
    // "stop" gets there.
    for (const QString &a : actions) {
        if (a == QLatin1String("start"))
            recorder.start();
        else if (a == QLatin1String("play"))
            recorder.play();
        else if (a == QLatin1String("upload"))
            recorder.upload(m_sim.httpUrl(SimAudio::uploadPath()).toString(), QStringLiteral("S1"));
        else
            recorder.stop_recording();
    }
    // There is no waiting here, so each text has to be sent within the call that causes it.
    QCOMPARE(rec.states, states);
    QVERIFY(!recorder.is_recording());
    for (const QJsonObject &m : rec.messages)
        QCOMPARE(m.value(QStringLiteral("mesg_type")).toString(), QStringLiteral("audio_recording"));
    // The count can be compared with 0 because uploadAsReceived, which does deliver a file, is
    // declared after this test.
    QCOMPARE(m_audio->uploads().size(), 0);
}

void TestVoiceRecorder::uploadAsReceived()
{
    AudioRecorder recorder;
    StateRecorder rec;
    connect(&recorder, &AudioRecorder::send_mesg, &rec, &StateRecorder::take);
    const QString file = seed(recorder, QStringLiteral("20260102-103000"));
    // Counted relative to what is already there, since the upload list outlives the single test.
    const int before = m_audio->uploads().size();
    recorder.upload(m_sim.httpUrl(SimAudio::uploadPath()).toString(), QStringLiteral("S3551ON"));
    // The closing text arrives through the event loop, which QTRY_COMPARE keeps running while it
    // waits.
    QTRY_COMPARE(rec.states, (QStringList{"Uploading \"record_20260102-103000.mp4\"...", "Upload finished."}));
    // A mismatch returns from the test, so last() below is never called on an empty list.
    QCOMPARE(m_audio->uploads().size(), before + 1);
    const SimAudio::Upload u = m_audio->uploads().last();
    QCOMPARE(u.cookie, QByteArray("PHPSESSID=S3551ON"));
    // Only the start is compared, as the text of the boundary is left open.
    QVERIFY(u.contentType.startsWith("multipart/form-data; boundary="));
    QCOMPARE(u.parts.size(), 2);
    // The server's own name form, on the base name only: ".mp4" twice and a closing ";".
    QCOMPARE(u.parts.at(0).disposition,
             QByteArray(R"(form-data; name="audiofile"; filename="record_20260102-103000.mp4.mp4";)"));
    QCOMPARE(u.parts.at(0).contentType, QByteArray("video/mpeg4"));
    QCOMPARE(u.parts.at(0).body, m_fixture);
    QCOMPARE(u.parts.at(1).disposition, QByteArray(R"(form-data; name="PHPSESSID")"));
    QCOMPARE(u.parts.at(1).contentType, QByteArray());
    QCOMPARE(u.parts.at(1).body, QByteArray("S3551ON"));
    // After a successful upload the local file must be gone, with no call to remove_recordings.
    QVERIFY(!QFile::exists(file));
}

void TestVoiceRecorder::failedUpload()
{
    AudioRecorder recorder;
    StateRecorder rec;
    connect(&recorder, &AudioRecorder::send_mesg, &rec, &StateRecorder::take);
    const QString file = seed(recorder, QStringLiteral("20260102-103100"));
    // Only the query differs from the address of a working upload; the second state must then be a
    // failure.
    recorder.upload(m_sim.httpUrl(SimAudio::uploadPath()).toString() + "?status=500", QStringLiteral("S1"));
    QTRY_COMPARE(rec.states.size(), 2);
    QCOMPARE(rec.states.at(0), QStringLiteral("Uploading \"record_20260102-103100.mp4\"..."));
    // The prefix is 19 characters long, so a size above 19 means that some reason follows it.
    QVERIFY2(rec.states.at(1).startsWith(QLatin1String("Failed to upload : ")) && rec.states.at(1).size() > 19,
             qPrintable(rec.states.at(1)));
    // Unlike a finished upload, a failed one keeps the recording until remove_recordings is
    // called.
    QVERIFY(QFile::exists(file));
    recorder.remove_recordings();
    QVERIFY(!QFile::exists(file));
}

void TestVoiceRecorder::playSeededFile()
{
    AudioRecorder recorder;
    StateRecorder rec;
    connect(&recorder, &AudioRecorder::send_mesg, &rec, &StateRecorder::take);
    seed(recorder, QStringLiteral("20260102-103200"));
    recorder.play();
    // play must report its first state before it returns, as nothing has run the event loop yet.
    QVERIFY(!rec.states.isEmpty());
    // The name of the output is not compared, only the text before it and the closing dots,
    // because it depends on the machine.
    QVERIFY2(rec.states.first().startsWith(QLatin1String("Play audio file \"record_20260102-103200.mp4\" on ")),
             qPrintable(rec.states.first()));
    QVERIFY(rec.states.first().endsWith(QLatin1String(" ...")));
    // Without an output the player ends or fails; either way the page hears of it.
    QTRY_VERIFY_WITH_TIMEOUT(rec.states.size() >= 2, 10000);
    QVERIFY2(rec.states.at(1) == QLatin1String("Audio play finished.")
                 || rec.states.at(1).startsWith(QLatin1String("Failed to play : ")),
             qPrintable(rec.states.at(1)));
    recorder.remove_recordings();
}

void TestVoiceRecorder::removesOnlyItsOwnFiles()
{
    AudioRecorder recorder;
    const QString first = seed(recorder, QStringLiteral("20260102-103300"));
    const QString second = seed(recorder, QStringLiteral("20260102-103301"));
    // This name has the same form as the recorder's own files, but the recorder was never told of
    // it. Removal by name pattern would delete it too and fail the check below.
    const QString foreign = recorder.get_directory() + QStringLiteral("/record_20200101-000000.mp4");
    QFile f(foreign);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The recording path holds just the latest seed, so the removal of the first file shows that
    // the recorder also remembers earlier paths.
    QCOMPARE(recorder.get_recording_path() + ".mp4", second);
    recorder.remove_recordings();
    QVERIFY(!QFile::exists(first));
    QVERIFY(!QFile::exists(second));
    QVERIFY(QFile::exists(foreign));
    QFile::remove(foreign);
}

QTEST_MAIN(TestVoiceRecorder)
#include "tst_voicerecorder.moc"
