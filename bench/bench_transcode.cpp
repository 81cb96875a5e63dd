// WZ_Transcode against the ffmpeg program doing the same work on the same
// file, per quality preset: the preset's picture size (spline scaling), H.264
// at CRF 10 with one key picture a second, macroblock-tree off (the
// transcoder's reproducible pairs), B-pictures and threads as libx264 sets
// them, no sound, the decoder on one thread as the transcoder's:
//   ffmpeg -threads 1 -i in.mp4 -an -vf scale=W:H:flags=spline -c:v libx264
//          -crf 10 -g 25 -mbtree 0 -pix_fmt yuv420p -f h264 out.h264
// The two outputs are compared (size, and whether the coded pictures are the
// same bytes once the parameter sets, whose timing fields differ, are set
// aside). The transcoder runs in this process, timed from its start to its
// end; ffmpeg is timed as a whole process less its start-up, which the program
// never pays for a transcode: the wall time of the same program on a generated
// one-picture source into a null output, run in the same pair (a run of
// ffmpeg's work alone, so that both sides time the same span of work).
// Interleaved pairs (transcoder, ffmpeg, start-up ...), medians, ranges and the
// time ratio against the export's goal.
//   bench_transcode [--cpus N] [--pairs K] [seconds=10] [presets=all | MEDIUM | LOW,HIGH,...]
#include "benchutil.h"
#include "wz_transcode.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace benchutil;

