// Transcode speed of WZ_Transcode against the ffmpeg program doing the same
// work (H.264 at CRF 10, 1280x960, no sound) on the same file, as a ratio.
#include "wz_transcode.h"
#include "wz_transcode_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

static bool ffmpeg(const QStringList &args, qint64 *ms = nullptr)
{
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    const bool ok = p.waitForFinished(-1) && p.exitCode() == 0;
    if (ms)
        *ms = timer.elapsed();
    return ok;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8()); // keeps the pairs out of the user's folder
    const QString input = home.path() + "/input.mp4";
    const int seconds = argc > 1 ? atoi(argv[1]) : 30;
    if (!ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=640x480:rate=25:duration=%1").arg(seconds),
                 "-c:v", "libx264", "-preset", "veryfast", input})) {
        fprintf(stderr, "cannot make the input\n");
        return 1;
    }

    qint64 cli_ms = 0;
    if (!ffmpeg({"-i", input, "-an", "-c:v", "libx264", "-crf", "10", "-s", "1280x960", "-f", "h264",
                 home.path() + "/cli.h264"},
                &cli_ms)) {
        fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }

    WZ_Transcode transcoder;
    transcoder.set_filename(input);
    transcoder.append_output_path(QStringLiteral("bench/"));
    transcoder.set_file_datetime(QStringLiteral("2024-03-15 14:26:30"));
    transcoder.set_quality(QStringLiteral("MEDIUM"));
    bool done = false;
    bool failed = false;
    QObject::connect(&transcoder, &WZ_Transcode::finished, &app, [&] { done = true; app.quit(); });
    QObject::connect(&transcoder, &WZ_Transcode::error, &app, [&] { failed = true; app.quit(); });
    QElapsedTimer timer;
    timer.start();
    transcoder.start();
    app.exec();
    const qint64 own_ms = timer.elapsed();
    transcoder.quit();
    transcoder.wait();
    if (!done || failed) {
        fprintf(stderr, "transcode failed\n");
        return 1;
    }
    qint64 bytes = 0;
    for (const QFileInfo &f : QDir(transcoder.get_output_dir()).entryInfoList({"*.wzvideo"}, QDir::Files))
        bytes += f.size();
    printf("input %d s 640x480 25 fps -> 1280x960 CRF 10\n", seconds);
    printf("ffmpeg      %8lld ms  %10lld bytes\n", cli_ms, QFileInfo(home.path() + "/cli.h264").size());
    printf("WZ_Transcode%8lld ms  %10lld bytes\n", own_ms, bytes);
    printf("ratio (WZ_Transcode / ffmpeg): %.2f\n", double(own_ms) / double(qMax<qint64>(cli_ms, 1)));
    return 0;
}
