// The live reader path against the ffmpeg tool on the same bytes, for 1080p H.264
// and MJPEG served by the simulated recorder on loopback:
//  - time to the first decoded picture after connecting, against ffmpeg with its
//    probing tuned down (-probesize 32 -analyzeduration 0 -fflags nobuffer);
//  - CPU cost per frame of the whole path on the reader's thread (receive, frame,
//    decode, convert to BGRA), against ffmpeg reading, decoding and converting the
//    same frames on one thread.
#include "korvanesim.h"
#include "new_display_thread.h"
#include "simvideostream.h"
#include "wzstreamparser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/log.h>
}

namespace {

constexpr int kRounds = 3;

double thread_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Result
{
    double first_ms = -1;  // wall time to the first picture
    double cpu_per_frame_ms = -1;
    double start_ms = 0;   // ffmpeg: wall time of a run that only starts the program
};

// ffmpeg on the file: CPU per frame (decode and BGRA conversion, one thread), and
// the wall time of a tuned run that stops at the first picture.
Result ffmpeg_run(const QString &path, const char *format, int frames)
{
    Result r;
    QProcess p;
    p.start("ffmpeg", {"-hide_banner", "-nostats", "-threads", "1", "-filter_threads", "1", "-benchmark", "-f", format,
                       "-i", path, "-pix_fmt", "bgra", "-f", "null", "-"});
    p.waitForFinished(600000);
    const QRegularExpression re("utime=([0-9.]+)s stime=([0-9.]+)s");
    const auto m = re.match(QString::fromLatin1(p.readAllStandardError()));
    if (m.hasMatch())
        r.cpu_per_frame_ms = 1000 * (m.captured(1).toDouble() + m.captured(2).toDouble()) / frames;
    QElapsedTimer t;
    t.start();
    QProcess q;
    q.start("ffmpeg", {"-hide_banner", "-nostats", "-probesize", "32", "-analyzeduration", "0", "-fflags", "nobuffer",
                       "-threads", "1", "-f", format, "-i", path, "-frames:v", "1", "-pix_fmt", "bgra", "-f", "null",
                       "-"});
    q.waitForFinished(60000);
    r.first_ms = t.nsecsElapsed() / 1e6;
    t.restart();
    QProcess v;
    v.start("ffmpeg", {"-hide_banner", "-version"});
    v.waitForFinished(60000);
    r.start_ms = t.nsecsElapsed() / 1e6;
    return r;
}

// The reader in direct mode, the view replaced by a sink that paints at once.
Result reader_run(quint16 port, const QString &request, int frames)
{
    Result r;
    auto *display = new new_display_thread;
    display->set_view_name("bench");
    display->set_buffer(0);
    std::atomic<int> pictures{0};
    std::atomic<qint64> first_ns{-1};
    // CPU time of the reader's own thread (the simulator's sending is not counted),
    // read on that thread at the first and at the last picture.
    std::atomic<double> cpu_first{0}, cpu_last{0};
    QElapsedTimer t;
    QObject::connect(
        display, &new_display_thread::set_display_frame, display,
        [&, display](uint8_t *, int, int w, int, QString, QString, bool, int, double, bool, AVBufferRef *) {
            if (w <= 0)
                return;
            const int n = pictures.fetch_add(1) + 1;
            if (n == 1) {
                first_ns.store(t.nsecsElapsed());
                cpu_first.store(thread_cpu_seconds());
            } else if (n == frames) {
                cpu_last.store(thread_cpu_seconds());
            }
            display->security_unlock_display();
        },
        Qt::DirectConnection);
    QObject::connect(
        display, &new_display_thread::release_display_buf, display,
        [](AVBufferRef *b) {
            if (b)
                av_buffer_unref(&b);
        },
        Qt::DirectConnection);
    display->init_stream_parser("http", "127.0.0.1", QString::number(port), "-1", request, false, QString(), false, {},
                                {}, false, {});
    t.start();
    display->start_stream_parser();
    while (pictures.load() < frames && t.elapsed() < 30000)
        QThread::msleep(2);
    r.first_ms = first_ns.load() / 1e6;
    if (pictures.load() >= frames)
        r.cpu_per_frame_ms = 1000 * (cpu_last.load() - cpu_first.load()) / (frames - 1);
    delete display;
    QCoreApplication::sendPostedEvents();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    KorvaneSim::Options options;
    options.ownThread = true;
    options.https = false;
    KorvaneSim sim(options);
    SimVideoStream::install(sim);
    if (!sim.start()) {
        fprintf(stderr, "simulator: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    QTemporaryDir dir;
    struct Case
    {
        const char *label, *codec, *format;
        int frames;
    } cases[] = {{"H.264 1080p", "h264", "h264", 100}, {"MJPEG 1080p", "jpeg", "mjpeg", 200}};

    // First picture: ffmpeg's time is given whole and without the start of its program
    // (the time of "ffmpeg -version"); the ratio is against the latter.
    printf("%-12s %7s %10s %10s %12s %7s %12s %12s %7s\n", "stream", "frames", "first ms", "ffmpeg ms",
           "ffmpeg-start", "ratio", "path ms/f", "ffmpeg ms/f", "ratio");
    for (const Case &c : cases) {
        const QList<SimVideoStream::Packet> packets = SimVideoStream::packets(c.codec, 1920, 1080, c.frames, 25);
        if (packets.isEmpty())
            return 1;
        const QString path = dir.filePath(QString("bench.") + c.format);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (const SimVideoStream::Packet &p : packets)
            file.write(p.data);
        file.close();
        const QString request = QStringLiteral("/wzstream?codec=%1&size=1920x1080&count=%2&frames=%2&paced=0")
                                    .arg(c.codec)
                                    .arg(c.frames);
        Result ours{1e9, 1e9, 0}, theirs{1e9, 1e9, 1e9};
        for (int round = 0; round < kRounds; ++round) {
            const Result a = reader_run(sim.httpPort(), request, c.frames);
            const Result b = ffmpeg_run(path, c.format, c.frames);
            ours.first_ms = std::min(ours.first_ms, a.first_ms);
            ours.cpu_per_frame_ms = std::min(ours.cpu_per_frame_ms, a.cpu_per_frame_ms);
            theirs.first_ms = std::min(theirs.first_ms, b.first_ms);
            theirs.cpu_per_frame_ms = std::min(theirs.cpu_per_frame_ms, b.cpu_per_frame_ms);
            theirs.start_ms = std::min(theirs.start_ms, b.start_ms);
        }
        const double net = std::max(0.1, theirs.first_ms - theirs.start_ms);
        printf("%-12s %7d %10.1f %10.1f %12.1f %6.2fx %12.3f %12.3f %6.2fx\n", c.label, c.frames, ours.first_ms,
               theirs.first_ms, net, ours.first_ms / net, ours.cpu_per_frame_ms, theirs.cpu_per_frame_ms,
               ours.cpu_per_frame_ms / theirs.cpu_per_frame_ms);
    }
    return 0;
}
