// The live stream of a view without any widget: opened on the simulated
// recorder's stream, its pictures, errors, stop and restart.
#include "../support/livereaped.h"
#include "displaythreadhandback.h"
#include "korvanesim.h"
#include "livestream.h"
#include "new_display_thread.h"
#include "simvideostream.h"
#include "videodecoder.h"
#include "wzscaler.h"
#include "wzstreamparser.h"

#include <QCryptographicHash>
#include <QtTest>

#include <memory>

// Runs a LiveStream against one local KorvaneSim that is started once and serves all the tests,
// with no widget involved. A test builds its Settings from a query for the simulator, calls open()
// and then run(), and lets the event loop turn until signals such as picture, status or error have
// arrived. Pictures are checked for size, order and, in one test, pixel content against a
// separately driven VideoDecoder. Stopping and deleting a stream can leave a thread that is still
// ending, so cleanup() waits for it before the next test starts.
class TestLiveStream : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pictures_data();
    void pictures();
    void gate();
    void same_pictures_data();
    void same_pictures();
    void errors_data();
    void errors();
    void stop();
    void restart_data();
    void restart();
    void cleanup();

private:
    LiveStream::Settings settings(const QString &query, const QString &codec, int buffer_ms) const;
    std::unique_ptr<KorvaneSim> sim;
};

void TestLiveStream::initTestCase()
{
    // The streams are addressed as plain http, so https is switched off here. The video handler is
    // installed before start() so that it is in place for the first request.
    KorvaneSim::Options options;
    options.https = false;
    sim = std::make_unique<KorvaneSim>(options);
    SimVideoStream::install(*sim);
    QVERIFY2(sim->start(), qPrintable(sim->errorString()));
}

// The port is read from the running simulator, so this works only after initTestCase() has started
// it. The query is appended behind the question mark and must come without one of its own.
LiveStream::Settings TestLiveStream::settings(const QString &query, const QString &codec, int buffer_ms) const
{
    LiveStream::Settings s;
    s.address = StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"), QString::number(sim->httpPort()),
                              QStringLiteral("/wzstream?") + query);
    s.codec = codec;
    s.buffer_ms = buffer_ms;
    return s;
}

void TestLiveStream::pictures_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("buffer");
    QTest::addColumn<int>("in_effect");
    // The requested 500 ms does not apply to MJPEG: run() is expected to return 0, the buffer
    // really in effect.
    QTest::newRow("MJPEG: direct, whatever the buffer") << "codec=jpeg&size=640x360&fps=25&id=11" << "mjpeg" << 500 << 0;
    QTest::newRow("H.264, direct") << "codec=h264&size=640x360&fps=25&id=12" << "h264" << 0 << 0;
    QTest::newRow("H.264, paced 300 ms") << "codec=h264&size=640x360&fps=25&id=13" << "h264" << 300 << 300;
}

// Each picture kept is announced, converted to the display size, in order, and
// every buffer the thread hands over is let go once.
void TestLiveStream::pictures()
{
    QFETCH(QString, query);
    QFETCH(QString, codec);
    QFETCH(int, buffer);
    QFETCH(int, in_effect);
    LiveStream stream;
    // The spies are attached before open() so that the first status, "connecting", cannot be
    // missed.
    QSignalSpy status(&stream, &LiveStream::status);
    QSignalSpy pictures(&stream, &LiveStream::picture);
    QSignalSpy sizes(&stream, &LiveStream::codec_size);
    stream.open(settings(query, codec, buffer));
    QCOMPARE(stream.run(QSize(320, 240), 0), in_effect);
    QVERIFY(stream.is_running());
    QCOMPARE(status.value(0).value(0).toString(), QStringLiteral("connecting"));
    QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 10, 20000);
    // No event is processed between the wait and this comparison, so the counter and the spy
    // describe the same moment.
    QCOMPARE(stream.get_frames_accepted(), quint64(pictures.count()));
    // The picture keeps its proportions inside the 320x240 view: 640x360 is scaled by the smaller
    // of 320/640 and 240/360, which is 0.5, giving 320x180.
    QCOMPARE(stream.current_image().size(), QSize(320, 180));
    QCOMPARE(stream.shown_size(), QSize(320, 180));
    QVERIFY(!stream.held_source());
    // The announced codec size is that of the stream before scaling, not the 320x180 that is
    // shown.
    QCOMPARE(sizes.value(0), (QVariantList{640, 360}));
    // Starting at -1 lets a first index of 0 pass. The index must rise strictly, while two
    // pictures may carry the same time; the times can be compared as text because their fields
    // have a fixed width and run from year to millisecond.
    int previous = -1;
    QString previous_time;
    for (const QList<QVariant> &p : pictures) {
        QVERIFY2(p.value(2).toInt() > previous, "pictures out of order");
        QVERIFY2(p.value(0).toString() >= previous_time, qPrintable(p.value(0).toString()));
        previous = p.value(2).toInt();
        previous_time = p.value(0).toString();
    }
    QVERIFY(stream.get_buffers_released() > 0);
    if (in_effect > 0)
        QVERIFY(stream.get_frames_deleted() > 0);  // the paced frames come back
    stream.stop_and_delete();
    QCOMPARE(status.last().value(0).toString(), QStringLiteral("disconnected"));
}

