/*
 * Measures what live video views cost in CPU, memory and lost pictures, and what ffmpeg needs per
 * frame for comparison. view_process() starts this same program again with --view; there
 * view_main() hands the arguments to run_views(), which opens the overlays, measures between two
 * snapshots and prints lines that the parent reads back with regular expressions. start_display()
 * fills g_display and g_display_pid, which child_environment() passes on, so it has to run before
 * the views that should appear on its X server. The ffmpeg functions take input words such as
 * file_input() and url_input() build.
 */
#include "livebench.h"

#include "benchutil.h"
#include "canvas.h"
#include "jsonparser.h"
#include "korvanesim.h"
#include "new_display_thread.h"
#include "simvideostream.h"
#include "videoplugin.h"
#include "videopluginreader.h"
#include "wzstreamparser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace livebench {

namespace {

// The X server the view processes use, once start_display() started it.
QString g_display;
qint64 g_display_pid = 0;

// CPU time of every thread of a process, in seconds, to the nanosecond.
double task_cpu_seconds(qint64 pid)
{
    if (pid <= 0)
        return 0;
    double total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        // The first number of schedstat is the thread's time on a CPU in nanoseconds: 2500000000
        // adds 2.5 s. A thread that ended after the listing has no file left and adds nothing.
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return total;
}

} // namespace

// The path carries its own question mark, which lets url_input() append a further parameter with
// an ampersand. The gop and kbps parameters go with h264 alone.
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
    // view_process() blocks its caller in waitForFinished(), so a recorder depending on that
    // thread's event loop could answer nothing meanwhile.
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
    // The pattern lasts kPattern / 25 seconds at the 25 frames a second request() asks for. If it
    // had 100 frames and 2000000 bytes, that would be 16 Mbit over 4 s, or 4 Mbit/s.
    return bytes * 8.0 * 25 / kPattern / 1e6;
}

// Has to run before the application object is made, as Qt reads the variable then. With --view or
// --bare the environment stays as inherited; for --view that is what child_environment() set.
void set_platform(int argc, char **argv)
{
    if (argc < 2 || (QByteArray(argv[1]) != "--view" && QByteArray(argv[1]) != "--bare"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The X server ends with this object, which must therefore outlast the views shown on it.
// g_display and g_display_pid keep their values afterwards.
XServer::~XServer()
{
    process->terminate();
    process->waitForFinished(5000);
}

qint64 display_pid()
{
    return g_display_pid;
}

// Reads back what child_environment() wrote: "3,5" becomes CPUs 3 and 5, and an unset variable an
// empty list.
std::vector<int> pinned_cpus()
{
    std::vector<int> cpus;
    for (const QString &c : qEnvironmentVariable("LIVEBENCH_CPUS").split(QLatin1Char(','), Qt::SkipEmptyParts))
        cpus.push_back(c.toInt());
    return cpus;
}

QProcessEnvironment child_environment(const std::vector<int> &pinned)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!pinned.empty())
        env.insert(QStringLiteral("LIVEBENCH_CPUS"), benchutil::cpu_list(pinned));
    if (!g_display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), g_display);
        env.insert(QStringLiteral("LIVEBENCH_XSERVER_PID"), QString::number(g_display_pid));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    return env;
}

std::unique_ptr<XServer> start_display()
{
    auto server = std::make_unique<XServer>();
    server->process = std::make_unique<QProcess>();
    QProcess *x = server->process.get();
    // With -displayfd 1 the server picks a free display number and writes it to stdout when it is
    // ready. -noreset keeps it from resetting when its last client leaves, as can happen between
    // two view processes.
    x->start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"});
    QByteArray number;
    QElapsedTimer t;
    t.start();
    // The newline marks the number as complete, since a read may bring just part of it. Waiting in
    // steps of at most 500 ms lets the loop notice a server that has exited, or the 15 s limit.
    while (!number.contains('\n') && t.elapsed() < 15000 && x->state() != QProcess::NotRunning) {
        x->waitForReadyRead(500);
        number += x->readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        fprintf(stderr, "Xvfb did not start: %s\n", x->readAllStandardError().constData());
        return nullptr;
    }
    g_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    g_display_pid = x->processId();
    printf("display: Xvfb %s (1920x1080x24); views are the program's overlay windows on it\n", qPrintable(g_display));
    return server;
}

// Waits with an event loop running, so that timers, sockets and painting on this thread go on; a
// sleep would freeze the views being measured.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {

