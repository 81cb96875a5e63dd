#include "displaysink.h"
#include "frame.h"
#include "new_display_thread.h"
#include "../support/logcapture.h"

#include <QtTest>

extern "C" {
#include <libavutil/frame.h>
}

// The display thread's pacing on a simulated clock: frames released with a
// constant delay equal to the buffer, late ones dropped, jumps re-anchored,
// buffering reported; and the direct-mode paint gate. Every Frame is counted.
class TestNewDisplayThread : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void paced_delay_equals_buffer();
    void lateness_data();
    void lateness();
    void late_frames_behind_queue_data();
    void late_frames_behind_queue();
    void late_runs_data();
    void late_runs();
    void untimed_streams_data();
    void untimed_streams();
    void buffering_sequence();
    void tags_and_pause();
    void direct_mode_gate();
    void starttime_rewrite_data();
    void starttime_rewrite();
    void queue_limits_data();
    void queue_limits();
    void trim_to_key_data();
    void trim_to_key();
    void display_size_data();
    void display_size();
    void method_by_size_data();
    void method_by_size();
};

namespace {

constexpr qint64 kT0 = 1709633472000;  // 2024-03-05 10:11:12 UTC

struct Clock
{
    qint64 now = 1000000;
};

Frame *make_frame(int id, qint64 time_value, bool keyframe = false, const QString &tag = {}, bool picture = true)
{
    auto *f = new Frame;
    if (picture) {
        AVFrame *p = av_frame_alloc();
        p->format = AV_PIX_FMT_YUV420P;
        p->width = 32;
        p->height = 18;
        av_frame_get_buffer(p, 0);
        f->set_avframe(p);
        av_frame_free(&p);
    }
    f->set_width(32);
    f->set_height(18);
    f->set_codec_width(32);
    f->set_codec_height(18);
    f->set_pix_fmt(AV_PIX_FMT_YUV420P);
    f->set_frame_id(id);
    f->set_time_value(time_value);
    if (time_value >= 0)
        f->set_time_text(QDateTime::fromMSecsSinceEpoch(time_value, Qt::UTC)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                             .toUtf8()
                             .constData());
    f->set_fps(25.0);
    f->set_keyframe(keyframe);
    f->set_frametag(tag);
    return f;
}

void push(new_display_thread &d, Frame *f)
{
    QMutexLocker lock(d.queue().queue_mutex());
    d.queue().frame_queue()->push_back(f);
}

int queued(new_display_thread &d)
{
    QMutexLocker lock(d.queue().queue_mutex());
    return int(d.queue().frame_queue()->size());
}

// Runs pacing steps until the clock reaches `until`.
void run_until(new_display_thread &d, Clock &c, qint64 until)
{
    while (c.now < until)
        d.wallclock_step();
}

struct Rig
{
    Clock clock;
    new_display_thread *owned = new new_display_thread;
    new_display_thread &display = *owned;
    DisplaySink sink;
    explicit Rig(int buffer, bool paint = true)
        : sink(owned, [this] { return clock.now; }, paint)
    {
        display.set_view_name(QStringLiteral("7"));
        display.set_buffer(buffer);
        display.set_clock([this] { return clock.now; }, [this](int ms) {
            clock.now += qMax(1, ms);
            deliver();
        });
    }
    // Frames the reader appends when the clock reaches their time.
    void schedule(qint64 at, Frame *f) { pending.append({at, f}); }
    void deliver()
    {
        while (!pending.isEmpty() && pending.first().first <= clock.now) {
            Frame *f = pending.takeFirst().second;
            // As the reader does: a frame the pacing will drop is left unconverted.
            if (reader && !display.paced_frame_wanted(f->get_time_value())) {
                unwanted << f->get_frame_id();
                Frame *bare = make_frame(f->get_frame_id(), f->get_time_value(), f->get_keyframe(), {}, false);
                delete f;
                f = bare;
            }
            push(display, f);
        }
    }
    bool reader = false;
    QList<int> unwanted;
    void run_until(qint64 until)
    {
        deliver();
        ::run_until(display, clock, until);
    }
    QList<QPair<qint64, Frame *>> pending;
    // The sink outlives the display thread: it takes the Frames still queued.
    ~Rig() { delete owned; }
};

} // namespace