// The gate decides what is kept: refused, nothing is announced or counted.
void TestLiveStream::gate()
{
    LiveStream stream;
    // Counts what the gate is asked about, refused pictures included. Without it, a closed gate
    // could not be told from a stream that delivers nothing.
    int offered = 0;
    bool open_gate = false;
    stream.set_gate([&](bool has_data, int width, int height, const QString &, int) {
        ++offered;
        return open_gate && has_data && width > 0 && height > 0;
    });
    QSignalSpy pictures(&stream, &LiveStream::picture);
    stream.open(settings(QStringLiteral("codec=jpeg&size=640x360&fps=25&id=14"), QStringLiteral("mjpeg"), 0));
    stream.run(QSize(320, 180), 0);
    QTRY_VERIFY_WITH_TIMEOUT(offered >= 5, 20000);
    QCOMPARE(pictures.count(), 0);
    QCOMPARE(stream.get_frames_accepted(), 0u);
    QVERIFY(stream.current_image().isNull());
    // The gate is asked again for later pictures, so opening it takes effect on the running stream
    // without another open() or run().
    open_gate = true;
    QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 3, 20000);
    QCOMPARE(stream.current_image().size(), QSize(320, 180));
}

namespace {

// The stream's first picture is stamped with this time, the next ones 40 ms apart
// (25 fps): a picture's time text tells its packet.
const QDateTime kStreamStart(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
// Index of the last packet compared, so 41 of the 50 packets count. The nine after it let the wait
// end even when packet 40 itself was dropped.
constexpr int kCompared = 40;

// Hashes only the width * 4 bytes of pixels in each row and skips the padding up to linesize. A
// decoder frame and a QImage with different row lengths therefore give the same digest for the
// same picture. The pixels must be 4 bytes wide.
QByteArray digest(const uchar *bits, qsizetype linesize, int width, int height)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < height; ++y)
        hash.addData(QByteArrayView(bits + y * linesize, qsizetype(width) * 4));
    return hash.result();
}

} // namespace

void TestLiveStream::same_pictures_data()
{
    QTest::addColumn<int>("buffer");
    QTest::addColumn<int>("id");
    QTest::newRow("unbuffered") << 0 << 21;
    QTest::newRow("buffered 500 ms") << 500 << 22;
}

