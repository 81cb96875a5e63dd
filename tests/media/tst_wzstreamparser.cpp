#include "curltls.h"
#include "http_singleton.h"
#include "displaysink.h"
#include "frame.h"
#include "korvanesim.h"
#include "new_display_thread.h"
#include "simtraplistener.h"
#include "simvideostream.h"
#include "wzstreamparser.h"
#include "../support/logcapture.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The stream reader and its display thread against the simulated recorder on
// loopback: every codec, codec changes, error pages, back-off seen as new
// connections, a stall, a playback resume, the replay handshake, TLS, and a
// bounded teardown. Every Frame made is destroyed once (Frame::live_count).
class TestWZStreamParser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void codecs_data();
    void codecs();
    void codec_change_mid_stream();
    void part_headers_data();
    void part_headers();
    void error_pages_data();
    void error_pages();
    void backoff_data();
    void backoff();
    void reconnection_backoff();
    void stall_restarts_reader();
    void playback_resume_at_last_keyframe();
    void looped_playback_replays();
    void teardown_bounded_data();
    void teardown_bounded();
    void tls_data();
    void tls();
    void jpeg_count_matches_ffmpeg();
    void verbose_output_masked();
    void back_pressure_data();
    void back_pressure();
    void shown_size_data();
    void shown_size();
    void every_frame_shown_data();
    void every_frame_shown();
    void refused_addresses_data();
    void refused_addresses();
    void proxy_address_data();
    void proxy_address();
    void http_only_data();
    void http_only();

private:
    struct View
    {
        new_display_thread *display = nullptr;
        DisplaySink *sink = nullptr;
        QPointer<WZStreamParser> parser;
        ~View()
        {
            delete display;  // the sink stays for what the teardown hands back
            QCoreApplication::sendPostedEvents();
            delete sink;
        }
    };
    View *open(const QString &request, int buffer, const QString &scheme = QStringLiteral("http"),
               bool loop = false, const QString &token = {});
    quint16 port(const QString &scheme) const
    {
        return scheme == QLatin1String("https") ? m_sim->httpsPort() : m_sim->httpPort();
    }

    std::unique_ptr<KorvaneSim> m_sim;
};

TestWZStreamParser::View *TestWZStreamParser::open(const QString &request, int buffer, const QString &scheme,
                                                   bool loop, const QString &token)
{
    auto *v = new View;
    v->display = new new_display_thread;
    v->sink = new DisplaySink(v->display, [] { return QDateTime::currentMSecsSinceEpoch(); });
    v->display->set_view_name(QStringLiteral("12"));
    v->display->set_buffer(buffer);
    v->display->init_stream_parser(StreamAddress(scheme, QStringLiteral("127.0.0.1"), QString::number(port(scheme)),
                                                 request),
                                   QString(), loop, QString(), QString(), false, token);
    v->parser = v->display->parser();
    v->parser->set_delay_scale(0.2);
    if (buffer > 0)
        v->display->start(QThread::InheritPriority);
    else
        v->display->start_stream_parser();
    return v;
}

void TestWZStreamParser::initTestCase()
{
    KorvaneSim::Options options;
    options.ownThread = true;
    m_sim = std::make_unique<KorvaneSim>(options);
    SimVideoStream::install(*m_sim);
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    CurlTls::set_authority_file(m_sim->pki()->certificatePath(TestPki::Kind::Ca));
    // Encode the patterns once, before the timed parts of the tests.
    for (const char *codec : {"h264", "hevc", "mpeg4", "jpeg"})
        QVERIFY(!SimVideoStream::packets(codec, 320, 180, 50, 25).isEmpty());
}

void TestWZStreamParser::cleanup()
{
    QTRY_COMPARE(Frame::live_count(), 0);
    m_sim->reset();
    CurlTls::forget_accepted();
    CurlTls::set_authority_file(m_sim->pki()->certificatePath(TestPki::Kind::Ca));
}

void TestWZStreamParser::codecs_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("buffer");
    for (const char *codec : {"h264", "hevc", "mpeg4", "jpeg"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 direct").arg(codec))) << QString(codec) << 0;
        QTest::newRow(qPrintable(QStringLiteral("%1 paced").arg(codec))) << QString(codec) << 300;
    }
}

void TestWZStreamParser::codecs()
{
    QFETCH(QString, codec);
    QFETCH(int, buffer);
    std::unique_ptr<View> v(open("/wzstream?codec=" + codec + "&fps=25", buffer));
    QTRY_VERIFY_WITH_TIMEOUT(v->sink->pictures() >= 10, 8000);
    const DisplaySink::Shown &last = v->sink->shown.last();
    QCOMPARE(last.width, 320);
    QCOMPARE(last.height, 180);
    QVERIFY(last.held);
    QVERIFY(last.timestamp.startsWith(QDate::currentDate().toString(Qt::ISODate).left(4)));
    QVERIFY(v->sink->codec_sizes.contains("320x180"));
    QCOMPARE(v->sink->status.value(0), QStringLiteral("connected"));
    QCOMPARE(m_sim->requestCount("/wzstream"), 1);
    // Plain or TLS, readers on several threads never swap the SIGPIPE action:
    // it stays ignored for the whole process.
    struct sigaction pipe_action = {};
    QCOMPARE(sigaction(SIGPIPE, nullptr, &pipe_action), 0);
    QVERIFY(pipe_action.sa_handler == SIG_IGN);
    AVFrame *full = av_frame_alloc();
    QCOMPARE(v->display->ref_last_frame(full), 0);
    QCOMPARE(full->width, 320);
    av_frame_free(&full);
}

