// What the canvas costs through the program's own paths, for the simulated
// recorder's 1080p25 H.264 of ordinary bit rate (4 Mbit/s) shown in a 960x540
// view: one view per process, unbuffered (the reader converts, the canvas copies
// and paints) and buffered 500 ms (the pacing thread between them), against the
// ffmpeg tool decoding, scaling and converting the same bytes to BGRA at the same
// size on one thread. Runs are interleaved (view, ffmpeg, view, ffmpeg ...) and
// the medians and ranges of the pairs are printed as ratios against their goals:
//  - CPU per shown frame of the whole view / ffmpeg's, and the views one core
//    sustains against the decode-bound number (ffmpeg decoding only);
//  - resident memory per view: a process of two views less one of one.
// CPU figures are processor time, yet on a loaded machine they still rise with
// cache and core sharing: the ratios, taken within one pair, are what to compare.
// Views are the program's overlay windows on a private X server.
//   bench_canvas [--cpus N] [--pairs K] [seconds=5]
#include "benchutil.h"
#include "korvanesim.h"
#include "livebench.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

using namespace benchutil;
using namespace livebench;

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
    print_machine();
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    constexpr int kWidth = 960, kHeight = 540;

    const std::unique_ptr<KorvaneSim> sim = start_recorder();
    if (!sim)
        return 1;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stream.h264"));
    printf("stream: 1920x1080 25 fps H.264, %.2f Mbit/s, shown at %dx%d; %d pairs of %d s runs\n", write_pattern(file),
           kWidth, kHeight, pairs, seconds);
    const int port = sim->httpPort();
    const QString filter = scale_filter(kWidth, kHeight);

    Series v;
    for (int pair = 0; pair < pairs; ++pair) {
        for (const int buffer : {0, 500}) {
            const std::string k = buffer ? "buffered" : "unbuffered";
            const ViewRun one = view_process(1, kWidth, kHeight, buffer, seconds, port);
            const double ff = ffmpeg_ms_per_frame(file_input(file), filter);
            const double decode = ffmpeg_ms_per_frame(file_input(file), QString());
            const ViewRun two = view_process(2, kWidth, kHeight, buffer, seconds, port);
            // A failed run is told and left out; the other pairs still count.
            if (one.cpu <= 0 || two.rss <= 0 || ff <= 0 || decode <= 0) {
                printf("pair %d %-10s FAILED (view %.3f ms/frame, two views %.1f MB, ffmpeg %.3f, decode %.3f)\n",
                       pair + 1, k.c_str(), one.cpu, two.rss, ff, decode);
                continue;
            }
            v.add(k + " cpu", one.cpu);
            v.add(k + " ffmpeg", ff);
            v.add(k + " decode", decode);
            v.add(k + " extra MB", two.rss - one.rss);
            v.add(k + " MB", one.rss);
            printf("pair %d %-10s view %.3f ms/frame (%.2f fps), ffmpeg decode+scale+convert %.3f ms/frame, "
                   "ratio %.3f; decode only %.3f; RSS 1 view %.1f MB, 2 views %.1f MB\n",
                   pair + 1, k.c_str(), one.cpu, one.fps, ff, one.cpu / ff, decode, one.rss, two.rss);
            fflush(stdout);
        }
    }
    printf("\nmedians (ranges) of %d pairs, 1080p25 shown at %dx%d:\n", pairs, kWidth, kHeight);
    bool met = true;
    for (const char *name : {"unbuffered", "buffered"}) {
        const std::string k = name;
        met = print_ratio(qPrintable(QStringLiteral("%1: whole view / ffmpeg decode+scale+convert (CPU per frame)")
                                         .arg(QLatin1String(name))),
                          v.of(k + " cpu"), v.of(k + " ffmpeg"), v.ratio(k + " ratio", k + " cpu", k + " ffmpeg"), 1.10,
                          true, "ms")
           && met;
        met = print_goal(qPrintable(QStringLiteral("%1: views per core / decode-bound number (ffmpeg decoding only, %2 "
                                                   "views per core)")
                                        .arg(QLatin1String(name))
                                        .arg(1000.0 / (25 * v.of(k + " decode").median), 0, 'f', 2)),
                         v.ratio(k + " per core", k + " decode", k + " cpu"), 0.8, false)
           && met;
        printf("%s: RSS one view %s MB, each extra view %s MB\n", name, qPrintable(text(v.of(k + " MB"), "%.1f")),
               qPrintable(text(v.of(k + " extra MB"), "%.1f")));
    }
    return met ? 0 : 1;
}