struct Totals
{
    quint64 shown = 0;
    qint64 lost = 0;  // decoded and never to be shown
};

// A buffered view's queue holds decoded pictures still to be shown: its losses
// are the pictures left unconverted or dropped on the way; an unbuffered view
// loses whatever it decoded and did not show.
Totals totals(const std::vector<std::unique_ptr<VideoPlugin>> &views, int buffer)
{
    Totals t;
    for (const auto &v : views) {
        Canvas *c = v->get_canvas();
        const quint64 shown = c->live_stream()->get_frames_accepted();
        t.shown += shown;
        new_display_thread *d = c->live_stream()->get_display_thread();
        WZStreamParser *r = d ? d->parser() : nullptr;
        if (!r)
            continue;
        if (buffer <= 0) {
            t.lost += r->counters().get_decoded() - qint64(shown);
        } else {
            const new_display_thread::PaceCounts k = d->pace_counts();
            const ReaderCounters &n = r->counters();
            // With 500 decoded, 495 converted, 2 dropped at the queue, 1 late, 1 in flight and 0
            // trimmed, the loss is 5 + 2 + 1 + 1 = 9.
            t.lost += n.get_decoded() - n.get_converted() + n.get_drops() + k.late + k.inflight + k.trimmed;
        }
    }
    return t;
}

// Where the frames went (whole run, all views), on one line.
QString frame_counts(const std::vector<std::unique_ptr<VideoPlugin>> &views, int buffer)
{
    new_display_thread::PaceCounts p;
    int decoded = 0, converted = 0, skipped = 0, nonref = 0, held = 0, shown = 0;
    for (const auto &v : views) {
        Canvas *c = v->get_canvas();
        shown += int(c->live_stream()->get_frames_accepted());
        if (new_display_thread *d = c->live_stream()->get_display_thread()) {
            const new_display_thread::PaceCounts k = d->pace_counts();
            p.sent += k.sent;
            p.late += k.late;
            p.inflight += k.inflight;
            p.trimmed += k.trimmed;
            p.late_anchors += k.late_anchors;
            if (WZStreamParser *r = d->parser()) {
                decoded += r->counters().get_decoded();
                converted += r->counters().get_converted();
                skipped += r->counters().get_late_skips();
                nonref += r->counters().get_nonref_skips();
                held += r->counters().get_drops();
            }
        }
    }
    // view_process() takes this text as it stands up to the end of the line, so the wording is
    // free as long as it holds no line break.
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

// The views as a page asks for them: one "video_overlay_load" message each,
// read by the page bridge's reader, placed over the host window and shown.
int run_views(int views, int width, int height, int buffer, int seconds, int port, int cpus, const QString &codec)
{
    // Pinned before the first view exists, since threads started later inherit the affinity. The
    // list from the environment wins over cpus: it names the very CPUs the parent passed on, where
    // limit_cpus() would choose afresh.
    const std::vector<int> pinned = pinned_cpus();
    if (!pinned.empty())
        benchutil::pin_cpus(pinned);
    else if (cpus > 0)
        benchutil::limit_cpus(cpus);
    install_video_plugin_reader();
    QWidget host;
    host.setGeometry(0, 0, 1920, 1080);
    host.show();
    // A width of 0 would divide by zero, and one above 1920 would give no column; the two qMax
    // calls prevent both.
    const int columns = qMax(1, 1920 / qMax(1, width));
    std::vector<std::unique_ptr<VideoPlugin>> overlays;
    JSONparser parser;
    for (int i = 0; i < views; ++i) {
        // Four views of 960x540 fill two rows of two; a fifth would start at 1080, past the lower
        // edge, and goes back to the top over the first.
        int top = (i / columns) * height;
        if (top + height > 1080)
            top = 0;
        const QJsonObject message{{"mesg_type", "video_overlay_load"},
                                  {"proto", "http"},
                                  {"ip", "127.0.0.1"},
                                  {"videoport", port},
                                  {"url", request(100 + i, codec)},
                                  {"video_id", i + 1},
                                  {"left", (i % columns) * width},
                                  {"top", top},
                                  {"width", width},
                                  {"height", height},
                                  {"codec", codec == QLatin1String("jpeg") ? QStringLiteral("mjpeg") : codec},
                                  {"videobuffer", buffer},
                                  {"aspect_ratio", true}};
        std::unique_ptr<VideoPlugin> overlay(parser.create_video_plugin(message, QStringLiteral("bench")));
        if (!overlay || !overlay->create_and_set_display(&host, host.geometry(), false) || !overlay->show_display()) {
            fprintf(stderr, "overlay %d refused\n", i + 1);
            return 1;
        }
        overlays.push_back(std::move(overlay));
    }
    // Keeps connecting and the first pictures out of the figures, which are differences between
    // the snapshots before and after the measured span.
    spin(kWarmupMs);
    const Totals t0 = totals(overlays, buffer);
    const double cpu0 = benchutil::process_cpu_seconds();
    const qint64 xpid = qEnvironmentVariableIntValue("LIVEBENCH_XSERVER_PID");
    const double x0 = task_cpu_seconds(xpid);
    QElapsedTimer t;
    t.start();
    spin(seconds * 1000);
    const Totals t1 = totals(overlays, buffer);
    const double cpu = benchutil::process_cpu_seconds() - cpu0;
    const double xcpu = task_cpu_seconds(xpid) - x0;
    const double elapsed = t.elapsed() / 1000.0;
    const quint64 n = t1.shown - t0.shown;
    const qint64 lost = t1.lost - t0.lost;
    // view_process() parses this line, so both have to change together. With 4 views, 1000
    // pictures shown in 10 s, 2 s of CPU and 10 pictures lost, it reads 25.00 fps, 2.000 ms and
    // 1000 / 1010 = 0.9901. A run that showed nothing prints -1 for the two costs.
    printf("views %d %dx%d buffer %d: shown %.2f fps per view, CPU %.3f ms per shown frame, X server %.3f ms per "
           "shown frame, RSS %.1f MB, shown %.4f of decoded\n",
           views, width, height, buffer, n / elapsed / views, n ? cpu * 1000.0 / n : -1.0, n ? xcpu * 1000.0 / n : -1.0,
           benchutil::resident_mb(), n + lost > 0 ? double(n) / double(n + lost) : 0.0);
    printf("counts: %s\n", qPrintable(frame_counts(overlays, buffer)));
    fflush(stdout);
    // The views go while the host window still exists, and the short spin runs what their closing
    // left in the event queue.
    overlays.clear();
    spin(300);
    return 0;
}

} // namespace

