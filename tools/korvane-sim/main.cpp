// korvane-sim: the simulated recorder on its own, for `make run`.
//   korvane-sim --port N [--http-port M] [--bind 127.0.0.1]
#include "korvanesim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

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
    parser.addOptions({port, httpPort, bind});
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
    if (!sim.start()) {
        err << "korvane-sim: " << sim.errorString() << '\n';
        return 1;
    }
    out << "korvane-sim: " << sim.httpsUrl().toString() << " et " << sim.httpUrl().toString() << '\n'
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

    // Quit cleanly on SIGINT/SIGTERM so the temporary certificates are removed.
    for (int s : {SIGINT, SIGTERM})
        std::signal(s, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
