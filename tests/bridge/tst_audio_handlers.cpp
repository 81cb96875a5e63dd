// The bridge's audio, joystick and keypad handlers and the registry's holders:
// what each message creates, answers and logs, the live stream's restart
// protocol against the simulated recorder, and the release of every holder.
#include "../ptz/fakeptzdriver.h"
#include "../support/logcapture.h"
#include "../support/virtualjoysticks.h"
#include "audiorecorder.h"
#include "audiostream.h"
#include "audiotestsupport.h"
#include "../support/testpage.h"
#include "joystickplugin.h"
#include "jsinterface.h"
#include "korvanesim.h"
#include "simaudio.h"
#include "soundplayer.h"
#include "wzjoystick.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// The view of a page on the simulated recorder's plain listener.
class SimPageHost : public FakePageHost
{
public:
    // Unset until Page fills it in, as the listener's port is known only once the simulator has
    // started.
    quint16 port = 0;
    QString get_server_proto() const override { return QStringLiteral("http"); }
    QString get_server_port() const override { return QString::number(port); }
};

struct Page : TestPage<SimPageHost>
{
    explicit Page(quint16 port)
    {
        // Set before the first message, because the handlers build and check addresses against the
        // host's values.
        host.port = port;
        // A signal emitted in the test's thread is recorded at once, so a plain comparison may
        // follow send(). One from a stream's thread is queued and needs the event loop, hence the
        // QTRY checks on streams.
        QObject::connect(bridge, &JsInterface::signalmesg, &rec, &StateRecorder::take);
    }
    void send(const QString &json) { bridge->mesg(QJsonDocument::fromJson(json.toUtf8()).object()); }

    // As a member of the derived struct it is destroyed before the base. Qt then drops the
    // connection, so messages sent during the teardown of the page are not recorded.
    StateRecorder rec;
};

QJsonObject json(const char *text)
{
    // Text that does not parse gives an empty object, without any error.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class TestAudioHandlers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void audioMessages_data();
    void audioMessages();
    void joystickStates_data();
    void joystickStates();
    void joystickLoad_data();
    void joystickLoad();
    void keypadList();
    void playWhilePlayingRestartsOnce();
    void stopCancelsPendingRestart();
    void endedStreamGoesAtOnce();
    void holdersRelease_data();
    void holdersRelease();
    void registryEndStopsStream();

private:
    KorvaneSim m_sim;
    std::unique_ptr<SimAudio> m_audio;
    // One line for each driver asked for, its nine arguments joined by "|"; cleanup() empties it.
    QStringList m_factory;
};

void TestAudioHandlers::initTestCase()
{
    // Must come before SDL starts its audio, which picks the driver at that moment. The dummy
    // driver plays without a sound card.
    qputenv("SDL_AUDIODRIVER", "dummy");
    QVERIFY2(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0, SDL_GetError());
    m_audio = std::make_unique<SimAudio>(m_sim);
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    // Set once for the whole run. The lambda captures this object and notes the arguments instead
    // of connecting to a camera.
    JsInterface::set_joystick_driver_factory(
        [this](const QString &type, const QString &proto, const QString &ip, const QString &port,
               const QString &user, const QString &password, const QString &pt, const QString &zs,
               const QString &channel) -> NativePTZInterface * {
            m_factory.append(QStringList{type, proto, ip, port, user, password, pt, zs, channel}.join('|'));
            return new FakePtzDriver;
        });
}

// Qt Test calls this after each data row as well as after each plain test, so no row sees the
// sticks, driver lines or requests of the one before. Waiting for a request would otherwise be
// satisfied by an old one.
void TestAudioHandlers::cleanup()
{
    VirtualJoysticks::detach_all();
    m_factory.clear();
    m_sim.clearRequests();
}

