// Live audio start-up: time from "play" to the first samples queued to SDL,
// against the ffmpeg tool with the player's own low-delay options (its
// "nobuffer" too: both drop the packets read while probing, so both wait for
// the same later ones) reaching its first decoded audio frame of the same
// stream of the simulated recorder (16 kHz ADTS-AAC at the real-time rate).
// ffmpeg's start-up is taken off: the same command on a generated source.
// Interleaved pairs (player, ffmpeg, player ...), medians, ranges and the ratio
// against its goal. SDL plays into its dummy driver.
//   bench_audio [--cpus N] [--pairs K]
#include "benchutil.h"
#include "ff_audio_decoder_sdl_player.h"
#include "korvanesim.h"
#include "simaudio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <SDL.h>

#include <chrono>
#include <cstdio>

namespace {

qint64 steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Wall time of one ffmpeg run, in ms.
double ffmpeg_ms(const QStringList &args)
{
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    p.waitForFinished(60000);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

// Play to the first samples queued, in ms; -1 when none come.
double player_ms(const QString &port, const QString &path)
{
    auto *decoder = new ff_audio_decoder_sdl_player(QStringLiteral("http"), QStringLiteral("127.0.0.1"), path, port,
                                                    QStringLiteral("aac"));
    const qint64 start = steady_ns();
    decoder->start();
    QElapsedTimer guard;
    guard.start();
    while (decoder->first_queue_ns() == 0 && guard.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    const qint64 first = decoder->first_queue_ns();
    decoder->stop_stream();
    delete decoder;
    return first == 0 ? -1 : (first - start) / 1e6;
}

int main(int argc, char *argv[])
{
    benchutil::Options o = benchutil::options(argc, argv);
    argc = o.argc();
    argv = o.argv();
    qputenv("SDL_AUDIODRIVER", "dummy");
    QCoreApplication app(argc, argv);
    benchutil::print_machine();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "SDL audio: %s\n", SDL_GetError());
        return 1;
    }
    KorvaneSim::Options options;
    options.ownThread = true;
    options.https = false;
    KorvaneSim sim(options);
    SimAudio audio(sim);
    if (!sim.start()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    SimAudio::toneFrames(16000, 1, 1000);  // made once, before any timing
    const QString path = SimAudio::livePath() + QStringLiteral("?rate=16000");

    const QString url = sim.httpUrl(path).toString();
    const QStringList head{"-hide_banner", "-loglevel", "error", "-nostdin", "-fflags", "nobuffer", "-flags", "low_delay",
                           "-analyzeduration", "0", "-probesize", "10000", "-avioflags", "direct"};
    const QStringList tail{"-frames:a", "1", "-f", "null", "-"};
    benchutil::Series v;
    for (int pair = 0; pair < o.pairs; ++pair) {
        const double ours = player_ms(QString::number(sim.httpPort()), path);
        if (ours < 0) {
            std::fprintf(stderr, "no samples queued\n");
            return 1;
        }
        const double tool = ffmpeg_ms(head + QStringList{"-i", url} + tail);
        const double idle = ffmpeg_ms(head + QStringList{"-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono"} + tail);
        v.add("ours", ours);
        v.add("ffmpeg", tool - idle);
        std::printf("pair %d: play to first samples queued %.1f ms; ffmpeg first decoded frame %.1f ms (run %.1f ms, "
                    "start-up %.1f ms)\n",
                    pair + 1, ours, tool - idle, tool, idle);
        fflush(stdout);
    }
    const bool met = benchutil::print_ratio("live audio, play to first samples / ffmpeg's first decoded frame",
                                            v.of("ours"), v.of("ffmpeg"), v.ratio("ratio", "ours", "ffmpeg"), 1.2, true,
                                            "ms", "%.1f");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return met ? 0 : 1;
}
