/*
 * Checks that what a canvas counts, starts and hands out is given back exactly once, from its
 * creation to after its deletion. Streams come from one simulated recorder that all tests share,
 * while the count of live canvases sits in a process-wide singleton. Because of that shared state,
 * init() insists on a count of zero and cleanup() waits until the views of the finished test are
 * reaped. Display threads may outlive their canvas, so the tests follow them with guarded pointers
 * and let the event loop run until they are gone. Buffers and frames are followed by counters
 * instead, some of them handed over from a plain thread that plays the stream reader.
 */
#include "../support/livereaped.h"
#include "canvasfixtures.h"
#include "displaythreadhandback.h"
#include "frame.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "new_display_thread.h"
#include "simvideostream.h"
#include "wzstreamparser.h"

#include <QtTest>

#include <memory>
#include <thread>

using namespace fixtures;

class TestCanvasLifecycle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void kiosk_limit_on_fifth_canvas();
    void live_count_leaves_once();
    void view_id_from_request_data();
    void view_id_from_request();
    void recreation_data();
    void recreation();
    void picture_in_flight_released_once_data();
    void picture_in_flight_released_once();
    void handed_back_after_the_canvas_is_gone();
    void teardown_leaves_a_stalled_reader_behind();

private:
    // A canvas set to the simulator's address but not shown or painted yet. The tests grab() it to
    // start the stream, so they decide when that happens.
    std::unique_ptr<Canvas> stream_canvas(const QString &request, const QString &codec, int buffer);
    std::unique_ptr<KorvaneSim> sim;
};

void TestCanvasLifecycle::initTestCase()
{
    KorvaneSim::Options options;
    options.https = false;
    // One recorder for the whole run; each canvas picks its stream by the request it is given.
    sim = std::make_unique<KorvaneSim>(options);
    SimVideoStream::install(*sim);
    QVERIFY2(sim->start(), qPrintable(sim->errorString()));
}

void TestCanvasLifecycle::init()
{
    // The singleton outlives the tests, so kiosk mode set by one would still hold in the next. A
    // count other than zero means an earlier canvas was not counted out.
    Http_singleton::instance()->set_kiosk_mode(false);
    QCOMPARE(Http_singleton::instance()->get_canvas_count(), 0);
}

void TestCanvasLifecycle::cleanup()
{
    // Whatever a test left behind ends, and every frame it made is freed.
    WAIT_LIVE_VIEWS_REAPED();
}

std::unique_ptr<Canvas> TestCanvasLifecycle::stream_canvas(const QString &request, const QString &codec,
                                                           int buffer)
{
    auto canvas = std::make_unique<Canvas>();
    reconfigure(*canvas, [&](ViewConfig &c) {
        c.setup_stream(StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                     QString::number(sim->httpPort()), request),
                       QStringLiteral("-1"));
        c.codec = codec;
        c.buffer_size_in_ms = buffer;
        c.text_overlay = true;
    });
    canvas->resize(320, 180);
    return canvas;
}

// With a limit of 4, the fifth canvas is counted at first and refused at its fifth paint. The
// refusal takes it out of the count, from 5 to 4, so deleting it later must not take it out again.
void TestCanvasLifecycle::kiosk_limit_on_fifth_canvas()
{
    Http_singleton *context = Http_singleton::instance();
    context->set_kiosk_mode(true);
    context->set_cameras_limit(4);
    std::vector<std::unique_ptr<Canvas>> views;
    for (int i = 0; i < 5; ++i) {
        views.push_back(std::make_unique<Canvas>());
        // No stream is wanted: the limit is checked on painting alone.
        views.back()->run_control()->set_stream_start(false);
        views.back()->resize(160, 90);
    }
    QCOMPARE(context->get_canvas_count(), 5);
    Canvas *fifth = views.back().get();

    // Four initial repaints are deferred; the fifth refuses the view.
    for (int i = 0; i < 4; ++i) {
        fifth->grab();
        QCOMPARE(fifth->status().get_error_text(), QString());
        QCOMPARE(context->get_canvas_count(), 5);
    }
    fifth->grab();
    QCOMPARE(fifth->status().get_error_text(), QStringLiteral("VIDEO DISPLAY LIMITED"));
    QCOMPARE(fifth->status().get_timestamp(), QStringLiteral("NO VIDEO"));
    QCOMPARE(context->get_canvas_count(), 4);
    // A refused view must not have started a display thread.
    QVERIFY(!fifth->live_stream()->get_display_thread());

    // The refused view has left the count already: deleting it changes nothing.
    views.pop_back();
    QCOMPARE(context->get_canvas_count(), 4);
    // Within the limit a view is not deferred.
    views.front()->grab();
    QCOMPARE(views.front()->status().get_error_text(), QString());
    views.clear();
    QCOMPARE(context->get_canvas_count(), 0);
}