void TestNewDisplayThread::cleanup()
{
    QCOMPARE(Frame::live_count(), 0);
}

// Frames arriving in real time leave the display thread the buffer later.
void TestNewDisplayThread::paced_delay_equals_buffer()
{
    {
        Rig rig(500);
        QList<qint64> arrival;
        for (int i = 0; i < 50; ++i) {
            arrival << rig.clock.now + i * 40;
            rig.schedule(arrival.last(), make_frame(i + 1, kT0 + i * 40, i % 25 == 0));
        }
        rig.run_until(arrival.last() + 1000);
        QCOMPARE(rig.sink.pictures(), 50);
        for (const DisplaySink::Shown &s : rig.sink.shown) {
            const qint64 delay = s.at - arrival.at(s.frame_id - 1);
            QVERIFY2(qAbs(delay - 500) <= 40, qPrintable(QStringLiteral("frame %1 delay %2").arg(s.frame_id).arg(delay)));
        }
        QCOMPARE(rig.sink.consumed, 50);
        QCOMPARE(rig.sink.released, 50);
        QCOMPARE(rig.display.queue().get_max_list_size(), 24);
        QCOMPARE(rig.display.shown_times().get_last_keyframe_time_text(), QStringLiteral("2024-03-05 10:11:13.000"));
    }
}

void TestNewDisplayThread::lateness_data()
{
    QTest::addColumn<qint64>("advance");  // wall time from the first frame to the second
    QTest::addColumn<qint64>("delta");    // frame time from the first frame to the second
    QTest::addColumn<qint64>("delay");    // wall time from its arrival to its emission, -1 dropped
    // Lateness L = advance - 500 - delta.
    QTest::newRow("on time") << qint64(540) << qint64(40) << qint64(0);
    QTest::newRow("twice the buffer late is still sent") << qint64(1540) << qint64(40) << qint64(0);
    QTest::newRow("one more millisecond is dropped") << qint64(1541) << qint64(40) << qint64(-1);
    QTest::newRow("1000 ms early waits") << qint64(540) << qint64(1040) << qint64(1000);
    QTest::newRow("1001 ms early re-anchors") << qint64(540) << qint64(1041) << qint64(500);
    QTest::newRow("gap of 5000 ms keeps the clock") << qint64(5800) << qint64(5000) << qint64(0);
    QTest::newRow("gap of 5001 ms re-anchors") << qint64(5801) << qint64(5001) << qint64(500);
    QTest::newRow("backward jump re-anchors") << qint64(540) << qint64(-60000) << qint64(500);
}

void TestNewDisplayThread::lateness()
{
    QFETCH(qint64, advance);
    QFETCH(qint64, delta);
    QFETCH(qint64, delay);
    {
        Rig rig(500);
        const qint64 start = rig.clock.now;
        push(rig.display, make_frame(1, kT0, true));
        run_until(rig.display, rig.clock, start + advance);
        QCOMPARE(rig.sink.pictures(), 1);
        const qint64 arrival = rig.clock.now;
        // The reader is told, before converting it, whether the frame will be shown.
        QCOMPARE(rig.display.paced_frame_wanted(kT0 + delta), delay >= 0);
        push(rig.display, make_frame(2, kT0 + delta));
        run_until(rig.display, rig.clock, arrival + 2000);
        QCOMPARE(rig.display.pace_counts().late, delay < 0 ? 1 : 0);
        if (delay < 0) {
            QCOMPARE(rig.sink.pictures(), 1);
            QCOMPARE(rig.sink.consumed, 1);  // the dropped one is destroyed by the display thread
            QCOMPARE(queued(rig.display), 0);
        } else {
            QCOMPARE(rig.sink.pictures(), 2);
            QVERIFY2(qAbs(rig.sink.shown.last().at - arrival - delay) <= 20,
                     qPrintable(QString::number(rig.sink.shown.last().at - arrival)));
        }
    }
}

