// The playback engine on the player's fixture root, against the ffmpeg program
// decoding the same pictures from their preceding key picture (its own
// -benchmark real time, so its start-up is not counted):
// - seek to picture: set_read_timestamp until the picture is out, for targets
//   on key pictures and, in a file with one key picture, between them;
// - minute-boundary gap: from the tick that finds the end of a minute's list to
//   the next minute's first picture out (the move takes the prefetched list).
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
// taken out: (time for 41 runs - time for 1 run) / 40.
double ffmpeg_run_ms(const RecFile &file, int first, int last, const QString &folder)
{
    const double one = ffmpeg_ms(cut(file, first, last, folder + QStringLiteral("/one.h264")));
    const double many = ffmpeg_ms(cut(file, first, last, folder + QStringLiteral("/many.h264"), 41));
    return (many - one) / 40.0;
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
    QCoreApplication app(argc, argv);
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

    // Seek to a key picture: the engine decodes and shows it alone.
    {
        Engine e;
        e.engine.init_displayer(QFileInfo(RecordingLayout::with_suffix(paths.at(0), ".wzseek")), "1", paths);
        QList<double> engine_ms, cli_ms;
        for (int second = 1; second < 60; second += 4) {
            const int i = second * PlayerFixture::Fps;
            const int key = (i + PlayerFixture::Gop - 1) / PlayerFixture::Gop * PlayerFixture::Gop; // the one shown
            QElapsedTimer t;
            t.start();
            e.engine.set_read_timestamp(stamp(camera.at(0), i));
            engine_ms << t.nsecsElapsed() / 1e6;
            cli_ms << ffmpeg_run_ms(camera.at(0), key, key, tmp.path());
        }
        const double a = benchutil::median(engine_ms), b = benchutil::median(cli_ms);
        printf("seek to a key picture: engine %.3f ms, ffmpeg %.3f ms, ratio %.2f (%d pictures shown)\n", a, b, a / b,
               e.shown);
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
        Engine e;
        e.engine.init_displayer(QFileInfo(file.seek_path), "1", {file.data_path});
        QList<double> engine_ms, cli_ms;
        for (int k = 0; k < 5; ++k) {
            const int target = 25; // one second in: 26 pictures from the key picture
            QElapsedTimer t;
            t.start();
            e.engine.set_read_timestamp(stamp(file, target));
            engine_ms << t.nsecsElapsed() / 1e6;
            cli_ms << ffmpeg_run_ms(file, 0, target, tmp.path());
        }
        const double a = benchutil::median(engine_ms), b = benchutil::median(cli_ms);
        printf("seek between key pictures (26 decoded): engine %.3f ms, ffmpeg %.3f ms, ratio %.2f\n", a, b, a / b);
    }

    // Minute-boundary gap at rate 1: the move to the prefetched next list and
    // the new minute's first picture.
    {
        QList<double> engine_ms, cli_ms;
        for (int round = 0; round < 5; ++round) {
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
            engine_ms << t.nsecsElapsed() / 1e6;
            cli_ms << ffmpeg_run_ms(camera.at(1), 0, 0, tmp.path());
        }
        const double a = benchutil::median(engine_ms), b = benchutil::median(cli_ms);
        printf("minute-boundary gap: engine %.3f ms, ffmpeg %.3f ms for the first picture, ratio %.2f\n", a, b, a / b);
    }
    return 0;
}