// False means the arguments are not for a view and the exit code is untouched. The words up to the
// port are required, the CPU count and codec optional; their order must stay that of
// view_process().
bool view_main(int argc, char **argv, int *code)
{
    if (argc <= 7 || QByteArray(argv[1]) != "--view")
        return false;
    *code = run_views(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]), atoi(argv[7]),
                      argc > 8 ? atoi(argv[8]) : 0, argc > 9 ? QString::fromLatin1(argv[9]) : QStringLiteral("h264"));
    return true;
}

ViewRun view_process(int views, int width, int height, int buffer, int seconds, int port, int cpus,
                     const QString &codec, const std::vector<int> &pinned)
{
    QProcess p;
    p.setProcessEnvironment(child_environment(pinned));
    p.start(QCoreApplication::applicationFilePath(),
            {"--view", QString::number(views), QString::number(width), QString::number(height),
             QString::number(buffer), QString::number(seconds), QString::number(port), QString::number(cpus), codec});
    // The limit leaves 60 s beyond the measured time for start, warm-up and closing. QProcess
    // keeps the child's output until it is read afterwards.
    p.waitForFinished(seconds * 1000 + 60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral(
        "shown ([0-9.]+) fps per view, CPU ([0-9.-]+) ms per shown frame, X server ([0-9.-]+) ms per shown frame, "
        "RSS ([0-9.]+) MB, shown ([0-9.]+) of"));
    static const QRegularExpression counts(QStringLiteral("counts: ([^\n]*)"));
    const QRegularExpressionMatch m = re.match(out);
    ViewRun r;
    // Without a match the result keeps its initial values, and what the child wrote goes to stderr
    // instead.
    if (m.hasMatch()) {
        r.fps = m.captured(1).toDouble();
        r.cpu = m.captured(2).toDouble();
        r.xcpu = m.captured(3).toDouble();
        r.rss = m.captured(4).toDouble();
        r.share = m.captured(5).toDouble();
        r.counts = counts.match(out).captured(1);
    } else {
        fprintf(stderr, "view process: %s\n%s\n", qPrintable(out), p.readAllStandardError().right(2000).constData());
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
    // -c:v stands before -i and so picks the decoder of the input; mpjpeg by itself would take the
    // parts for JPEG pictures even when they hold h264.
    return {"-f", "mpjpeg", "-c:v", codec == QLatin1String("jpeg") ? QStringLiteral("mjpeg") : codec, "-i", url};
}

// Lets ffmpeg run through its input and divides the CPU total it reports, start-up included, by
// the frames. The null output leaves decoding and the filter as the main cost. utime=1.5s and
// stime=0.1s over 400 frames give 4 ms; -1 stands for failure.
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
    // ffmpeg repeats its status as it goes, so frame= can occur many times; the last one holds the
    // final count.
    for (auto it = count.globalMatch(err); it.hasNext();)
        n = it.next().captured(1).toInt();
    if (!m.hasMatch() || n < 1) {
        fprintf(stderr, "ffmpeg: %s\n", qPrintable(err.right(400)));
        return -1;
    }
    return (m.captured(1).toDouble() + m.captured(2).toDouble()) * 1000.0 / n;
}