void TestAudioHandlers::audioMessages_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");      // a log line the handler writes
    QTest::addColumn<QString>("created");   // "sound", "stream", "recorder" or ""
    // The uri is a number, not a string. It reads as empty and is reported as such.
    QTest::newRow("sound without uri") << R"({"mesg_type":"audio_play","uri":7})"
                                       << "[ERROR] JSInterface :: audio_play :: URI empty" << "";
    // It starts with a slash like a path, but "//" introduces another host, so it is refused and
    // no player is created.
    QTest::newRow("sound off the server") << R"({"mesg_type":"audio_play","uri":"//elsewhere.example/a.mp3"})"
                                          << "[ERROR] JSInterface :: audio_play :: URI refused //elsewhere.example/a.mp3"
                                          << "";
    // %1 stands for the simulator's port, which is filled in when the row runs.
    QTest::newRow("sound") << R"({"mesg_type":"audio_play","uri":"/audio/sound.mp3"})"
                           << "[INFO] JSInterface :: audio_play :: URI http://127.0.0.1:%1/audio/sound.mp3" << "sound";
    QTest::newRow("stream without action") << R"({"mesg_type":"audio_stream_playing","http_audio_uri":"/a"})"
                                           << "[ERROR] JSInterface :: audio_stream_playing :: no action defined" << "";
    QTest::newRow("stream without uri") << R"({"mesg_type":"audio_stream_playing","action":"play"})"
                                        << "[ERROR] JSInterface :: audio_stream_playing :: no uri defined" << "";
    QTest::newRow("stream off the server")
        << R"({"mesg_type":"audio_stream_playing","action":"play","http_audio_uri":"@evil/a"})"
        << "[ERROR] JSInterface :: audio_stream_playing :: uri refused @evil/a" << "";
    // An action that is neither play nor stop is logged and creates nothing, even with a valid
    // uri.
    QTest::newRow("stream other action")
        << R"({"mesg_type":"audio_stream_playing","action":"pause","http_audio_uri":"/audio/live"})"
        << "[INFO] JSInterface :: audio_stream_playing audio_stream_playing" << "";
    QTest::newRow("stream") << R"({"mesg_type":"audio_stream_playing","action":"play","http_audio_uri":"/audio/live"})"
                            << "[INFO] JSInterface :: audio_stream_playing :: uri /audio/live" << "stream";
    QTest::newRow("recording without action") << R"({"mesg_type":"audio_recording"})"
                                              << "[ERROR] JSInterface :: action empty" << "";
    QTest::newRow("recording unknown action") << R"({"mesg_type":"audio_recording","action":"record"})"
                                              << "[ERROR] JSInterface :: Unknown action record" << "";
    // Stop and upload act on an existing recorder; neither creates one, as the empty last column
    // here and in the next row states.
    QTest::newRow("recording stop before start") << R"({"mesg_type":"audio_recording","action":"stop"})"
                                                 << "[INFO] JSInterface :: audio_recording audio_recording" << "";
    QTest::newRow("recording upload before start")
        << R"({"mesg_type":"audio_recording","action":"upload","audio_upload_url":"/audio/upload.php"})"
        << "[INFO] JSInterface :: audio_recording audio_recording" << "";
    QTest::newRow("recording start") << R"({"mesg_type":"audio_recording","action":"start"})"
                                     << "[INFO] AudioRecorder :: start" << "recorder";
}