void TestWZStreamParser::codec_change_mid_stream()
{
    std::unique_ptr<View> v(open("/wzstream?codec=h264&fps=25&switch=10:jpeg", 0));
    QTRY_VERIFY_WITH_TIMEOUT(v->sink->shown.size() >= 25 && v->sink->shown.last().frame_id > 20, 8000);
    QVERIFY(v->sink->errors.isEmpty());
    QCOMPARE(m_sim->requestCount("/wzstream"), 1);  // the decoder changed, not the connection
}

void TestWZStreamParser::part_headers_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("buffer");
    QTest::addColumn<QString>("first_time");  // time text of the first picture
    QTest::addColumn<QString>("overlay");     // draw-overlay text of the last picture
    QTest::addColumn<QString>("error");       // one of the texts shown over the view, empty: none
    QTest::addColumn<QString>("status");      // one of the status lines, empty: any
    const QString t0 = "2024-03-05 10:11:12.000";
    QTest::newRow("Timestamp") << "" << 0 << t0 << "" << "" << "connected";
    QTest::newRow("Datetime in another zone, read as UTC") << "&ts=datetime" << 0 << t0 << "" << "" << "";
    QTest::newRow("draw overlay handed on") << "&overlay=rect+1+2" << 0 << t0 << "rect 1 2" << "" << "";
    QTest::newRow("noobjects tag") << "&tag=NOOBJECTS" << 0 << t0 << "" << t0 + "|NO ACTIVITY" << "";
    QTest::newRow("other tag") << "&tag=Hors+ligne" << 0 << t0 << "" << t0 + "|Hors ligne" << "";
    QTest::newRow("pause markers: no tag shown") << "&pause=2" << 0 << t0 << "" << "" << "";
    QTest::newRow("oversized part skipped") << "&oversize=3" << 0 << t0 << "" << "" << "";
    QTest::newRow("paced, pause markers") << "&pause=2" << 300 << t0 << "" << "" << "";
    QTest::newRow("paced, rate 0 ends buffering") << "&fpsheader=+0.00" << 300 << t0 << "" << "" << "stop buffering";
}

// The part headers as the view sees them, through the whole reader.
void TestWZStreamParser::part_headers()
{
    QFETCH(QString, query);
    QFETCH(int, buffer);
    QFETCH(QString, first_time);
    QFETCH(QString, overlay);
    QFETCH(QString, error);
    QFETCH(QString, status);
    std::unique_ptr<View> v(open("/wzstream?codec=h264&fps=25&starttime=20240305101112" + query, buffer));
    QTRY_VERIFY_WITH_TIMEOUT(v->sink->pictures() >= 12, 8000);
    QString first;
    for (const DisplaySink::Shown &s : v->sink->shown) {
        if (s.width > 0 && first.isEmpty())
            first = s.timestamp;
    }
    QCOMPARE(first, first_time);
    QCOMPARE(v->sink->shown.last().drawoverlay, overlay);
    if (error.isEmpty())
        QCOMPARE(v->sink->errors, QStringList());
    else
        QVERIFY2(v->sink->errors.contains(error), qPrintable(v->sink->errors.join(", ")));
    if (!status.isEmpty())
        QVERIFY2(v->sink->status.contains(status), qPrintable(v->sink->status.join(", ")));
    QCOMPARE(m_sim->requestCount("/wzstream"), 1);
}

void TestWZStreamParser::error_pages_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text/html page") << "error=Camera+absente" << "| Camera absente";
    QTest::newRow("status 404") << "status=404" << "| statut 404";
    QTest::newRow("unknown codec") << "codec=jpeg&switch=0:vp9" << "failed to open decoder|NO VIDEO";
}

// What the server says is shown; the reconnection waits 3 s (here scaled to 600 ms).
void TestWZStreamParser::error_pages()
{
    QFETCH(QString, query);
    QFETCH(QString, shown);
    std::unique_ptr<View> v(open("/wzstream?" + query, 0));
    QTRY_VERIFY_WITH_TIMEOUT(v->sink->errors.contains(shown), 5000);
    QCOMPARE(v->sink->pictures(), 0);
    if (shown.contains("NO VIDEO")) {
        QTRY_VERIFY(v->parser && v->parser->isFinished());  // the reader stopped
        QTest::qWait(300);
        QCOMPARE(m_sim->requestCount("/wzstream"), 1);
        return;
    }
    QVERIFY(m_sim->waitForRequest("/wzstream", 5000, 2));
    const QList<SimRequest> r = m_sim->requests("/wzstream");
    QVERIFY(r[0].received.msecsTo(r[1].received) >= 550);
}

