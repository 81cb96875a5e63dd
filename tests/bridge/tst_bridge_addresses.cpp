// Every address the bridge builds, from its parts to the bytes the recorder
// gets: the page's server with the requests of its control script, and the
// live audio stream. Hosts as IPv4, names, IPv6 literals (as the view gives
// them, between brackets, and bare) and values with reserved characters.
#include "../support/logcapture.h"
#include "audiostream.h"
#include "fakebridgeshell.h"
#include "ff_audio_decoder_sdl_player.h"
#include "jsinterface.h"
#include "korvanesim.h"
#include "pagedialogs.h"
#include "simaudio.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <SDL.h>

// Checks address building at three depths, each a test fed by its own data table. One sends a page
// message through a real JsInterface and reads what the shell was called with. One calls the
// static address builder alone. The last runs a whole AudioStream against the simulated recorder
// and compares the request targets that arrive. That last test needs initTestCase to have started
// the shared simulator, because its port goes into the rows at run time.
class TestBridgeAddresses : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void serverRequest_data();
    void serverRequest();
    void liveAudio_data();
    void liveAudio();
    void liveAudioReachesRecorder_data();
    void liveAudioReachesRecorder();

private:
    // Declared before m_audio, which is built on it: members are destroyed in reverse order, so
    // the simulator outlives its audio part.
    std::unique_ptr<KorvaneSim> m_sim;
    std::unique_ptr<SimAudio> m_audio;
};

void TestBridgeAddresses::initTestCase()
{
    // SDL picks its audio driver while the subsystem initialises, so this has to come first. The
    // dummy driver lets the test run without a sound card.
    qputenv("SDL_AUDIODRIVER", "dummy");
    QVERIFY2(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0, SDL_GetError());
    KorvaneSim::Options options;
    // The stream test connects with the http scheme to httpPort(), so no certificate comes into
    // play.
    options.https = false;
    m_sim = std::make_unique<KorvaneSim>(options);
    m_audio = std::make_unique<SimAudio>(*m_sim);
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    QString error;
    // A tone that cannot be made fails the set-up with its own message. Qt Test then runs none of
    // the test functions, instead of letting the stream rows fail for a less obvious reason.
    QVERIFY2(!SimAudio::toneFrames(16000, 1, 1000, &error).isEmpty(), qPrintable(error));
}

