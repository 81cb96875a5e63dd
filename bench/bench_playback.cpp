// The playback engine on the player's fixture root against the ffmpeg program,
// in interleaved pairs (engine, ffmpeg ...), medians, ranges and the ratios
// against their goals:
// - seek to a key picture: the whole path of a seek to another minute, as the
//   player's timeline takes it (the minute's file taken up by continue_read,
//   then set_read_timestamp), until the picture is decoded, converted and
//   handed to the view; against the work `ffmpeg -ss` does for that picture:
//   decoding it from its key picture and converting it to BGRA;
// - seek between key pictures: in a file with one key picture, the target
//   shown from it, against ffmpeg decoding from that key picture to the target
//   and converting;
// - minute-boundary gap: from the tick that finds the end of a minute's list to
//   the next minute's first picture out (the move takes the prefetched list),
//   against ffmpeg decoding and converting that picture.
// ffmpeg's figure is its work on those pictures alone: a `ffmpeg -ss` process
// per seek costs its start-up and its probing (find_stream_info decodes
// several pictures) many times over a seek of a few milliseconds, and a run of
// many seeks in one process (an input each) costs more per input than a whole
// seek. So ffmpeg decodes the bytes of the pictures from the key picture to
// the target, cut from the recording, once and 161 times over (its own
// -benchmark real time): the difference over 160 is one seek's decode and
// conversion, its start-up, probing and cold first picture out. The engine's
// timed seeks likewise follow one untimed seek in each pair, and the event loop
// turns between two seeks (untimed), as the player's does. Each pair's
// figures are means over a span of some length on both sides: ffmpeg's over
// its 160 runs a picture, the engine's over as many rounds of the dozen seeks
// (each target sought 160 times, the same work over about the same span) and
// over three gaps (a fresh engine each).
//   bench_playback [--cpus N] [--pairs K]
#include "benchutil.h"
#include "playerfixture.h"
#include "recordinglayout.h"
#include "recordingsgenerator.h"
#include "wzstreamreadandcontrol.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

extern "C" {
#include <libavutil/buffer.h>
}

namespace {

// The ffmpeg program's own real time (ms) decoding a raw H.264 file.
double ffmpeg_ms(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-benchmark"), QStringLiteral("-threads"),
                                       QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("h264"),
                                       QStringLiteral("-i"), path, QStringLiteral("-pix_fmt"), QStringLiteral("bgra"),
                                       QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return -1;
    const QString err = QString::fromLatin1(p.readAllStandardError());
    const QRegularExpression rtime(QStringLiteral("rtime=([0-9.]+)s"));
    const auto m = rtime.match(err);
    if (!m.hasMatch())
        fprintf(stderr, "ffmpeg: %s\n", qPrintable(err.right(300)));
    return m.hasMatch() ? m.captured(1).toDouble() * 1000.0 : -1;
}

// The bytes of pictures first..last of a recording, as a raw H.264 file,
// repeated (each run begins with a key picture and its parameter sets).
QString cut(const RecFile &file, int first, int last, const QString &out, int repeat = 1)
{
    QFile data(file.data_path);
    data.open(QIODevice::ReadOnly);
    QByteArray bytes;
    for (int i = first; i <= last; ++i) {
        data.seek(file.blocks.at(i).offset);
        bytes += data.read(file.blocks.at(i).bytes);
    }
    QFile o(out);
    o.open(QIODevice::WriteOnly);
    for (int r = 0; r < repeat; ++r)
        o.write(bytes);
    return out;
}

// The ffmpeg program's time for one run of pictures first..last, its start-up
// taken out: (time for 161 runs - time for 1 run) / 160.
double ffmpeg_run_ms(const RecFile &file, int first, int last, const QString &folder)
{
    constexpr int Runs = 161;
    const double one = ffmpeg_ms(cut(file, first, last, folder + QStringLiteral("/one.h264")));
    const double many = ffmpeg_ms(cut(file, first, last, folder + QStringLiteral("/many.h264"), Runs));
    return (many - one) / (Runs - 1);
}

QString stamp(const RecFile &file, int i) { return file.blocks.at(i).timestamp.left(14); }

struct Engine
{
    Engine()
    {
        engine.set_audio_enabled(false);
        engine.set_clock([this] { return now; });
        QObject::connect(&engine, &WZStreamReadAndControl::set_display_frame, &engine,
                         [this](uint8_t *, int, int, int, QString, QString, bool, int, double, bool, AVBufferRef *) {
                             ++shown;
                         });
        QObject::connect(&engine, &WZStreamReadAndControl::release_display_buf, &engine,
                         [](AVBufferRef *b) { av_buffer_unref(&b); });
    }
    std::chrono::system_clock::time_point now{std::chrono::hours(24 * 365 * 50)};
    WZStreamReadAndControl engine;
    int shown = 0;
};

} // namespace

