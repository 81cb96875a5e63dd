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
#include "canvas.h"
#include "korvanesim.h"
#include "new_display_thread.h"
#include "wzstreamparser.h"
#include "simvideostream.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kPattern = 200; // frames of the pattern the recorder loops
constexpr int kKbps = 4000;

QString request(int id)
{
    return QStringLiteral("/wzstream?codec=h264&size=1920x1080&fps=25&gop=25&count=%1&kbps=%2&id=%3")
        .arg(kPattern)
        .arg(kKbps)
        .arg(id);
}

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

// Runs the event loop for a while without spinning (its CPU would count as the view's).
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Keeps the process on the first `cpus` CPUs it may use.
void limit_cpus(int cpus)
{
    cpu_set_t allowed, chosen;
    CPU_ZERO(&chosen);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return;
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < cpus; ++c)
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &chosen);
            ++n;
        }
    sched_setaffinity(0, sizeof(chosen), &chosen);
}

// One process of `views` views: frames shown per view and second, CPU per shown
// frame, resident memory of the whole process.
int run_views(int views, int width, int height, int buffer, int seconds, int port, int cpus)
{
    if (cpus > 0)
        limit_cpus(cpus);
    std::vector<std::unique_ptr<Canvas>> canvases;
    for (int i = 0; i < views; ++i) {
        auto canvas = std::make_unique<Canvas>();
        canvas->setup_parameters("http", "127.0.0.1", QString::number(port), "-1", request(100 + i));
        canvas->set_codec("h264");
        canvas->set_buffer_size_in_ms(buffer);
        canvas->set_aspect_ratio(true);
        canvas->resize(width, height);
        canvas->show();
        canvases.push_back(std::move(canvas));
    }
    spin(3000);
    auto shown = [&] {
        quint64 n = 0;
        for (const auto &c : canvases)
            n += c->get_frames_accepted();
        return n;
    };
    const quint64 shown0 = shown();
    const double cpu0 = cpu_seconds();
    QElapsedTimer t;
    t.start();
    spin(seconds * 1000);
    const quint64 n = shown() - shown0;
    const double cpu = cpu_seconds() - cpu0;
    const double elapsed = t.elapsed() / 1000.0;
    printf("views %d %dx%d buffer %d: shown %.2f fps per view, CPU %.3f ms per shown frame, RSS %.1f MB, "
           "shown %.4f of sent\n",
           views, width, height, buffer, n / elapsed / views, n ? cpu * 1000.0 / n : -1.0, resident_mb(),
           n / (elapsed * 25.0 * views));
    fflush(stdout);
    // Where the frames went (whole run, all views): the reader's pictures decoded,
    // converted and left unconverted as too late, the pacing's frames sent,
    // dropped late, dropped at the in-flight gate and trimmed off the queue.
    if (buffer > 0) {
        new_display_thread::PaceCounts p;
        int decoded = 0, converted = 0, skipped = 0, held = 0;
        for (const auto &c : canvases)
            if (new_display_thread *d = c->get_display_thread()) {
                const new_display_thread::PaceCounts k = d->pace_counts();
                p.sent += k.sent;
                p.late += k.late;
                p.inflight += k.inflight;
                p.trimmed += k.trimmed;
                if (WZStreamParser *r = d->parser()) {
                    decoded += r->get_decoded();
                    converted += r->get_converted();
                    skipped += r->get_late_skips();
                    held += r->get_drops();
                }
            }
        fprintf(stderr,
                "  reader: decoded %d, converted %d, left unconverted %d, dropped at the queue %d; "
                "pacing: sent %d, dropped late %d, dropped in flight %d, trimmed %d\n",
                decoded, converted, skipped, held, p.sent, p.late, p.inflight, p.trimmed);
    }
    canvases.clear();
    spin(300);
    return 0;
}

struct ViewRun
{
    double fps = 0, cpu = 0, rss = 0, share = 0;
};

