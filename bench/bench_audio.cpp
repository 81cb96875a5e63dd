// Live audio start-up: time from "play" to the first samples queued to SDL,
// against the ffmpeg tool with the same low-delay options reaching its first
// decoded audio frame, on the same stream of the simulated recorder (16 kHz
// ADTS-AAC at the real-time rate), one run each. SDL plays into its dummy driver.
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

int main(int argc, char *argv[])
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    QCoreApplication app(argc, argv);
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

    // Ours: "play" is the decoder thread's start.
    auto *decoder = new ff_audio_decoder_sdl_player(QStringLiteral("http"), QStringLiteral("127.0.0.1"), path,
                                                    QString::number(sim.httpPort()), QStringLiteral("aac"));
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
    if (first == 0) {
        std::fprintf(stderr, "no samples queued\n");
        return 1;
    }
    const double ours_ms = (first - start) / 1e6;

    // ffmpeg: the same options, stopping at the first decoded frame; its own start-up
    // (a run on a generated source) is taken off.
    const QString url = sim.httpUrl(path).toString();
    const double tool_ms = ffmpeg_ms({"-hide_banner", "-loglevel", "error", "-fflags", "nobuffer", "-flags",
                                      "low_delay", "-analyzeduration", "0", "-probesize", "10000", "-avioflags",
                                      "direct", "-i", url, "-frames:a", "1", "-f", "null", "-"});
    const double idle_ms = ffmpeg_ms({"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                      "anullsrc=r=16000:cl=mono", "-frames:a", "1", "-f", "null", "-"});
    const double tool_first_ms = tool_ms - idle_ms;
    std::printf("live audio, play to first samples queued: %.1f ms\n", ours_ms);
    std::printf("ffmpeg, first decoded frame: %.1f ms (run %.1f ms, start-up %.1f ms)\n", tool_first_ms, tool_ms,
                idle_ms);
    if (tool_first_ms > 0)
        std::printf("ratio (ours / ffmpeg): %.2f\n", ours_ms / tool_first_ms);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
}