// Ending, starting and deleting may each be asked for more than once, but a canvas is worth one in
// the count at most. The count goes 2, 1 after the first view ends, 2 when it starts again, 1 when
// it is deleted, and 0 when the second ends.
void TestCanvasLifecycle::live_count_leaves_once()
{
    Http_singleton *context = Http_singleton::instance();
    auto first = std::make_unique<Canvas>();
    auto second = std::make_unique<Canvas>();
    QCOMPARE(context->get_canvas_count(), 2);
    QSignalSpy status(first.get(), &Canvas::send_status_message);
    first->run_control()->set_stream_ended(true);
    first->run_control()->set_stream_ended(true);
    // Both calls send their status message; just the first one lowers the count.
    QCOMPARE(status.count(), 2);
    QCOMPARE(context->get_canvas_count(), 1);
    first->run_control()->set_ending();
    QCOMPARE(context->get_canvas_count(), 1);
    // Started again, it counts again, once.
    first->run_control()->set_stream_start(true);
    first->run_control()->set_stream_start(true);
    QCOMPARE(context->get_canvas_count(), 2);
    first.reset();
    QCOMPARE(context->get_canvas_count(), 1);
    second->run_control()->set_stream_ended(true);
    // Already counted out by its end, so the deletion leaves zero and does not go below it.
    second.reset();
    QCOMPARE(context->get_canvas_count(), 0);
}

// The view's id is read from the request's item named exactly id. Names that merely end in it,
// such as camid or session_id, must not match, and the same goes for noonlyobjframes.
void TestCanvasLifecycle::view_id_from_request_data()
{
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("motion");
    QTest::newRow("id item") << "" << "/stream?profile=2&id=12&wzmultipart=1" << "12" << false;
    // The new id replaces the 7, while the suffix that marks the copy is kept.
    QTest::newRow("full-screen copy") << "7 - fullscreen" << "/stream?profile=2&id=12" << "12 - fullscreen" << false;
    QTest::newRow("first item") << "" << "/stream?id=12" << "12" << false;
    QTest::newRow("camid is not id") << "" << "/stream?profile=1&camid=3" << "" << false;
    QTest::newRow("session_id is not id") << "" << "/stream?session_id=a1b2c3d4e5f6&id=8" << "8" << false;
    QTest::newRow("onlyobjframes in another name") << "" << "/stream?id=4&noonlyobjframes=1" << "4" << false;
    // A request without an id clears the old one: 9 does not survive.
    QTest::newRow("no id") << "9" << "/stream?profile=2" << "" << false;
    QTest::newRow("object frames only") << "" << "/stream?profile=1&id=4&onlyobjframes=1" << "4" << true;
}

void TestCanvasLifecycle::view_id_from_request()
{
    QFETCH(QString, previous);
    QFETCH(QString, request);
    QFETCH(QString, id);
    QFETCH(bool, motion);
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) {
        c.set_plugin_id(previous);
        c.set_request(request);
    });
    QSignalSpy status(&canvas, &Canvas::send_status_message);
    // Starting the view is what reads the request; the configuration is checked after it.
    start_fed(&canvas, 160, 90);
    QCOMPARE(canvas.config().plugin_id, id);
    QCOMPARE(canvas.config().motion_mode, motion);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.first().first().toString(), QStringLiteral("connecting"));
    QVERIFY(canvas.live_stream()->get_display_thread());
    QVERIFY(!canvas.live_stream()->get_display_thread()->parser()); // the player feeds it: no reader
}

