// What a live view costs, through the program's own overlays (the windows a page
// asks for, on a private X server), against the ffmpeg tool reading the same
// HTTP stream of the simulated recorder: its 1080p25 H.264 of ordinary bit rate
// (4 Mbit/s, grainy moving pattern), every view in its own process so that its
// CPU and memory are its own, each run measured over the same stretch after the
// same warm-up (ffmpeg's own CPU read from its threads as its frames come).
// Per size and pair, three runs go side by side, each on two CPUs of its own
// that turn from pair to pair (the recorder and the X server on the others): a
// view, ffmpeg decoding, scaling and converting to BGRA at that size, and
// ffmpeg decoding only; medians and ranges of the pairs:
//  - CPU per shown frame of one view (unbuffered at 320x180 and 1920x1080, and
//    buffered 500 ms at 320x180) against ffmpeg's, as a ratio; the X
//    server's share of showing the pictures is printed beside it;
//  - 1080p25 views per core against the decode-bound number (ffmpeg decoding
//    only, in the same pair), as a ratio, with ffmpeg's own decode, scale and
//    convert as its floor, from the same pairs; at full HD a fourth run beside
//    them, a bare Qt window painting ffmpeg's decoded pictures as they are
//    converted (the least a window does), as the floor of a shown view;
//  - frames shown of the frames decoded, per view and for sixteen views under a
//    four-CPU limit;
//  - resident memory per extra view (a process of two views less one of one, in
//    each pair) against its goal,
//    the memory of a bare libavcodec decoder of the stream, and the blit of one
//    picture into a window's backing store.
// CPU figures are processor time, not wall time, yet on a loaded machine they
// still rise with cache and core sharing: compare the ratios, which are taken
// within one pair, over the same seconds.
//   bench_liveview [--cpus N] [--pairs K] [seconds=3] [wall|buffered]   (wall: the sixteen-view runs only, in pairs;
//                                                                        buffered: the buffered 320x180 runs only)
//   bench_liveview --view <views> <width> <height> <buffer ms> <seconds> <port> [cpus] [codec]
//   bench_liveview --decoders <n> <file>   (resident memory of n bare decoders)
//   bench_liveview --bare <url> <seconds>   (the bare window, on $DISPLAY)
#include "benchutil.h"
#include "korvanesim.h"
#include "livebench.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <QPaintEngine>
#include <QWidget>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace benchutil;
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
// backing store of the same size and of the format an X window's has (premultiplied
// ARGB; an RGB32 picture goes in by a plain row copy): what a shown full-HD picture
// costs Qt's raster engine beyond its conversion. The pictures take turns, so that,
// as in a view, the one painted is not in the cache.
double blit_ms()
{
    std::vector<QImage> pictures;
    for (int i = 0; i < 6; ++i) {
        pictures.emplace_back(1920, 1080, QImage::Format_RGB32);
        pictures.back().fill(QColor(i * 40, 80, 120));
    }
    QImage store(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        const double t0 = thread_cpu_seconds() * 1e3;
        for (int i = 0; i < 60; ++i) {
            QPainter painter(&store);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(QRectF(0, 0, 1920, 1080), pictures[i % pictures.size()], QRectF(0, 0, 1920, 1080));
        }
        runs.push_back((thread_cpu_seconds() * 1e3 - t0) / 60);
    }
    return median(runs);
}

// The least a Qt program does to show the stream one to one, the floor under the
// full-HD view: ffmpeg's own reader and decoder on one thread (as the ffmpeg runs
// beside it read and decode), and a plain window that converts each picture
// straight into its backing store as it paints, one picture in flight.
class BareWindow : public QWidget
{
public:
    BareWindow()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    ~BareWindow() override
    {
        av_frame_free(&pending);
        sws_freeContext(scaler);
    }
    // From the decoding thread; false while the last picture is not painted.
    bool offer(const AVFrame *frame)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (pending)
                return false;
            pending = av_frame_clone(frame);
        }
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
        return true;
    }
    std::atomic<quint64> painted{0};

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AVFrame *frame;
        {
            std::lock_guard<std::mutex> lock(mutex);
            frame = pending;
        }
        if (!frame)
            return;
        QPainter painter(this);
        QPaintDevice *device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
        if (device && device->devType() == QInternal::Image) {
            auto *image = static_cast<QImage *>(device);
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                          frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_SPLINE, nullptr, nullptr,
                                          nullptr);
            uint8_t *planes[4] = {image->bits(), nullptr, nullptr, nullptr};
            int strides[4] = {int(image->bytesPerLine()), 0, 0, 0};
            if (scaler && image->width() >= frame->width && image->height() >= frame->height)
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        }
        painter.end();
        {
            std::lock_guard<std::mutex> lock(mutex);
            av_frame_free(&pending);
        }
        ++painted;
    }