ViewRun view_process(int views, int width, int height, int buffer, int seconds, int port, int cpus = 0)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {"--view", QString::number(views), QString::number(width), QString::number(height),
             QString::number(buffer), QString::number(seconds), QString::number(port), QString::number(cpus)});
    p.waitForFinished(seconds * 1000 + 60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral(
        "shown ([0-9.]+) fps per view, CPU ([0-9.-]+) ms per shown frame, RSS ([0-9.]+) MB, shown ([0-9.]+) of"));
    const QRegularExpressionMatch m = re.match(out);
    ViewRun r;
    if (m.hasMatch()) {
        r.fps = m.captured(1).toDouble();
        r.cpu = m.captured(2).toDouble();
        r.rss = m.captured(3).toDouble();
        r.share = m.captured(4).toDouble();
    } else {
        fprintf(stderr, "view process: %s\n", qPrintable(out));
    }
    return r;
}

// ffmpeg on one thread over the same packets: CPU per frame, from its own
// -benchmark line and frame count. filter empty: decoding only.
double ffmpeg_ms_per_frame(const QString &file, const QString &filter)
{
    QStringList args{"-hide_banner", "-benchmark", "-threads", "1", "-filter_threads", "1", "-f", "h264", "-i", file};
    if (!filter.isEmpty())
        args << "-vf" << filter;
    args << "-f" << "null" << "-";
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    p.waitForFinished(300000);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    static const QRegularExpression cpu(QStringLiteral("utime=([0-9.]+)s stime=([0-9.]+)s"));
    static const QRegularExpression frames(QStringLiteral("frame=\\s*(\\d+)"));
    const QRegularExpressionMatch m = cpu.match(err);
    int n = 0;
    for (auto it = frames.globalMatch(err); it.hasNext();)
        n = it.next().captured(1).toInt();
    if (!m.hasMatch() || n < 1) {
        fprintf(stderr, "ffmpeg: %s\n", qPrintable(err.right(400)));
        return -1;
    }
    return (m.captured(1).toDouble() + m.captured(2).toDouble()) * 1000.0 / n;
}

QString scale_filter(int width, int height)
{
    // As the view converts: aspect kept, area averaging below 500,000 pixels.
    const bool small = qint64(width) * height <= 499999;
    return QStringLiteral("scale=%1:%2:flags=%3:force_original_aspect_ratio=decrease,format=bgra")
        .arg(width)
        .arg(height)
        .arg(small ? "area" : "spline");
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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
    if (argc > 7 && QByteArray(argv[1]) == "--view")
        return run_views(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]), atoi(argv[7]),
                         argc > 8 ? atoi(argv[8]) : 0);
    const int pairs = argc > 1 ? atoi(argv[1]) : 5;
    const int seconds = argc > 2 ? atoi(argv[2]) : 5;
    const bool wall_only = argc > 3 && QByteArray(argv[3]) == "wall";

    KorvaneSim::Options options;
    options.https = false;
    options.ownThread = true;
    KorvaneSim sim(options);
    SimVideoStream::install(sim);
    if (!sim.start()) {
        fprintf(stderr, "simulated recorder: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    // The recorder encodes its pattern once, before the figures; ffmpeg reads the same bytes.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stream.h264"));
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        qint64 bytes = 0;
        for (const SimVideoStream::Packet &p : SimVideoStream::packets("h264", 1920, 1080, kPattern, 25, nullptr, kKbps)) {
            out.write(p.data);
            bytes += p.data.size();
        }
        printf("stream: 1920x1080 25 fps H.264, %.2f Mbit/s, %d frames looped; %d pairs of %d s runs\n",
               bytes * 8.0 * 25 / kPattern / 1e6, kPattern, pairs, seconds);
    }
    const int port = sim.httpPort();
    const Config configs[] = {{"unbuffered 320x180", 320, 180, 0},
                              {"buffered 500 ms 320x180", 320, 180, 500},
                              {"unbuffered 1920x1080", 1920, 1080, 0}};
    std::map<std::string, std::vector<double>> v;
    for (int pair = 0; pair < pairs; ++pair) {
        const double decode = ffmpeg_ms_per_frame(file, QString());
        v["decode"].push_back(decode);
        for (const Config &c : configs) {
            if (wall_only)
                break;
            const std::string k = c.name;
            const ViewRun one = view_process(1, c.width, c.height, c.buffer, seconds, port);
            const double ff = ffmpeg_ms_per_frame(file, scale_filter(c.width, c.height));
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
            printf("pair %d 16 views 480x270 buffer %d on 4 CPUs: %.2f fps per view, shown %.4f of sent\n", pair + 1,
                   buffer, wall.fps, wall.share);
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
