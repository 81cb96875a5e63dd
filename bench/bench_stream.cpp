// The live reader path against the ffmpeg tool reading the same address of the
// simulated recorder (its own multipart reader, the parts labelled as JPEG for
// it), for its 1080p25 H.264 of ordinary bit rate (4 Mbit/s) and its MJPEG:
//  - CPU per shown frame of a whole unbuffered view shown at 1920x1080 (receive,
//    frame, decode, convert to BGRA, the canvas's copy and paint), one view per
//    process, against ffmpeg reading, decoding and converting the same stream to
//    BGRA on one thread;
//  - time to the first picture after connecting, against ffmpeg with its probing
//    tuned down (-probesize 32 -analyzeduration 0) decoding and converting the
//    first picture of the same stream (the key picture it reads while probing,
//    which "-fflags nobuffer" would drop), less the start of its program: the
//    same command on a one-picture generated source of its own.
// Runs are interleaved (view, ffmpeg, view, ffmpeg ...); medians and ranges of
// the pairs are printed with their ratios against their goals. CPU figures are
// processor time, yet on a loaded machine they still rise with cache and core
// sharing: compare the ratios. Views are the program's overlay windows on a
// private X server.
//   bench_stream [--cpus N] [--pairs K] [seconds=5]
#include "benchutil.h"
#include "korvanesim.h"
#include "livebench.h"
#include "new_display_thread.h"
#include "simvideostream.h"
#include "wzstreamparser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/log.h>
}

using namespace benchutil;
using namespace livebench;

namespace {

// The reader in direct mode, the view replaced by a sink that paints at once:
// time to its first picture.
double reader_first_ms(quint16 port, const QString &request)
{
    auto *display = new new_display_thread;
    display->set_view_name("bench");
    display->set_buffer(0);
    std::atomic<int> pictures{0};
    std::atomic<qint64> first_ns{-1};
    QElapsedTimer t;
    QObject::connect(
        display, &new_display_thread::set_display_frame, display,
        [&, display](uint8_t *, int, int w, int, QString, QString, bool, int, double, bool, AVBufferRef *) {
            if (w <= 0)
                return;
            if (pictures.fetch_add(1) == 0)
                first_ns.store(t.nsecsElapsed());
            display->security_unlock_display();
        },
        Qt::DirectConnection);
    QObject::connect(
        display, &new_display_thread::release_display_buf, display,
        [](AVBufferRef *b) {
            if (b)
                av_buffer_unref(&b);
        },
        Qt::DirectConnection);
    display->init_stream_parser(StreamAddress("http", "127.0.0.1", QString::number(port), request), QString(), false,
                                {}, {}, false, {});
    t.start();
    display->start_stream_parser();
    while (pictures.load() < 1 && t.elapsed() < 30000)
        QThread::msleep(2);
    const double first = first_ns.load() / 1e6;
    delete display;
    QCoreApplication::sendPostedEvents();
    return first;
}

// ffmpeg reading the recorder's address with its probing tuned down, stopping at
// the first picture decoded and converted: wall time less that of the same
// command on a generated one-picture source (its start-up and set-up).
double ffmpeg_first_ms(int port, const QString &path, const QString &codec)
{
    const QStringList head{"ffmpeg", "-hide_banner", "-nostats", "-nostdin", "-probesize", "32", "-analyzeduration", "0",
                           "-threads", "1"};
    const QStringList tail{"-frames:v", "1", "-pix_fmt", "bgra", "-f", "null", "-"};
    const Command whole = run(head + url_input(port, path, codec) + tail);
    const Command idle = run(head + QStringList{"-f", "lavfi", "-i", "color=size=16x16:rate=25"} + tail);
    if (!whole.ok() || !idle.ok())
        fprintf(stderr, "ffmpeg: %s\n", whole.err.right(300).constData());
    return (whole.wall - idle.wall) * 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    Options o = options(argc, argv);
    const int pairs = o.pairs;
    argc = o.argc();
    argv = o.argv();
    set_platform(argc, argv);
    QApplication app(argc, argv);
    int code = 0;
    if (view_main(argc, argv, &code))
        return code;
    const std::unique_ptr<XServer> xserver = start_display();
    if (!xserver)
        return 1;
    av_log_set_level(AV_LOG_ERROR);
    print_machine();
    const int seconds = o.argc() > 1 ? qMax(1, atoi(o.argv()[1])) : 5;
    const std::unique_ptr<KorvaneSim> sim = start_recorder();
    if (!sim)
        return 1;
    const int port = sim->httpPort();
    struct Case
    {
        const char *label, *codec;
    } cases[] = {{"H.264 1080p", "h264"}, {"MJPEG 1080p", "jpeg"}};
    printf("1080p25 streams of the simulated recorder, one view shown at 1920x1080; %d pairs of %d s runs\n", pairs,
           seconds);
    Series v;
    for (const Case &c : cases) {
        const QString codec = QLatin1String(c.codec);
        const std::string k = c.label;
        // The recorder encodes its pattern at the first request: before the figures.
        reader_first_ms(port, request(1, codec));
        for (int pair = 0; pair < pairs; ++pair) {
            const ViewRun view = view_process(1, 1920, 1080, 0, seconds, port, 0, codec);
            const double ff = ffmpeg_ms_per_frame(url_input(port, request(2, codec), codec), "format=bgra", 25 * seconds);
            const double first = reader_first_ms(port, request(3, codec));
            const double ff_first = ffmpeg_first_ms(port, request(4, codec), codec);
            // A failed run is told and left out; the other pairs still count.
            if (view.cpu <= 0 || ff <= 0 || first <= 0) {
                printf("pair %d %-12s FAILED (view %.3f, ffmpeg %.3f ms/frame, first picture %.1f ms)\n", pair + 1,
                       c.label, view.cpu, ff, first);
                continue;
            }
            v.add(k + " view", view.cpu);
            v.add(k + " ffmpeg", ff);
            v.add(k + " first", first);
            v.add(k + " ffmpeg first", ff_first);
            printf("pair %d %-12s view %.3f ms/frame (%.2f fps), ffmpeg %.3f ms/frame, ratio %.3f; first picture "
                   "%.1f ms, ffmpeg %.1f ms\n",
                   pair + 1, c.label, view.cpu, view.fps, ff, view.cpu / ff, first, ff_first);
            fflush(stdout);
        }
    }
    printf("\nmedians (ranges) of %d pairs\n", pairs);
    bool met = true;
    for (const Case &c : cases) {
        const std::string k = c.label;
        met = print_ratio(qPrintable(QStringLiteral("%1: whole view / ffmpeg decode+convert (CPU per frame)")
                                         .arg(QLatin1String(c.label))),
                          v.of(k + " view"), v.of(k + " ffmpeg"), v.ratio(k + " ratio", k + " view", k + " ffmpeg"), 1.10,
                          true, "ms")
           && met;
        met = print_ratio(qPrintable(QStringLiteral("%1: first picture / ffmpeg's first picture decoded+converted")
                                         .arg(QLatin1String(c.label))),
                          v.of(k + " first"), v.of(k + " ffmpeg first"),
                          v.ratio(k + " first ratio", k + " first", k + " ffmpeg first"), 1.0, true, "ms", "%.1f")
           && met;
    }
    return met ? 0 : 1;
}