// Takes CPU time and frame count twice while ffmpeg runs and divides the differences, so start-up
// costs drop out. From 300 frames at 1.2 s to 550 at 2.2 s it is 1000 ms / 250 = 4 ms a frame.
double ffmpeg_steady_ms(const QStringList &input, const QString &filter, int seconds, const std::vector<int> &pinned)
{
    QStringList args{"-hide_banner", "-nostats", "-nostdin", "-threads", "1", "-filter_threads", "1"};
    args << input;
    if (!filter.isEmpty())
        args << "-vf" << filter;
    args << "-progress" << "pipe:1" << "-stats_period" << "0.05" << "-f" << "null" << "-";
    QProcess p;
    // Runs in the child before ffmpeg is executed, so that its threads start with the affinity.
    if (!pinned.empty())
        p.setChildProcessModifier([pinned] { benchutil::pin_cpus(pinned); });
    p.start(QStringLiteral("ffmpeg"), args);
    if (!p.waitForStarted(10000))
        return -1;
    // Each progress block ends with a "progress=" line, written as its frame is
    // done: the CPU read when it arrives goes with that frame count.
    struct Sample
    {
        qint64 frames = -1;
        double cpu = 0;
    };
    Sample taken;
    bool wanted = false;
    // Count from the latest frame= line, -1 before the first; the progress= line that closes the
    // block turns it into a sample.
    qint64 pending = -1;
    QByteArray partial;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &loop, [&] {
        partial += p.readAllStandardOutput();
        qsizetype end;
        // Takes whole lines and leaves the rest in partial, as a read can end in the middle of
        // one.
        while ((end = partial.indexOf('\n')) >= 0) {
            const QByteArray line = partial.left(end);
            partial.remove(0, end + 1);
            if (line.startsWith("frame="))
                pending = line.mid(6).trimmed().toLongLong();
            else if (line.startsWith("progress=") && wanted && pending > 0) {
                taken = {pending, task_cpu_seconds(p.processId())};
                wanted = false;
                loop.quit();
            }
        }
    });
    // Ends a running wait at once if ffmpeg exits. If it exits during spin(), this quit has no
    // effect and the next sample() runs into its time limit.
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Waits for the next progress block instead of using the last one seen, so that frames and CPU
    // are read together. After 3 s without one it returns a Sample with frames at -1.
    auto sample = [&]() {
        wanted = true;
        patience.start(3000);
        loop.exec();
        patience.stop();
        return wanted ? Sample{} : taken;
    };
    spin(kWarmupMs);
    const Sample first = sample();
    spin(seconds * 1000);
    const Sample last = sample();
    const QByteArray err = p.readAllStandardError();
    p.kill();
    p.waitForFinished(5000);
    // Covers a missing sample, whose count is -1, and a stream that stalled, where no new frames
    // would leave nothing to divide by.
    if (first.frames < 1 || last.frames <= first.frames) {
        fprintf(stderr, "ffmpeg: %s\n", err.right(400).constData());
        return -1;
    }
    return (last.cpu - first.cpu) * 1000.0 / double(last.frames - first.frames);
}

QString scale_filter(int width, int height)
{
    // As the view converts: aspect kept, area averaging below full HD.
    const bool small = qint64(width) * height < qint64(1920) * 1080;
    // 640x360 takes area, while 1920x1080 is not below full HD and takes spline. The picture is
    // fitted inside the size given: 640x480 yields 640x360 from a 16:9 source.
    return QStringLiteral("scale=%1:%2:flags=%3:force_original_aspect_ratio=decrease,format=bgra")
        .arg(width)
        .arg(height)
        .arg(small ? "area" : "spline");
}

} // namespace livebench