// Buffered or not, a view shows the pictures the decoder makes of the stream at
// the view's size, pixel for pixel, in the stream's order; a buffered one leaves
// out only the frames its pacing counts as dropped.
void TestLiveStream::same_pictures()
{
    QFETCH(int, buffer);
    QFETCH(int, id);
    // Made with the same codec, size, count and rate as the query below, so packet i here is
    // packet i of the stream.
    const QList<SimVideoStream::Packet> packets =
        SimVideoStream::packets(QStringLiteral("h264"), 640, 360, 50, 25);
    QCOMPARE(packets.size(), 50);
    // What an unbuffered view converts: each part (a line feed and the packet)
    // decoded and converted to 320x180 as the reader does.
    QList<QByteArray> expected;
    {
        // One decoder takes all packets in order, since an H.264 picture can depend on the ones
        // before it.
        VideoDecoder decoder;
        QVERIFY(decoder.open("h264"));
        decoder.set_output_size(320, 180, true);
        // Size and scale flags both influence the resulting pixels; if they differed from those
        // the view uses, the digests would not match.
        decoder.set_scale_flags(WZScaler::flags_for(320, 180, 1024));
        for (int i = 0; i <= kCompared; ++i) {
            const QByteArray part = '\n' + packets.at(i).data;
            const AVFrame *out = decoder.decode_frame(reinterpret_cast<const uint8_t *>(part.constData()),
                                                      int(part.size()), true);
            QVERIFY(out && out->data[0]);
            QCOMPARE(QSize(out->width, out->height), QSize(320, 180));
            expected.append(digest(out->data[0], out->linesize[0], out->width, out->height));
        }
    }

    LiveStream stream;
    QList<int> shown;
    QList<QByteArray> seen;
    connect(&stream, &LiveStream::picture, &stream, [&](const QString &timestamp) {
        // The text carries no zone and is parsed as local time. Its date and time are then taken
        // over unchanged as UTC, so the machine's zone cannot shift the result. A text of
        // 12:00:00.120 is 120 ms after the start and gives packet 3.
        const QDateTime local = QDateTime::fromString(timestamp, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        const QDateTime time(local.date(), local.time(), Qt::UTC);
        shown.append(int(kStreamStart.msecsTo(time) / 40));
        // The stream may hold the picture in its source form; it has to be turned into an image
        // before current_image() is read.
        if (stream.held_source())
            stream.materialize_source();
        const QImage image = stream.current_image();
        seen.append(digest(image.constBits(), image.bytesPerLine(), image.width(), image.height()));
        // No widget paints here, so the test itself reports the picture as done.
        stream.report_duration(0);  // painted
    });
    stream.open(settings(QStringLiteral("codec=h264&size=640x360&fps=25&count=50&starttime=20260101120000&id=%1")
                             .arg(id),
                         QStringLiteral("h264"), buffer));
    QCOMPARE(stream.run(QSize(320, 180), 0), buffer);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last() >= kCompared, 20000);
    int dropped = 0;
    // The counters must be read before stop_and_delete(), after which the stream no longer has a
    // display thread. Frames can be lost in the pacing or already in the reader, so both sets of
    // counts are added.
    if (new_display_thread *display = stream.get_display_thread()) {
        const new_display_thread::PaceCounts pace = display->pace_counts();
        dropped = pace.late + pace.inflight + pace.trimmed;
        if (const WZStreamParser *reader = display->parser())
            dropped += reader->counters().get_drops() + reader->counters().get_late_skips();
    }
    stream.stop_and_delete();

    int compared = 0;
    // Stops at the first picture past packet 40, for which no expected digest exists.
    for (int i = 0; i < shown.size() && shown.at(i) <= kCompared; ++i) {
        QVERIFY2(shown.at(i) >= 0, qPrintable(QString::number(shown.at(i))));
        if (i > 0)
            QVERIFY2(shown.at(i) > shown.at(i - 1), "pictures out of order");
        // The expected digest is looked up by packet number and not by position, so a dropped
        // frame does not shift the later comparisons.
        QVERIFY2(seen.at(i) == expected.at(shown.at(i)), qPrintable(QStringLiteral("picture %1").arg(shown.at(i))));
        ++compared;
    }
    QCOMPARE(shown.first(), 0);
    // Packets 0 to 40 must each be shown or dropped: 38 compared and 3 dropped just reach 41. The
    // sum may be higher, because drops after packet 40 are counted too.
    if (buffer > 0)
        QVERIFY2(compared + dropped >= kCompared + 1,
                 qPrintable(QStringLiteral("%1 shown, %2 dropped").arg(compared).arg(dropped)));
}

void TestLiveStream::errors_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("message");
    // The plus sign in the query stands for a space, and the expected message begins with a space.
    QTest::newRow("text/html page") << "error=Camera+absente" << " Camera absente";
    QTest::newRow("status 404") << "status=404" << " statut 404";
}