int main(int argc, char **argv)
{
    benchutil::Options o = benchutil::options(argc, argv);
    argc = o.argc();
    argv = o.argv();
    QCoreApplication app(argc, argv);
    benchutil::print_machine();
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QTemporaryDir tmp;
    const RecDay day = PlayerFixture::write(tmp.path());
    if (day.files.isEmpty()) {
        fprintf(stderr, "bench_playback: the fixture needs the ffmpeg program\n");
        return 1;
    }
    QList<RecFile> camera;
    for (const RecFile &f : day.files) {
        if (!f.audio && f.camera == 1)
            camera << f;
    }
    QStringList paths;
    for (const RecFile &f : camera)
        paths << f.data_path;

    benchutil::Series v;
    // Seek to a key picture of another minute, by turns the first and the
    // last minute of camera 1 (those of one stream), a dozen targets a pair.
    {
        QList<const RecFile *> minutes;
        for (const RecFile &f : camera) {
            const bool one_stream = std::all_of(f.blocks.begin(), f.blocks.end(),
                                                [](const RecBlock &b) { return b.stream == QLatin1String("video1"); });
            if (one_stream && f.codec == RecCodec::H264)
                minutes << &f;
        }
        if (minutes.size() < 2) {
            fprintf(stderr, "bench_playback: the fixture has no two minutes of one stream\n");
            return 1;
        }
        const RecFile *ends[2] = {minutes.first(), minutes.last()};
        struct Seek
        {
            const RecFile *file;
            QString stamp;
            int key;  // the picture shown
        };
        QList<Seek> seeks;
        for (int second = 1, n = 0; second < 49; second += 4, ++n) {
            const RecFile &f = *ends[n % 2];
            const int i = second * PlayerFixture::Fps;
            int key = i;
            while (key < f.blocks.size() && !f.blocks.at(key).key)
                ++key;
            seeks.append({&f, stamp(f, i), key});
        }
        Engine e;
        e.engine.init_displayer(QFileInfo(RecordingLayout::with_suffix(paths.at(0), ".wzseek")), "1", paths);
        constexpr int Rounds = 160;
        // One seek as the timeline makes it, in ms until its picture is out;
        // then back in the event loop, untimed, as in the player.
        const auto seek = [&e](const Seek &s) {
            const int before = e.shown;
            QElapsedTimer t;
            t.start();
            e.engine.continue_read(s.file->data_path, QStringLiteral("1"), true, QStringLiteral("next"));
            e.engine.set_read_timestamp(s.stamp);
            while (e.shown == before && t.elapsed() < 10000)
                QCoreApplication::processEvents();
            const double ms = t.nsecsElapsed() / 1e6;
            e.engine.pause_read();
            QCoreApplication::processEvents();
            return ms;
        };
        for (int pair = 0; pair < o.pairs; ++pair) {
            // ffmpeg's figure is its steady state (its first picture, cold, is
            // in the run taken out): the engine's too, after one seek untimed.
            seek(seeks.last());
            double total_ms = 0;
            for (int round = 0; round < Rounds; ++round) {
                for (const Seek &s : seeks)
                    total_ms += seek(s);
            }
            v.add("seek", total_ms / (Rounds * seeks.size()));
            double ffmpeg_ms = 0;
            for (const Seek &s : seeks)
                ffmpeg_ms += ffmpeg_run_ms(*s.file, s.key, s.key, tmp.path());
            v.add("seek ffmpeg", ffmpeg_ms / seeks.size());
            printf("pair %d: seek to a key picture of another minute, engine %.3f ms (%d seeks), ffmpeg %.3f ms (%d "
                   "pictures)\n",
                   pair + 1, v["seek"].back(), int(Rounds * seeks.size()), v["seek ffmpeg"].back(), int(seeks.size()));
            fflush(stdout);
        }
        printf("pictures shown by the engine: %d for %d seeks\n", e.shown, int(Rounds * seeks.size() + 1) * o.pairs);
    }

    // Seek between key pictures: a minute with one key picture, the engine
    // shows the target from the key picture before it.
    {
        RecordingsGenerator generator(tmp.path(), QStringLiteral("korvane_0000-0000-0000-00b1"));
        RecDayPlan plan = PlayerFixture::plan();
        plan.minutes = 1;
        plan.seconds = 2;
        plan.gop = 1000;
        plan.sound = RecSound::Tone;
        plan.cameras = {RecCameraPlan(5)};
        const RecDay sparse = generator.add_day(plan);
        const RecFile &file = sparse.files.first();
        const int target = 25; // one second in: 26 pictures from the key picture
        Engine e;
        e.engine.init_displayer(QFileInfo(file.seek_path), "1", {file.data_path});
        for (int pair = 0; pair < o.pairs; ++pair) {
            const int before = e.shown;
            QElapsedTimer t;
            t.start();
            e.engine.set_read_timestamp(stamp(file, target));
            while (e.shown == before && t.elapsed() < 10000)
                QCoreApplication::processEvents();
            v.add("between", t.nsecsElapsed() / 1e6);
            e.engine.pause_read();
            v.add("between ffmpeg", ffmpeg_run_ms(file, 0, target, tmp.path()));
            printf("pair %d: seek between key pictures, engine %.3f ms, ffmpeg %.3f ms\n", pair + 1,
                   v["between"].back(), v["between ffmpeg"].back());
            fflush(stdout);
        }
    }

    // Minute-boundary gap at rate 1: the move to the prefetched next list and
    // the new minute's first picture.
    for (int pair = 0; pair < o.pairs; ++pair) {
        constexpr int Gaps = 3;
        double gap_ms = 0;
        for (int gap = 0; gap < Gaps; ++gap) {
            Engine e;
            e.engine.init_displayer(QFileInfo(RecordingLayout::with_suffix(paths.at(0), ".wzseek")), "1", paths);
            e.engine.change_rate(1.0);
            e.engine.pause_read();
            e.engine.set_read_timestamp(stamp(camera.at(0), 59 * PlayerFixture::Fps));
            while (!e.engine.next_prefetch_finished())
                QCoreApplication::processEvents();
            // Play to the list's end on the virtual clock.
            while (e.engine.index() < e.engine.frame_count()) {
                e.engine.read_and_display_next_frame(false);
                e.now += std::chrono::milliseconds(10);
            }
            e.now += std::chrono::milliseconds(40);
            const int before = e.shown;
            QElapsedTimer t;
            t.start();
            e.engine.read_and_display_next_frame(false); // the end: the move
            while (e.shown == before)
                QCoreApplication::processEvents();    // the queued read shows 12:01:00
            gap_ms += t.nsecsElapsed() / 1e6;
        }
        v.add("gap", gap_ms / Gaps);
        v.add("gap ffmpeg", ffmpeg_run_ms(camera.at(1), 0, 0, tmp.path()));
        printf("pair %d: minute-boundary gap, engine %.3f ms, ffmpeg %.3f ms for the first picture\n", pair + 1,
               v["gap"].back(), v["gap ffmpeg"].back());
        fflush(stdout);
    }
    bool met = benchutil::print_ratio("seek to a key picture of another minute / ffmpeg decoding and converting the "
                                      "same picture",
                                      v.of("seek"), v.of("seek ffmpeg"), v.ratio("seek ratio", "seek", "seek ffmpeg"),
                                      1.2, true, "ms");
    met = benchutil::print_ratio("seek between key pictures (26 decoded) / ffmpeg, same pictures", v.of("between"),
                                 v.of("between ffmpeg"), v.ratio("between ratio", "between", "between ffmpeg"), 1.2,
                                 true, "ms")
       && met;
    met = benchutil::print_ratio("minute-boundary gap / ffmpeg's first picture", v.of("gap"), v.of("gap ffmpeg"),
                                 v.ratio("gap ratio", "gap", "gap ffmpeg"), 1.2, true, "ms")
       && met;
    return met ? 0 : 1;
}