void TestAudioHandlers::audioMessages()
{
    QFETCH(QString, message);
    QFETCH(QString, line);
    QFETCH(QString, created);
    // Created before the page, so that it catches the lines of the whole exchange.
    LogCapture log;
    Page page(m_sim.httpPort());
    page.send(message);
    line.replace(QStringLiteral("%1"), QString::number(m_sim.httpPort()));
    // On failure all captured lines are printed, which shows what the handler wrote instead.
    QVERIFY2(log.has(line), qPrintable(log.all().join('\n')));
    // The three checks together prove that a message fills its own holder and leaves the other two
    // empty.
    QCOMPARE(bool(page.registry().sound_player), created == QLatin1String("sound"));
    QCOMPARE(page.registry().audio_stream != nullptr, created == QLatin1String("stream"));
    QCOMPARE(bool(page.registry().audio_recorder), created == QLatin1String("recorder"));
    if (created == QLatin1String("recorder")) {
        // No sound server here: the recorder says so, and a second start the same.
        QCOMPARE(page.rec.states, QStringList{"Failed to start record : no audio device"});
    }
    if (AudioStream *s = page.registry().audio_stream) {
        QTRY_VERIFY(page.rec.states.contains(QStringLiteral("Audio starting...")));
        page.send(R"({"mesg_type":"audio_stream_playing","action":"stop"})");
        // A stop only asks the thread to end. The registry's pointer turns null once it has, which
        // needs the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(page.registry().audio_stream == nullptr, 10000);
        Q_UNUSED(s);
    }
}

void TestAudioHandlers::joystickStates_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("states");
    // Tells whether a relay exists after the message, whatever the page was told.
    QTest::addColumn<bool>("relay");
    QTest::newRow("no action") << R"({"mesg_type":"joystick_control"})" << QStringList{"error : empty action"}
                               << false;
    // Actions are compared with their case: "Load" is not "load".
    QTest::newRow("unknown action") << R"({"mesg_type":"joystick_control","action":"Load"})"
                                    << QStringList{"error : unknown action"} << false;
    // The relay is created before the missing event address is noticed, so the page gets an error
    // while the registry does hold a relay. The test below checks that this relay is not polling.
    QTest::newRow("load without event url")
        << R"({"mesg_type":"joystick_control","action":"load","onvif_ip":"10.0.0.7","onvif_port":80})"
        << QStringList{"error : no event url"} << true;
    // There is nothing to update yet; the message is dropped without an answer.
    QTest::newRow("update before load")
        << R"({"mesg_type":"joystick_control","action":"update","joystick_sensibility":2})" << QStringList{}
        << false;
    // Unload answers even when no relay was loaded.
    QTest::newRow("unload") << R"({"mesg_type":"joystick_control","action":"unload"})"
                            << QStringList{"joystick unload"} << false;
    // Unlike the joystick messages, a keypad message with a missing or unknown action gets no
    // error answer.
    QTest::newRow("keypad without action") << R"({"mesg_type":"external_keypad"})" << QStringList{} << false;
    QTest::newRow("keypad other action") << R"({"mesg_type":"external_keypad","action":"open"})" << QStringList{}
                                         << false;
}

void TestAudioHandlers::joystickStates()
{
    QFETCH(QString, message);
    QFETCH(QStringList, states);
    QFETCH(bool, relay);
    Page page(m_sim.httpPort());
    page.send(message);
    QCOMPARE(page.rec.states, states);
    // Does nothing in rows that expect silence; the comparison of the states has covered those.
    for (const QJsonObject &m : page.rec.messages)
        QCOMPARE(m.value(QStringLiteral("mesg_type")).toString(), QStringLiteral("joystick_control"));
    QCOMPARE(bool(page.registry().joystick_plugin), relay);
    if (relay)
        QVERIFY(!page.registry().joystick_plugin->bridge()->is_polling());
}

