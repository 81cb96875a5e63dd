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
//  - sixteen views under a four-CPU limit: frames shown of the frames sent;
//  - the floors these figures stand on: what ffmpeg's own decode, scale and convert
//    reaches of the decode-bound number, the blit of one picture into a window's
//    backing store, and the memory of a bare libavcodec decoder of the stream.
// CPU figures are processor time, not wall time, yet on a loaded machine they
// still rise with cache and core sharing: compare the ratios, which are taken
// within one pair. Memory and frame counts are not load-dependent, but for the
// 16-view run, whose frames shown depend on the CPU it gets.
//   bench_liveview [pairs=5] [seconds=5] [wall]   (wall: the sixteen-view runs only)
//   bench_liveview --view <views> <width> <height> <buffer ms> <seconds> <port> [cpus]
//   bench_liveview --decoders <n> <file>   (resident memory of n bare decoders)
#include "korvanesim.h"
#include "livebench.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <ctime>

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

// n libavcodec decoders, one thread each, over the whole file: the memory a
// decoder of the stream needs before any view of it.
int decoders_main(int n, const char *file)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, file, nullptr, nullptr) < 0 || avformat_find_stream_info(format, nullptr) < 0)
        return 1;
    std::vector<AVCodecContext *> contexts;
    for (int i = 0; i < n; ++i) {
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext *c = avcodec_alloc_context3(codec);
        c->thread_count = 1;
        if (avcodec_open2(c, codec, nullptr) < 0)
            return 1;
        contexts.push_back(c);
    }
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    while (av_read_frame(format, packet) >= 0) {
        for (AVCodecContext *c : contexts) {
            avcodec_send_packet(c, packet);
            while (avcodec_receive_frame(c, frame) == 0)
                av_frame_unref(frame);
        }
        av_packet_unref(packet);
    }
    printf("decoders RSS %.1f MB\n", resident_mb());
    av_frame_free(&frame);
    av_packet_free(&packet);
    for (AVCodecContext *c : contexts)
        avcodec_free_context(&c);
    avformat_close_input(&format);
    return 0;
}

double decoders_rss(int n, const QString &file)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--decoders", QString::number(n), file});
    p.waitForFinished(120000);
    static const QRegularExpression re(QStringLiteral("decoders RSS ([0-9.]+) MB"));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// Thread CPU time of painting one 1920x1080 picture, unscaled and opaque, into a
// backing store of the same size: what a shown full-HD picture costs Qt's raster
// engine beyond its conversion. The pictures take turns, so that, as in a view,
// the one painted is not in the cache.
double blit_ms()
{
    std::vector<QImage> pictures;
    for (int i = 0; i < 6; ++i) {
        pictures.emplace_back(1920, 1080, QImage::Format_RGB32);
        pictures.back().fill(QColor(i * 40, 80, 120));
    }
    QImage store(1920, 1080, QImage::Format_RGB32);
    auto thread_cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        const double t0 = thread_cpu();
        for (int i = 0; i < 60; ++i) {
            QPainter painter(&store);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(QRectF(0, 0, 1920, 1080), pictures[i % pictures.size()], QRectF(0, 0, 1920, 1080));
        }
        runs.push_back((thread_cpu() - t0) / 60);
    }
    return median(runs);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int code = 0;
    if (view_main(argc, argv, &code))
        return code;
    if (argc > 3 && QByteArray(argv[1]) == "--decoders")
        return decoders_main(atoi(argv[2]), argv[3]);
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
            v[k + " ffmpeg per core ratio"].push_back(decode / ff);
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
               "%.2f of decode-bound (goal >= 0.8; ffmpeg's own decode+scale+convert: %.2f); "
               "extra view %.1f MB (goal <= %d MB)\n",
               c.name, median(v[k + " ratio"]), 1000.0 / (25 * cpu), median(v[k + " per core ratio"]),
               median(v[k + " ffmpeg per core ratio"]), median(v[k + " extra MB"]), c.width == 1920 ? 40 : 12);
    }
    if (!wall_only) {
        const double one = decoders_rss(1, file);
        const double two = decoders_rss(2, file);
        const double queue = 12.5 * 320 * 180 * 4 / 1048576.0;
        const double blit = blit_ms();
        printf("floors: a bare libavcodec decoder of the stream %.1f MB (a view at 320x180 adds its two pictures, "
               "%.1f MB; a 500 ms queue of shown pictures %.1f MB more); painting one 1920x1080 picture into "
               "the window %.2f ms, %.2f of ffmpeg's decode+convert at that size\n",
               two - one, 2 * 320 * 180 * 4 / 1048576.0, queue, blit, blit / median(v["unbuffered 1920x1080 ffmpeg"]));
    }
    printf("16 views 480x270 on 4 CPUs: shown of sent %.4f unbuffered, %.4f buffered (goal 1)\n", median(v["wall 0"]),
           median(v["wall 500"]));
    return 0;
}
