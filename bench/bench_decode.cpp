// Decode cost per frame of 1080p H.264, HEVC and MJPEG against the ffmpeg tool on
// the same file (both on one thread; the decoder's CPU time in this process,
// ffmpeg's own -benchmark CPU time, which leaves its start-up out), in
// interleaved pairs (decoder, ffmpeg ...) with medians, ranges and the ratio
// against its goal; and the cost of scaling 1080p to a tile.
//   bench_decode [--cpus N] [--pairs K] [stream: h264 | hevc | mjpeg]
#include "benchutil.h"
#include "videodecoder.h"
#include "wzscaler.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr int kFrames = 150;

bool run(const QStringList &args, QByteArray *err = nullptr)
{
    QProcess p;
    p.start("ffmpeg", args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        fprintf(stderr, "ffmpeg failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    if (err)
        *err = p.readAllStandardError();
    return true;
}

QVector<QByteArray> read_packets(const QString &path)
{
    QVector<QByteArray> out;
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return out;
    avformat_find_stream_info(ctx, nullptr);
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(ctx, pkt) >= 0) {
        out.append(QByteArray(reinterpret_cast<const char *>(pkt->data), pkt->size));
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    return out;
}

// CPU seconds (user + system) that ffmpeg reports for decoding the file on one thread.
double ffmpeg_seconds(const QString &path)
{
    QByteArray err;
    if (!run({"-hide_banner", "-nostats", "-threads", "1", "-benchmark", "-i", path, "-f", "null", "-"}, &err))
        return -1;
    const QRegularExpression re("utime=([0-9.]+)s stime=([0-9.]+)s");
    const auto m = re.match(QString::fromLatin1(err));
    return m.hasMatch() ? m.captured(1).toDouble() + m.captured(2).toDouble() : -1;
}

double decoder_seconds(const std::string &codec, const QVector<QByteArray> &packets, int *pictures)
{
    VideoDecoder decoder;
    decoder.open(codec);
    int n = 0;
    const double start = benchutil::process_cpu_seconds();
    for (const QByteArray &p : packets)
        n += decoder.decode_frame(reinterpret_cast<const uint8_t *>(p.constData()), p.size(), false) != nullptr;
    while (decoder.flush_frame(false))
        ++n;
    const double spent = benchutil::process_cpu_seconds() - start;
    *pictures = n;
    return spent;
}

} // namespace

int main(int argc, char **argv)
{
    benchutil::Options o = benchutil::options(argc, argv);
    argc = o.argc();
    argv = o.argv();
    QCoreApplication app(argc, argv);
    benchutil::print_machine();
    av_log_set_level(AV_LOG_ERROR);
    QTemporaryDir dir;
    const QString source = "testsrc2=size=1920x1080:rate=25";
    const QStringList noise{"-vf", "noise=alls=12:allf=t"};
    struct Case
    {
        const char *label, *file, *codec;
        QStringList encode;
    } cases[] = {
        {"H.264 1080p", "bench.h264", "h264", {"-c:v", "libx264", "-preset", "veryfast", "-crf", "23"}},
        {"HEVC 1080p", "bench.hevc", "hevc",
         {"-c:v", "libx265", "-preset", "ultrafast", "-crf", "26", "-x265-params", "log-level=error"}},
        {"MJPEG 1080p", "bench.mjpeg", "mjpeg", {"-c:v", "mjpeg", "-q:v", "4", "-f", "mjpeg"}},
    };

    // An argument picks one stream by its file name ("hevc" runs bench.hevc only).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const Case &c : cases) {
        if (!only.isEmpty() && !QString(c.file).contains(only))
            continue;
        const QString path = dir.filePath(c.file);
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v", QString::number(kFrames)};
        args << noise << c.encode << path;
        if (!run(args))
            return 1;
        const QVector<QByteArray> packets = read_packets(path);
        benchutil::Series v;
        for (int pair = 0; pair < o.pairs; ++pair) {
            int pictures = 0;
            const double ours = decoder_seconds(c.codec, packets, &pictures);
            const double theirs = ffmpeg_seconds(path);
            if (pictures != kFrames || theirs <= 0) {
                fprintf(stderr, "%s: %d pictures decoded, ffmpeg %.3f s\n", c.label, pictures, theirs);
                return 1;
            }
            v.add("ours", 1000 * ours / pictures);
            v.add("ffmpeg", 1000 * theirs / kFrames);
        }
        benchutil::print_ratio(qPrintable(QStringLiteral("%1, %2 frames: decoder / ffmpeg (CPU per frame)")
                                              .arg(QLatin1String(c.label))
                                              .arg(kFrames)),
                               v.of("ours"), v.of("ffmpeg"), v.ratio("ratio", "ours", "ffmpeg"), 1.10, true, "ms");
    }

    // Scaling a decoded 1080p picture to a 480x270 tile, with the decoder's and the snapshot's flags.
    if (!only.isEmpty())
        return 0;
    const QVector<QByteArray> packets = read_packets(dir.filePath("bench.h264"));
    VideoDecoder decoder;
    decoder.open("h264");
    AVFrame *picture = nullptr;
    for (const QByteArray &p : packets)
        if ((picture = decoder.decode_frame(reinterpret_cast<const uint8_t *>(p.constData()), p.size(), false)))
            break;
    if (!picture)
        return 1;
    for (const auto &flags : {std::pair<int, const char *>{1024, "spline"}, {4, "bicubic"}, {2, "bilinear"}}) {
        WZScaler scaler;
        scaler.set_video_quality(flags.first);
        scaler.setup_scaler(picture->width, picture->height, 480, 270, true,
                            static_cast<AVPixelFormat>(picture->format), AV_PIX_FMT_BGRA);
        const int runs = 300;
        const double start = benchutil::process_cpu_seconds();
        for (int i = 0; i < runs; ++i)
            scaler.scale(picture);
        const double spent = benchutil::process_cpu_seconds() - start;
        printf("scale 1920x1080 -> %dx%d BGRA (%s): %.3f ms/frame\n", scaler.get_dst_width(),
               scaler.get_dst_height(), flags.second, 1000 * spent / runs);
    }

    // Full-size conversion, alone and with a consumer that keeps every output by
    // reference until the next one (as the canvas does): the kept picture must cost
    // new buffers only, not a copy of its pixels.
    for (const bool held : {false, true}) {
        WZScaler scaler;
        scaler.set_video_quality(16);
        scaler.setup_scaler(picture->width, picture->height, picture->width, picture->height, false,
                            static_cast<AVPixelFormat>(picture->format), AV_PIX_FMT_BGRA);
        AVFrame *kept = av_frame_alloc();
        const int runs = 300;
        const double start = benchutil::process_cpu_seconds();
        for (int i = 0; i < runs; ++i) {
            AVFrame *out = scaler.scale(picture);
            if (held && out) {
                av_frame_unref(kept);
                av_frame_ref(kept, out);
            }
        }
        const double spent = benchutil::process_cpu_seconds() - start;
        av_frame_free(&kept);
        printf("convert 1920x1080 BGRA (point)%s: %.3f ms/frame\n", held ? ", output kept" : "",
               1000 * spent / runs);
    }
    return 0;
}