void TestWZStreamParser::backoff_data()
{
    QTest::addColumn<int>("attempts");
    QTest::addColumn<bool>("error_page");
    QTest::addColumn<int>("delay");
    const int delays[] = {0, 500, 1000, 2000, 4000, 5000, 5000};
    for (int n = 0; n < 7; ++n)
        QTest::newRow(qPrintable(QStringLiteral("attempt %1").arg(n + 1))) << n << false << delays[n];
    QTest::newRow("error page") << 0 << true << 3000;
    QTest::newRow("error page, later attempt") << 6 << true << 3000;
}

void TestWZStreamParser::backoff()
{
    QFETCH(int, attempts);
    QFETCH(bool, error_page);
    QFETCH(int, delay);
    QCOMPARE(WZStreamParser::backoff_delay(attempts, error_page), delay);
}

// Short failed transfers: each reconnection is a new connection, later each time.
void TestWZStreamParser::reconnection_backoff()
{
    LogCapture log;
    std::unique_ptr<View> v(open("/wzstream?codec=jpeg&fps=25&drop=1", 0));
    QVERIFY(m_sim->waitForRequest("/wzstream", 8000, 5));
    const QList<SimRequest> r = m_sim->requests("/wzstream");
    const int expected[] = {0, 100, 200, 400};  // 0, 500, 1000, 2000 ms scaled by 0.2
    // The waits the reader chose, in order (none is said for the first, at once).
    QList<int> chosen;
    const QRegularExpression said(QStringLiteral("restart differe de (\\d+)ms"));
    for (const QString &line : log.texts()) {
        const QRegularExpressionMatch m = said.match(line);
        if (m.hasMatch())
            chosen << m.captured(1).toInt();
    }
    QCOMPARE(chosen.mid(0, 3), (QList<int>{100, 200, 400}));
    // Each new connection comes no sooner than its wait; the upper bound only
    // keeps the steps apart (the reconnection itself takes its time under load).
    QSet<quint64> connections;
    for (int i = 0; i < 4; ++i) {
        const qint64 gap = r[i].received.msecsTo(r[i + 1].received);
        QVERIFY2(gap >= expected[i] - 10 && gap < expected[i] + 1500,
                 qPrintable(QStringLiteral("gap %1: %2").arg(i).arg(gap)));
        connections << r[i].connectionId;
    }
    QCOMPARE(connections.size(), 4);
    QVERIFY(v->parser->get_attempts() >= 4);
}

// A stream that goes silent: the display thread's watchdog restarts the reader.
void TestWZStreamParser::stall_restarts_reader()
{
    auto *display = new new_display_thread;
    DisplaySink sink(display);
    display->set_view_name("5");
    display->set_buffer(300);
    display->set_watchdogs(1000, 30000);
    display->init_stream_parser(StreamAddress("http", "127.0.0.1", QString::number(m_sim->httpPort()),
                                              "/wzstream?codec=h264&fps=25&stall=15"),
                                QString(), false, {}, {}, false, {});
    display->start();
    QTRY_VERIFY_WITH_TIMEOUT(sink.pictures() >= 10, 5000);
    QVERIFY(m_sim->waitForRequest("/wzstream", 5000, 2));
    const int before = sink.pictures();
    QTRY_VERIFY_WITH_TIMEOUT(sink.pictures() >= before + 5, 5000);  // pictures again after the restart
    delete display;
    QCoreApplication::sendPostedEvents();
}

// A playback stream that drops resumes at the last key frame shown.
void TestWZStreamParser::playback_resume_at_last_keyframe()
{
    // 10 fps, a key frame every 9: key frame 18 at +1.8 s, last part shown 20 at +2.0 s.
    std::unique_ptr<View> v(open("/wzstream/playback?codec=h264&fps=10&gop=9&cam=3&starttime=20240305101112&drop=21", 0));
    // The test's event loop runs meanwhile: the sink paints every picture.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->requestCount("/wzstream/playback") >= 2, 8000);
    const SimRequest second = m_sim->requests("/wzstream/playback").at(1);
    QString key_text;
    for (const DisplaySink::Shown &s : v->sink->shown) {
        if (s.keyframe && s.width > 0 && s.at < second.received.toMSecsSinceEpoch())
            key_text = s.timestamp;
    }
    QCOMPARE(key_text, QStringLiteral("2024-03-05 10:11:13.800"));
    QCOMPARE(second.queryItems().value("starttime"), QStringLiteral("20240305101113"));
    QCOMPARE(second.queryItems().value("cam"), QStringLiteral("3"));
}

