// The live reader path against the ffmpeg tool reading the same address of the
// simulated recorder (its own multipart reader, the parts labelled as JPEG for
// it), for its 1080p25 H.264 of ordinary bit rate (4 Mbit/s) and its MJPEG:
//  - CPU per shown frame of a whole unbuffered view shown at 1920x1080 (receive,
//    frame, decode, convert to BGRA, the canvas's copy and paint), one view per
//    process, against ffmpeg reading, decoding and converting the same stream to
//    BGRA on one thread;
//  - time to the first picture after connecting, against ffmpeg with its probing
//    tuned down (-probesize 32 -analyzeduration 0 -fflags nobuffer), less the
//    start of its program (the time of "ffmpeg -version").
// Runs are interleaved (view, ffmpeg, view, ffmpeg ...); the medians of the pairs
// are printed with their ratios. CPU figures are processor time, yet on a loaded
// machine they still rise with cache and core sharing: compare the ratios.
// Views are the program's overlay windows on a private X server.
//   bench_stream [pairs=5] [seconds=5]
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
// the first picture: wall time less that of starting the program.
double ffmpeg_first_ms(int port, const QString &path, const QString &codec)
{
    QStringList args{"-hide_banner", "-nostats", "-probesize", "32", "-analyzeduration", "0", "-fflags", "nobuffer",
                     "-threads", "1"};
    args << url_input(port, path, codec) << "-frames:v" << "1" << "-pix_fmt" << "bgra" << "-f" << "null" << "-";
    QElapsedTimer t;
    t.start();
    QProcess q;
    q.start("ffmpeg", args);
    q.waitForFinished(60000);
    const double whole = t.nsecsElapsed() / 1e6;
    t.restart();
    QProcess v;
    v.start("ffmpeg", {"-hide_banner", "-version"});
    v.waitForFinished(60000);
    return whole - t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    set_platform(argc, argv);
    QApplication app(argc, argv);
    int code = 0;
    if (view_main(argc, argv, &code))
        return code;
    const std::unique_ptr<XServer> xserver = start_display();
    if (!xserver)
        return 1;
    av_log_set_level(AV_LOG_ERROR);
    const int pairs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    const int seconds = argc > 2 ? qMax(1, atoi(argv[2])) : 5;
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
    std::map<std::string, std::vector<double>> v;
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
            v[k + " view"].push_back(view.cpu);
            v[k + " ffmpeg"].push_back(ff);
            v[k + " ratio"].push_back(view.cpu / ff);
            v[k + " first"].push_back(first);
            v[k + " ffmpeg first"].push_back(ff_first);
            v[k + " first ratio"].push_back(first / qMax(0.1, ff_first));
            printf("pair %d %-12s view %.3f ms/frame (%.2f fps), ffmpeg %.3f ms/frame, ratio %.3f; first picture "
                   "%.1f ms, ffmpeg %.1f ms\n",
                   pair + 1, c.label, view.cpu, view.fps, ff, view.cpu / ff, first, ff_first);
            fflush(stdout);
        }
    }
    printf("\nmedians of %d pairs\n%-12s %12s %12s %7s %10s %10s %7s\n", pairs, "stream", "view ms/f", "ffmpeg ms/f",
           "ratio", "first ms", "ffmpeg ms", "ratio");
    for (const Case &c : cases) {
        const std::string k = c.label;
        printf("%-12s %12.3f %12.3f %6.2fx %10.1f %10.1f %6.2fx\n", c.label, median(v[k + " view"]),
               median(v[k + " ffmpeg"]), median(v[k + " ratio"]), median(v[k + " first"]),
               median(v[k + " ffmpeg first"]), median(v[k + " first ratio"]));
    }
    return 0;
}