namespace {

struct Preset
{
    const char *name;
    int width, height;  // 0: the input's
};

const Preset kPresets[] = {{"LOW", 640, 480}, {"MEDIUM", 1280, 960}, {"HIGH", 1920, 1080}, {"ORIGINAL", 0, 0}};

// The H.264 stream without its parameter sets (NAL types 7 and 8).
QByteArray coded_pictures(const QByteArray &annexb)
{
    QByteArray out;
    out.reserve(annexb.size());
    qsizetype i = 0;
    auto next_start = [&annexb](qsizetype from) {
        for (qsizetype k = from; k + 2 < annexb.size(); ++k)
            if (annexb[k] == 0 && annexb[k + 1] == 0 && annexb[k + 2] == 1)
                return k;
        return annexb.size();
    };
    i = next_start(0);
    while (i < annexb.size()) {
        const qsizetype body = i + 3;
        const qsizetype end = next_start(body);
        const int type = body < annexb.size() ? annexb[body] & 0x1f : 0;
        if (type != 7 && type != 8)
            out += annexb.mid(body, end - body);
        i = end;
    }
    return out;
}

QByteArray read_all(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct TranscodeRun
{
    double seconds = -1;
    double cpu = 0;     // of the whole process over the run
    QByteArray stream;  // the minute files' data, in name order
};

TranscodeRun transcode(const QString &input, const QString &quality)
{
    TranscodeRun r;
    WZ_Transcode transcoder;
    transcoder.set_filename(input);
    transcoder.append_output_path(QStringLiteral("bench/"));
    QDir(transcoder.get_output_dir()).removeRecursively();
    transcoder.set_file_datetime(QStringLiteral("2024-03-15 14:26:30"));
    transcoder.set_quality(quality);
    bool done = false;
    QEventLoop loop;
    QObject::connect(&transcoder, &WZ_Transcode::finished, &loop, [&] { done = true; loop.quit(); });
    QObject::connect(&transcoder, &WZ_Transcode::error, &loop, [&] { loop.quit(); });
    const double cpu0 = process_cpu_seconds();
    QElapsedTimer timer;
    timer.start();
    transcoder.start();
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    r.cpu = process_cpu_seconds() - cpu0;
    transcoder.quit();
    transcoder.wait();
    if (!done)
        return r;
    r.seconds = seconds;
    for (const QFileInfo &f : QDir(transcoder.get_output_dir()).entryInfoList({"*.wzvideo"}, QDir::Files, QDir::Name))
        r.stream += read_all(f.absoluteFilePath());
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    Options o = options(argc, argv);
    argc = o.argc();
    argv = o.argv();
    const int pairs = o.pairs;
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(2, atoi(argv[1])) : 10;
    const QString wanted = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("all");
    print_machine();
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());  // keeps the runs out of the user's folder
    const QString input = home.filePath(QStringLiteral("input.mp4"));
    const Command made = run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                              QStringLiteral("testsrc2=size=640x480:rate=25:duration=%1").arg(seconds), "-c:v",
                              "libx264", "-preset", "veryfast", input});
    if (!made.ok()) {
        fprintf(stderr, "cannot make the input: %s\n", made.err.constData());
        return 1;
    }
    printf("input: %d s of 640x480 25 fps H.264; %d pairs\n", seconds, pairs);
    const QStringList startup{"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "nullsrc=size=16x16:rate=25:duration=0.04", "-f", "null", "-"};
    printf("ffmpeg's start-up: %s\n", qPrintable(startup.mid(1).join(QLatin1Char(' '))));

    bool all_met = true;
    for (const Preset &p : kPresets) {
        if (wanted != QLatin1String("all") && !wanted.split(QLatin1Char(',')).contains(QLatin1String(p.name)))
            continue;
        const int w = p.width ? p.width : 640, h = p.height ? p.height : 480;
        const QString cli_out = home.filePath(QStringLiteral("cli.h264"));
        const QStringList cli{"ffmpeg", "-nostdin", "-v", "error", "-y", "-threads", "1", "-i", input, "-an", "-vf",
                              QStringLiteral("scale=%1:%2:flags=spline").arg(w).arg(h), "-c:v", "libx264", "-crf", "10",
                              "-g", "25", "-mbtree", "0", "-pix_fmt", "yuv420p", "-f", "h264", cli_out};
        printf("\npreset %s (%dx%d): ffmpeg %s\n", p.name, w, h, qPrintable(cli.mid(1).join(QLatin1Char(' '))));
        Series v;
        TranscodeRun ours;
        for (int pair = 0; pair < pairs; ++pair) {
            ours = transcode(input, QString::fromLatin1(p.name));
            const Command theirs = run(cli);
            const Command idle = run(startup);
            if (ours.seconds < 0 || !theirs.ok() || !idle.ok()) {
                fprintf(stderr, "transcode or ffmpeg failed: %s\n", theirs.err.constData());
                return 1;
            }
            v.add("ours", ours.seconds);
            v.add("ffmpeg", theirs.wall - idle.wall);
            v.add("ffmpeg whole", theirs.wall);
            v.add("ours cpu", ours.cpu);
            v.add("ffmpeg cpu", theirs.cpu - idle.cpu);
            printf("pair %d: WZ_Transcode %.3f s (CPU %.3f s), ffmpeg %.3f s less start-up %.3f s = %.3f s (CPU %.3f s "
                   "less %.3f s)\n",
                   pair + 1, ours.seconds, ours.cpu, theirs.wall, idle.wall, theirs.wall - idle.wall, theirs.cpu,
                   idle.cpu);
            fflush(stdout);
        }
        const QByteArray theirs = read_all(cli_out);
        const bool same = coded_pictures(ours.stream) == coded_pictures(theirs);
        printf("output: WZ_Transcode %lld bytes, ffmpeg %lld bytes (size ratio %.4f); coded pictures %s\n",
               qint64(ours.stream.size()), qint64(theirs.size()), double(ours.stream.size()) / qMax<qint64>(1, theirs.size()),
               same ? "identical" : "DIFFERENT");
        printf("CPU time: WZ_Transcode %s s, ffmpeg %s s, ratio %s\n", qPrintable(text(v.of("ours cpu"), "%.2f")),
               qPrintable(text(v.of("ffmpeg cpu"), "%.2f")), qPrintable(text(v.ratio("cpu ratio", "ours cpu", "ffmpeg cpu"))));
        printf("ffmpeg as a whole process: %s s\n", qPrintable(text(v.of("ffmpeg whole"))));
        const QString what =
            QStringLiteral("transcode %1 / ffmpeg less its start-up, same settings (time)").arg(QLatin1String(p.name));
        all_met = print_ratio(qPrintable(what), v.of("ours"), v.of("ffmpeg"), v.ratio("ratio", "ours", "ffmpeg"), 1.15,
                              true, "s", "%.3f")
               && all_met;
    }
    return all_met ? 0 : 1;
}