private:
    std::mutex mutex;
    AVFrame *pending = nullptr;
    SwsContext *scaler = nullptr;
};

// The child side of bare_process: `url` read as ffmpeg reads it, for `seconds`
// after the warm-up; prints CPU per painted frame.
int bare_main(const QString &url, int seconds)
{
    const std::vector<int> pinned = pinned_cpus();
    if (!pinned.empty())
        pin_cpus(pinned);
    BareWindow window;
    window.setGeometry(0, 0, 1920, 1080);
    window.show();
    std::atomic<bool> stop{false};
    std::atomic<quint64> decoded{0};
    std::thread decoding([&] {
        AVFormatContext *format = avformat_alloc_context();
        format->interrupt_callback.callback = [](void *flag) { return int(static_cast<std::atomic<bool> *>(flag)->load()); };
        format->interrupt_callback.opaque = &stop;
        if (avformat_open_input(&format, url.toUtf8().constData(), av_find_input_format("mpjpeg"), nullptr) < 0)
            return;
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext *context = avcodec_alloc_context3(codec);
        context->thread_count = 1;
        AVPacket *packet = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        if (avcodec_open2(context, codec, nullptr) == 0) {
            while (!stop && av_read_frame(format, packet) >= 0) {
                if (avcodec_send_packet(context, packet) == 0) {
                    while (avcodec_receive_frame(context, frame) == 0) {
                        ++decoded;
                        window.offer(frame);
                        av_frame_unref(frame);
                    }
                }
                av_packet_unref(packet);
            }
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        avformat_close_input(&format);
    });
    spin(kWarmupMs);
    const quint64 shown0 = window.painted, decoded0 = decoded;
    const double cpu0 = process_cpu_seconds();
    spin(seconds * 1000);
    const double cpu = process_cpu_seconds() - cpu0;
    const quint64 shown = window.painted - shown0, all = decoded - decoded0;
    stop = true;
    decoding.join();
    printf("bare: CPU %.3f ms per shown frame, shown %.4f of decoded\n", shown ? cpu * 1000.0 / shown : -1.0,
           all ? double(shown) / double(all) : 0.0);
    return 0;
}

// CPU per frame of the bare window on `pinned`, on the private X server.
double bare_process(const QString &url, int seconds, const std::vector<int> &pinned)
{
    QProcess p;
    p.setProcessEnvironment(child_environment(pinned));
    p.start(QCoreApplication::applicationFilePath(), {"--bare", url, QString::number(seconds)});
    p.waitForFinished(seconds * 1000 + 60000);
    static const QRegularExpression re(QStringLiteral("bare: CPU ([0-9.-]+) ms per shown frame"));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(p.readAllStandardOutput()));
    if (!m.hasMatch())
        fprintf(stderr, "bare window: %s\n", p.readAllStandardError().right(2000).constData());
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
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
    if (argc > 3 && QByteArray(argv[1]) == "--decoders")
        return decoders_main(atoi(argv[2]), argv[3]);
    if (argc > 3 && QByteArray(argv[1]) == "--bare")
        return bare_main(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 3;
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    const bool wall_only = mode == "wall";
    const bool buffered_only = mode == "buffered";
    print_machine();

    const std::unique_ptr<XServer> xserver = start_display();
    if (!xserver)
        return 1;
    const std::unique_ptr<KorvaneSim> sim = start_recorder();
    if (!sim)
        return 1;
    // The recorder encodes its pattern once, before the figures.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stream.h264"));
    printf("stream: 1920x1080 25 fps H.264, %.2f Mbit/s, %d frames looped, read over HTTP by views and ffmpeg; "
           "%d pairs of %d s runs after %d ms\n",
           write_pattern(file), kPattern, pairs, seconds, kWarmupMs);
    const int port = sim->httpPort();
    std::vector<Config> configs{{"unbuffered 320x180", 320, 180, 0}, {"buffered 500 ms 320x180", 320, 180, 500}};
    configs.push_back({"unbuffered 1920x1080", 1920, 1080, 0});
    if (wall_only)
        configs.clear();
    if (buffered_only)
        configs.erase(std::remove_if(configs.begin(), configs.end(), [](const Config &c) { return c.buffer == 0; }),
                      configs.end());
    int id = 1;  // every ffmpeg run its own connection
    auto stream = [&] { return url_input(port, request(id++), QStringLiteral("h264")); };

    const std::vector<int> machine = allowed_cpu_list();
    // The sixteen views get four CPUs, or all there are under --cpus.
    const int wall_cpus = qMin(4, int(machine.size()));
    Series v;
    auto wall_runs = [&](int pair) {
        for (const int buffer : {0, 500}) {
            const ViewRun wall = view_process(16, 480, 270, buffer, seconds * 2, port, 4);
            v.add("wall " + std::to_string(buffer), wall.share);
            printf("%s16 views 480x270 buffer %d on %d CPUs: %.2f fps per view, shown %.4f of decoded\n  %s\n",
                   pair ? qPrintable(QStringLiteral("pair %1 ").arg(pair)) : "", buffer, wall_cpus, wall.fps, wall.share,
                   qPrintable(wall.counts));
            fflush(stdout);
        }
    };
    for (int pair = 0; pair < pairs; ++pair) {
        if (wall_only) {
            wall_runs(pair + 1);
            continue;
        }
        for (const Config &c : configs) {
            const std::string k = c.name;
            // The view, ffmpeg converting to its size and ffmpeg decoding run side
            // by side, each on CPUs of its own (the sets turn from pair to pair),
            // and the rest (the recorder, the X server) apart: what the machine
            // does meanwhile weighs on all three alike.
            pin_cpus(machine);
            pin_cpus(machine, display_pid());
            // At full HD a fourth runs beside them: the bare window (the floor).
            const bool bare = c.width == 1920 && c.buffer == 0;
            const size_t runs = bare ? 4 : 3;
            std::vector<int> sets[4];
            const std::vector<int> idle = idlest_cpus(int(2 * runs));
            for (size_t i = 0; i < idle.size() && idle.size() == 2 * runs; ++i)
                sets[(i + size_t(pair)) % runs].push_back(idle[i]);
            std::vector<int> rest;
            for (const int cpu : machine)
                if (std::find(idle.begin(), idle.end(), cpu) == idle.end())
                    rest.push_back(cpu);
            if (!sets[0].empty() && !rest.empty()) {
                pin_cpus(rest);
                pin_cpus(rest, display_pid());
            }
            const QStringList decode_input = stream(), scale_input = stream();
            const QString bare_url = stream().last();
            double decode = -1, ff = -1, floor_ms = -1;
            QThread *decoding = QThread::create(
                [&] { decode = ffmpeg_steady_ms(decode_input, QString(), seconds, sets[2]); });
            QThread *converting = QThread::create(
                [&] { ff = ffmpeg_steady_ms(scale_input, scale_filter(c.width, c.height), seconds, sets[1]); });
            QThread *flooring = bare ? QThread::create([&] { floor_ms = bare_process(bare_url, seconds, sets[3]); })
                                     : nullptr;
            decoding->start();
            converting->start();
            if (flooring)
                flooring->start();
            const ViewRun one = view_process(1, c.width, c.height, c.buffer, seconds, port, 0, QStringLiteral("h264"),
                                             sets[0]);
            decoding->wait();
            converting->wait();
            if (flooring)
                flooring->wait();
            delete decoding;
            delete converting;
            delete flooring;
            // A failed run is told and left out; the other pairs still count.
            if (one.cpu <= 0 || ff <= 0 || decode <= 0 || (bare && floor_ms <= 0)) {
                printf("pair %d %-24s FAILED (view %.3f, ffmpeg %.3f, decode %.3f, bare %.3f ms/frame)\n", pair + 1,
                       c.name, one.cpu, ff, decode, floor_ms);
                continue;
            }
            if (bare) {
                v.add(k + " bare", floor_ms);
                printf("pair %d %-24s bare window %.3f ms/frame, %.3f of decode-bound\n", pair + 1, c.name, floor_ms,
                       decode / floor_ms);
            }
            v.add("decode", decode);
            v.add(k + " decode", decode);
            v.add(k + " cpu", one.cpu);
            v.add(k + " with X", one.cpu + one.xcpu);
            v.add(k + " ffmpeg", ff);
            v.add(k + " share", one.share);
            v.add(k + " rss", one.rss);
            // The extra view's memory, all CPUs back to the machine's.
            pin_cpus(machine);
            pin_cpus(machine, display_pid());
            const ViewRun two = view_process(2, c.width, c.height, c.buffer, seconds, port);
            if (two.rss > 0)
                v.add(k + " extra MB", two.rss - one.rss);
            printf("pair %d %-24s view %.3f ms/frame (X server %.3f, %.2f fps, shown %.4f of decoded), "
                   "ffmpeg %.3f ms/frame, ratio %.3f; decode only %.3f ms/frame\n",
                   pair + 1, c.name, one.cpu, one.xcpu, one.fps, one.share, ff, one.cpu / ff, decode);
            fflush(stdout);
        }
    }
    pin_cpus(machine);
    pin_cpus(machine, display_pid());
    if (!wall_only && !buffered_only)
        wall_runs(0);

    if (!configs.empty())
        printf("\nmedians of %d pairs (decode only: ffmpeg %s ms/frame = %.2f 1080p25 views per core)\n", pairs,
               qPrintable(text(v.of("decode"))), 1000.0 / (25 * v.of("decode").median));
    for (const Config &c : configs) {
        const std::string k = c.name;
        const Stats floor = v.ratio(k + " ffmpeg per core", k + " decode", k + " ffmpeg");
        printf("%s: shown %s of decoded; with the X server's share %s ms/frame, %s of ffmpeg's; one view %s MB; "
               "ffmpeg's own decode+scale+convert reaches %s of decode-bound\n",
               c.name, qPrintable(text(v.of(k + " share"), "%.4f")), qPrintable(text(v.of(k + " with X"))),
               qPrintable(text(v.ratio(k + " with X ratio", k + " with X", k + " ffmpeg"))),
               qPrintable(text(v.of(k + " rss"), "%.1f")), qPrintable(text(floor)));
        print_goal(qPrintable(QStringLiteral("%1: extra view (MB)").arg(QLatin1String(c.name))), v.of(k + " extra MB"),
                   c.width == 1920 ? 40 : 12, true, "%.1f");
        print_ratio(qPrintable(QStringLiteral("%1: whole view / ffmpeg decode+scale+convert (CPU per frame)")
                                   .arg(QLatin1String(c.name))),
                    v.of(k + " cpu"), v.of(k + " ffmpeg"), v.ratio(k + " ratio", k + " cpu", k + " ffmpeg"), 1.10, true,
                    "ms");
        print_goal(qPrintable(QStringLiteral("%1: views per core / decode-bound number").arg(QLatin1String(c.name))),
                   v.ratio(k + " per core", k + " decode", k + " cpu"), 0.8, false);
        if (v.has(k + " bare"))
            printf("%s: floor, a bare window converting ffmpeg's decoded pictures as it paints: %s ms/frame, %s of "
                   "decode-bound; the view costs %s of it\n",
                   c.name, qPrintable(text(v.of(k + " bare"))),
                   qPrintable(text(v.ratio(k + " bare per core", k + " decode", k + " bare"))),
                   qPrintable(text(v.ratio(k + " of bare", k + " cpu", k + " bare"))));
    }
    if (!configs.empty()) {
        const double one = decoders_rss(1, file);
        const double two = decoders_rss(2, file);
        if (buffered_only) {
            printf("floors: a bare libavcodec decoder of the stream %.1f MB\n", two - one);
            return 0;
        }
        const double blit = blit_ms();
        const double ff = v.of("unbuffered 1920x1080 ffmpeg").median;
        printf("floors: a bare libavcodec decoder of the stream %.1f MB (a view at 320x180 adds its two pictures, "
               "%.1f MB; a 500 ms buffer queues the stream's packets); painting one 1920x1080 picture into "
               "the window %.2f ms, %.2f of ffmpeg's decode+convert at that size (ffmpeg with that paint: "
               "%.3f of decode-bound)\n",
               two - one, 2 * 320 * 180 * 4 / 1048576.0, blit, blit / ff, v.of("decode").median / (ff + blit));
    }
    print_goal(qPrintable(QStringLiteral("16 views 480x270 on %1 CPUs, unbuffered: shown of decoded").arg(wall_cpus)),
               v.of("wall 0"), 0.99, false, "%.4f");
    print_goal(qPrintable(QStringLiteral("16 views 480x270 on %1 CPUs, buffered 500 ms: shown of decoded").arg(wall_cpus)),
               v.of("wall 500"), 0.99, false, "%.4f");
    return 0;
}