// The counts are totals that include the first start. A kept thread gives 1 created and 1 skipped,
// a second one 2 created and 0 skipped.
void TestCanvasLifecycle::recreation_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("buffer");
    QTest::addColumn<bool>("new_request");
    QTest::addColumn<int>("created");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QString>("key_end");
    QTest::newRow("paced, same source: kept") << "h264" << 500 << false << 1 << 1 << "buf=500";
    QTest::newRow("paced, new source: re-created") << "h264" << 500 << true << 2 << 0 << "buf=500";
    // The buffer of 1000 is not used for MJPEG: its key ends in buf=0, as for a stream without a
    // buffer. The capitals check that the codec name is matched whatever its case.
    QTest::newRow("direct MJPEG, same source: re-created") << "MJPEG" << 1000 << false << 2 << 0 << "buf=0";
    QTest::newRow("direct without buffer, same source: re-created") << "h264" << 0 << false << 2 << 0 << "buf=0";
}

// A display thread and its reader are made again only when the source key
// changes, except in direct mode, whose thread never runs its own loop.
void TestCanvasLifecycle::recreation()
{
    QFETCH(QString, codec);
    QFETCH(int, buffer);
    QFETCH(bool, new_request);
    QFETCH(int, created);
    QFETCH(int, skipped);
    QFETCH(QString, key_end);
    // The recorder calls the codec jpeg, the canvas setting calls it MJPEG.
    const QString wire = codec.toLower() == QLatin1String("mjpeg") ? QStringLiteral("jpeg") : QStringLiteral("h264");
    auto canvas = stream_canvas(QStringLiteral("/wzstream?codec=%1&size=320x180&id=5").arg(wire), codec, buffer);
    QSignalSpy ready(canvas.get(), &Canvas::stream_ready);
    QSignalSpy status(canvas.get(), &Canvas::send_status_message);
    canvas->show();
    canvas->grab();
    QCOMPARE(canvas->live_stream()->get_streams_created(), 1);
    QVERIFY(ready.wait(10000));
    // A QPointer turns null when its thread object is deleted, which is how the test sees the old
    // one go.
    QPointer<new_display_thread> first = canvas->live_stream()->get_display_thread();
    QVERIFY(first);

    // Just the id changes, 5 to 6, which is enough for another source key.
    if (new_request)
        reconfigure(*canvas, [&](ViewConfig &c) {
            c.set_request(QStringLiteral("/wzstream?codec=%1&size=320x180&id=6").arg(wire));
        });
    canvas->run_control()->set_stream_start(true);
    canvas->grab();
    QCOMPARE(canvas->live_stream()->get_streams_created(), created);
    QCOMPARE(canvas->live_stream()->get_streams_skipped(), skipped);
    QVERIFY(canvas->live_stream()->get_source_key().endsWith(key_end));
    if (skipped) {
        // Kept means the very same object, not an equal one.
        QCOMPARE(canvas->live_stream()->get_display_thread(), first.data());
    } else {
        // The old thread ends in its own time, and the new one may appear later still, so both are
        // waited for.
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->live_stream()->get_display_thread(), 10000);
        // At least connecting, disconnected, connecting: one connecting for each of the two
        // threads.
        QVERIFY(status.count() >= 3);
        QCOMPARE(status.at(0).first().toString(), QStringLiteral("connecting"));
        QVERIFY(status.contains(QVariantList{QStringLiteral("disconnected")}));
        QCOMPARE(status.count(QVariantList{QStringLiteral("connecting")}), 2);
    }
    // Pictures keep arriving from the thread that runs now.
    ready.clear();
    canvas->run_control()->set_stream_start(true);
    QTRY_VERIFY_WITH_TIMEOUT(canvas->status().get_timestamp() != QString(), 10000);
}

void TestCanvasLifecycle::picture_in_flight_released_once_data()
{
    QTest::addColumn<bool>("delete_first");
    QTest::newRow("delivered to the canvas") << false;
    QTest::newRow("canvas deleted with the picture in flight") << true;
}