void TestNewDisplayThread::late_frames_behind_queue_data()
{
    // Frame times queued ahead (from the last frame sent) of a frame 40 ms after
    // the last of them, which is 2000 ms late; whether that frame is wanted.
    QTest::addColumn<QList<qint64>>("ahead");
    QTest::addColumn<bool>("wanted");
    QTest::newRow("empty queue") << QList<qint64>{} << false;
    QTest::newRow("frames in order") << QList<qint64>{40, 80, 120} << false;
    QTest::newRow("backward jump ahead re-anchors") << QList<qint64>{40, -60000, 80} << true;
    QTest::newRow("gap ahead re-anchors") << QList<qint64>{5041} << true;
    QTest::newRow("repeated time ahead") << QList<qint64>{40, 40} << true;
    QTest::newRow("frame without time ahead") << QList<qint64>{-kT0 - 10001, 40} << true;
}

// A frame the pacing would drop is told unwanted only while nothing queued ahead
// of it can move the clock's anchor.
void TestNewDisplayThread::late_frames_behind_queue()
{
    QFETCH(QList<qint64>, ahead);
    QFETCH(bool, wanted);
    {
        Rig rig(500);
        const qint64 start = rig.clock.now;
        const qint64 t1 = kT0 + 10000;
        push(rig.display, make_frame(1, t1, true));
        run_until(rig.display, rig.clock, start + 600);
        QCOMPARE(rig.sink.pictures(), 1);
        const qint64 tail = (ahead.isEmpty() ? 0 : ahead.last()) + 40;
        rig.clock.now = start + 500 + tail + 2000;
        for (int i = 0; i < ahead.size(); ++i)
            push(rig.display, make_frame(2 + i, t1 + ahead[i]));
        QCOMPARE(rig.display.paced_frame_wanted(t1 + tail), wanted);
    }
}

void TestNewDisplayThread::late_runs_data()
{
    // Frame i has the time i * 40 ms; it reaches the queue at i * arrival ms, plus
    // `lag` from frame 100 on. With `catch_up` the lagging frames come every
    // 10 ms (a reader decoding at four times the rate) until they are on time.
    QTest::addColumn<int>("arrival");
    QTest::addColumn<int>("lag");
    QTest::addColumn<bool>("catch_up");
    QTest::addColumn<int>("late");        // frames dropped as too late, -1: some
    QTest::addColumn<int>("re_anchors");  // -1: some
    QTest::newRow("keeping up") << 40 << 0 << false << 0 << 0;
    QTest::newRow("a stall caught up") << 40 << 2500 << true << 34 << 0;
    QTest::newRow("a long stall caught up fast keeps its delay") << 40 << 4000 << true << 84 << 0;
    QTest::newRow("a lag kept") << 40 << 4000 << false << 51 << 1;
    QTest::newRow("a decoder slower than the stream") << 60 << 0 << false << -1 << -1;
}

// A view that falls too far behind and stays there re-anchors on its newest
// frame and shows again at the buffer delay; one that keeps up or catches up
// is never re-anchored. The reader's question agrees with the pacing: every
// frame it left unconverted is dropped, every frame it converted is shown.
void TestNewDisplayThread::late_runs()
{
    QFETCH(int, arrival);
    QFETCH(int, lag);
    QFETCH(bool, catch_up);
    QFETCH(int, late);
    QFETCH(int, re_anchors);
    LogCapture log;
    {
        const int frames = 500;
        Rig rig(500);
        rig.reader = true;
        const qint64 start = rig.clock.now;
        QHash<int, qint64> arrived;
        for (int i = 0; i < frames; ++i) {
            qint64 at = qint64(i) * arrival;
            if (i >= 100 && lag > 0)
                at = catch_up ? qMax(at, 100 * 40 + lag + qint64(i - 100) * 10) : at + lag;
            arrived[i + 1] = start + at;
            rig.schedule(start + at, make_frame(i + 1, kT0 + qint64(i) * 40, i % 25 == 0));
        }
        rig.run_until(arrived[frames] + 1000);

        const new_display_thread::PaceCounts counts = rig.display.pace_counts();
        if (late >= 0)
            QCOMPARE(counts.late, late);
        else
            QVERIFY(counts.late > 0);
        if (re_anchors >= 0)
            QCOMPARE(counts.late_anchors, re_anchors);
        else
            QVERIFY(counts.late_anchors >= 2);
        QCOMPARE(log.count(QStringLiteral("] :: wallclock :: re-anchor after late frames for ")), counts.late_anchors);
        QCOMPARE(counts.inflight + counts.trimmed, 0);
        QCOMPARE(rig.unwanted.size(), counts.late);
        QCOMPARE(rig.sink.pictures(), frames - counts.late);
        QCOMPARE(rig.sink.consumed, frames - counts.late);  // the dropped ones are destroyed by the display thread

        // Shown at the buffer delay from its arrival: the first picture after each
        // re-anchor, and the last one when the view kept its clock.
        QList<int> resumed;
        for (int k = 1; k < rig.sink.shown.size(); ++k)
            if (rig.sink.shown[k].frame_id - rig.sink.shown[k - 1].frame_id > 1)
                resumed << k;
        if (counts.late_anchors > 0) {
            QCOMPARE(resumed.size(), counts.late_anchors);
            for (int k : resumed) {
                const DisplaySink::Shown &s = rig.sink.shown[k];
                QVERIFY2(qAbs(s.at - arrived[s.frame_id] - 500) <= 20,
                         qPrintable(QStringLiteral("frame %1: %2").arg(s.frame_id).arg(s.at - arrived[s.frame_id])));
            }
        } else {
            const DisplaySink::Shown &s = rig.sink.shown.last();
            QCOMPARE(s.frame_id, frames);
            QVERIFY2(qAbs(s.at - arrived[frames] - 500) <= 20, qPrintable(QString::number(s.at - arrived[frames])));
        }
    }
}

