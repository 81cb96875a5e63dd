/*
 * Starts the real program twice in a temporary home: the first run is killed by a signal and
 * leaves a dump, the second sends it to a simulated endpoint. The test links the two through files
 * alone, namely the dump, the log and a settings file written in between. It then compares what
 * the endpoint received with what was on disk, and searches every received part for the secrets
 * given to the first run.
 */
#include "korvanesim.h"
#include "simcrashendpoint.h"

#include "../startup/startuplog.h"
#include "../support/secretscan.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// A crash of the real program under its crash handler, with a session's
// secrets in its command line and environment, then the next start under X:
// the report form opens for that dump, lists the files it sends, and
// "Envoyer" delivers the dump and the log to the simulated endpoint, which
// confirms them; the operator is told, and no secret reached the endpoint.
class TestCrashEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void crashThenReport();
};

namespace {

// Starts from the system's environment, which the programs need to reach the display, and moves
// the home into the temporary directory. The XDG variables are replaced too: if already set, they
// would still point to the real user's directories.
QProcessEnvironment environmentFor(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    return env;
}

} // namespace

void TestCrashEndToEnd::crashThenReport()
{
    KorvaneSim maker{KorvaneSim::Options{QHostAddress(QHostAddress::LocalHost), false, 0, true, 0, true}};
    SimCrashEndpoint endpoint;
    endpoint.install(maker);
    QVERIFY2(maker.start(), qPrintable(maker.errorString()));
    // The endpoint must know its answer before the second run, which sends the report while this
    // test only waits for it to end.
    endpoint.setAnswer(SimCrashEndpoint::formA(QStringLiteral("OK"), {}));

    QTemporaryDir install;
    QTemporaryDir home;
    const QString program = install.filePath(QStringLiteral("lumora"));
    QVERIFY(QFile::copy(QStringLiteral(LUMORA_TEST_BINARY_DIR "/lumora"), program));
    QVERIFY(QFile::copy(QStringLiteral(LUMORA_TEST_BINARY_DIR "/crashpad_handler"),
                        install.filePath(QStringLiteral("crashpad_handler"))));

    // First start: its window writes the purge marker; then it crashes.
    const QByteArray session = "P" + QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 16) + "c0ffee17";
    const QByteArray password = "W" + session.mid(1) + "pw";
    const QByteArray autoKey = "A" + session.mid(1) + "ak";
    const QByteArray environmentSecret = "E" + session.mid(1) + "env";
    QProcess first;
    QProcessEnvironment firstEnv = environmentFor(home.path());
    // Only the first run gets this variable, and only its command line holds the other three. A
    // secret in the report can therefore only have come through the dump or the log.
    firstEnv.insert(QStringLiteral("LUMORA_CANARY"), QString::fromLatin1(environmentSecret));
    first.setProcessEnvironment(firstEnv);
    first.setWorkingDirectory(home.path());
    QByteArray log;
    first.start(program, {QStringLiteral("--disable_autoupdate"),
                          QStringLiteral("--url=https://127.0.0.1:9/view_k.php?PHPSESSID=%1&password=%2&session_auto_key=%3")
                              .arg(QString::fromLatin1(session), QString::fromLatin1(password), QString::fromLatin1(autoKey))});
    QVERIFY(first.waitForStarted());
    // Each read empties the pipe, so the pieces are added up: the awaited text may be split
    // between two reads, and the macro evaluates the expression again and again.
    QTRY_VERIFY_WITH_TIMEOUT((log += first.readAllStandardError()).contains("new window :: show maximized"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.filePath(QStringLiteral(".Lumora/crash_reports/.lumora_backlog_purged"))),
                             10000);
    ::kill(pid_t(first.processId()), SIGSEGV);
    QVERIFY(first.waitForFinished(20000));
    // Confirms death by the signal. Had the program caught it and left normally, this would be
    // NormalExit.
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);

    QStringList dumps;
    QDirIterator it(home.filePath(QStringLiteral(".Lumora/crash_reports")), {QStringLiteral("*.dmp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        dumps.append(it.next());
    QCOMPARE(dumps.size(), 1);
    const QString dump = dumps.first();
    QFile dumpFile(dump);
    QVERIFY(dumpFile.open(QIODevice::ReadOnly));
    // Read now because the second run deletes the dump once it is sent, and the bytes are needed
    // later to compare with the upload.
    const QByteArray dumpBytes = dumpFile.readAll();
    dumpFile.close();

    // Relative to the home directory, which is also the working directory of both runs. Written
    // only now, so the first run knew nothing of this endpoint.
    QSettings settings(home.filePath(QStringLiteral("external/config.conf")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("maintenance/crash_report_url"), maker.httpsUrl(SimCrashEndpoint::path()).toString());
    settings.setValue(QStringLiteral("maintenance/maker_ca_file"), maker.pki()->certificatePath(TestPki::Kind::Ca));
    // QSettings writes with a delay. Without this the second process could start before the
    // address and the certificate are on disk.
    settings.sync();

    // Next start: the form for that dump; the operator sends it.
    const QString shots = QStringLiteral(LUMORA_TEST_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    QProcess second;
    QProcessEnvironment env = environmentFor(home.path());
    env.insert(QStringLiteral("CRASH_DRIVER_SHOT"), shots + QStringLiteral("/crash_report_form.png"));
    env.insert(QStringLiteral("CRASH_DRIVER_DUMP"), dump);
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(home.path());
    second.start(QStringLiteral(CRASH_DRIVER), {QStringLiteral("--disable_autoupdate")});
    QVERIFY(second.waitForStarted());
    // This blocks without running the test's event loop, so the simulator has to answer
    // independently of it. After a timeout the process is killed and its output read all the same,
    // for the message below.
    const bool finished = second.waitForFinished(60000);
    if (!finished) {
        second.kill();
        second.waitForFinished();
    }
    QMap<QString, QString> report;
    for (const QByteArray &line : second.readAllStandardOutput().split('\n')) {
        // Cut at the first equals sign, so a value may contain more of them: a=b=c gives the key a
        // and the value b=c. Lines without one, or with nothing before it, are skipped.
        const int equals = line.indexOf('=');
        if (equals > 0)
            report.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    QVERIFY2(finished, qPrintable(report.keys().join(' ')));
    QCOMPARE(report.value("form"), QStringLiteral("Lumora — Rapport d'incident"));
    QVERIFY(report.value("date").startsWith(QStringLiteral("Date de l'incident : 20")));
    QCOMPARE(report.value("sent"), QStringLiteral("1"));
    QCOMPARE(report.value("dump_gone"), QStringLiteral("1"));
    QCOMPARE(report.value("told"), QStringLiteral("Rapport envoyé|Le rapport d'incident a été envoyé au support. Merci."));
    // Every file the report sends, with its size.
    const QString details = report.value("details");
    QVERIFY2(details.contains(QStringLiteral("|Fichiers envoyés :|  ") + dump + QStringLiteral(" (")), qPrintable(details));
    QVERIFY2(details.contains(QStringLiteral("  ") + home.filePath(QStringLiteral(".Lumora/wzlogfile.log")) + QStringLiteral(" (")),
             qPrintable(details));

    const QList<SimCrashEndpoint::Report> reports = endpoint.reports();
    QCOMPARE(reports.size(), 1);
    const SimCrashEndpoint::Report &r = reports.first();
    QVERIFY(r.shaDumpMatches);
    QVERIFY(r.shaLogMatches);
    QCOMPARE(r.parts.value("upload_file_minidump"), dumpBytes);
    QVERIFY(dumpBytes.startsWith("LUMORA-MINIDUMP 1"));
    QCOMPARE(r.parts.value("email"), QByteArray("operateur@site.fr"));
    QCOMPARE(QString::fromUtf8(r.parts.value("comment")), QStringLiteral("Export vidéo de la caméra 3 en cours."));
    QVERIFY(!QFileInfo::exists(dump));
    // Four characters are the length of ".dmp": x.dmp has its companion x.meta, which must be gone
    // as well.
    QVERIFY(!QFileInfo::exists(dump.chopped(4) + QStringLiteral(".meta")));
    for (auto part = r.parts.constBegin(); part != r.parts.constEnd(); ++part) {
        for (const QByteArray &secret : {session, password, autoKey, environmentSecret}) {
            // Returns the forms in which the secret was found, so that an encoded copy is reported
            // and not only the plain one.
            const QStringList found = SecretScan::found(part.value(), secret);
            QVERIFY2(found.isEmpty(), qPrintable(part.key() + QStringLiteral(": ") + QString::fromLatin1(secret)
                                                 + QStringLiteral(" found as ") + found.join(QStringLiteral(", "))));
        }
    }
    // What was sent left the log; only what came after stays.
    QFile logFile(home.filePath(QStringLiteral(".Lumora/wzlogfile.log")));
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QByteArray left = logFile.readAll();
    const QByteArray sent = r.parts.value("upload_file_log");
    // Must come before the next check: any text starts with an empty one, so an empty upload would
    // fail there with a misleading cause.
    QVERIFY(!sent.isEmpty());
    QVERIFY(!left.startsWith(sent.left(200)));
    QVERIFY(left.size() < sent.size());
}

// The test itself needs no display; only the programs it starts open windows.
QTEST_GUILESS_MAIN(TestCrashEndToEnd)
#include "tst_crash_e2e.moc"