// Looped playback in paced mode: the replay marker reaches the view, the view
// reports it painted, and the reader replays.
void TestWZStreamParser::looped_playback_replays()
{
    std::unique_ptr<View> v(open("/wzstream/playback?codec=h264&fps=25&frames=8", 300, "http", true));
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(v->sink->shown.begin(), v->sink->shown.end(),
                                         [](const DisplaySink::Shown &s) { return s.timestamp == "REPLAY"; }),
                             8000);
    QVERIFY(m_sim->waitForRequest("/wzstream/playback", 6000, 2));
    QVERIFY(!v->parser->is_replay_waiting());
}

void TestWZStreamParser::teardown_bounded_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("buffer");
    QTest::addColumn<bool>("loop");
    QTest::newRow("stalled, direct") << "/wzstream?codec=h264&stall=3" << 0 << false;
    QTest::newRow("stalled, paced") << "/wzstream?codec=h264&stall=3" << 500 << false;
    QTest::newRow("flowing, paced") << "/wzstream?codec=hevc" << 1000 << false;
    QTest::newRow("reader in replay wait") << "/wzstream/playback?codec=h264&frames=4" << 300 << true;
    QTest::newRow("waiting for a reconnection") << "/wzstream?error=x" << 0 << false;
}

// Destroying a view returns quickly whatever its reader is doing; what remains
// of the reader goes once its thread ends; every Frame is destroyed.
void TestWZStreamParser::teardown_bounded()
{
    QFETCH(QString, request);
    QFETCH(int, buffer);
    QFETCH(bool, loop);
    auto *display = new new_display_thread;
    DisplaySink sink(display, {}, false);  // never paints: the replay marker stays unreported
    display->set_buffer(buffer);
    display->init_stream_parser(StreamAddress("http", "127.0.0.1", QString::number(m_sim->httpPort()), request),
                                QString(), loop, {}, {}, false, {});
    QPointer<WZStreamParser> parser = display->parser();
    if (buffer > 0)
        display->start();
    else
        display->start_stream_parser();
    QVERIFY(m_sim->waitForRequest(request.section('?', 0, 0), 5000));
    QTest::qWait(700);
    QElapsedTimer timer;
    timer.start();
    delete display;
    QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(parser.isNull(), 5000);
    QCoreApplication::sendPostedEvents();
}

void TestWZStreamParser::tls_data()
{
    QTest::addColumn<bool>("authority");
    QTest::addColumn<int>("accepted_port_offset");  // -1: nothing accepted
    QTest::addColumn<bool>("plays");
    QTest::newRow("embedded authority") << true << -1 << true;
    QTest::newRow("unknown authority") << false << -1 << false;
    QTest::newRow("accepted certificate, pinned for this server") << false << 0 << true;
    QTest::newRow("accepted for another port only") << false << 1 << false;
}

// TLS stays verified: the embedded authority, or a certificate the operator
// accepted for that very server. The token travels as x-auth-token.
void TestWZStreamParser::tls()
{
    QFETCH(bool, authority);
    QFETCH(int, accepted_port_offset);
    QFETCH(bool, plays);
    QTemporaryDir empty;
    if (!authority)
        CurlTls::set_authority_file(empty.filePath("none.crt"));
    if (accepted_port_offset >= 0)
        CurlTls::accept_certificate("127.0.0.1", m_sim->httpsPort() + accepted_port_offset,
                                    m_sim->pki()->certificate(TestPki::Kind::IpServer));
    std::unique_ptr<View> v(open("/wzstream?codec=jpeg&fps=25", 0, "https", false, "tok3n"));
    if (plays) {
        QTRY_VERIFY_WITH_TIMEOUT(v->sink->pictures() >= 3, 8000);
        QCOMPARE(m_sim->lastRequest("/wzstream")->header("x-auth-token"), QByteArray("tok3n"));
        QVERIFY(m_sim->lastRequest("/wzstream")->tls);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->tlsFailures() >= 1, 5000);
        QTest::qWait(500);
        QCOMPARE(v->sink->pictures(), 0);
        QCOMPARE(m_sim->requestCount("/wzstream"), 0);
    }
    QCOMPARE(CurlTls::masked_line("x-auth-token: tok3n"), QStringLiteral("x-auth-token: ***"));
}

