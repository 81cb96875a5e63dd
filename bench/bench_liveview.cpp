// One live view per process on the simulated recorder's 1080p25 H.264 stream,
// through the program's own canvas: CPU per shown frame, frames shown, and the
// resident memory the view adds. Run it as separate processes (a driver script
// interleaves builds A B A B) so that each figure is one view's own.
//   bench_liveview <width> <height> <buffer ms> <seconds>
#include "canvas.h"
#include "korvanesim.h"
#include "simvideostream.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

double cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec) + u.ru_utime.tv_usec / 1e6 + double(u.ru_stime.tv_sec) + u.ru_stime.tv_usec / 1e6;
}

double resident_mb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 / (1024.0 * 1024.0) : -1;
}

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int width = argc > 1 ? atoi(argv[1]) : 320;
    const int height = argc > 2 ? atoi(argv[2]) : 180;
    const int buffer = argc > 3 ? atoi(argv[3]) : 0;
    const int seconds = argc > 4 ? atoi(argv[4]) : 5;

    KorvaneSim::Options options;
    options.https = false;
    options.ownThread = true;
    KorvaneSim sim(options);
    SimVideoStream::install(sim);
    if (!sim.start()) {
        fprintf(stderr, "simulated recorder: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    const QString request = QStringLiteral("/wzstream?codec=h264&size=1920x1080&fps=25&gop=25&id=1");
    // The recorder encodes its pattern once, before the figures.
    SimVideoStream::packets(QStringLiteral("h264"), 1920, 1080, 50, 25);
    const double rss0 = resident_mb();

    auto canvas = std::make_unique<Canvas>();
    canvas->setup_parameters("http", "127.0.0.1", QString::number(sim.httpPort()), "-1", request);
    canvas->set_codec("h264");
    canvas->set_buffer_size_in_ms(buffer);
    canvas->set_aspect_ratio(true);
    canvas->resize(width, height);
    canvas->show();
    spin(2500);
    const quint64 shown0 = canvas->get_frames_accepted();
    const double cpu0 = cpu_seconds();
    QElapsedTimer t;
    t.start();
    spin(seconds * 1000);
    const quint64 shown = canvas->get_frames_accepted() - shown0;
    const double cpu = cpu_seconds() - cpu0;
    printf("view %dx%d buffer %d: shown %.2f fps, CPU %.3f ms per shown frame, view RSS %.1f MB\n", width, height,
           buffer, shown / (t.elapsed() / 1000.0), shown ? cpu * 1000.0 / shown : -1.0, resident_mb() - rss0);
    canvas.reset();
    spin(500);
    return 0;
}