void TestNewDisplayThread::untimed_streams_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no Timestamp") << "none";
    QTest::newRow("repeated Timestamp") << "repeat";
}

// Without time stamps, or with one repeated, every picture is still shown, at the stream's rate.
void TestNewDisplayThread::untimed_streams()
{
    QFETCH(QString, kind);
    {
        Rig rig(400);
        for (int i = 0; i < 20; ++i)
            rig.schedule(rig.clock.now + i * 40, make_frame(i + 1, kind == "none" ? -1 : kT0));
        rig.run_until(rig.clock.now + 3000);
        QCOMPARE(rig.sink.pictures(), 20);
        for (int i = 1; i < 20; ++i) {
            const qint64 step = rig.sink.shown[i].at - rig.sink.shown[i - 1].at;
            QVERIFY2(step >= 20 && step <= 60, qPrintable(QStringLiteral("%1: %2").arg(i).arg(step)));
        }
    }
}

// Buffering after a stalled stream: 0, 25, 50, 75 %, then the first frame ends it.
void TestNewDisplayThread::buffering_sequence()
{
    {
        Rig rig(500);
        rig.display.set_watchdogs(2000, 30000);
        push(rig.display, make_frame(1, kT0, true));
        run_until(rig.display, rig.clock, rig.clock.now + 600);
        QCOMPARE(rig.sink.buffering, (QStringList{"on 0", "off 100"}));
        // Silence: the watchdog restarts the stream and the clock is let go.
        run_until(rig.display, rig.clock, rig.clock.now + 2500);
        rig.sink.buffering.clear();
        for (int k = 0; k < 4; ++k) {
            run_until(rig.display, rig.clock, rig.clock.now + 210);
            push(rig.display, make_frame(2 + k, kT0 + 3000 + k * 40));
        }
        run_until(rig.display, rig.clock, rig.clock.now + 1000);
        QCOMPARE(rig.sink.buffering, (QStringList{"on 0", "on 25", "on 50", "on 75", "off 100"}));
        QCOMPARE(rig.sink.pictures(), 5);
    }
}

// A pause marker is never shown; a "noobjects" tag is shown at once with its text.
void TestNewDisplayThread::tags_and_pause()
{
    {
        Rig rig(500);
        const qint64 start = rig.clock.now;
        push(rig.display, make_frame(1, kT0, true));
        push(rig.display, make_frame(2, kT0 + 40, false, QStringLiteral("PAUSE")));
        push(rig.display, make_frame(3, kT0 + 5000, false, QStringLiteral("noobjects")));
        rig.run_until(start + 700);
        QCOMPARE(rig.sink.pictures(), 2);
        QCOMPARE(rig.sink.shown.last().frame_id, 3);
        QVERIFY(rig.sink.shown.last().at - start < 600);  // not paced on its time
        QCOMPARE(rig.sink.errors, QStringList{"2024-03-05 10:11:17.000|NO ACTIVITY"});
        QCOMPARE(rig.sink.consumed, 3);
    }
}