// A picture sent from the reader's thread carries one reference; it is
// released once, whether the canvas still lives when the hand-over arrives.
void TestCanvasLifecycle::picture_in_flight_released_once()
{
    QFETCH(bool, delete_first);
    // A silent transfer keeps the reader running; the test sends the picture itself.
    auto canvas = stream_canvas(QStringLiteral("/wzstream?codec=jpeg&stall=0&id=9"), QStringLiteral("mjpeg"), 0);
    canvas->grab();
    new_display_thread *display = canvas->live_stream()->get_display_thread();
    QVERIFY(display);

    // Raised when the buffer is really freed. The counter is a local, so the buffer has to be gone
    // before the test returns; the final checks see to that.
    int frees = 0;
    const QByteArray bytes = quadrants(320, 180, 320 * 4);
    AVBufferRef *buf = CountedBuffer::make(bytes, &frees);
    // The call has to come from a thread other than the canvas's, or the picture would not have to
    // cross between threads.
    std::thread reader([&]() {
        display->forward_direct_picture(buf->data, 320 * 4, QStringLiteral("2026-12-26 10:00:00.000"), QString(),
                                        false, 1, 320, 180, 25.0, QString(), true, buf);
    });
    reader.join();
    // No event loop has run since the call, so the picture is still on its way and its reference
    // still held.
    QCOMPARE(frees, 0);
    if (delete_first) {
        // Deleted before an event could be handled: the picture now has no receiver, and must be
        // freed all the same.
        canvas.reset();
    } else {
        QTRY_COMPARE(canvas->live_stream()->get_buffers_released(), 1u);
        const QImage shot = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The 320 x 180 picture splits at (160, 90): one sample is from the top left quarter, the
        // other from the bottom right. The alpha byte of an RGB32 image carries no meaning, so it
        // is set before comparing.
        QCOMPARE(shot.pixel(40, 40) | 0xff000000, kRed);
        QCOMPARE(shot.pixel(280, 140) | 0xff000000, kWhite);
        canvas.reset();
    }
    QTRY_COMPARE(frees, 1);
    // Leaves time for a second release, which the repeated check would then show.
    QTest::qWait(100);
    QCOMPARE(frees, 1);
}

// A reader still ending when its canvas goes hands back its last picture and
// frame to nobody: both are freed on its thread, not left queued for an event
// loop that may not turn again (an application quitting).
void TestCanvasLifecycle::handed_back_after_the_canvas_is_gone()
{
    auto canvas = stream_canvas(QStringLiteral("/wzstream?codec=jpeg&stall=0&id=10"), QStringLiteral("mjpeg"), 0);
    canvas->grab();
    QPointer<new_display_thread> display = canvas->live_stream()->get_display_thread();
    QVERIFY(display && display->parser() && display->parser()->isRunning());
    canvas.reset();
    // The reader was still running, so the display thread object has to outlive the canvas; the
    // emits below go through it.
    QVERIFY(display);

    int frees = 0;
    AVBufferRef *buf = CountedBuffer::make(quadrants(320, 180, 320 * 4), &frees);
    // Taken before the new Frame is made, so an equal count afterwards means that this frame was
    // deleted.
    const int frames = Frame::live_count();
    std::thread reader([&]() {
        emit display->release_display_buf(buf);
        emit display->delete_consumed_frame(new Frame);
    });
    reader.join();
    // Compared straight after the join with no event loop in between: a release that had merely
    // been queued would still read 0 here.
    QCOMPARE(frees, 1);
    QCOMPARE(Frame::live_count(), frames);
}

// A reader stuck in a silent transfer does not hold the GUI thread: the canvas
// goes at once and its display thread follows once the reader has ended.
void TestCanvasLifecycle::teardown_leaves_a_stalled_reader_behind()
{
    // Unlike the streams with stall=0, this one delivers pictures first, since stream_ready has to
    // fire before the reader gets stuck.
    auto canvas = stream_canvas(QStringLiteral("/wzstream?codec=h264&size=320x180&stall=5&id=8"),
                                QStringLiteral("h264"), 500);
    QSignalSpy ready(canvas.get(), &Canvas::stream_ready);
    canvas->show();
    canvas->grab();
    QVERIFY(ready.wait(10000));
    QPointer<new_display_thread> display = canvas->live_stream()->get_display_thread();
    QVERIFY(display && display->parser() && display->parser()->isRunning());
    canvas.reset();
    // The canvas leaves the count within its deletion, without waiting for the thread.
    QCOMPARE(Http_singleton::instance()->get_canvas_count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(display.isNull(), 15000);
}

// Runs init() and cleanup() around each data row as well, so the count is checked and views are
// reaped between rows.
QTEST_MAIN(TestCanvasLifecycle)
#include "tst_canvaslifecycle.moc"
