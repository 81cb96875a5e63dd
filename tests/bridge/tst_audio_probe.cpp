// The decoder's libcurl input: the header reader alone, then whole transfers
// against the simulated recorder's header variants.
#include "../support/logcapture.h"
#include "ff_audio_decoder_sdl_player.h"
#include "http_header_parser.h"
#include "korvanesim.h"
#include "simaudio.h"

#include <QSignalSpy>
#include <QTest>

#include <SDL.h>

// Feeds header lines straight to the parser first, then runs complete transfers through the
// decoder and judges them by their log lines, their messages and the stop flag. Each test function
// takes its rows from the data function of the same name. The header rows need no server, while
// the transfer rows need the simulator that initTestCase starts before the first test. The two
// sets belong together: what the parser reports as complete, and the type it reports, match how a
// transfer with such headers is treated.
class TestAudioProbe : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void headers_data();
    void headers();
    void transfers_data();
    void transfers();

private:
    std::unique_ptr<KorvaneSim> m_sim;
    // Built from a reference to the simulator, so it is declared after it and destroyed before it.
    std::unique_ptr<SimAudio> m_audio;
};

void TestAudioProbe::initTestCase()
{
    // Set before the audio subsystem starts, because SDL picks its driver there; the dummy driver
    // needs no sound hardware.
    qputenv("SDL_AUDIODRIVER", "dummy");
    QVERIFY2(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0, SDL_GetError());
    KorvaneSim::Options options;
    options.ownThread = true;  // the transfer blocks the test's thread
    options.https = false;
    m_sim = std::make_unique<KorvaneSim>(options);
    m_audio = std::make_unique<SimAudio>(*m_sim);
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
}

void TestAudioProbe::headers_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("date");
    const QString date = "Date: Sat, 26 Dec 2026 20:00:00 GMT\r\n";
    QTest::newRow("complete") << QStringList{"HTTP/1.1 200 OK\r\n", "Content-Type: audio/aac\r\n", date}
                              << true << "audio/aac" << "sat, 26 dec 2026 20:00:00 gmt";
    QTest::newRow("capitals lowered") << QStringList{"HTTP/1.1 200 OK\r\n", "CONTENT-TYPE: Audio/MPEG\r\n", date}
                                      << true << "audio/mpeg" << "sat, 26 dec 2026 20:00:00 gmt";
    QTest::newRow("parameters kept") << QStringList{"HTTP/1.1 200 OK\r\n", "Content-Type: audio/aac; charset=x\r\n", date}
                                     << true << "audio/aac; charset=x" << "sat, 26 dec 2026 20:00:00 gmt";
    // Type and date are still collected from an error reply; only the completion is withheld.
    QTest::newRow("404 never completes") << QStringList{"HTTP/1.1 404 Not Found\r\n", "Content-Type: audio/aac\r\n", date}
                                         << false << "audio/aac" << "sat, 26 dec 2026 20:00:00 gmt";
    // The status is 404, yet the digits 200 inside 1200 are enough to complete the headers.
    QTest::newRow("any 200 counts") << QStringList{"HTTP/1.1 404 Not Found\r\n", "X-Id: 1200\r\n",
                                                   "Content-Type: audio/aac\r\n", date}
                                    << true << "audio/aac" << "sat, 26 dec 2026 20:00:00 gmt";
    // The type alone does not complete the headers, and the blank end line leaves the date empty.
    QTest::newRow("no date") << QStringList{"HTTP/1.1 200 OK\r\n", "Content-Type: audio/aac\r\n", "\r\n"} << false
                             << "audio/aac" << "";
    // Lowered, the line is "last-update: 1". Cutting "date: " out of its middle leaves "last-up"
    // and "1", which join to "last-up1" and count as a date.
    QTest::newRow("a header holding date: ") << QStringList{"HTTP/1.1 200 OK\r\n", "Content-Type: audio/aac\r\n",
                                                            "Last-Update: 1\r\n"}
                                             << true << "audio/aac" << "last-up1";
}

void TestAudioProbe::headers()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, complete);
    QFETCH(QString, type);
    QFETCH(QString, date);
    Http_header_parser parser;
    for (const QString &line : lines)
        parser.parseHeaderData(line.toLatin1());
    QCOMPARE(parser.is_complete(), complete);
    QCOMPARE(parser.content_type(), type);
    QCOMPARE(parser.date(), date);
}

void TestAudioProbe::transfers_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("direct");   // handed to the direct open
    QTest::addColumn<bool>("refused");  // "Format too old."
    QTest::newRow("audio/aac") << "frames=20" << true << false;
    QTest::newRow("Audio/MPEG") << "frames=20&ctype=Audio/MPEG" << true << false;
    // The parser keeps parameters, so this type differs from plain audio/aac and is refused; %20
    // is the space after the semicolon.
    QTest::newRow("with parameters") << "frames=20&ctype=audio/aac;%20charset=x" << false << true;
    QTest::newRow("multipart") << "frames=20&ctype=multipart/x-mixed-replace;boundary=--myboundary" << false << true;
    // Headers that stay incomplete lead to neither a direct open nor a refusal, so the transfer
    // simply runs through its 20 frames.
    QTest::newRow("no date: only counted") << "frames=20&date=0" << false << false;
    QTest::newRow("404: only counted") << "frames=20&status=404" << false << false;
}

void TestAudioProbe::transfers()
{
    QFETCH(QString, query);
    QFETCH(bool, direct);
    QFETCH(bool, refused);
    LogCapture log;
    ff_audio_decoder_sdl_player decoder{QUrl()};
    // Connected before the call, since the transfer blocks until it is over.
    QSignalSpy messages(&decoder, &ff_audio_decoder_sdl_player::send_message);
    QVERIFY(decoder.get_stream_with_libcurl(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                            SimAudio::livePath() + "?" + query,
                                            QString::number(m_sim->httpPort())));
    // The expected text stops before the port, which is only known at run time.
    QCOMPARE(log.has(QStringLiteral("[INFO] Audio Streamdecoder :: DO DIRECT STREAMING ::  http://127.0.0.1:")), direct);
    QCOMPARE(log.has(QStringLiteral("[INFO] Audio Streamdecoder :: Device open :: ")), direct);
    QStringList texts;
    for (const QList<QVariant> &m : messages)
        texts.append(m.at(1).toString());
    QCOMPARE(texts.contains(QStringLiteral("Audio stream error : Format too old.")), refused);
    // The write callback logs a detected stop for direct and refused transfers alike, but the
    // decoder's own flag stays set only after a refusal.
    QCOMPARE(decoder.is_stop_requested(), refused);
    QVERIFY(log.has(QStringLiteral("[INFO] Audio Streamdecoder :: get_stream_with_libcurl :: curl handle cleanup")));
    if (direct || refused)
        QVERIFY(log.has(QStringLiteral("[INFO] Audio Streamdecoder :: WriteMemoryCallback :: stop thread detected")));
}

QTEST_GUILESS_MAIN(TestAudioProbe)
#include "tst_audio_probe.moc"