// Direct mode: after a picture the view must paint; 30 frames are dropped, the 31st goes through.
void TestNewDisplayThread::direct_mode_gate()
{
    Rig rig(0, false);
    AVBufferRef *pixels = av_buffer_alloc(64);
    auto send = [&](int id, int w) {
        rig.display.forward_direct_picture(pixels->data, 16, QStringLiteral("t%1").arg(id), QString(), false, id, w,
                                           w, 25.0, QString(), id == 1, av_buffer_ref(pixels));
    };
    send(0, new_display_thread::PlaceholderSize);  // a placeholder leaves the view ready
    send(1, 4);
    for (int id = 2; id <= 32; ++id)
        send(id, 4);
    QCOMPARE(rig.sink.shown.size(), 3);
    QCOMPARE(rig.sink.shown[1].frame_id, 1);
    QCOMPARE(rig.sink.shown[2].frame_id, 32);
    rig.display.get_duration(0);
    send(33, 4);
    QCOMPARE(rig.sink.shown.last().frame_id, 33);
    QCOMPARE(av_buffer_get_ref_count(pixels), 1);  // every reference handed over was released
    av_buffer_unref(&pixels);
    QCOMPARE(rig.display.shown_times().get_last_keyframe_time_text(), QStringLiteral("t1"));
}

void TestNewDisplayThread::starttime_rewrite_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("time_text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("item between two others")
        << "/playback?cam=2&starttime=20240101000000&endtime=x" << "2024-03-05 10:11:12.345"
        << "/playback?cam=2&starttime=20240305101112&endtime=x";
    QTest::newRow("no starttime item") << "/playback?cam=2" << "2024-03-05 10:11:12.345" << "/playback?cam=2";
    QTest::newRow("nothing shown yet") << "/playback?starttime=1" << "" << "/playback?starttime=1";
    QTest::newRow("unreadable time") << "/playback?starttime=1" << "REPLAY" << "/playback?starttime=1";
}

void TestNewDisplayThread::starttime_rewrite()
{
    QFETCH(QString, request);
    QFETCH(QString, time_text);
    QFETCH(QString, expected);
    QCOMPARE(ShownTimes::rewrite_starttime(request, time_text), expected);
}

void TestNewDisplayThread::queue_limits_data()
{
    QTest::addColumn<double>("fps");
    QTest::addColumn<int>("buffer");
    QTest::addColumn<int>("max_list");
    QTest::addColumn<int>("target");
    QTest::newRow("25 fps, 500 ms") << 25.0 << 500 << 24 << 4;
    QTest::newRow("2 fps, 500 ms") << 2.0 << 500 << 3 << 1;
    QTest::newRow("60 fps, 3000 ms") << 60.0 << 3000 << 200 << 40;
}

void TestNewDisplayThread::queue_limits()
{
    QFETCH(double, fps);
    QFETCH(int, buffer);
    QFETCH(int, max_list);
    QFETCH(int, target);
    QCOMPARE(FrameQueue::max_list_size_for(fps, buffer), max_list);
    QCOMPARE(FrameQueue::buffering_target_for(max_list), target);
}

void TestNewDisplayThread::trim_to_key_data()
{
    QTest::addColumn<QList<int>>("keys");  // positions of the key packets among 40
    QTest::addColumn<int>("front");        // the packet at the front once trimmed
    QTest::addColumn<int>("trimmed");
    QTest::newRow("no key packet: the oldest, one by one") << QList<int>{} << 16 << 16;
    QTest::newRow("a key packet within the excess, none after") << QList<int>{10} << 16 << 16;
    QTest::newRow("a key packet beyond the excess: all before it") << QList<int>{30} << 30 << 30;
    QTest::newRow("the first of two") << QList<int>{5, 20} << 20 << 20;
}