// An independent reader of the same bytes: ffmpeg's mpjpeg demuxer counts as many frames.
void TestWZStreamParser::jpeg_count_matches_ffmpeg()
{
    const QString url = m_sim->httpUrl("/wzstream").toString() + "?codec=jpeg&paced=0&frames=30";
    QByteArray bytes;
    {
        QProcess curl;
        curl.start("curl", {"-s", "--max-time", "10", url});
        QVERIFY(curl.waitForFinished(15000));
        bytes = curl.readAllStandardOutput();
    }
    QVERIFY(bytes.size() > 1000);
    // ffmpeg knows the image type only.
    bytes.replace("Content-Type: frame/jpeg", "Content-Type: image/jpeg");
    QTemporaryDir dir;
    QFile file(dir.filePath("stream.mjpeg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-f", "mpjpeg", "-count_frames", "-show_entries", "stream=nb_read_frames",
                            "-of", "csv=p=0", file.fileName()});
    QVERIFY(probe.waitForFinished(30000));
    const int ffmpeg_frames = probe.readAllStandardOutput().trimmed().toInt();

    std::deque<Frame *> queue;
    QMutex mutex;
    WZStreamParser reader(StreamAddress("http", "127.0.0.1", QString::number(m_sim->httpPort()),
                                        "/wzstream?codec=jpeg&paced=0&frames=30"),
                          QString(), false, nullptr);
    reader.set_name("RAW DATA");
    reader.set_export_mode(true);
    reader.set_max_list_size(100);
    reader.set_frame_queue(&queue, &mutex);
    reader.start();
    QTRY_VERIFY_WITH_TIMEOUT(reader.isFinished(), 10000);
    int pictures = 0;
    for (Frame *f : queue) {
        pictures += f->get_avframe() && f->get_avframe()->width == 320 ? 1 : 0;
        delete f;
    }
    QCOMPARE(ffmpeg_frames, 30);
    QCOMPARE(pictures, ffmpeg_frames);
}

namespace {
QStringList g_lines;
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_lines << message;
}
} // namespace

// libcurl's verbose lines reach the log through the logger, the token masked.
void TestWZStreamParser::verbose_output_masked()
{
    CURL *curl = curl_easy_init();
    const QByteArray url = m_sim->httpsUrl("/wzstream").toString().toLatin1() + "?status=404";
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    CurlTls::apply(curl, "https", "127.0.0.1", m_sim->httpsPort());
    CurlTls::set_verbose(curl, true, "Test");
    curl_slist *headers = curl_slist_append(nullptr, "x-auth-token: s3cr3t-t0ken");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char *, size_t a, size_t b, void *) { return a * b; });
    Http_singleton::instance()->set_log_level(1);
    g_lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    const CURLcode result = curl_easy_perform(curl);
    qInstallMessageHandler(previous);
    Http_singleton::instance()->set_log_level(0);
    CurlTls::release(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    QCOMPARE(int(result), int(CURLE_OK));
    const QString all = g_lines.join('\n');
    QVERIFY(all.contains("[DEBUG] Test :: curl :: > x-auth-token: ***"));
    QVERIFY(all.contains("< HTTP/1.1 404"));
    QVERIFY(!all.contains("s3cr3t"));
}

void TestWZStreamParser::back_pressure_data()
{
    QTest::addColumn<QString>("stream");
    QTest::addColumn<int>("queue");  // what the queue holds once the reader is held back
    QTest::addColumn<bool>("waits");
    QTest::addColumn<bool>("exportMode");
    // Limit 4, buffering: a part waits while the queue holds more; key frames
    // do not wait, up to a ceiling of twice the limit (at least 6).
    QTest::newRow("key frames only: the ceiling") << "codec=jpeg" << 8 << false << false;
    QTest::newRow("one key frame in 25: waits, then drops") << "codec=h264&gop=25" << 5 << true << false;
    // Export: every part waits once the queue holds the limit, key frames too.
    QTest::newRow("export, key frames only") << "codec=jpeg" << 4 << true << true;
    QTest::newRow("export, one key frame in 25") << "codec=h264&gop=25" << 4 << true << true;
}

// A queue that nobody empties holds the reader back, and stays bounded.
void TestWZStreamParser::back_pressure()
{
    QFETCH(QString, stream);
    QFETCH(int, queue);
    QFETCH(bool, waits);
    QFETCH(bool, exportMode);
    std::deque<Frame *> frames;
    QMutex mutex;
    WZStreamParser reader(StreamAddress("http", "127.0.0.1", QString::number(m_sim->httpPort()),
                                        "/wzstream?paced=0&" + stream),
                          QString(), false, nullptr);
    const auto cleanup = qScopeGuard([&] {
        reader.threadStop(false);
        reader.wait();
        for (Frame *f : frames)
            delete f;
        frames.clear();
    });
    if (exportMode)
        reader.set_export_mode(true);
    else
        reader.set_buffering_mode(true);
    reader.set_max_list_size(4);
    reader.set_frame_queue(&frames, &mutex);
    reader.start();
    auto length = [&] {
        QMutexLocker lock(&mutex);
        return int(frames.size());
    };
    QTRY_VERIFY_WITH_TIMEOUT(reader.counters().get_drops() >= 1, 5000);
    QCOMPARE(length(), queue);
    QCOMPARE(reader.counters().get_waits() >= 40, waits);
    QElapsedTimer stopping;
    stopping.start();
    reader.threadStop(false);
    QVERIFY(reader.wait(2000));
    QVERIFY(stopping.elapsed() < 1200);  // a stop ends the waiting at once
}


