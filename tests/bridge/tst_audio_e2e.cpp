// A recorder page plays the recorder's live audio over https, uploads a voice
// recording and loads the joystick relay with a virtual joystick, through the
// web channel, under Xvfb, against the simulated recorder.
#include "../shell/testwebcertificateprompter.h"
#include "../support/logcapture.h"
#include "../support/virtualjoysticks.h"
#include "audiorecorder.h"
#include "browserapplication.h"
#include "curltls.h"
#include "http_singleton.h"
#include "joystickplugin.h"
#include "korvanesim.h"
#include "mainwindow.h"
#include "plugincontroller.h"
#include "simaudio.h"
#include "simbridgepage.h"
#include "simwebpages.h"
#include "tabwidget.h"
#include "webview.h"
#include "wzjoystick.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

class TestAudioEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pageDrivesAudioAndJoystick();
    void cleanupTestCase();

private:
    void run(const QString &script);
    QStringList states(const QString &type) const;

    KorvaneSim m_sim;
    std::unique_ptr<SimWebPages> m_pages;
    std::unique_ptr<SimBridgePage> m_bridge;
    std::unique_ptr<SimAudio> m_audio;
    TestWebCertificatePrompter m_prompter;
    MainWindow *m_window = nullptr;
    WebView *m_view = nullptr;
};

void TestAudioEndToEnd::initTestCase()
{
    m_audio = std::make_unique<SimAudio>(m_sim);
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    m_pages = std::make_unique<SimWebPages>(m_sim);
    m_bridge = std::make_unique<SimBridgePage>(m_sim);
    // The recorder's authority stands in for the embedded one the audio input trusts.
    CurlTls::set_authority_file(m_sim.pki()->certificatePath(TestPki::Kind::Ca));
}

void TestAudioEndToEnd::cleanupTestCase()
{
    delete m_window;
}

void TestAudioEndToEnd::run(const QString &script)
{
    auto done = std::make_shared<bool>(false);
    m_view->page()->runJavaScript(script, 0, [done](const QVariant &) { *done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
}

QStringList TestAudioEndToEnd::states(const QString &type) const
{
    QStringList out;
    for (const QJsonObject &m : m_bridge->received()) {
        if (m.value(QStringLiteral("mesg_type")).toString() == type)
            out.append(m.value(QStringLiteral("state")).toString());
    }
    return out;
}

void TestAudioEndToEnd::pageDrivesAudioAndJoystick()
{
    LogCapture log;
    VirtualJoysticks sticks;
    QVERIFY(sticks.is_ready());
    sticks.attach("Stick", 3, 8, 1);
    m_window = new MainWindow();
    m_window->setGeometry(60, 40, 1200, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    TabWidget *tabs = m_window->get_tab_widget();
    const int before = tabs->count();

    QUrl page = m_sim.httpsUrl(QStringLiteral("/bridge.php"));
    const QString session = QStringLiteral("audiosession0123456789abcd");
    page.setQuery(QStringLiteral("session=") + session + QStringLiteral("&msgs=%5B%5D"));
    m_window->connection(m_sim.httpsUrl().toString(), page.toString(), false);
    QTRY_COMPARE(tabs->count(), before + 1);
    m_view = qobject_cast<WebView *>(tabs->widget(tabs->count() - 1));
    QVERIFY(m_view);
    PluginController *registry = m_view->get_plugin_controller();
    QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("bridge page ready /bridge.php")), 60000);
    // The view reads its server from the loaded page after the page is ready: the
    // stream is refused until then, as any address outside the page's server is.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->get_server_port(), QString::number(m_sim.httpsPort()), 30000);
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'audio_stream_playing', action: 'play', http_audio_uri: '")
        + SimAudio::livePath() + QStringLiteral("?rate=16000'})"));

    // Live audio: the stream opens on the page's server, verified, and reports its throughput.
    QTRY_VERIFY_WITH_TIMEOUT(registry->audio_stream, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(states("audio_playing").contains(QStringLiteral("Audio starting...")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(states("audio_playing").filter(QRegularExpression("^Audio playing : [1-9][0-9]* kB/s$")).size() > 0,
                             15000);
    QVERIFY(m_sim.lastRequest(SimAudio::livePath())->tls);
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'audio_stream_playing', action: 'stop'})"));
    QTRY_VERIFY_WITH_TIMEOUT(registry->audio_stream == nullptr, 15000);
    // The page posts each message on its own: their records may arrive in any order.
    QTRY_VERIFY(states("audio_playing").count(QStringLiteral("Audio stream closing.")) == 2);
    QTRY_VERIFY(states("audio_playing").contains(QStringLiteral("no audio.")));
    QVERIFY(!states("audio_playing").join(' ').contains(QLatin1String("error")));

    // Voice: without a sound server the start says so; a recording seeded in the data
    // directory is then uploaded with the page's session.
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'audio_recording', action: 'start'})"));
    QTRY_VERIFY(registry->audio_recorder);
    QTRY_COMPARE(states("audio_recording"), QStringList{"Failed to start record : no audio device"});
    AudioRecorder *recorder = registry->audio_recorder;
    QCOMPARE(recorder->get_directory(), QDir::homePath() + QStringLiteral("/.Lumora"));
    QDir().mkpath(recorder->get_directory());
    const QString path = recorder->get_directory() + QStringLiteral("/record_20260102-120000");
    QFile fixture(path + QStringLiteral(".mp4"));
    QVERIFY(fixture.open(QIODevice::WriteOnly));
    const QByteArray bytes = SimAudio::toneFile(QStringLiteral("mp4"), 44100, 1, 440, 0.5);
    QVERIFY(!bytes.isEmpty());
    fixture.write(bytes);
    fixture.close();
    recorder->set_recording_path(path);
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'audio_recording', action: 'upload', audio_upload_url: '")
        + SimAudio::uploadPath() + QStringLiteral("'})"));
    QTRY_VERIFY_WITH_TIMEOUT(states("audio_recording").contains(QStringLiteral("Upload finished.")), 15000);
    QCOMPARE(m_audio->uploads().size(), 1);
    QCOMPARE(m_audio->uploads().first().cookie, ("PHPSESSID=" + session).toLatin1());
    QCOMPARE(m_audio->uploads().first().parts.value(0).body, bytes);
    QVERIFY(!QFile::exists(path + QStringLiteral(".mp4")));

    // Joystick: a load with the page's event address starts the relay on the virtual stick.
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'joystick_control', action: 'load', "
                       "joystick_uri: '/cgi-bin/wzptzevent?cam=1', joystick_sensibility: 2})"));
    QTRY_VERIFY(registry->joystick_plugin);
    QTRY_VERIFY(registry->joystick_plugin->bridge()->is_polling());
    QCOMPARE(registry->joystick_plugin->bridge()->get_sensitivity(), 2.0);
    QTRY_VERIFY_WITH_TIMEOUT(states("joystick_control").contains(QStringLiteral("loaded")), 10000);
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'joystick_control', action: 'unload'})"));
    QTRY_VERIFY(!registry->joystick_plugin);
    QTRY_VERIFY_WITH_TIMEOUT(states("joystick_control").contains(QStringLiteral("joystick unload")), 10000);
}

int main(int argc, char *argv[])
{
    // No sound card: SDL plays into its dummy driver; the web page keeps this value.
    qputenv("SDL_AUDIODRIVER", "dummy");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    TestAudioEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_audio_e2e.moc"