// What the server says comes out as an error, and no picture is kept.
void TestLiveStream::errors()
{
    QFETCH(QString, query);
    QFETCH(QString, message);
    LiveStream stream;
    QSignalSpy errors(&stream, &LiveStream::error);
    QSignalSpy pictures(&stream, &LiveStream::picture);
    stream.open(settings(query, QStringLiteral("mjpeg"), 0));
    stream.run(QSize(320, 180), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
    QCOMPARE(errors.first().value(1).toString(), message);
    QCOMPARE(pictures.count(), 0);
    QVERIFY(stream.current_image().isNull());
}

// Stopped, the thread goes, the pictures it still had queued are let go, and
// none is kept afterwards.
void TestLiveStream::stop()
{
    // Held by pointer so that the test can delete the stream itself before it returns.
    auto stream = std::make_unique<LiveStream>();
    QSignalSpy pictures(stream.get(), &LiveStream::picture);
    QSignalSpy status(stream.get(), &LiveStream::status);
    stream->open(settings(QStringLiteral("codec=h264&size=320x180&fps=25&id=15"), QStringLiteral("h264"), 300));
    stream->run(QSize(320, 180), 0);
    QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 5, 20000);
    stream->stop_and_delete();
    QVERIFY(!stream->get_display_thread());
    QVERIFY(!stream->is_running());
    QCOMPARE(status.last().value(0).toString(), QStringLiteral("disconnected"));
    const int kept = pictures.count();
    // Waits as long as the 300 ms buffer, so a picture still queued at the stop would have come
    // due by now.
    QTest::qWait(300);
    QCOMPARE(pictures.count(), kept);
    // Deleted while its thread may still end: the reaper frees what comes back.
    stream.reset();
    // The thread can outlive the stream object, so the test ends only when the reaper has finished
    // with it.
    WAIT_LIVE_VIEWS_REAPED();
}

void TestLiveStream::restart_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("created");
    QTest::addColumn<int>("skipped");
    // Reopening the same source leaves the running stream alone: the created count stays at 1 from
    // the first open, and the skipped count becomes 1.
    QTest::newRow("same source") << "codec=h264&size=320x180&fps=25&id=16" << int(LiveStream::Recreate::Skipped) << 1
                                 << 1;
    QTest::newRow("another source") << "codec=h264&size=320x180&fps=25&id=17" << int(LiveStream::Recreate::Deferred)
                                    << 2 << 0;
}

// A running paced stream is reopened only for another source, once the old one
// has gone; the pictures then come from the new one.
void TestLiveStream::restart()
{
    QFETCH(QString, second);
    QFETCH(int, outcome);
    QFETCH(int, created);
    QFETCH(int, skipped);
    LiveStream stream;
    const LiveStream::Settings first = settings(QStringLiteral("codec=h264&size=320x180&fps=25&id=16"),
                                                QStringLiteral("h264"), 300);
    const LiveStream::Settings next = settings(second, QStringLiteral("h264"), 300);
    // With nothing running there is nothing to wait for, so the caller is told to open at once.
    // recreate() only decides and counts; open() and run() remain the caller's job.
    QCOMPARE(stream.recreate(first, QSize(320, 180), 0), LiveStream::Recreate::OpenNow);
    stream.open(first);
    stream.run(QSize(320, 180), 0);
    QSignalSpy pictures(&stream, &LiveStream::picture);
    QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 3, 20000);
    // A QPointer turns null when its object is destroyed, which later shows that the old thread is
    // really gone.
    QPointer<new_display_thread> before = stream.get_display_thread();

    QSignalSpy due(&stream, &LiveStream::restart_due);
    // Connected before recreate() is called, so the deferred restart finds its handler. The
    // handler does what the caller does after OpenNow.
    connect(&stream, &LiveStream::restart_due, &stream, [&] {
        stream.open(next);
        stream.run(QSize(320, 180), 0);
    });
    QCOMPARE(int(stream.recreate(next, QSize(320, 180), 0)), outcome);
    // Counters and source key already describe the new source when recreate() returns, before
    // restart_due has led to the second open().
    QCOMPARE(stream.get_streams_created(), created);
    QCOMPARE(stream.get_streams_skipped(), skipped);
    QCOMPARE(stream.get_source_key(), LiveStream::source_key(next));
    if (outcome == int(LiveStream::Recreate::Skipped)) {
        QCOMPARE(stream.get_display_thread(), before.data());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(due.count(), 1, 10000);
    QVERIFY(before.isNull());
    QVERIFY(stream.get_display_thread());
    // Forgets the pictures of the first stream, so the three awaited next can only have come after
    // the restart.
    pictures.clear();
    QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 3, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(sim->requestCount(QStringLiteral("/wzstream")) >= 2, 5000);
    QVERIFY(sim->requests(QStringLiteral("/wzstream")).last().target.contains("id=17"));
}

// Runs after each test, also after one that failed and returned early, so a stream left running
// there does not reach into the next test.
void TestLiveStream::cleanup()
{
    WAIT_LIVE_VIEWS_REAPED();
}

// The signals and network traffic need an event loop, but no window is opened, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestLiveStream)
#include "tst_livestream.moc"
