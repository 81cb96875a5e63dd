// korvane-sim: the simulated recorder on its own, for `make run`.
//   korvane-sim --port N [--http-port M] [--bind 127.0.0.1] [--transmission-code CODE]
#include "korvanesim.h"
#include "simbanner.h"
#include "simbridgepage.h"
#include "simsnapshotreceiver.h"
#include "simwebpages.h"
#include "simplayback.h"
#include "simvideostream.h"

#include "simworkspace.h"
#include "simapplist.h"
#include "simaudio.h"
#include "simrecimport.h"
#include "simregistration.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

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

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Enregistreur Korvane simulé"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port HTTPS (0 : libre)."),
                                  QStringLiteral("N"), QStringLiteral("8443"));
    const QCommandLineOption httpPort(QStringLiteral("http-port"), QStringLiteral("Port HTTP (0 : libre)."),
                                      QStringLiteral("M"), QStringLiteral("8080"));
    const QCommandLineOption bind(QStringLiteral("bind"), QStringLiteral("Adresse d'écoute."),
                                  QStringLiteral("adresse"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption transmissionCode(QStringLiteral("transmission-code"),
                                              QStringLiteral("Code de transmission accepté par l'import."),
                                              QStringLiteral("code"), QStringLiteral("KORVANE1"));
    parser.addOptions({port, httpPort, bind, transmissionCode});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    KorvaneSim::Options options;
    bool portOk = false;
    bool httpOk = false;
    options.httpsPort = quint16(parser.value(port).toUShort(&portOk));
    options.httpPort = quint16(parser.value(httpPort).toUShort(&httpOk));
    options.address = QHostAddress(parser.value(bind));
    if (!portOk || !httpOk || options.address.isNull()) {
        err << "korvane-sim: port ou adresse invalide\n";
        return 2;
    }

    KorvaneSim sim(options);
    SimWebPages pages(sim);
    SimBridgePage bridge(sim);
    SimSnapshotReceiver snapshots(sim);
    SimVideoStream::install(sim);
    SimPlayback playback(sim);

    SimWorkspace workspaces;
    workspaces.install(sim);
    SimAppList apps;
    apps.install(sim);
    SimRegistration registration(sim);
    SimAudio audio(sim);
    // A transmission destination too: code check and uploads of the transcode tab.
    SimRecImport recImport;
    recImport.install(sim);
    recImport.acceptCode(parser.value(transmissionCode));
    // The camera banner takes the session of the pages, whatever it is.
    SimBanner banner;
    banner.setToken(QString());
    banner.install(sim);
    if (!sim.start()) {
        err << "korvane-sim: " << sim.errorString() << '\n';
        return 1;
    }
    out << "korvane-sim: " << sim.httpsUrl().toString() << " et " << sim.httpUrl().toString() << '\n'
        << "korvane-sim: flux vidéo " << sim.httpUrl(SimVideoStream::defaultPath()).toString()
        << "?codec=h264&fps=25\n"
        << "korvane-sim: page en direct avec son incrustation " << sim.httpsUrl(QStringLiteral("/live.php")).toString() << '\n'
        << "korvane-sim: son en direct " << sim.httpsUrl(SimAudio::livePath()).toString() << '\n'
        << "korvane-sim: import des transmissions " << sim.httpsUrl(SimRecImport::path()).toString()
        << ", code " << parser.value(transmissionCode) << '\n'
        << "korvane-sim: autorité de test " << sim.pki()->certificatePath(TestPki::Kind::Ca) << '\n';
    out.flush();

    // Method, path and listener only: bodies and headers carry keys.
    QObject::connect(&sim, &KorvaneSim::requestReceived, &app, [&out](const SimRequest &r) {
        out << (r.tls ? "https " : "http  ") << r.method << ' ' << r.path;
        if (!r.fault.isEmpty())
            out << " [" << r.fault << ']';
        out << '\n';
        out.flush();
    });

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
