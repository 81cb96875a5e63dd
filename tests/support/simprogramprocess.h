/*
 * Runs the simulator as a child process for a test and turns what it prints into ports, paths and
 * a code the test can use. start() takes the options from the run script, collects output through
 * signals, waits for the ready line and then parses the text before it. The address helpers,
 * road() and runPage() rest on that parsed state, so they are of use after a successful start().
 * Output keeps arriving only while the event loop runs, which waitFor() sees to.
 */
#pragma once

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>

// The korvane-sim program started as scripts/run.sh starts it, on free ports:
// its road lines, read until it says it is ready, and what it prints after.
// Needs KORVANE_SIM_PROGRAM (the built program) and LUMORA_TEST_SOURCE_DIR.
class SimProgramProcess
{
public:
    // Stopping here, while m_out and m_err still exist, matters: members go in reverse order,
    // m_process last, and its read handlers append to those strings.
    ~SimProgramProcess() { stop(); }

    // The options scripts/run.sh gives the program, with both ports 0 (free).
    static QStringList runArguments(QString *error)
    {
        QFile script(QStringLiteral(LUMORA_TEST_SOURCE_DIR "/scripts/run.sh"));
        if (!script.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("scripts/run.sh unreadable");
            return {};
        }
        // Captures pairs of option and value, ending at a redirection: "$sim" --port 8443
        // --http-port 8080 >log gives the four words up to 8080. Being pairs, they let the loop
        // below step by two.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^\\s*\"\\$sim\"((?: --[a-z-]+ [^ >]+)*)"),
                                                             QRegularExpression::MultilineOption)
                                              .match(QString::fromUtf8(script.readAll()));
        if (!m.hasMatch()) {
            *error = QStringLiteral("no start of the program in scripts/run.sh");
            return {};
        }
        QStringList arguments = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int ports = 0;
        for (int i = 0; i + 1 < arguments.size(); i += 2) {
            if (arguments.at(i) == QLatin1String("--port") || arguments.at(i) == QLatin1String("--http-port")) {
                arguments[i + 1] = QStringLiteral("0");
                ++ports;
            }
        }
        // Both must have been replaced; a fixed port left in could clash with a program already
        // running.
        if (ports != 2) {
            *error = QStringLiteral("scripts/run.sh does not give both ports: ") + m.captured(1);
            return {};
        }
        return arguments;
    }

    // The page scripts/run.sh opens Lumora on when given no arguments, on the
    // started program's own ports (empty, with the reason, when it opens none).
    QString runPage(QString *error) const
    {
        QFile script(QStringLiteral(LUMORA_TEST_SOURCE_DIR "/scripts/run.sh"));
        if (!script.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("scripts/run.sh unreadable");
            return {};
        }
        const QString text = QString::fromUtf8(script.readAll());
        const QRegularExpressionMatch page =
            QRegularExpression(QStringLiteral("^\\s*set -- --url=(\\S+)\\s*$"), QRegularExpression::MultilineOption)
                .match(text);
        // Stricter than runArguments(): here --port must come right before --http-port.
        const QRegularExpressionMatch ports =
            QRegularExpression(QStringLiteral("^\\s*\"\\$sim\".* --port (\\d+) --http-port (\\d+)"),
                               QRegularExpression::MultilineOption)
                .match(text);
        if (!page.hasMatch() || !ports.hasMatch()) {
            *error = QStringLiteral("scripts/run.sh opens no page of the program");
            return {};
        }
        QUrl url(page.captured(1));
        // The script's port tells which server is meant: with --port 8443, a page on 8443 moves to
        // httpsPort. A page without an explicit port has port() -1, matches neither and is
        // refused.
        if (url.port() == ports.captured(1).toInt())
            url.setPort(httpsPort);
        else if (url.port() == ports.captured(2).toInt())
            url.setPort(httpPort);
        else {
            *error = QStringLiteral("scripts/run.sh opens a page on neither port: ") + page.captured(1);
            return {};
        }
        return url.toString();
    }

    // Returns false with the reason in error. timeoutMs bounds the wait for the ready line, not
    // the launch, which has its own 10 seconds. Use one start per object: m_out is not emptied, so
    // the ready line of an earlier run would match at once.
    bool start(QString *error, int timeoutMs = 120000)
    {
        const QStringList arguments = runArguments(error);
        if (arguments.isEmpty())
            return false;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { m_out += QString::fromUtf8(m_process.readAllStandardOutput()); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_err += QString::fromUtf8(m_process.readAllStandardError()); });
        m_process.start(QStringLiteral(KORVANE_SIM_PROGRAM), arguments);
        if (!m_process.waitForStarted(10000)) {
            *error = QStringLiteral("korvane-sim does not start");
            return false;
        }
        if (!waitFor(QStringLiteral("korvane-sim: prêt\n"), timeoutMs)) {
            *error = QStringLiteral("korvane-sim not ready: ") + m_out + m_err;
            return false;
        }
        // Set before the calls to road() below, which search m_ready and not m_out.
        m_ready = m_out.left(m_out.indexOf(QStringLiteral("korvane-sim: prêt\n")));
        const QRegularExpressionMatch ports =
            QRegularExpression(QStringLiteral("^korvane-sim: https://127\\.0\\.0\\.1:(\\d+) et http://127\\.0\\.0\\.1:(\\d+)"),
                               QRegularExpression::MultilineOption)
                .match(m_ready);
        // A pattern that does not match captures an empty text, which converts to 0 and is caught
        // by the check below.
        httpsPort = quint16(ports.captured(1).toUInt());
        httpPort = quint16(ports.captured(2).toUInt());
        caPath = road(QStringLiteral("autorité de test"));
        code = QRegularExpression(QStringLiteral("code (\\S+)$")).match(road(QStringLiteral("transmission"))).captured(1);
        // Keeps the first word, so a path followed by other text loses that text. It is not part
        // of the check below and may be empty.
        recordings = road(QStringLiteral("enregistrements de démonstration")).section(QLatin1Char(' '), 0, 0);
        if (httpsPort == 0 || httpPort == 0 || !QFile::exists(caPath) || code.isEmpty()) {
            *error = QStringLiteral("korvane-sim printed no ports, authority or code: ") + m_ready;
            return false;
        }
        return true;
    }

    // Asks the program to end and kills it after 10 seconds without an answer. Does nothing when
    // it is not running, so a test may call it before the destructor does.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The rest of the first start-up line that begins "korvane-sim: <label> ".
    QString road(const QString &label) const
    {
        // The closing space makes the label match whole: "caméra a" does not pick the line of
        // "caméra ab". No such line gives an empty string.
        const QString prefix = QStringLiteral("korvane-sim: ") + label + QLatin1Char(' ');
        for (const QString &line : m_ready.split(QLatin1Char('\n'))) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size()).trimmed();
        }
        return QString();
    }
    // The port of a camera's line ("caméra <name> http://127.0.0.1:<port>…").
    quint16 cameraPort(const QString &name) const
    {
        // Gives 0 when the camera has no line or its line has no such address.
        return quint16(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:(\\d+)"))
                           .match(road(QStringLiteral("caméra ") + name))
                           .captured(1)
                           .toUInt());
    }
    QSslConfiguration trust() const
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replaces the default authorities, so connections with this configuration accept
        // certificates of the test authority and not those of the system's.
        tls.setCaCertificates(QSslCertificate::fromPath(caPath));
        return tls;
    }
    // The path goes in last, so that an escape in it such as %20 is not taken for a placeholder.
    // It must bring its own leading slash.
    QString http(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(httpPort).arg(path); }
    QString https(const QString &path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(httpsPort).arg(path);
    }

    // Runs the event loop until the program printed the text (since its start).
    bool waitFor(const QString &text, int timeoutMs)
    {
        // The end of the program also stops the wait, to fail early and not at the timeout; the
        // second test of m_out then decides, so a text printed just before the exit still counts.
        return QTest::qWaitFor([&] { return m_out.contains(text) || m_process.state() == QProcess::NotRunning; },
                               timeoutMs)
               && m_out.contains(text);
    }
    QString output() const { return m_out; }
    QString ready() const { return m_ready; }
    QString errors() const { return m_err; }
    QProcess &process() { return m_process; }

    // These public values are zero or empty until start() has read the ready text.
    quint16 httpPort = 0;
    quint16 httpsPort = 0;
    QString caPath;
    QString code;
    QString recordings;

private:
    QProcess m_process;
    QString m_out;
    QString m_err;
    QString m_ready;
};