// An address a page wrote is refused before libcurl sees it; nothing reaches
// the listener on 127.0.0.2 that the address tries to smuggle in.
void TestWZStreamParser::refused_addresses_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");  // "trap": the 127.0.0.2 listener's
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("line");
    for (const char *scheme : {"gopher", "dict", "ftp", "telnet", "smtp", "file"})
        QTest::newRow(scheme) << scheme << "127.0.0.2" << "trap" << "/x" << "] :: get stream :: scheme refused :: ";
    QTest::newRow("file path as host") << "http" << "localhost/etc/hostname#" << "80" << "/x"
                                       << "] :: get stream :: host refused :: ";
    QTest::newRow("device path as host") << "http" << "localhost/dev/zero#" << "80" << "/x"
                                         << "] :: get stream :: host refused :: ";
    QTest::newRow("user part in host") << "http" << "x@127.0.0.2" << "trap" << "/x"
                                       << "] :: get stream :: host refused :: ";
    QTest::newRow("port not a number") << "http" << "127.0.0.2" << "1@127.0.0.2" << "/x"
                                       << "] :: get stream :: host refused :: ";
    QTest::newRow("@host request") << "http" << "127.0.0.1" << "80" << "@127.0.0.2:trap/x"
                                   << "] :: get stream :: request refused :: ";
}

void TestWZStreamParser::refused_addresses()
{
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, request);
    QFETCH(QString, line);
    SimTrapListener trap;
    QVERIFY(trap.start(QStringLiteral("127.0.0.2")));
    const QString trapPort = QString::number(trap.port());
    port.replace(QLatin1String("trap"), trapPort);
    request.replace(QLatin1String("trap"), trapPort);

    LogCapture log;
    WZStreamParser reader(StreamAddress(scheme, host, port, request), QStringLiteral("h264"), false, nullptr);
    reader.set_name(QStringLiteral("hostile"));
    reader.start();
    QTRY_VERIFY_WITH_TIMEOUT(reader.isFinished(), 10000);
    QVERIFY2(log.has(QStringLiteral("[ERROR] Stream parser [hostile") + line), qPrintable(line));
    QVERIFY(log.has(QStringLiteral("[ERROR] Stream parser [hostile] :: start :: failed to get stream")));
    QCOMPARE(trap.connections(), 0);
}

// The proxy's address is built by the address rule (an IPv6 host between
// brackets); a refused one ends the attempt, before anything goes out.
void TestWZStreamParser::proxy_address_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("refused");
    QTest::newRow("IPv4") << "127.0.0.2" << "trap" << "create proxy url :: http://127.0.0.2:trap" << false;
    QTest::newRow("IPv6") << "::1" << "3128" << "create proxy url :: http://[::1]:3128" << false;
    QTest::newRow("a path in the host") << "127.0.0.2/x" << "trap" << "proxy refused :: 127.0.0.2/x:trap" << true;
    QTest::newRow("a user in the host") << "me@127.0.0.2" << "trap" << "proxy refused :: me@127.0.0.2:trap" << true;
    QTest::newRow("port 0") << "127.0.0.2" << "0" << "proxy refused :: 127.0.0.2:0" << true;
}

void TestWZStreamParser::proxy_address()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, line);
    QFETCH(bool, refused);
    SimTrapListener trap;
    QVERIFY(trap.start(QStringLiteral("127.0.0.2")));
    const QString trapPort = QString::number(trap.port());
    port.replace(QLatin1String("trap"), trapPort);
    line.replace(QLatin1String("trap"), trapPort);

    LogCapture log;
    WZStreamParser reader(StreamAddress("http", "127.0.0.1", QString::number(m_sim->httpPort()),
                                        "/wzstream?codec=jpeg"),
                          QStringLiteral("mjpeg"), false, nullptr);
    reader.set_name(QStringLiteral("proxied"));
    reader.set_proxy(host, port, true);
    reader.start();
    QTRY_VERIFY2_WITH_TIMEOUT(log.has(QStringLiteral("Stream parser [proxied] :: get stream :: ") + line),
                              qPrintable(line), 10000);
    reader.threadStop(false);
    QVERIFY(reader.wait(5000));
    if (refused) {
        QVERIFY(!log.has(QStringLiteral("Stream parser [proxied] :: get stream :: get data")));
        QCOMPARE(trap.connections(), 0);
        QCOMPARE(m_sim->requestCount("/wzstream"), 0);
    }
}

// Every handle set up through CurlTls speaks http and https only, redirects
// included, whatever its owner forgets.
void TestWZStreamParser::http_only_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("follow");
    for (const char *scheme : {"gopher", "dict", "ftp", "telnet", "smtp"})
        QTest::newRow(scheme) << QStringLiteral("%1://127.0.0.2:trap/x").arg(QLatin1String(scheme)) << false;
    QTest::newRow("file") << "file:///etc/hostname" << false;
    QTest::newRow("redirect to gopher") << "moved" << true;
}

