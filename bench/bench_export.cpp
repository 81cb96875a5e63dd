// The player's MP4 export against the ffmpeg program doing the same work with
// the same encoder settings: a generated store of 320x240 10 fps H.264 with
// sound (one recording a minute), exported over its whole span (the time band
// of the export's window), against
//   ffmpeg -threads 1 -f h264 -framerate 10 -i concat:<the .wzvideo files>
//          -f concat -i <the .wzaudio files> -c:v libx264 -crf 16 -g 10 -bf 0
//          -pix_fmt yuv420p -r 10 -fps_mode passthrough -enc_time_base 1/1000
//          -c:a copy out.mp4
// which are the export's settings with sound (its encoder: CRF 16, one key
// picture a second, no B-pictures, millisecond times, the recording's AAC
// copied; the decoder on one thread as the export's reader decodes). The
// pictures go out without the date band, so that the two files hold the same
// bytes: each stream's packets are compared, the container's header and
// tables aside. Interleaved pairs (export, ffmpeg, ffmpeg's start-up ...), each
// a fresh process; medians, ranges, the ratios against their goal, CPU time and
// peak memory. Both sides are timed the same way twice over: their work alone
// (the export from its start to its end inside its process; ffmpeg's whole
// process less its start-up, the same program on a generated one-picture
// source into a null output, run in the same pair), and as whole processes
// from start to exit (the export's process starting Qt and its libraries,
// ffmpeg's its own).
//   bench_export [--cpus N] [--pairs K] [minutes=2,60] [overlay]
// minutes lists the stores, each measured in turn (a short one and one hour
// by default); the ratios of all of them are printed again at the end.
//   bench_export --export <day folder> <out.mp4> <begin HHmmss> <end HHmmss> <overlay 0|1>
#include "benchutil.h"
#include "ff_export.h"
#include "recordingsgenerator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTime>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace benchutil;

namespace {

constexpr int kFps = 10;

QList<QFileInfo> files_of(const QString &day_folder, const QString &pattern)
{
    QList<QFileInfo> files;
    QDirIterator it(day_folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QFileInfo(it.next()));
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
    return files;
}

// One export of every video file below the day, as the export popup starts it
// for an MP4 with sound; prints its seconds and pictures.
int export_only(const QString &day_folder, const QString &out, const QString &begin, const QString &end, bool overlay)
{
    ff_export job;
    job.set_files(files_of(day_folder, QStringLiteral("*.wzvideo")));
    job.set_begin_time(begin);
    job.set_end_time(end);
    job.set_camera_names({{1, QStringLiteral("Banc")}});
    job.set_stream_id(QStringLiteral("1"));
    job.set_parameters(out, QStringLiteral("libx264"), 2048, overlay, QStringLiteral("normal"));
    job.set_audio_export(true);
    int failure = 0;
    QObject::connect(&job, &ff_export::error, [&failure](int code) { failure = code; });
    QElapsedTimer timer;
    timer.start();
    job.start();
    job.wait();
    std::printf("%f %d %d\n", timer.nsecsElapsed() / 1e9, job.encoded_count(), failure);
    return 0;
}

// Per stream of a file: its packets, their bytes and one digest over them.
struct StreamBytes
{
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    int packets = 0;
    qint64 bytes = 0;
    QByteArray digest;
};

QList<StreamBytes> payloads(const QString &path)
{
    QList<StreamBytes> streams;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return streams;
    std::vector<QCryptographicHash *> hashes;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        StreamBytes s;
        s.type = format->streams[i]->codecpar->codec_type;
        streams.append(s);
        hashes.push_back(new QCryptographicHash(QCryptographicHash::Sha256));
    }
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        StreamBytes &s = streams[packet->stream_index];
        ++s.packets;
        s.bytes += packet->size;
        hashes[size_t(packet->stream_index)]->addData(
            QByteArrayView(reinterpret_cast<const char *>(packet->data), packet->size));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    for (int i = 0; i < streams.size(); ++i) {
        streams[i].digest = hashes[size_t(i)]->result();
        delete hashes[size_t(i)];
    }
    avformat_close_input(&format);
    return streams;
}

