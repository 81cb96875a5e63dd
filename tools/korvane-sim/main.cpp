// korvane-sim: the simulated recorder on its own, for `make run`.
//   korvane-sim [--port N] [--http-port M] [--bind 127.0.0.1] [--code CODE]
// It prints one line per road, then "korvane-sim: prêt", then one line per
// request and per transmission or crash report received.
#include "simprogram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvane-sim"));
    // The encoders' notes on the recordings and test patterns they make stay out of the terminal.
    av_log_set_level(AV_LOG_ERROR);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Enregistreur Korvane simulé"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port HTTPS (0 : libre)."),
                                  QStringLiteral("N"), QStringLiteral("8443"));
    const QCommandLineOption httpPort(QStringLiteral("http-port"), QStringLiteral("Port HTTP (0 : libre)."),
                                      QStringLiteral("M"), QStringLiteral("8080"));
    const QCommandLineOption bind(QStringLiteral("bind"), QStringLiteral("Adresse d'écoute."),
                                  QStringLiteral("adresse"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption code(QStringLiteral("code"), QStringLiteral("Code de transmission accepté (8 caractères)."),
                                  QStringLiteral("code"), QStringLiteral("DEMO2024"));
    parser.addOptions({port, httpPort, bind, code});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    SimProgram::Options options;
    bool portOk = false;
    bool httpOk = false;
    options.listeners.httpsPort = quint16(parser.value(port).toUShort(&portOk));
    options.listeners.httpPort = quint16(parser.value(httpPort).toUShort(&httpOk));
    options.listeners.address = QHostAddress(parser.value(bind));
    options.transmissionCode = parser.value(code);
    if (!portOk || !httpOk || options.listeners.address.isNull()) {
        err << "korvane-sim: port ou adresse invalide\n";
        return 2;
    }
    if (options.transmissionCode.isEmpty() || options.transmissionCode.size() > 8) {
        err << "korvane-sim: code de transmission de 1 à 8 caractères\n";
        return 2;
    }

    SimProgram program(options);
    QString error;
    if (!program.start(&error)) {
        err << "korvane-sim: " << error << '\n';
        return 1;
    }
    for (const QString &line : program.roads())
        out << "korvane-sim: " << line << '\n';
    out << "korvane-sim: prêt\n";
    out.flush();

    // Method, path and listener only: bodies and headers carry keys.
    KorvaneSim &sim = program.sim();
    QObject::connect(&sim, &KorvaneSim::requestReceived, &app, [&out, &program](const SimRequest &r) {
        out << (r.tls ? "https " : "http  ") << r.method << ' ' << r.path;
        if (!r.fault.isEmpty())
            out << " [" << r.fault << ']';
        out << '\n';
        out.flush();
        // Once the request is answered: what it brought.
        QTimer::singleShot(0, qApp, [&out, &program] {
            for (const QString &line : program.news())
                out << "korvane-sim: " << line << '\n';
            out.flush();
        });
    });

    // The cameras' requests (ONVIF: the operation and its verdict).
    for (const auto &camera : program.cameras()) {
        const QString name = camera.first;
        QObject::connect(&camera.second->sim(), &KorvaneSim::requestReceived, &app,
                         [&out, &program, name](const SimRequest &r) {
                             if (name != QLatin1String("onvif")) {
                                 out << "caméra " << name << ' ' << r.method << ' ' << r.path << '\n';
                                 out.flush();
                                 return;
                             }
                             QTimer::singleShot(0, qApp, [&out, &program] {
                                 for (const QString &line : program.onvifNews())
                                     out << "caméra onvif " << line << '\n';
                                 out.flush();
                             });
                         });
    }

    // Quit through the event loop on SIGINT/SIGTERM, so the temporary certificates are removed.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    return app.exec();
}