void TestWZStreamParser::http_only()
{
    QFETCH(QString, url);
    QFETCH(bool, follow);
    SimTrapListener trap;
    QVERIFY(trap.start(QStringLiteral("127.0.0.2")));
    const QByteArray target = "gopher://127.0.0.2:" + QByteArray::number(trap.port()) + "/x";
    m_sim->addRoute("GET", QStringLiteral("/moved"), [target](const SimRequest &) {
        SimResponse r;
        r.status = 302;
        r.setHeader("Location", target);
        return r;
    });
    if (url == QLatin1String("moved"))
        url = m_sim->httpUrl(QStringLiteral("/moved")).toString();
    url.replace(QLatin1String("trap"), QString::number(trap.port()));

    CURL *curl = curl_easy_init();
    const QByteArray address = url.toLatin1();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    CurlTls::apply(curl, QUrl(url).scheme(), QStringLiteral("127.0.0.2"), int(trap.port()));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char *, size_t a, size_t b, void *) { return a * b; });
    const CURLcode result = curl_easy_perform(curl);
    CurlTls::release(curl);
    curl_easy_cleanup(curl);
    m_sim->removeRoute("GET", QStringLiteral("/moved"));
    QCOMPARE(int(result), int(CURLE_UNSUPPORTED_PROTOCOL));
    QCOMPARE(trap.connections(), 0);
    if (follow)
        QCOMPARE(m_sim->requestCount(QStringLiteral("/moved")), 1);
}

QTEST_GUILESS_MAIN(TestWZStreamParser)
#include "tst_wzstreamparser.moc"

void TestWZStreamParser::shown_size_data()
{
    // The view's size, zoom and buffer; the size of the pictures it is sent and
    // the conversion line logged: the reader's decoder converts straight to the
    // shown size in both modes; pixel for pixel (zoom 1) a paced view leaves it to
    // the display thread's own scaler.
    QTest::addColumn<int>("buffer");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QString>("line");
    const QString decoder = QStringLiteral("setup_scaler :: 320x180 -> ");
    const QString display = QStringLiteral("setup scaler :: src 320x180 -> dst ");
    for (const int buffer : {0, 300}) {
        const char *mode = buffer ? "paced" : "direct";
        QTest::addRow("%s, wall tile", mode) << buffer << QSize(160, 90) << 0 << QSize(160, 90)
                                             << decoder + "160x90 (aspect)";
        QTest::addRow("%s, square tile keeps the aspect", mode)
            << buffer << QSize(200, 200) << 0 << QSize(200, 112) << decoder + "200x200 (aspect)";
        QTest::addRow("%s, full screen above the source", mode)
            << buffer << QSize(1920, 1080) << 0 << QSize(320, 180) << decoder + "1920x1080 (aspect)";
        QTest::addRow("%s, zoom 2 doubles", mode) << buffer << QSize(80, 45) << 2 << QSize(160, 90)
                                                  << decoder + "160x90 (aspect)";
        QTest::addRow("%s, zoom 3 capped at the source", mode)
            << buffer << QSize(160, 90) << 3 << QSize(320, 180) << decoder + "480x270 (aspect)";
    }
    QTest::newRow("direct, pixel for pixel") << 0 << QSize(80, 45) << 1 << QSize(320, 180) << decoder + "320x180";
    QTest::newRow("paced, pixel for pixel") << 300 << QSize(80, 45) << 1 << QSize(80, 45) << display + "80x45";
}

void TestWZStreamParser::shown_size()
{
    const QString decoder = QStringLiteral("setup_scaler :: 320x180 -> ");
    QFETCH(int, buffer);
    QFETCH(QSize, view);
    QFETCH(int, zoom);
    QFETCH(QSize, shown);
    QFETCH(QString, line);
    LogCapture log;
    auto *v = new View;
    v->display = new new_display_thread;
    v->sink = new DisplaySink(v->display);
    v->display->set_view_name(QStringLiteral("12"));
    v->display->set_buffer(buffer);
    v->display->init_stream_parser(StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                                 QString::number(port("http")), QStringLiteral("/wzstream?codec=h264&fps=25")),
                                   QString(), false, QString(), QString(), false, QString());
    std::unique_ptr<View> guard(v);
    v->parser = v->display->parser();
    v->parser->set_delay_scale(0.2);
    // As the canvas does: the size is told before the reader starts.
    v->display->set_display_size(view.width(), view.height(), true, zoom);
    if (buffer > 0)
        v->display->start(QThread::InheritPriority);
    else
        v->display->start_stream_parser();
    QTRY_VERIFY_WITH_TIMEOUT(v->sink->pictures() >= 5, 8000);
    for (const DisplaySink::Shown &s : v->sink->shown)
        if (s.width > 0)
            QCOMPARE(QSize(s.width, s.height), shown);
    QVERIFY2(log.has(line), qPrintable(line));
    QVERIFY(v->sink->codec_sizes.contains("320x180"));
    // Converted by the reader, a paced picture is sent as it is: no second conversion.
    if (buffer > 0 && line.startsWith(decoder))
        QCOMPARE(log.count(QStringLiteral("] :: setup scaler :: ")), 0);

    // A resize (full screen, HD swap, wall layout) reaches the next pictures.
    const int before = v->sink->shown.size();
    v->display->set_display_size(96, 54, true, 0);
    QTRY_VERIFY_WITH_TIMEOUT(v->sink->shown.size() > before + 3
                                 && QSize(v->sink->shown.last().width, v->sink->shown.last().height) == QSize(96, 54),
                             8000);
    // A paced view's reader converts its packets as the pacing takes them.
    QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("setup_scaler :: 320x180 -> 96x54 (aspect)")), 8000);
}