void TestAudioHandlers::joystickLoad_data()
{
    // Holds the inside of a JSON object, without braces; joystickLoad() puts it behind the action.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("factory");
    QTest::addColumn<QString>("eventUrl");
    QTest::addColumn<double>("sensitivity");
    // No camera address is given, so no driver is asked for and the relay works with the event
    // address alone.
    QTest::newRow("web PTZ only") << R"("joystick_uri":"/cgi-bin/wzptzevent?cam=1","joystick_sensibility":2.5)"
                                  << "" << "/cgi-bin/wzptzevent?cam=1" << 2.5;
    // Missing values get defaults: protocol http, both speed ratios 1 and channel -1. The
    // sensitivity is 1 when the page sends none.
    QTest::newRow("onvif, no ratio, no channel")
        << R"("joystick_uri":"/j","onvif_ip":"10.0.0.7","onvif_port":8080,"onvif_user":"u","onvif_password":"p")"
        << "onvif|http|10.0.0.7|8080|u|p|1|1|-1" << "/j" << 1.0;
    // The driver name is lowered from "AXIS" to "axis", and the base64 password takes the place of
    // the plain one. Without a joystick_uri the event address stays empty, yet the relay must
    // still poll, because it has a driver.
    QTest::newRow("direct with base64 password")
        << R"("direct_ptz_driver":"AXIS","direct_ptz_proto":"https","direct_ptz_ip":"10.0.0.5","direct_ptz_port":443,)"
           R"("direct_ptz_user":"root","direct_ptz_password":"plain","direct_ptz_password64":"c8OpY3JldA==",)"
           R"("direct_ptz_speed_ratio":0.5,"direct_ptz_zoomspeed_ratio":0.25,"direct_ptz_channel":2)"
        << "axis|https|10.0.0.5|443|root|sécret|0.5|0.25|2" << "" << 1.0;
    // The ONVIF address is ignored as soon as a direct driver is named, but the event address is
    // kept. An empty base64 password falls back to the plain "pw".
    QTest::newRow("both sets: the direct one wins")
        << R"("joystick_uri":"/j","onvif_ip":"10.0.0.7","onvif_port":80,"direct_ptz_driver":"hik",)"
           R"("direct_ptz_ip":"10.0.0.9","direct_ptz_port":80,"direct_ptz_password64":"",)"
           R"("direct_ptz_password":"pw","direct_ptz_user":"admin","direct_ptz_channel":1)"
        << "hik|http|10.0.0.9|80|admin|pw|1|1|1" << "/j" << 1.0;
}

void TestAudioHandlers::joystickLoad()
{
    QFETCH(QString, keys);
    QFETCH(QString, factory);
    QFETCH(QString, eventUrl);
    QFETCH(double, sensitivity);
    VirtualJoysticks sticks;
    QVERIFY(sticks.is_ready());
    // Attached before the load, so the relay finds a device when it starts.
    sticks.attach("Stick", 3, 8, 1);
    Page page(m_sim.httpPort());
    page.send(QStringLiteral(R"({"mesg_type":"joystick_control","action":"load",%1})").arg(keys));
    // A QPointer turns null when its object is deleted, which is how the checks below see that a
    // relay is really gone.
    QPointer<JoystickPlugin> relay = page.registry().joystick_plugin;
    QVERIFY(relay);
    // As a child of the host, the relay cannot outlive the view it belongs to.
    QCOMPARE(relay->parent(), &page.host);
    WZJoystick *widget = relay->bridge();
    QVERIFY(widget->is_polling());
    QCOMPARE(widget->get_event_url(), eventUrl);
    QCOMPARE(widget->get_sensitivity(), sensitivity);
    // The whole list is compared, so a second request for a driver would fail too.
    QCOMPARE(m_factory, factory.isEmpty() ? QStringList{} : QStringList{factory});
    // A second load replaces the relay; unload releases it and tells the page.
    page.send(R"({"mesg_type":"joystick_control","action":"load","joystick_uri":"/j2"})");
    // Waited for, since the old relay may be deleted only when the event loop runs.
    QTRY_VERIFY(!relay);
    page.send(R"({"mesg_type":"joystick_control","action":"update","joystick_sensibility":3,"joystick_deadzone":0.2})");
    // The update reaches the relay of the second load, which had started without a sensitivity
    // from the page.
    QCOMPARE(page.registry().joystick_plugin->bridge()->get_sensitivity(), 3.0);
    // The pointer is null by now and has to follow the new relay before the unload is checked.
    relay = page.registry().joystick_plugin;
    page.send(R"({"mesg_type":"joystick_control","action":"unload"})");
    // The registry forgets the relay at once, while the object itself may go a little later.
    QVERIFY(!page.registry().joystick_plugin);
    QTRY_VERIFY(!relay);
    QCOMPARE(page.rec.states.last(), QStringLiteral("joystick unload"));
}

