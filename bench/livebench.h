#pragma once

#include <vector>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class KorvaneSim;
class QProcess;

// What the live-view benchmarks share: the simulated recorder's 1080p25 H.264 of
// ordinary bit rate (4 Mbit/s, grainy moving pattern), views made as the program
// makes them (the page's overlays, each a window of its own) in processes of
// their own (so that CPU and memory are theirs), on a private X server when one
// was started, and the ffmpeg tool over the same bytes or the same address.
namespace livebench {

constexpr int kPattern = 200;  // frames of the pattern the recorder loops
constexpr int kKbps = 4000;
constexpr int kWarmupMs = 2000; // before a run's figures are taken

// The recorder's stream for view `id` (each view its own connection): H.264 at
// the ordinary bit rate, or "jpeg" (MJPEG at the pattern's own quality).
QString request(int id, const QString &codec = QStringLiteral("h264"));
// Starts the recorder on loopback (plain HTTP, own thread); null with a message.
std::unique_ptr<KorvaneSim> start_recorder();
// Writes the recorder's pattern, the bytes it sends, to `file`; its bit rate in Mbit/s.
double write_pattern(const QString &file);

// Before the application object: the benchmark itself on the offscreen
// platform, a child process ("--view", "--bare") on what its parent chose (see
// start_display).
void set_platform(int argc, char **argv);
// A private X server (Xvfb, 1920x1080) on which the view processes show their
// windows from its start on; stopped with the object.
struct XServer
{
    std::unique_ptr<QProcess> process;
    ~XServer();
};
// Null with a message when it does not start.
std::unique_ptr<XServer> start_display();
// Its process id, 0 before.
qint64 display_pid();
// A child process's environment: on `pinned` (none: where it is started), shown
// on the private X server once one was started (else offscreen); and, in the
// child, the CPUs its parent pinned it to.
QProcessEnvironment child_environment(const std::vector<int> &pinned);
std::vector<int> pinned_cpus();
// Runs the event loop for a while without spinning (its CPU would count as the view's).
void spin(int ms);

// The child side: when argv asks for views ("--view ..."), runs them, prints their
// figures and returns true with the exit code in *code.
bool view_main(int argc, char **argv, int *code);

// One process of `views` overlays of width x height (laid out in a grid), buffered
// or not, measured for `seconds` after the warm-up: shown frames per view and
// second, CPU per shown frame (the process's; the X server's apart), resident
// memory, shown of decoded; with `counts`, where the frames went.
struct ViewRun
{
    double fps = 0, cpu = 0, xcpu = 0, rss = 0, share = 0;
    QString counts;
};
// `pinned`: the CPUs the process runs on (else `cpus` > 0: its idlest ones).
ViewRun view_process(int views, int width, int height, int buffer, int seconds, int port, int cpus = 0,
                     const QString &codec = QStringLiteral("h264"), const std::vector<int> &pinned = {});

// ffmpeg on one thread: CPU per frame from its own -benchmark line and frame count.
// `input` is a file of the pattern or an address of the recorder; `filter` empty:
// decoding only; `frames` > 0 stops after that many.
double ffmpeg_ms_per_frame(const QStringList &input, const QString &filter, int frames = 0);
// ffmpeg on one thread measured as a view is: CPU (all its threads) per frame
// over `seconds` after the warm-up, on a stream that keeps coming.
// `pinned`: the CPUs it runs on.
double ffmpeg_steady_ms(const QStringList &input, const QString &filter, int seconds,
                        const std::vector<int> &pinned = {});
QStringList file_input(const QString &file);
// The recorder's stream at `path` as ffmpeg reads it: its own multipart reader,
// the parts labelled as JPEG for it and decoded with the codec they hold.
QStringList url_input(int port, const QString &path, const QString &codec);
// The scaling and conversion a view of that size does, as an ffmpeg filter.
QString scale_filter(int width, int height);

} // namespace livebench
