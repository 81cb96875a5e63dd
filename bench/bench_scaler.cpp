// The live views' conversion method: 1080p H.264 pictures of ordinary bit rate
// (4 Mbit/s) converted by WZScaler to BGRA at the sizes a wall shows, with
// bilinear (the first rule below 500,000 pixels), fast bilinear, area, spline
// (the first rule above) and the program's rule, on the same pictures.
// Methods run interleaved (one round of each, five rounds or --pairs K,
// medians), on one pinned CPU (one of --cpus N's), timed by the thread's own
// CPU clock (less sensitive to the other programs of the machine than wall
// time). Each method's pictures are compared with a Lanczos conversion of the
// same picture (PSNR over B, G and R): the method "looks the same" when it
// stays within 0.5 dB of bilinear.
//   bench_scaler [--cpus N] [--pairs K]
//   bench_scaler --one <method 0-4> <width> <height>: ten pictures, one method
//   (for instruction counts: valgrind --tool=callgrind --toggle-collect='WZScaler::scale*')
#include "benchutil.h"
#include "videodecoder.h"
#include "wzscaler.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <QVector>

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

int kFrames = 50;

double thread_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

QVector<AVFrame *> decoded_pictures(const QString &path)
{
    QVector<AVFrame *> out;
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v",
                       QString::number(kFrames), "-vf", "noise=alls=8:allf=t", "-c:v", "libx264", "-preset",
                       "veryfast", "-b:v", "4M", "-maxrate", "4M", "-bufsize", "8M", path});
    p.waitForFinished(600000);
    AVFormatContext *ctx = nullptr;
    if (p.exitCode() != 0 || avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return out;
    avformat_find_stream_info(ctx, nullptr);
    VideoDecoder decoder;
    decoder.open("h264");
    AVPacket *pkt = av_packet_alloc();
    auto keep = [&out](AVFrame *f) {
        if (!f)
            return;
        AVFrame *copy = av_frame_alloc();
        av_frame_ref(copy, f);
        out.append(copy);
    };
    while (av_read_frame(ctx, pkt) >= 0) {
        keep(decoder.decode_frame(pkt->data, pkt->size, false));
        av_packet_unref(pkt);
    }
    while (AVFrame *f = decoder.flush_frame(false))
        keep(f);
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    return out;
}

// PSNR of a BGRA picture against another of the same size (alpha left out).
double psnr(const AVFrame *a, const AVFrame *b)
{
    double sum = 0;
    qint64 n = 0;
    for (int y = 0; y < a->height; ++y) {
        const uint8_t *pa = a->data[0] + qint64(y) * a->linesize[0];
        const uint8_t *pb = b->data[0] + qint64(y) * b->linesize[0];
        for (int x = 0; x < a->width * 4; ++x) {
            if (x % 4 == 3)
                continue;
            const double d = double(pa[x]) - pb[x];
            sum += d * d;
            ++n;
        }
    }
    const double mse = sum / qMax<qint64>(1, n);
    return mse <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct Method
{
    const char *name;
    int flags; // -1: the program's rule for the size
};

} // namespace

int main(int argc, char **argv)
{
    benchutil::Options o = benchutil::options(argc, argv);
    argc = o.argc();
    argv = o.argv();
    QCoreApplication app(argc, argv);
    const bool one = argc > 4 && QByteArray(argv[1]) == "--one";
    if (one)
        kFrames = 10;
    const int rounds = one ? 1 : o.pairs;
    cpu_set_t cpu;
    CPU_ZERO(&cpu);
    CPU_SET(sched_getcpu(), &cpu);
    const bool pinned = sched_setaffinity(0, sizeof(cpu), &cpu) == 0;

    QTemporaryDir dir;
    const QVector<AVFrame *> pictures = decoded_pictures(dir.filePath("wall.h264"));
    if (pictures.isEmpty()) {
        fprintf(stderr, "no pictures (is ffmpeg with libx264 installed?)\n");
        return 1;
    }
    const Method methods[] = {{"bilinear", SWS_BILINEAR},
                              {"fast bilinear", SWS_FAST_BILINEAR},
                              {"area", SWS_AREA},
                              {"spline", SWS_SPLINE},
                              {"program's rule", -1}};
    const QSize sizes[] = {{320, 180}, {480, 270}, {640, 360}, {960, 540}, {1280, 720}, {1920, 1080}};
    if (one) {
        const Method &m = methods[qBound(0, atoi(argv[2]), 4)];
        const QSize size(atoi(argv[3]), atoi(argv[4]));
        WZScaler scaler;
        scaler.set_video_quality(m.flags == -1 ? WZScaler::flags_for(size.width(), size.height(), -1) : m.flags);
        scaler.setup_scaler(1920, 1080, size.width(), size.height(), true, AVPixelFormat(pictures[0]->format),
                            AV_PIX_FMT_BGRA);
        for (const AVFrame *p : pictures)
            scaler.scale(p);
        printf("%dx%d %s: %d pictures converted\n", size.width(), size.height(), m.name, int(pictures.size()));
        return 0;
    }
    printf("%d pictures 1920x1080 yuv420p, %d rounds, %s, thread CPU time\n", int(pictures.size()), rounds,
           pinned ? "pinned to one CPU" : "not pinned");
    for (const QSize &size : sizes) {
        // Reference pictures of this size.
        WZScaler reference;
        reference.set_video_quality(SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT);
        reference.setup_scaler(1920, 1080, size.width(), size.height(), true, AVPixelFormat(pictures[0]->format),
                               AV_PIX_FMT_BGRA);
        QVector<AVFrame *> refs;
        for (const AVFrame *p : pictures) {
            AVFrame *r = av_frame_alloc();
            av_frame_ref(r, reference.scale(p));
            refs.append(r);
        }
        std::vector<std::vector<double>> times(std::size(methods));
        std::vector<double> quality(std::size(methods));
        for (int round = 0; round < rounds; ++round) {
            for (size_t m = 0; m < std::size(methods); ++m) {
                WZScaler scaler;
                scaler.set_video_quality(methods[m].flags == -1
                                             ? WZScaler::flags_for(size.width(), size.height(), -1)
                                             : methods[m].flags);
                scaler.setup_scaler(1920, 1080, size.width(), size.height(), true,
                                    AVPixelFormat(pictures[0]->format), AV_PIX_FMT_BGRA);
                double q = 0;
                const double t0 = thread_ms();
                for (const AVFrame *p : pictures)
                    scaler.scale(p);
                times[m].push_back((thread_ms() - t0) / pictures.size());
                if (round == 0) {
                    for (int i = 0; i < pictures.size(); ++i)
                        q += psnr(scaler.scale(pictures[i]), refs[i]);
                    quality[m] = q / pictures.size();
                }
            }
        }
        const double base = median(times[0]);
        for (size_t m = 0; m < std::size(methods); ++m) {
            const double t = median(times[m]);
            const bool same = quality[m] >= quality[0] - 0.5;
            printf("%4dx%-4d %-14s %.3f ms/picture  ratio to bilinear %.2f  PSNR %.2f dB  %s\n", size.width(),
                   size.height(), methods[m].name, t, t / base, quality[m],
                   same ? "looks the same" : "visibly worse");
        }
        for (AVFrame *r : refs)
            av_frame_free(&r);
    }
    for (AVFrame *p : pictures) {
        AVFrame *f = p;
        av_frame_free(&f);
    }
    return 0;
}