void TestAudioHandlers::keypadList()
{
    Page page(m_sim.httpPort());
    page.send(R"({"mesg_type":"external_keypad","action":"list"})");
    // With no relay loaded the answer is still sent, with an empty list. The whole message is
    // compared, so an additional key would fail.
    QCOMPARE(page.rec.messages, (QList<QJsonObject>{json(
                                    R"({"mesg_type":"external_keypad","action":"list","external_keypad_list":[]})")}));
    VirtualJoysticks sticks;
    sticks.attach("Keypad A", 2, 16, 7);
    sticks.attach("Keypad B", 2, 16, 8);
    // A keypad load fills the same holder as a joystick load; the list is read from that relay.
    page.send(R"({"mesg_type":"external_keypad","action":"load"})");
    QVERIFY(page.registry().joystick_plugin);
    // Drops whatever the load has sent, so that the list is the only message counted next.
    page.rec.messages.clear();
    page.send(R"({"mesg_type":"external_keypad","action":"list"})");
    QCOMPARE(page.rec.messages.size(), 1);
    const QJsonArray list = page.rec.messages.first().value(QStringLiteral("external_keypad_list")).toArray();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Keypad A"));
    QCOMPARE(list.at(1).toObject().value(QStringLiteral("state")).toString(), QStringLiteral("loaded"));
    // Only its presence is checked: the value depends on the virtual device.
    QVERIFY(!list.at(0).toObject().value(QStringLiteral("device_uuid")).toString().isEmpty());
}

void TestAudioHandlers::playWhilePlayingRestartsOnce()
{
    Page page(m_sim.httpPort());
    // The freq value marks the run: the simulator keeps the query of each request, which later
    // tells the first address from the second.
    page.send(R"({"mesg_type":"audio_stream_playing","action":"play","http_audio_uri":"/audio/live?freq=500"})");
    AudioStream *stream = page.registry().audio_stream;
    QVERIFY(stream);
    // Makes sure the first run has reached the recorder, so the plays below meet a running stream.
    QVERIFY(m_sim.waitForRequest(SimAudio::livePath(), 5000));
    QSignalSpy finished(stream, &QThread::finished);
    // Three plays during one run must lead to one restart, not three.
    for (int i = 0; i < 3; ++i)
        page.send(R"({"mesg_type":"audio_stream_playing","action":"play","http_audio_uri":"/audio/live?freq=700"})");
    QVERIFY(m_sim.waitForRequest(SimAudio::livePath(), 10000, 2));
    // Leaves time for a surplus restart to show up before the counting starts.
    QTest::qWait(1500);
    // The thread ended once, to change the address. A restart for each play would have ended it
    // more often.
    QCOMPARE(finished.count(), 1);
    // One run on the first address, then only the new one (FFmpeg may ask again
    // from byte 0 after its probe).
    const QList<SimRequest> asked = m_sim.requests(SimAudio::livePath());
    QCOMPARE(asked.first().query, QByteArray("freq=500"));
    for (int i = 1; i < asked.size(); ++i)
        QCOMPARE(asked.at(i).query, QByteArray("freq=700"));
    // The stream object is kept and run again; it is not replaced by a new one.
    QCOMPARE(page.registry().audio_stream, stream);
    QVERIFY(stream->isRunning());
    // One start for each of the two runs. steps() leaves out the throughput lines, whose number
    // depends on time.
    QCOMPARE(page.rec.steps().count(QStringLiteral("Audio starting...")), 2);
    // The restart slot removed itself: a stop now ends it for good.
    page.send(R"({"mesg_type":"audio_stream_playing","action":"stop"})");
    QTRY_VERIFY_WITH_TIMEOUT(page.registry().audio_stream == nullptr, 10000);
    // Still two: the stop did not set off another run.
    QCOMPARE(page.rec.steps().count(QStringLiteral("Audio starting...")), 2);
}