QString compare_streams(const QString &ours, const QString &theirs, bool *same)
{
    const QList<StreamBytes> a = payloads(ours);
    const QList<StreamBytes> b = payloads(theirs);
    QStringList parts;
    *same = !a.isEmpty() && a.size() == b.size();
    for (const StreamBytes &s : a) {
        const auto other = std::find_if(b.begin(), b.end(), [&s](const StreamBytes &t) { return t.type == s.type; });
        const char *name = s.type == AVMEDIA_TYPE_VIDEO ? "video" : s.type == AVMEDIA_TYPE_AUDIO ? "audio" : "other";
        if (other == b.end()) {
            parts << QStringLiteral("%1 only in the export").arg(name);
            *same = false;
            continue;
        }
        const bool equal = s.digest == other->digest && s.packets == other->packets;
        *same = *same && equal;
        parts << QStringLiteral("%1 %2 packets %3 bytes / %4 packets %5 bytes %6")
                     .arg(name)
                     .arg(s.packets)
                     .arg(s.bytes)
                     .arg(other->packets)
                     .arg(other->bytes)
                     .arg(equal ? QStringLiteral("identical") : QStringLiteral("DIFFERENT"));
    }
    return parts.join(QStringLiteral("; "));
}

// The error and warning lines of a run's log, the last ones.
QString problems(const QByteArray &err)
{
    QStringList lines;
    for (const QByteArray &line : err.split('\n'))
        if (line.contains("[ERROR]") || line.contains("[WARN]"))
            lines << QString::fromUtf8(line);
    return lines.mid(qMax(0, int(lines.size()) - 12)).join(QLatin1Char('\n'));
}

RecDay make_day(const QString &parent, int minutes)
{
    RecordingsGenerator generator(parent);
    RecDayPlan plan;
    plan.minutes = minutes;
    plan.seconds = 60;
    plan.fps = kFps;
    plan.size = QSize(320, 240);
    plan.previews = false;
    plan.journal = false;
    plan.cameras = {RecCameraPlan{1, QStringLiteral("Banc"), {1}, RecCodec::H264, QString(), true}};
    return generator.add_day(plan);
}

