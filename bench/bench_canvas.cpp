// What a live view costs beside its decoder, for 1080p25 H.264 shown in a
// 960x540 canvas: CPU per displayed frame of the canvas's copy and paint
// beside bare decode (one run, as a ratio), the views one core sustains,
// a live count of views on one core without drops, and resident memory per view.
#include "canvas.h"
#include "frame.h"
#include "korvanesim.h"
#include "simvideostream.h"
#include "videodecoder.h"
#include "wzscaler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QVector>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr int kFrames = 150;
constexpr int kWidth = 960;
constexpr int kHeight = 540;

double cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec) + u.ru_utime.tv_usec / 1e6 + double(u.ru_stime.tv_sec) + u.ru_stime.tv_usec / 1e6;
}

double resident_mb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 / (1024.0 * 1024.0) : -1;
}

QVector<QByteArray> make_packets(const QString &path)
{
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v",
                       QString::number(kFrames), "-vf", "noise=alls=12:allf=t", "-c:v", "libx264", "-preset",
                       "veryfast", "-crf", "23", path});
    p.waitForFinished(600000);
    QVector<QByteArray> out;
    AVFormatContext *ctx = nullptr;
    if (p.exitCode() != 0 || avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0)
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

struct Costs
{
    double decode = 0; // ms per frame
    double scale = 0;
    double copy = 0;   // the canvas's displayFrame: one copy into its back buffer
    double paint = 0;  // one paint of the 960x540 widget
    double memcpy_ref = 0;
};

// Decodes every packet, scales to the view as the display thread does, hands
// the picture to a canvas as its signals do, and paints it; CPU of each step.
Costs measure(const QVector<QByteArray> &packets, int flags)
{
    Costs c;
    VideoDecoder decoder;
    decoder.open("h264");
    WZScaler scaler;
    scaler.set_video_quality(flags);
    Canvas canvas;
    canvas.set_stream_start(false);
    canvas.set_player_display();
    canvas.set_aspect_ratio(true);
    canvas.resize(kWidth, kHeight);
    canvas.set_stream_start(true);
    canvas.grab();
    std::vector<uint8_t> sink(size_t(kWidth) * kHeight * 4);
    // What the window system's backing store holds.
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    for (const QByteArray &p : packets) {
        double t = cpu_seconds();
        AVFrame *picture = decoder.decode_frame(reinterpret_cast<const uint8_t *>(p.constData()), p.size(), false);
        c.decode += cpu_seconds() - t;
        if (!picture)
            continue;
        t = cpu_seconds();
        if (!scaler.is_ready())
            scaler.setup_scaler(picture->width, picture->height, kWidth, kHeight, true,
                                static_cast<AVPixelFormat>(picture->format), AV_PIX_FMT_BGRA);
        AVFrame *out = scaler.scale(picture);
        c.scale += cpu_seconds() - t;
        // The plain copy first, so that it, not the canvas, reads the rows cold.
        t = cpu_seconds();
        for (int y = 0; y < out->height; ++y)
            std::memcpy(sink.data() + size_t(y) * out->width * 4, out->data[0] + y * out->linesize[0],
                        size_t(out->width) * 4);
        c.memcpy_ref += cpu_seconds() - t;
        AVBufferRef *held = av_buffer_ref(out->buf[0]);
        t = cpu_seconds();
        canvas.displayFrame(out->data[0], out->linesize[0], out->width, out->height,
                            QStringLiteral("2026-12-26 10:00:00.000"), QString(), false, n + 1, 25.0, false, held);
        canvas.onReleaseDisplayBuf(held);
        c.copy += cpu_seconds() - t;
        t = cpu_seconds();
        canvas.render(&target);
        c.paint += cpu_seconds() - t;
        ++n;
    }
    if (n == 0)
        return c;
    for (double *v : {&c.decode, &c.scale, &c.copy, &c.paint, &c.memcpy_ref})
        *v = 1000 * *v / n;
    return c;
}

// Views on the simulated stream, all on one core: frames shown per view per
// second over a few seconds, and the resident memory they add.
struct Live
{
    double shown_fps = 0;
    double rss_per_view = 0;
};