// A queue of packets over its limit loses its oldest ones up to a key packet,
// where decoding can start again, rather than one at a time.
void TestNewDisplayThread::trim_to_key()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, front);
    QFETCH(int, trimmed);
    Rig rig(500);
    // The first picture sent sets the limit: 25 fps and 500 ms give 24.
    push(rig.display, make_frame(1, kT0, true));
    rig.run_until(rig.clock.now + 600);
    QCOMPARE(rig.display.queue().get_max_list_size(), 24);
    const QByteArray packet(64, '\1');
    for (int i = 0; i < 40; ++i) {
        Frame *f = make_frame(100 + i, kT0 + 40 + i * 40, keys.contains(i), {}, false);
        f->set_raw_data(packet.constData(), int(packet.size()));
        f->set_keyframe(keys.contains(i));
        push(rig.display, f);
    }
    rig.display.trim_queue();
    QVERIFY(queued(rig.display) <= 24);
    QCOMPARE(queued(rig.display), 40 - trimmed);
    QCOMPARE(rig.display.queue().front()->get_frame_id(), 100 + front);
    QCOMPARE(rig.display.pace_counts().trimmed, trimmed);
}

void TestNewDisplayThread::display_size_data()
{
    QTest::addColumn<QList<int>>("first");   // width, height, zoom
    QTest::addColumn<QList<int>>("second");
    QTest::addColumn<QString>("scaler");     // the scaler's geometry afterwards
    QTest::newRow("wanted size") << QList<int>{640, 360, 0} << QList<int>{} << "1920x1080->640x360";
    QTest::newRow("zoom 2") << QList<int>{640, 360, 2} << QList<int>{} << "1920x1080->1280x720";
    QTest::newRow("zoom 4 stops at the source") << QList<int>{640, 360, 4} << QList<int>{} << "1920x1080->1920x1080";
    QTest::newRow("3 pixels or less: nothing") << QList<int>{640, 360, 0} << QList<int>{643, 357, 0}
                                               << "1920x1080->640x360";
    QTest::newRow("4 pixels: rebuilt") << QList<int>{640, 360, 0} << QList<int>{644, 360, 0} << "1920x1080->644x360";
}

// In direct mode a new wanted size sets the scaler up at once for the recorded source.
void TestNewDisplayThread::display_size()
{
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, second);
    QFETCH(QString, scaler);
    Rig rig(0);
    rig.display.set_display_size(first[0], first[1], false, first[2]);
    rig.display.setup_scaler(1920, 1080, AV_PIX_FMT_YUV420P);
    if (!second.isEmpty())
        rig.display.set_display_size(second[0], second[1], false, second[2]);
    const QString diagnostics = rig.display.get_diagnostics();
    QVERIFY2(diagnostics.contains(" scaler=" + scaler + " "), qPrintable(diagnostics));
}

void TestNewDisplayThread::method_by_size_data()
{
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<int>("quality");  // set_video_quality; -1: none set
    QTest::addColumn<QString>("flags");
    QTest::newRow("wall tile: area") << QSize(480, 270) << 1024 << "q=32 ";
    QTest::newRow("800x600 (480,000 px): area whatever the quality") << QSize(800, 600) << 4 << "q=32 ";
    QTest::newRow("1280x720: area whatever the quality") << QSize(1280, 720) << 4 << "q=32 ";
    QTest::newRow("full screen: the quality") << QSize(1920, 1080) << 4 << "q=4 ";
    QTest::newRow("full screen without quality: spline") << QSize(1920, 1080) << -1 << "q=1024 ";
}

// The conversion method follows the shown size: the cheap area averaging for
// the pictures of a wall, the configured quality from full HD up.
void TestNewDisplayThread::method_by_size()
{
    QFETCH(QSize, shown);
    QFETCH(int, quality);
    QFETCH(QString, flags);
    LogCapture log;
    Rig rig(0);
    if (quality != -1)
        rig.display.set_video_quality(quality);
    rig.display.set_display_size(shown.width(), shown.height(), false, 0);
    rig.display.setup_scaler(1920, 1080, AV_PIX_FMT_YUV420P);
    const QString line = QStringLiteral("setup scaler :: src 1920x1080 -> dst %1x%2 ar=0 ")
                             .arg(shown.width())
                             .arg(shown.height())
        + flags;
    QVERIFY2(log.has(line), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestNewDisplayThread)
#include "tst_new_display_thread.moc"
