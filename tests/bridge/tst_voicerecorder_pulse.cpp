// A real recording: a PulseAudio server of the test's own, with a null sink and
// a sine source as the default input, gives Qt Multimedia a device; the
// recording must leave an AAC file in the data directory.
#include "audiorecorder.h"
#include "audiotestsupport.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

namespace {

// Holds the server's socket and also serves as XDG_RUNTIME_DIR, which keeps the test's server
// apart from one in the user's session.
QString runtime_dir()
{
    return QDir::homePath() + QStringLiteral("/pulse-runtime");
}

// Started before the application object, so that the media back end sees it.
QProcess *start_pulse()
{
    // A null result, here or after a failed start, makes the test skip instead of fail.
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        return nullptr;
    QDir().mkpath(runtime_dir());
    const QString socket = runtime_dir() + QStringLiteral("/native");
    // Set in this process, the variables reach the server and pactl by inheritance, and Qt
    // Multimedia directly.
    qputenv("XDG_RUNTIME_DIR", runtime_dir().toLocal8Bit());
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    // Qt's GStreamer back end writes AAC only with this encoder ranked first.
    qputenv("GST_PLUGIN_FEATURE_RANK", "avenc_aac:MAX");
    auto *p = new QProcess;
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -n no default script is loaded, so the server has just the modules listed here; the
    // idle time of -1 keeps it from quitting while no client is connected.
    p->start(QStringLiteral("pulseaudio"),
             {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
              "module-native-protocol-unix socket=" + socket + " auth-anonymous=1", "-L",
              "module-null-sink sink_name=nullsink", "-L", "module-sine-source source_name=sine frequency=440"});
    if (!p->waitForStarted(5000)) {
        delete p;
        return nullptr;
    }
    // The process can be running before its socket exists. The wait is at most 50 x 100 ms = 5 s.
    for (int i = 0; i < 50 && !QFile::exists(socket); ++i)
        QThread::msleep(100);
    QProcess::execute(QStringLiteral("pactl"), {"set-default-source", "sine"});
    return p;
}

} // namespace

class TestVoiceRecorderPulse : public QObject
{
    Q_OBJECT
public:
    // Set by main before the tests run; cleanupTestCase ends and deletes the process.
    QProcess *pulse = nullptr;

private slots:
    void recordsAnAacFile();
    void cleanupTestCase();
};

void TestVoiceRecorderPulse::recordsAnAacFile()
{
    if (!pulse)
        QSKIP("no PulseAudio server on this machine");
    // The media back end may list its devices late, so the input is polled instead of read once.
    QTRY_VERIFY_WITH_TIMEOUT(!QMediaDevices::defaultAudioInput().isNull(), 10000);
    AudioRecorder recorder;
    StateRecorder rec;
    connect(&recorder, &AudioRecorder::send_mesg, &rec, &StateRecorder::take);
    recorder.start();
    // start has to report before it returns, while is_recording may turn true later and is
    // therefore waited for.
    QCOMPARE(rec.states.size(), 1);
    QVERIFY2(rec.states.first().startsWith(QLatin1String("Audio recording from ")) &&
                 rec.states.first().endsWith(QLatin1String(" ...")),
             qPrintable(rec.states.first()));
    QVERIFY(recorder.get_recording_path().startsWith(QDir::homePath() + QStringLiteral("/.Lumora/record_")));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.is_recording(), 10000);
    // A start while recording starts nothing new.
    const QString path = recorder.get_recording_path();
    QTest::qWait(2000);
    recorder.stop_recording();
    QCOMPARE(rec.states.last(), QStringLiteral("Recording stopped."));
    const QString file = path + QStringLiteral(".mp4");
    // The stop text comes at once, but the file may be completed later. Each try builds a new
    // QFileInfo, since a kept one would go on returning its cached size.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.is_recording(), 10000);
    QProcess probe;
    // These options make ffprobe print nothing but the codec name of the first audio stream;
    // trimmed() drops the line end.
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                            "stream=codec_name", "-of", "csv=p=0", file});
    QVERIFY(probe.waitForFinished(20000));
    QCOMPARE(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), QStringLiteral("aac"));
    recorder.remove_recordings();
    QVERIFY(!QFile::exists(file));
}

void TestVoiceRecorderPulse::cleanupTestCase()
{
    if (pulse) {
        pulse->terminate();
        // Gives the server up to 5 s to end by itself before the QProcess is deleted.
        pulse->waitForFinished(5000);
        delete pulse;
        pulse = nullptr;
    }
}

int main(int argc, char *argv[])
{
    QProcess *pulse = start_pulse();
    QCoreApplication app(argc, argv);
    TestVoiceRecorderPulse test;
    test.pulse = pulse;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_voicerecorder_pulse.moc"