// One store of `minutes`, `pairs` interleaved pairs; false when a run failed
// or the two files differ.
bool measure(int minutes, int pairs, bool overlay, std::vector<std::function<void()>> *summary)
{
    QTemporaryDir dir;
    const RecDay day = make_day(dir.path(), minutes);
    const QString begin = QStringLiteral("101500");
    const QString end = QTime(10, 15).addSecs(minutes * 60).toString(QStringLiteral("HHmmss"));
    QStringList videos, sounds;
    for (const QFileInfo &f : files_of(day.folder, QStringLiteral("*.wzvideo")))
        videos << f.absoluteFilePath();
    QFile list(dir.filePath(QStringLiteral("sound.txt")));
    if (!list.open(QIODevice::WriteOnly))
        return false;
    for (const QFileInfo &f : files_of(day.folder, QStringLiteral("*.wzaudio")))
        list.write("file " + quoted(f.absoluteFilePath()).toUtf8() + "\n");
    list.close();

    const QString ours_mp4 = dir.filePath(QStringLiteral("export.mp4"));
    const QString theirs_mp4 = dir.filePath(QStringLiteral("ffmpeg.mp4"));
    const QStringList export_cmd{QCoreApplication::applicationFilePath(), "--export", day.folder, ours_mp4, begin, end,
                                 overlay ? "1" : "0"};
    const QStringList ffmpeg_cmd{"ffmpeg", "-nostdin", "-v", "error", "-y", "-threads", "1", "-f", "h264", "-framerate",
                                 QString::number(kFps), "-i", "concat:" + videos.join('|'), "-f", "concat", "-safe", "0",
                                 "-i", list.fileName(), "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-crf", "16",
                                 "-g", QString::number(kFps), "-bf", "0", "-pix_fmt", "yuv420p", "-r", QString::number(kFps),
                                 "-fps_mode", "passthrough", "-enc_time_base", "1/1000", "-c:a", "copy", theirs_mp4};
    std::printf("store: %d min of 320x240 %d fps H.264 with AAC sound, band %s-%s%s; %d pairs\n", minutes, kFps,
                qPrintable(begin), qPrintable(end), overlay ? ", date band on" : "", pairs);
    std::printf("ffmpeg: %s\n", qPrintable(ffmpeg_cmd.mid(1).join(' ').replace(videos.join('|'), "<files>")));

    const QStringList startup{"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "nullsrc=size=16x16:rate=10:duration=0.1", "-f", "null", "-"};
    Series v;
    QString pictures;
    int failed = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        const Command ours = run(export_cmd);
        const QList<QByteArray> out = ours.out.trimmed().split(' ');
        const Command theirs = run(ffmpeg_cmd);
        const Command idle = run(startup);
        // A failed run is told and left out; the other pairs still count.
        if (!ours.ok() || out.size() != 3 || out[2] != "0") {
            std::printf("pair %d: export FAILED (seconds, pictures, error code: %s)\n%s\n", pair + 1,
                        ours.out.trimmed().constData(), qPrintable(problems(ours.err)));
            ++failed;
            continue;
        }
        if (!theirs.ok() || !idle.ok()) {
            std::printf("pair %d: ffmpeg FAILED: %s\n", pair + 1, theirs.err.right(400).constData());
            ++failed;
            continue;
        }
        pictures = QString::fromLatin1(out[1]);
        v.add("export", out[0].toDouble());
        v.add("ffmpeg", theirs.wall - idle.wall);
        v.add("export whole", ours.wall);
        v.add("ffmpeg whole", theirs.wall);
        v.add("export cpu", ours.cpu);
        v.add("ffmpeg cpu", theirs.cpu);
        v.add("export peak", ours.peak_kib);
        v.add("ffmpeg peak", theirs.peak_kib);
        std::printf("pair %d: export %.3f s (process %.3f s, CPU %.2f s), ffmpeg %.3f s less start-up %.3f s = %.3f s "
                    "(CPU %.2f s)\n",
                    pair + 1, out[0].toDouble(), ours.wall, ours.cpu, theirs.wall, idle.wall, theirs.wall - idle.wall,
                    theirs.cpu);
        fflush(stdout);
    }
    bool same = false;
    const QString bytes = compare_streams(ours_mp4, theirs_mp4, &same);
    std::printf("bytes out (export / ffmpeg, header aside): %s -> %s\n", qPrintable(bytes),
                same ? "the same work" : "NOT the same work");
    std::printf("export: %s pictures, %lld bytes; ffmpeg %lld bytes\n", qPrintable(pictures),
                QFileInfo(ours_mp4).size(), QFileInfo(theirs_mp4).size());
    std::printf("CPU time: export %s s, ffmpeg %s s, ratio %s\n", qPrintable(text(v.of("export cpu"), "%.2f")),
                qPrintable(text(v.of("ffmpeg cpu"), "%.2f")),
                qPrintable(text(v.ratio("cpu ratio", "export cpu", "ffmpeg cpu"))));
    std::printf("peak RSS: export %.0f KiB, ffmpeg %.0f KiB\n", v.of("export peak").median, v.of("ffmpeg peak").median);
    const QString what = QStringLiteral("MP4 export of %1 min / ffmpeg less its start-up, same settings (time)").arg(minutes);
    const QString whole = QStringLiteral("MP4 export of %1 min / ffmpeg, whole processes (time)").arg(minutes);
    auto lines = [what, whole, v]() mutable {
        print_ratio(qPrintable(what), v.of("export"), v.of("ffmpeg"), v.ratio("ratio", "export", "ffmpeg"), 1.15, true,
                    "s", "%.3f");
        print_ratio(qPrintable(whole), v.of("export whole"), v.of("ffmpeg whole"),
                    v.ratio("whole ratio", "export whole", "ffmpeg whole"), 1.15, true, "s", "%.3f");
    };
    lines();
    summary->push_back(lines);
    if (failed)
        std::printf("%d of %d pairs failed and are left out\n", failed, pairs);
    fflush(stdout);
    return same && !failed;
}

} // namespace

int main(int argc, char **argv)
{
    Options o = options(argc, argv);
    argc = o.argc();
    argv = o.argv();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 6 && std::strcmp(argv[1], "--export") == 0)
        return export_only(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argv[4], argv[5],
                           std::strcmp(argv[6], "1") == 0);
    const int pairs = o.pairs;
    const QStringList bands = QString::fromLocal8Bit(argc > 1 ? argv[1] : "2,60").split(QLatin1Char(','));
    const bool overlay = argc > 2 && std::strcmp(argv[2], "overlay") == 0;
    print_machine();

    std::vector<std::function<void()>> summary;
    bool ok = true;
    for (const QString &band : bands) {
        const int minutes = qMax(1, band.toInt());
        ok = measure(minutes, pairs, overlay, &summary) && ok;
        std::printf("\n");
    }
    std::printf("all stores:\n");
    for (const auto &line : summary)
        line();
    return ok ? 0 : 1;
}