Live live(KorvaneSim &sim, int views, int buffer_ms, int seconds)
{
    const double rss0 = resident_mb();
    std::vector<std::unique_ptr<Canvas>> canvases;
    for (int i = 0; i < views; ++i) {
        auto canvas = std::make_unique<Canvas>();
        canvas->setup_parameters("http", "127.0.0.1", QString::number(sim.httpPort()), "-1",
                                 QStringLiteral("/wzstream?codec=h264&size=1920x1080&fps=25&gop=25&id=%1").arg(i + 1));
        canvas->set_codec("h264");
        canvas->set_buffer_size_in_ms(buffer_ms);
        canvas->set_aspect_ratio(true);
        canvas->resize(kWidth, kHeight);
        canvas->show();
        canvases.push_back(std::move(canvas));
    }
    // Warm-up: every view shows pictures.
    QElapsedTimer warm;
    warm.start();
    while (warm.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::vector<quint64> start(views);
    for (int i = 0; i < views; ++i)
        start[i] = canvases[i]->get_frames_accepted();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Live result;
    quint64 shown = 0;
    for (int i = 0; i < views; ++i)
        shown += canvases[i]->get_frames_accepted() - start[i];
    result.shown_fps = shown / double(views) / (t.elapsed() / 1000.0);
    result.rss_per_view = (resident_mb() - rss0) / views;
    canvases.clear();
    QElapsedTimer drain;
    drain.start();
    while ((Frame::live_count() > 0 || drain.elapsed() < 500) && drain.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    QTemporaryDir dir;
    const QVector<QByteArray> packets = make_packets(dir.filePath("bench.h264"));
    if (packets.size() != kFrames) {
        fprintf(stderr, "no test stream\n");
        return 1;
    }

    // One core for everything that follows.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof(one), &one);

    double full = 0;
    for (const auto &quality : {std::pair<int, const char *>{1024, "high (spline)"}, {4, "medium (bicubic)"}}) {
        Costs best;
        best.decode = best.scale = best.copy = best.paint = best.memcpy_ref = 1e9;
        for (int r = 0; r < 3; ++r) {
            const Costs c = measure(packets, quality.first);
            best.decode = std::min(best.decode, c.decode);
            best.scale = std::min(best.scale, c.scale);
            best.copy = std::min(best.copy, c.copy);
            best.paint = std::min(best.paint, c.paint);
            best.memcpy_ref = std::min(best.memcpy_ref, c.memcpy_ref);
        }
        const double canvas_ms = best.copy + best.paint;
        const double view_ms = best.decode + best.scale + canvas_ms;
        printf("1080p25 H.264 shown at %dx%d, quality %s, CPU ms per frame (one core):\n", kWidth, kHeight,
               quality.second);
        printf("  bare decode                 %7.3f\n", best.decode);
        printf("  scale to the view (BGRA)    %7.3f\n", best.scale);
        printf("  canvas copy (displayFrame)  %7.3f   (plain memcpy of the same rows %.3f)\n", best.copy,
               best.memcpy_ref);
        printf("  canvas paint                %7.3f\n", best.paint);
        printf("  copy + paint / bare decode  %7.3f\n", canvas_ms / best.decode);
        const double decode_bound = 1000.0 / (25 * best.decode);
        const double view = 1000.0 / (25 * view_ms);
        printf("  views per core: decode-bound %.2f, decode + copy + paint %.2f (ratio %.2f), whole view %.2f "
               "(ratio %.2f)\n",
               decode_bound, 1000.0 / (25 * (best.decode + canvas_ms)),
               best.decode / (best.decode + canvas_ms), view, view / decode_bound);
        full = std::max(full, view);
    }

    if (argc > 1 && QByteArray(argv[1]) == "--no-live")
        return 0;
    KorvaneSim::Options options;
    options.https = false;
    options.ownThread = true;
    KorvaneSim sim(options);
    SimVideoStream::install(sim);
    if (!sim.start()) {
        fprintf(stderr, "simulated recorder: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    // The recorder encodes its pattern once: a first view pays for that, outside the figures.
    live(sim, 1, 500, 1);
    double decoder_mb = 0;
    {
        const double before = resident_mb();
        auto decoder = std::make_unique<VideoDecoder>();
        decoder->open("h264");
        for (const QByteArray &p : packets)
            decoder->decode_frame(reinterpret_cast<const uint8_t *>(p.constData()), p.size(), false);
        decoder_mb = resident_mb() - before;
    }
    printf("resident memory of one 1080p decoder alone: %.1f MB\n", decoder_mb);
    printf("live views on one core (simulated recorder in the same process), paced 500 ms:\n");
    printf("%6s %14s %16s %22s\n", "views", "shown fps/view", "RSS MB per view", "beyond the decoder MB");
    const int max_views = int(full) + 3;
    for (int views = 1; views <= max_views; ++views) {
        const Live l = live(sim, views, 500, 4);
        printf("%6d %14.2f %16.1f %22.1f%s\n", views, l.shown_fps, l.rss_per_view, l.rss_per_view - decoder_mb,
               l.shown_fps < 24.0 ? "  (drops)" : "");
        if (l.shown_fps < 20.0)
            break;
    }
    // Teardown on the GUI thread: a canvas deleted while its reader sits in a
    // silent transfer (the recorder stalls after a few parts).
    for (const int buffer : {500, 0}) {
        auto canvas = std::make_unique<Canvas>();
        canvas->setup_parameters("http", "127.0.0.1", QString::number(sim.httpPort()), "-1",
                                 QStringLiteral("/wzstream?codec=h264&size=1920x1080&stall=10&id=90"));
        canvas->set_codec("h264");
        canvas->set_buffer_size_in_ms(buffer);
        canvas->resize(kWidth, kHeight);
        canvas->show();
        QElapsedTimer warm;
        warm.start();
        while (warm.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QElapsedTimer t;
        t.start();
        canvas.reset();
        printf("teardown with a stalled reader (%s): %lld ms on the GUI thread\n",
               buffer ? "paced" : "direct", t.elapsed());
        while (Frame::live_count() > 0 && t.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const Live direct = live(sim, 1, 0, 4);
    printf("direct mode, 1 view: %.2f fps, %.1f MB, %.1f MB beyond the decoder\n", direct.shown_fps,
           direct.rss_per_view, direct.rss_per_view - decoder_mb);
    return 0;
}