void TestWZStreamParser::every_frame_shown_data()
{
    QTest::addColumn<int>("buffer");
    QTest::addColumn<bool>("keeps_up");  // the view paints each picture before the next part
    QTest::newRow("direct, view keeps up") << 0 << true;
    QTest::newRow("direct, view paints later") << 0 << false;
    QTest::newRow("paced") << 300 << false;
}

// A view that keeps up is shown every frame, each exactly as ffmpeg decodes and
// converts it to the same size (area averaging to BGRA). A direct-mode view that
// has not painted its last picture yet misses the frames that come meanwhile
// (30 at most in a row); what it is shown is still each frame's own picture, in
// the order of the stream.
void TestWZStreamParser::every_frame_shown()
{
    QFETCH(int, buffer);
    QFETCH(bool, keeps_up);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pattern.h264"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        for (const SimVideoStream::Packet &p : SimVideoStream::packets(QStringLiteral("h264"), 320, 180, 50, 25))
            out.write(p.data);
    }
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-threads", "1", "-i", file, "-vf",
                                            "scale=160:90:flags=area,format=bgra", "-fps_mode", "passthrough",
                                            "-f", "framemd5", "-"});
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    QList<QByteArray> expected;
    for (const QByteArray &line : ffmpeg.readAllStandardOutput().split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            expected << line.split(',').last().trimmed();
    QCOMPARE(expected.size(), 50);

    auto *v = new View;
    v->display = new new_display_thread;
    v->sink = new DisplaySink(v->display);
    if (keeps_up)
        v->sink->paint_when_sent();
    v->display->set_view_name(QStringLiteral("12"));
    v->display->set_buffer(buffer);
    v->display->init_stream_parser(StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                                 QString::number(port("http")),
                                                 QStringLiteral("/wzstream?codec=h264&fps=25&frames=50")),
                                   QString(), false, QString(), QString(), false, QString());
    std::unique_ptr<View> guard(v);
    v->parser = v->display->parser();
    v->display->set_display_size(160, 90, true, 0);
    if (buffer > 0)
        v->display->start(QThread::InheritPriority);
    else
        v->display->start_stream_parser();
    if (keeps_up) {
        QTRY_VERIFY_WITH_TIMEOUT(v->sink->pictures() >= 50, 20000);
        QList<DisplaySink::Shown> got;
        for (const DisplaySink::Shown &s : v->sink->shown)
            if (s.width > 0 && got.size() < 50)
                got << s;
        for (int i = 0; i < 50; ++i) {
            QVERIFY2(got[i].frame_id == i + 1 && got[i].md5 == expected[i],
                     qPrintable(QStringLiteral("picture %1: frame %2").arg(i).arg(got[i].frame_id)));
        }
        return;
    }
    // Until the 50 parts of the first connection have all been handled.
    auto last_id = [v] {
        for (qsizetype k = v->sink->shown.size() - 1; k >= 0; --k)
            if (v->sink->shown[k].width > 0)
                return v->sink->shown[k].frame_id;
        return 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(last_id() >= 50, 20000);
    int previous = 0;
    int shown = 0;
    for (const DisplaySink::Shown &s : v->sink->shown) {
        if (s.width <= 0)
            continue;
        const QString at = QStringLiteral("frame %1 after %2").arg(s.frame_id).arg(previous);
        QVERIFY2(s.frame_id > previous, qPrintable(at));
        if (buffer == 0) {
            // The first picture always goes through, then 30 at most are missed in a row.
            QVERIFY2(previous > 0 || s.frame_id == 1, qPrintable(at));
            QVERIFY2(s.frame_id - previous <= 31, qPrintable(at));
        }
        // Frame ids go on over the reconnection that replays the 50 frames.
        QVERIFY2(s.md5 == expected[(s.frame_id - 1) % 50], qPrintable(at));
        previous = s.frame_id;
        shown += s.frame_id <= 50 ? 1 : 0;
    }
    if (buffer > 0) {
        // A frame missed is one the pacing dropped (too late, or the view still
        // painting) or the reader left unconverted as too late.
        QVERIFY(v->parser);
        const new_display_thread::PaceCounts c = v->display->pace_counts();
        const ReaderCounters &n = v->parser->counters();
        const int dropped = c.late + c.inflight + c.trimmed + n.get_late_skips() + n.get_drops();
        QVERIFY2(shown + dropped >= 50, qPrintable(QStringLiteral("%1 shown, %2 dropped").arg(shown).arg(dropped)));
    }
}
