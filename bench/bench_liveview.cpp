// What a live view costs, through the program's own canvas, against the ffmpeg
// tool on the same stream: the simulated recorder's 1080p25 H.264 of ordinary bit
// rate (4 Mbit/s, grainy moving pattern), every view in its own process so that
// its CPU and memory are its own. Runs are interleaved (A B A B ..., medians):
//  - CPU per shown frame of one view (unbuffered and buffered 500 ms, shown at
//    320x180, and unbuffered at 1920x1080), as a ratio to ffmpeg decoding,
//    scaling and converting the same stream to BGRA at the same size;
//  - 1080p25 views per core, against the decode-bound number (ffmpeg decoding
//    only), as a ratio;
//  - resident memory per extra view: a process of two views less one of one;
//  - sixteen views under a four-CPU limit: frames shown of the frames sent.
// CPU figures are processor time, not wall time, yet on a loaded machine they
// still rise with cache and core sharing: compare the ratios, which are taken
// within one pair. Memory and frame counts are not load-dependent, but for the
// 16-view run, whose frames shown depend on the CPU it gets.
//   bench_liveview [pairs=5] [seconds=5] [wall]   (wall: the sixteen-view runs only)
//   bench_liveview --view <views> <width> <height> <buffer ms> <seconds> <port> [cpus]
#include "korvanesim.h"
#include "livebench.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace livebench;

namespace {

struct Config
{
    const char *name;
    int width, height, buffer;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int code = 0;
    if (view_main(argc, argv, &code))
        return code;
    const int pairs = argc > 1 ? atoi(argv[1]) : 5;
    const int seconds = argc > 2 ? atoi(argv[2]) : 5;
    const bool wall_only = argc > 3 && QByteArray(argv[3]) == "wall";

    const std::unique_ptr<KorvaneSim> sim = start_recorder();
    if (!sim)
        return 1;
    // The recorder encodes its pattern once, before the figures; ffmpeg reads the same bytes.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stream.h264"));
    printf("stream: 1920x1080 25 fps H.264, %.2f Mbit/s, %d frames looped; %d pairs of %d s runs\n",
           write_pattern(file), kPattern, pairs, seconds);
    const int port = sim->httpPort();
    const Config configs[] = {{"unbuffered 320x180", 320, 180, 0},
                              {"buffered 500 ms 320x180", 320, 180, 500},
                              {"unbuffered 1920x1080", 1920, 1080, 0}};
    std::map<std::string, std::vector<double>> v;
    for (int pair = 0; pair < pairs; ++pair) {
        const double decode = ffmpeg_ms_per_frame(file_input(file), QString());
        v["decode"].push_back(decode);
        for (const Config &c : configs) {
            if (wall_only)
                break;
            const std::string k = c.name;
            const ViewRun one = view_process(1, c.width, c.height, c.buffer, seconds, port);
            const double ff = ffmpeg_ms_per_frame(file_input(file), scale_filter(c.width, c.height));
            const ViewRun two = view_process(2, c.width, c.height, c.buffer, seconds, port);
            v[k + " cpu"].push_back(one.cpu);
            v[k + " ffmpeg"].push_back(ff);
            v[k + " ratio"].push_back(one.cpu / ff);
            v[k + " per core ratio"].push_back(decode / one.cpu);
            v[k + " fps"].push_back(one.fps);
            v[k + " extra MB"].push_back(two.rss - one.rss);
            printf("pair %d %-24s view %.3f ms/frame (%.2f fps), ffmpeg %.3f ms/frame, ratio %.3f; "
                   "decode only %.3f ms/frame; RSS 1 view %.1f MB, 2 views %.1f MB\n",
                   pair + 1, c.name, one.cpu, one.fps, ff, one.cpu / ff, decode, one.rss, two.rss);
            fflush(stdout);
        }
        for (const int buffer : {0, 500}) {
            const ViewRun wall = view_process(16, 480, 270, buffer, seconds * 2, port, 4);
            v["wall " + std::to_string(buffer)].push_back(wall.share);
            printf("pair %d 16 views 480x270 buffer %d on 4 CPUs: %.2f fps per view, shown %.4f of sent\n  %s\n",
                   pair + 1, buffer, wall.fps, wall.share, qPrintable(wall.counts));
            fflush(stdout);
        }
    }
    const double decode = median(v["decode"]);
    printf("\nmedians of %d pairs (decode only: ffmpeg %.3f ms/frame = %.2f 1080p25 views per core)\n", pairs, decode,
           1000.0 / (25 * decode));
    for (const Config &c : configs) {
        if (wall_only)
            break;
        const std::string k = c.name;
        const double cpu = median(v[k + " cpu"]);
        printf("%-24s whole view / ffmpeg decode+scale+convert %.3f (goal <= 1.10); views per core %.2f, "
               "%.2f of decode-bound (goal >= 0.8); extra view %.1f MB (goal <= %d MB)\n",
               c.name, median(v[k + " ratio"]), 1000.0 / (25 * cpu), median(v[k + " per core ratio"]),
               median(v[k + " extra MB"]), c.width == 1920 ? 40 : 12);
    }
    printf("16 views 480x270 on 4 CPUs: shown of sent %.4f unbuffered, %.4f buffered (goal 1)\n", median(v["wall 0"]),
           median(v["wall 500"]));
    return 0;
}