void TestAudioHandlers::stopCancelsPendingRestart()
{
    Page page(m_sim.httpPort());
    page.send(R"({"mesg_type":"audio_stream_playing","action":"play","http_audio_uri":"/audio/live"})");
    QVERIFY(m_sim.waitForRequest(SimAudio::livePath(), 5000));
    QPointer<AudioStream> stream = page.registry().audio_stream;
    // This play can only take effect after the current run has ended. The stop follows before the
    // event loop gets a turn, so the restart is still pending when it arrives.
    page.send(R"({"mesg_type":"audio_stream_playing","action":"play","http_audio_uri":"/audio/live?freq=700"})");
    page.send(R"({"mesg_type":"audio_stream_playing","action":"stop"})");
    QTRY_VERIFY_WITH_TIMEOUT(!stream, 10000);
    QVERIFY(page.registry().audio_stream == nullptr);
    // Gives a restart that was not cancelled the time to send its request.
    QTest::qWait(500);
    // The first address has no query and the pending one has freq=700, so an empty query
    // throughout proves that the second address was never asked for.
    for (const SimRequest &r : m_sim.requests(SimAudio::livePath()))
        QCOMPARE(r.query, QByteArray());
    QCOMPARE(page.rec.steps().count(QStringLiteral("Audio starting...")), 1);
}

void TestAudioHandlers::endedStreamGoesAtOnce()
{
    Page page(m_sim.httpPort());
    // A path meant to fail: the run ends by itself, without a stop, which is the state this test
    // needs.
    page.send(R"({"mesg_type":"audio_stream_playing","action":"play","http_audio_uri":"/audio/missing"})");
    AudioStream *stream = page.registry().audio_stream;
    QVERIFY(stream);
    QTRY_VERIFY_WITH_TIMEOUT(stream->isFinished(), 10000);
    QPointer<AudioStream> watch(stream);
    // With the thread already ended there is nothing to wait for, so the object is deleted inside
    // the call. The check that follows runs no event loop and would fail on a deferred deletion.
    page.registry().destroy_audio_stream();
    QVERIFY(!watch);
    QVERIFY(page.registry().audio_stream == nullptr);
    // A play on an ended stream starts it again at once.
    page.send(R"({"mesg_type":"audio_stream_playing","action":"play","http_audio_uri":"/audio/missing"})");
    stream = page.registry().audio_stream;
    QTRY_VERIFY_WITH_TIMEOUT(stream->isFinished(), 10000);
    page.send(R"({"mesg_type":"audio_stream_playing","action":"play","http_audio_uri":"/audio/live"})");
    // An ended stream that is still held is used again, just as in a restart during play.
    QCOMPARE(page.registry().audio_stream, stream);
    QVERIFY(m_sim.waitForRequest(SimAudio::livePath(), 5000));
}

void TestAudioHandlers::holdersRelease_data()
{
    QTest::addColumn<QString>("holder");
    // Calls each release on an empty registry, which must do no harm.
    QTest::newRow("nothing held") << "";
    QTest::newRow("sound player") << "sound";
    QTest::newRow("live stream") << "stream";
    QTest::newRow("recorder") << "recorder";
    QTest::newRow("joystick relay") << "joystick";
}