void TestBridgeAddresses::cleanupTestCase()
{
    // Balances the SDL_InitSubSystem call of initTestCase; SDL counts these calls per subsystem.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// An archive request of a view: what the download manager gets as the
// server and as the request.
void TestBridgeAddresses::serverRequest_data()
{
    // The first three columns are input: address and session go into the SessionHost, archive into
    // the page's message. The last two are the expected arguments of the shell call.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("request");

    // The session key K3Y is part of this text, so only rows with that session can use it; the row
    // with another key spells its request out.
    const QString tail = QStringLiteral("/cgi-bin/wzapictrl?key=K3Y&wzctrl=wzdownload&data_type=wzarchive&archive_id=");
    QTest::newRow("IPv4") << "10.0.0.5" << "K3Y" << "A12" << "https://10.0.0.5:8443"
                          << "https://10.0.0.5:8443" + tail + "A12";
    QTest::newRow("name") << "rec-1.site.example" << "K3Y" << "A12" << "https://rec-1.site.example:8443"
                          << "https://rec-1.site.example:8443" + tail + "A12";
    // The brackets are kept as given and not doubled. The bare form in the next row must give the
    // same result, because without brackets the colons of the address would run into the one
    // before the port.
    QTest::newRow("IPv6 as the view gives it") << "[fd00::5]" << "K3Y" << "A12" << "https://[fd00::5]:8443"
                                               << "https://[fd00::5]:8443" + tail + "A12";
    QTest::newRow("IPv6 bare") << "fd00::5" << "K3Y" << "A12" << "https://[fd00::5]:8443"
                               << "https://[fd00::5]:8443" + tail + "A12";
    // A value never opens another item of the query nor ends it.
    QTest::newRow("archive id with reserved characters")
        << "10.0.0.5" << "K3Y" << "A 1&key=x#y+z" << "https://10.0.0.5:8443"
        << "https://10.0.0.5:8443" + tail + "A%201%26key%3Dx%23y%2Bz";
    // Each reserved character of the key is encoded on its own: + becomes %2B, / becomes %2F and =
    // becomes %3D, so K+3/Y= arrives as K%2B3%2FY%3D.
    QTest::newRow("session key with reserved characters")
        << "10.0.0.5" << "K+3/Y=" << "A12" << "https://10.0.0.5:8443"
        << "https://10.0.0.5:8443/cgi-bin/wzapictrl?key=K%2B3%2FY%3D&wzctrl=wzdownload&data_type=wzarchive"
           "&archive_id=A12";
}

void TestBridgeAddresses::serverRequest()
{
    QFETCH(QString, address);
    QFETCH(QString, session);
    QFETCH(QString, archive);
    QFETCH(QString, server);
    QFETCH(QString, request);
    QTemporaryDir dir;
    // Not handed to the bridge explicitly; it records each shell call as a pair whose second part
    // is the argument list.
    FakeBridgeShell shell;
    SessionHost host;
    host.address = address;
    host.session = session;
    auto *bridge = new JsInterface(&host);
    // Answers the export question in place of a user, accepting with a temporary folder. The
    // lambda holds dir by reference, so it must not stay installed after this function returns.
    PageDialogs::set_export_prompter([&dir](const PageDialogs::ExportQuestion &) {
        PageDialogs::ExportAnswer a;
        a.accepted = true;
        a.folder = dir.path();
        return a;
    });
    QJsonObject m{{"mesg_type", "archive_download"}, {"archive_id", archive}};
    bridge->mesg(m);
    // Cleared before the first QCOMPARE: a failing check returns at once and would leave the
    // static prompter pointing at a destroyed dir.
    PageDialogs::set_export_prompter({});
    // The call has to be recorded by the time mesg() returns, as nothing waits here. The check
    // also protects first() below from an empty list.
    QCOMPARE(shell.calls.size(), 1);
    const QVariantList arguments = shell.calls.first().second;
    // value() gives an invalid QVariant for a missing argument, which reads as an empty string, so
    // too few arguments fail the comparison and do not crash.
    QCOMPARE(arguments.value(0).toString(), server);
    QCOMPARE(arguments.value(1).toString(), request);
}

void TestBridgeAddresses::liveAudio_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QByteArray>("address"); // empty: refused

    QTest::newRow("IPv4") << "http" << "10.0.0.5" << "8080" << "/audio/live?rate=16000"
                          << QByteArray("http://10.0.0.5:8080/audio/live?rate=16000");
    QTest::newRow("name") << "https" << "rec-1.site.example" << "8443" << "/audio/live"
                          << QByteArray("https://rec-1.site.example:8443/audio/live");
    // A port inside the host wins over the port column: 8081 is used and 8080 is dropped.
    QTest::newRow("host with its own port") << "http" << "10.0.0.5:8081" << "8080" << "/audio/live"
                                            << QByteArray("http://10.0.0.5:8081/audio/live");
    QTest::newRow("IPv6 as the view gives it") << "http" << "[fd00::5]" << "8080" << "/audio/live"
                                               << QByteArray("http://[fd00::5]:8080/audio/live");
    QTest::newRow("IPv6 bare") << "http" << "fd00::5" << "8080" << "/audio/live"
                               << QByteArray("http://[fd00::5]:8080/audio/live");
    // The colons within the brackets belong to the address; only the one after the closing bracket
    // starts a port.
    QTest::newRow("IPv6 with its own port") << "http" << "[::1]:8081" << "8080" << "/audio/live"
                                            << QByteArray("http://[::1]:8081/audio/live");
    // The request goes as the page wrote it, what a request line cannot carry encoded.
    QTest::newRow("reserved characters") << "http" << "10.0.0.5" << "8080"
                                         << QStringLiteral("/audio/live?cam=caméra&tag=%26%2B&x=a+b")
                                         << QByteArray("http://10.0.0.5:8080/audio/live"
                                                       "?cam=cam%C3%A9ra&tag=%26%2B&x=a+b");
    // A space separates the parts of an HTTP request line. Unlike the é of the row above, it is
    // not encoded: the whole address is refused.
    QTest::newRow("a space in the request") << "http" << "10.0.0.5" << "8080" << "/audio/live?cam=a b" << QByteArray();
    QTest::newRow("another scheme") << "ftp" << "10.0.0.5" << "21" << "/audio/live" << QByteArray();
    // No default port is filled in for the scheme.
    QTest::newRow("no port") << "http" << "10.0.0.5" << "" << "/audio/live" << QByteArray();
    // A reference that starts with two slashes names a new host under the URL rules, so it is
    // refused rather than joined to 10.0.0.5.
    QTest::newRow("another host in the request") << "http" << "10.0.0.5" << "8080" << "//evil.example/a"
                                                 << QByteArray();
}

