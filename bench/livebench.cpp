#include "livebench.h"

#include "canvas.h"
#include "korvanesim.h"
#include "new_display_thread.h"
#include "simvideostream.h"
#include "wzstreamparser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace livebench {

QString request(int id, const QString &codec)
{
    if (codec != QLatin1String("h264"))
        return QStringLiteral("/wzstream?codec=%1&size=1920x1080&fps=25&count=%2&id=%3").arg(codec).arg(kPattern).arg(id);
    return QStringLiteral("/wzstream?codec=h264&size=1920x1080&fps=25&gop=25&count=%1&kbps=%2&id=%3")
        .arg(kPattern)
        .arg(kKbps)
        .arg(id);
}

std::unique_ptr<KorvaneSim> start_recorder()
{
    KorvaneSim::Options options;
    options.https = false;
    options.ownThread = true;
    auto sim = std::make_unique<KorvaneSim>(options);
    SimVideoStream::install(*sim);
    if (!sim->start()) {
        fprintf(stderr, "simulated recorder: %s\n", qPrintable(sim->errorString()));
        return nullptr;
    }
    return sim;
}

double write_pattern(const QString &file)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return -1;
    qint64 bytes = 0;
    for (const SimVideoStream::Packet &p : SimVideoStream::packets("h264", 1920, 1080, kPattern, 25, nullptr, kKbps)) {
        out.write(p.data);
        bytes += p.data.size();
    }
    return bytes * 8.0 * 25 / kPattern / 1e6;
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

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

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

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

namespace {

// Where the frames went (whole run, all views), on one line.
QString frame_counts(const std::vector<std::unique_ptr<Canvas>> &canvases, int buffer)
{
    new_display_thread::PaceCounts p;
    int decoded = 0, converted = 0, skipped = 0, nonref = 0, held = 0, shown = 0;
    for (const auto &c : canvases) {
        shown += int(c->get_frames_accepted());
        if (new_display_thread *d = c->get_display_thread()) {
            const new_display_thread::PaceCounts k = d->pace_counts();
            p.sent += k.sent;
            p.late += k.late;
            p.inflight += k.inflight;
            p.trimmed += k.trimmed;
            p.late_anchors += k.late_anchors;
            if (WZStreamParser *r = d->parser()) {
                decoded += r->get_decoded();
                converted += r->get_converted();
                skipped += r->get_late_skips();
                nonref += r->get_nonref_skips();
                held += r->get_drops();
            }
        }
    }
    if (buffer <= 0)
        return QStringLiteral("reader: decoded %1, converted %2 (non-reference left undecoded %3); shown %4")
            .arg(decoded)
            .arg(converted)
            .arg(nonref)
            .arg(shown);
    return QStringLiteral("reader: decoded %1, converted %2, left unconverted %3 (non-reference left undecoded %4), "
                          "dropped at the queue %5; pacing: sent %6, dropped late %7, dropped in flight %8, trimmed %9, "
                          "re-anchored %10; shown %11")
        .arg(decoded)
        .arg(converted)
        .arg(skipped)
        .arg(nonref)
        .arg(held)
        .arg(p.sent)
        .arg(p.late)
        .arg(p.inflight)
        .arg(p.trimmed)
        .arg(p.late_anchors)
        .arg(shown);
}

int run_views(int views, int width, int height, int buffer, int seconds, int port, int cpus, const QString &codec)
{
    if (cpus > 0)
        limit_cpus(cpus);
    std::vector<std::unique_ptr<Canvas>> canvases;
    for (int i = 0; i < views; ++i) {
        auto canvas = std::make_unique<Canvas>();
        canvas->setup_parameters("http", "127.0.0.1", QString::number(port), "-1", request(100 + i, codec));
        canvas->set_codec(codec == QLatin1String("jpeg") ? QStringLiteral("mjpeg") : codec);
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
    printf("counts: %s\n", qPrintable(frame_counts(canvases, buffer)));
    fflush(stdout);
    canvases.clear();
    spin(300);
    return 0;
}

} // namespace

bool view_main(int argc, char **argv, int *code)
{
    if (argc <= 7 || QByteArray(argv[1]) != "--view")
        return false;
    *code = run_views(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]), atoi(argv[7]),
                      argc > 8 ? atoi(argv[8]) : 0, argc > 9 ? QString::fromLatin1(argv[9]) : QStringLiteral("h264"));
    return true;
}

ViewRun view_process(int views, int width, int height, int buffer, int seconds, int port, int cpus,
                     const QString &codec)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {"--view", QString::number(views), QString::number(width), QString::number(height),
             QString::number(buffer), QString::number(seconds), QString::number(port), QString::number(cpus), codec});
    p.waitForFinished(seconds * 1000 + 60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral(
        "shown ([0-9.]+) fps per view, CPU ([0-9.-]+) ms per shown frame, RSS ([0-9.]+) MB, shown ([0-9.]+) of"));
    static const QRegularExpression counts(QStringLiteral("counts: ([^\n]*)"));
    const QRegularExpressionMatch m = re.match(out);
    ViewRun r;
    if (m.hasMatch()) {
        r.fps = m.captured(1).toDouble();
        r.cpu = m.captured(2).toDouble();
        r.rss = m.captured(3).toDouble();
        r.share = m.captured(4).toDouble();
        r.counts = counts.match(out).captured(1);
    } else {
        fprintf(stderr, "view process: %s\n", qPrintable(out));
    }
    return r;
}

QStringList file_input(const QString &file)
{
    return {"-f", "h264", "-i", file};
}

QStringList url_input(int port, const QString &path, const QString &codec)
{
    const QString url = QStringLiteral("http://127.0.0.1:%1%2&parttype=image/jpeg").arg(port).arg(path);
    return {"-f", "mpjpeg", "-c:v", codec == QLatin1String("jpeg") ? QStringLiteral("mjpeg") : codec, "-i", url};
}

double ffmpeg_ms_per_frame(const QStringList &input, const QString &filter, int frames)
{
    QStringList args{"-hide_banner", "-benchmark", "-threads", "1", "-filter_threads", "1"};
    args << input;
    if (!filter.isEmpty())
        args << "-vf" << filter;
    if (frames > 0)
        args << "-frames:v" << QString::number(frames);
    args << "-f" << "null" << "-";
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    p.waitForFinished(300000);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    static const QRegularExpression cpu(QStringLiteral("utime=([0-9.]+)s stime=([0-9.]+)s"));
    static const QRegularExpression count(QStringLiteral("frame=\\s*(\\d+)"));
    const QRegularExpressionMatch m = cpu.match(err);
    int n = 0;
    for (auto it = count.globalMatch(err); it.hasNext();)
        n = it.next().captured(1).toInt();
    if (!m.hasMatch() || n < 1) {
        fprintf(stderr, "ffmpeg: %s\n", qPrintable(err.right(400)));
        return -1;
    }
    return (m.captured(1).toDouble() + m.captured(2).toDouble()) * 1000.0 / n;
}

QString scale_filter(int width, int height)
{
    // As the view converts: aspect kept, area averaging below full HD.
    const bool small = qint64(width) * height < qint64(1920) * 1080;
    return QStringLiteral("scale=%1:%2:flags=%3:force_original_aspect_ratio=decrease,format=bgra")
        .arg(width)
        .arg(height)
        .arg(small ? "area" : "spline");
}

} // namespace livebench