void TestAudioHandlers::holdersRelease()
{
    QFETCH(QString, holder);
    VirtualJoysticks sticks;
    sticks.attach("Stick", 3, 8, 1);
    LogCapture log;
    Page page(m_sim.httpPort());
    // Watches the held object from outside the registry, whose own pointers may be cleared before
    // the object is gone.
    QPointer<QObject> held;
    QString other;  // a recording this recorder did not make
    if (holder == QLatin1String("sound")) {
        page.send(R"({"mesg_type":"audio_play","uri":"/audio/sound.mp3?seconds=4"})");
        held = page.registry().sound_player;
    } else if (holder == QLatin1String("stream")) {
        page.send(R"({"mesg_type":"audio_stream_playing","action":"play","http_audio_uri":"/audio/live"})");
        held = page.registry().audio_stream;
        // Waits until the thread is at work, so that the release has to stop a live run and not
        // one that is just starting.
        QVERIFY(m_sim.waitForRequest(SimAudio::livePath(), 5000));
    } else if (holder == QLatin1String("recorder")) {
        // Without a sound device this start records nothing, but it does create the recorder. An
        // empty file is therefore put in the recorder's directory and named as its recording.
        page.send(R"({"mesg_type":"audio_recording","action":"start"})");
        AudioRecorder *r = page.registry().audio_recorder;
        QDir().mkpath(r->get_directory());
        const QString mine = r->get_directory() + QStringLiteral("/record_20260101-101010");
        QFile f(mine + QStringLiteral(".mp4"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        r->set_recording_path(mine);
        // Lies in the same directory under a similar name, to show that the recorder removes its
        // own file only.
        other = r->get_directory() + QStringLiteral("/record_20250101-000000.mp4");
        QFile g(other);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.close();
        held = r;
    } else if (holder == QLatin1String("joystick")) {
        page.send(R"({"mesg_type":"joystick_control","action":"load","joystick_uri":"/j"})");
        held = page.registry().joystick_plugin;
    }
    // Guards the setup: a holder that was never filled would make the release checks below pass
    // for nothing.
    QCOMPARE(bool(held), !holder.isEmpty());
    // The web view's unload of all plugins, in its order.
    PluginController &c = page.registry();
    c.destroy_all_video_plugins();
    c.delete_sound_player();
    c.destroy_audio_stream();
    c.delete_audio_recorder();
    c.delete_joystick_plugin();
    // These three pointers are null as soon as the calls return. The stream's is checked after the
    // wait, because its thread has to end first.
    QVERIFY(!c.sound_player && !c.audio_recorder && !c.joystick_plugin);
    QTRY_VERIFY_WITH_TIMEOUT(!held, 15000);
    QVERIFY(c.audio_stream == nullptr);
    // Set in the recorder row alone. By now the recorder is deleted, so its own recording must be
    // gone from the disk.
    if (!other.isEmpty()) {
        QVERIFY(!QFile::exists(QDir::homePath() + QStringLiteral("/.Lumora/record_20260101-101010.mp4")));
        QVERIFY(QFile::exists(other));
        QFile::remove(other);
    }
    // The line is expected exactly once in every row, so it is also written when no stream is
    // held.
    QCOMPARE(log.count(QStringLiteral("[INFO] Plugin Controller :: destroy audio stream")), 1);
}

void TestAudioHandlers::registryEndStopsStream()
{
    // Declared outside the block, so it can still watch the stream after the page is destroyed.
    QPointer<AudioStream> stream;
    {
        Page page(m_sim.httpPort());
        page.send(R"({"mesg_type":"audio_stream_playing","action":"play","http_audio_uri":"/audio/live"})");
        stream = page.registry().audio_stream;
        // The page must go while the stream is running, or there would be nothing left to stop.
        QVERIFY(m_sim.waitForRequest(SimAudio::livePath(), 5000));
    }
    // The registry went first; the stream follows once its thread has ended.
    QVERIFY(stream);
    // The waiting check runs the event loop, which a deletion that follows the end of the thread
    // relies on.
    QTRY_VERIFY_WITH_TIMEOUT(!stream, 10000);
}

// Creates a full QApplication: the relay's bridge is a widget, and queued signals need its event
// loop.
QTEST_MAIN(TestAudioHandlers)
#include "tst_audio_handlers.moc"