void TestBridgeAddresses::liveAudio()
{
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, uri);
    QFETCH(QByteArray, address);
    const StreamAddress built = ff_audio_decoder_sdl_player::live_address(scheme, host, port, uri);
    // An empty expected address stands for a refusal, and encoded() is read only when the address
    // was taken.
    QCOMPARE(built.is_taken(), !address.isEmpty());
    if (!address.isEmpty())
        QCOMPARE(built.encoded(), address);
}

// What the recorder's audio unit receives, and what the page hears of it.
void TestBridgeAddresses::liveAudioReachesRecorder_data()
{
    QTest::addColumn<QString>("host"); // %1 in host and port: the recorder's port
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QByteArray>("target");

    const QString live = SimAudio::livePath();
    QTest::newRow("IPv4") << "127.0.0.1" << "%1" << live + "?frames=3" << QByteArray("/audio/live?frames=3");
    // Port 1 in the port column is a decoy. The simulator's port stands in the host, so the
    // request arrives only if that one is used.
    QTest::newRow("host with its own port") << "127.0.0.1:%1" << "1" << live + "?frames=3"
                                            << QByteArray("/audio/live?frames=3");
    // The é is encoded as its two UTF-8 bytes, while the %26 already written by the page stays as
    // it is and does not become %2526.
    QTest::newRow("reserved characters") << "127.0.0.1" << "%1"
                                         << live + QStringLiteral("?frames=3&cam=caméra&tag=%26")
                                         << QByteArray("/audio/live?frames=3&cam=cam%C3%A9ra&tag=%26");
}

void TestBridgeAddresses::liveAudioReachesRecorder()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, uri);
    QFETCH(QByteArray, target);
    const QString sim_port = QString::number(m_sim->httpPort());
    // The simulator is shared by all rows, so the requests of the row before must go first.
    m_sim->clearRequests();
    LogCapture log;
    // replace() changes a string in place, hence the copies of host and port. Where %1 does not
    // occur, the text stays as it was.
    AudioStream stream(QStringLiteral("http"), QString(host).replace("%1", sim_port), uri,
                       QString(port).replace("%1", sim_port), QStringLiteral("aac"), false);
    // Connected before the stream begins, since a stream this short could otherwise end before
    // anyone listens.
    QSignalSpy finished(&stream, &QThread::finished);
    stream.begin_stream();
    QVERIFY(finished.wait(20000));
    // The demuxer may ask again once the short stream has ended: every request is the same.
    const QList<SimRequest> requests = m_sim->requests(SimAudio::livePath());
    // Without this check the loop below would pass on an empty list.
    QVERIFY(!requests.isEmpty());
    for (const SimRequest &r : requests)
        QCOMPARE(r.target, target);
    // A request with the right target is not enough: the stream must also have been opened. The
    // captured log becomes the failure message.
    QVERIFY2(!log.has(QStringLiteral("Could not open")), qPrintable(log.text()));
}

QTEST_MAIN(TestBridgeAddresses)
#include "tst_bridge_addresses.moc"
