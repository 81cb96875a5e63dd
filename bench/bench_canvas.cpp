// What the canvas costs through the program's own paths, for the simulated
// recorder's 1080p25 H.264 of ordinary bit rate (4 Mbit/s) shown in a 960x540
// view: one view per process, unbuffered (the reader converts, the canvas copies
// and paints) and buffered 500 ms (the pacing thread between them), against the
// ffmpeg tool decoding, scaling and converting the same bytes to BGRA at the same
// size on one thread. Runs are interleaved (view, ffmpeg, view, ffmpeg ...) and
// the medians of the pairs are printed as ratios:
//  - CPU per shown frame of the whole view / ffmpeg's, and the views one core
//    sustains against the decode-bound number (ffmpeg decoding only);
//  - resident memory per view: a process of two views less one of one.
// CPU figures are processor time, yet on a loaded machine they still rise with
// cache and core sharing: the ratios, taken within one pair, are what to compare.
// Views are the program's overlay windows on a private X server.
//   bench_canvas [pairs=5] [seconds=5]
#include "benchutil.h"
#include "korvanesim.h"
#include "livebench.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace benchutil;
using namespace livebench;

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
    const int pairs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    const int seconds = argc > 2 ? qMax(1, atoi(argv[2])) : 5;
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

    std::map<std::string, std::vector<double>> v;
    for (int pair = 0; pair < pairs; ++pair) {
        for (const int buffer : {0, 500}) {
            const std::string k = buffer ? "buffered" : "unbuffered";
            const ViewRun one = view_process(1, kWidth, kHeight, buffer, seconds, port);
            const double ff = ffmpeg_ms_per_frame(file_input(file), filter);
            const double decode = ffmpeg_ms_per_frame(file_input(file), QString());
            const ViewRun two = view_process(2, kWidth, kHeight, buffer, seconds, port);
            v[k + " ratio"].push_back(one.cpu / ff);
            v[k + " per core"].push_back(decode / one.cpu);
            v[k + " cpu"].push_back(one.cpu);
            v[k + " ffmpeg"].push_back(ff);
            v[k + " decode"].push_back(decode);
            v[k + " extra MB"].push_back(two.rss - one.rss);
            v[k + " MB"].push_back(one.rss);
            printf("pair %d %-10s view %.3f ms/frame (%.2f fps), ffmpeg decode+scale+convert %.3f ms/frame, "
                   "ratio %.3f; decode only %.3f; RSS 1 view %.1f MB, 2 views %.1f MB\n",
                   pair + 1, k.c_str(), one.cpu, one.fps, ff, one.cpu / ff, decode, one.rss, two.rss);
            fflush(stdout);
        }
    }
    printf("\nmedians of %d pairs, 1080p25 shown at %dx%d:\n", pairs, kWidth, kHeight);
    for (const char *name : {"unbuffered", "buffered"}) {
        const std::string k = name;
        printf("%-10s view %.3f ms/frame, ffmpeg %.3f: whole view / ffmpeg decode+scale+convert %.3f; views per core "
               "%.2f, %.2f of decode-bound (%.2f); RSS one view %.1f MB, each extra view %.1f MB\n",
               name, median(v[k + " cpu"]), median(v[k + " ffmpeg"]), median(v[k + " ratio"]),
               1000.0 / (25 * median(v[k + " cpu"])), median(v[k + " per core"]),
               1000.0 / (25 * median(v[k + " decode"])), median(v[k + " MB"]), median(v[k + " extra MB"]));
    }
    return 0;
}
