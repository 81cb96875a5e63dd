/*
 * Launches the driver once per table row and checks what start-up leaves behind. startup() first
 * writes the row's input files into a fresh home, then runDriver() waits for the process to end
 * and turns its standard error into log lines and its standard output into key=value pairs. The
 * comparisons that follow cover both, as well as the log file, the back-end hint file and
 * directory permissions. A separate case starts the real program beside its crash handler, sends
 * it a fatal signal and looks for the dump.
 */
#include "encrypt.h"
#include "startuplog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The whole start-up, run as its own process in a temporary HOME that is also
// the working directory, under the offscreen platform.
namespace {

const QString kRenderLine = QStringLiteral("[INFO] MAIN :: render backend choisi :: ");
const QString kQuit = QStringLiteral("[INFO] MAIN :: Quit");

struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QStringList lines;
    QMap<QString, QString> report;
};

// Starts from the tester's environment, so search paths and the like survive, and points the home
// and XDG directories at the temporary one.
QProcessEnvironment environmentFor(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Never through an X server's GLX, whatever DISPLAY says: no OpenGL at all.
    env.insert(QStringLiteral("QT_QPA_OFFSCREEN_NO_GLX"), QStringLiteral("1"));
    // Values set in the tester's shell would otherwise reach the driver; with them gone, "(unset)"
    // in its report means that start-up itself left the variable alone.
    for (const char *name : {"QTWEBENGINE_CHROMIUM_FLAGS", "QTWEBENGINE_REMOTE_DEBUGGING", "QT_ENABLE_HIGHDPI_SCALING",
                             "QT_SCALE_FACTOR_ROUNDING_POLICY", "STARTUP_DRIVER_END"})
        env.remove(QString::fromLatin1(name));
    return env;
}

Run runDriver(const QString &home, const QStringList &arguments, const QString &end)
{
    QProcess process;
    QProcessEnvironment env = environmentFor(home);
    if (!end.isEmpty())
        env.insert(QStringLiteral("STARTUP_DRIVER_END"), end);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    process.start(QStringLiteral(STARTUP_DRIVER), arguments);
    Run run;
    // A run still going after a minute is killed. The second wait collects it, so exitStatus()
    // then says CrashExit and the caller's comparison fails.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    // QProcess buffers both streams while waiting, so a long log cannot fill a pipe and stall the
    // driver before it is read here.
    run.lines = programLines(process.readAllStandardError());
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        // Splits at the first "=", since values can hold more of them:
        // "QTWEBENGINE_CHROMIUM_FLAGS=--explicitly-allowed-ports=10080" gives the value
        // "--explicitly-allowed-ports=10080". Lines with no key are dropped.
        const int equals = line.indexOf('=');
        if (equals > 0)
            run.report.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return run;
}

// Joins the text without escaping, so neither argument may hold a quote or a backslash. An empty
// port stays in the JSON as "".
QByteArray serverFile(const QString &address, const QString &port)
{
    return "{\"wzserverlist\":[{\"name\":\"Site\",\"address\":\"" + address.toUtf8() + "\",\"port\":\"" + port.toUtf8()
           + "\"}]}";
}

// Picks the MAIN lines at whatever level. startup() compares this list in full, so one extra or
// missing MAIN line fails a row, while other lines may come and go between the expected ones.
QStringList mainLines(const QStringList &lines)
{
    QStringList main;
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("] MAIN :: ")))
            main.append(line);
    }
    return main;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void startup_data();
    void startup();
    void crashWithHandlerLeavesDump();
};

// The columns up to "end" are what a row sets up, the later ones what it expects. For the two hint
// columns null has its own meaning: no file before the run, or none after it.
void TestStartup::startup_data()
{
    QTest::addColumn<QByteArray>("hint");          // render_backend.conf; null: no file
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("decoder");          // hardware_decode/hardware_decoder
    QTest::addColumn<QByteArray>("deployer");      // plain wzconfiguration.bin
    QTest::addColumn<QString>("end");              // "exit3": the event loop returns 3
    QTest::addColumn<QStringList>("main");         // every MAIN line, in order
    QTest::addColumn<QStringList>("order");        // other lines, in order, by prefix
    QTest::addColumn<QByteArray>("hintAfter");     // render_backend.conf after the run
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("import");
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<bool>("update");

    // The driver has no crash handler in its directory, so the rows expect this error, with the
    // path where the program looked.
    const QString noHandler = QStringLiteral("[ERROR] MAIN :: failed to start crashpad :: handler introuvable :: ")
                              + QFileInfo(QStringLiteral(STARTUP_DRIVER)).absolutePath()
                              + QStringLiteral("/crashpad_handler");
    const QString rhi = kRenderLine + QStringLiteral("Auto (RHI defaut)");
    const QString opengl = kRenderLine + QStringLiteral("OpenGL (desktop GL)");
    const QString software = kRenderLine + QStringLiteral("Software");
    // The offscreen platform here has no OpenGL: the automatic choice falls back
    // to the software back end and says so.
    const QStringList rhiMain = {rhi, "[WARN] MAIN :: contexte OpenGL impossible a creer :: render backend Software",
                                 noHandler, "[INFO] MAIN :: scene graph backend :: software",
                                 "[INFO] MAIN :: renderer :: Software", kQuit};
    // MAIN lines are compared whole, so the back-end line has to end right after ":: ", with no
    // name. An OpenGL hint is kept as it is: no fallback warning is expected, unlike in the
    // automatic case.
    const QStringList openglMain = {opengl, noHandler, "[INFO] MAIN :: scene graph backend :: ",
                                    "[INFO] MAIN :: renderer :: OpenGL", kQuit};
    const QStringList softwareMain = {software, noHandler, "[INFO] MAIN :: scene graph backend :: software",
                                      "[INFO] MAIN :: renderer :: Software", kQuit};
    const QStringList windowOrder = {"[INFO] Application :: START LUMORA ", "[INFO] Application :: is standalone  1",
                                     "[INFO] MAIN :: renderer :: ",
                                     "[INFO] External Configuration :: search and get configuration file",
                                     "[INFO] Application :: new window :: 1",
                                     "[INFO] Application :: new window :: show maximized", kQuit};
    const QStringList autoupdate = {"--disable_autoupdate"};
    // Null, not merely empty: startup() tests isNull() to tell "no file" from a file's content.
    const QByteArray none;

    QTest::newRow("no hint") << none << autoupdate << "" << none << "" << rhiMain << windowOrder << none << "(unset)"
                             << "" << false << false;
    // Without the disabling argument an updater exists, so "update" is true here.
    QTest::newRow("OpenGL, updates on") << QByteArray("OpenGL") << QStringList() << "" << none << "" << openglMain
                                        << windowOrder << QByteArray("OpenGL") << "(unset)" << "" << false << true;
    QTest::newRow("software with spaces") << QByteArray("  Software\n") << autoupdate << "" << none << "" << softwareMain
                                          << windowOrder << QByteArray("  Software\n") << "(unset)" << "" << false
                                          << false;
    // The word is found inside other text and in capitals; OpenGL wins although "software" comes
    // first.
    QTest::newRow("both words: opengl wins") << QByteArray("software or OPENGL") << autoupdate << "" << none << ""
                                             << openglMain << windowOrder << QByteArray("software or OPENGL")
                                             << "(unset)" << "" << false << false;
    QTest::newRow("other word") << QByteArray("direct3d") << autoupdate << "" << none << "" << rhiMain << windowOrder
                                << QByteArray("direct3d") << "(unset)" << "" << false << false;
    // The stored decoder changes the next start, not this one: the run still follows the "OpenGL"
    // hint, and the file then reads "Software".
    QTest::newRow("decoder written for the next start")
        << QByteArray("OpenGL") << autoupdate << "Software" << none << "" << openglMain << windowOrder
        << QByteArray("Software") << "(unset)" << "" << false << false;
    // With no file the run takes the automatic choice, and the stored decoder then creates the
    // file.
    QTest::newRow("decoder written without a hint")
        << none << autoupdate << "OpenGL" << none << "" << rhiMain << windowOrder << QByteArray("OpenGL") << "(unset)"
        << "" << false << false;

    QStringList remoteMain = rhiMain;
    // The extra line goes in just before the last: the list has six entries, so it takes index 5,
    // where kQuit stood.
    remoteMain.insert(remoteMain.size() - 1, QStringLiteral("[INFO] MAIN :: remote debugging enabled on 127.0.0.1:9222"));
    QTest::newRow("remote debugging")
        << none << QStringList{"--disable_autoupdate", "--remote-debug-port=9222"} << "" << none << "" << remoteMain
        << QStringList{"[INFO] Application :: parameters :: remote debugging enabled on 127.0.0.1:9222",
                       "[INFO] MAIN :: remote debugging enabled on 127.0.0.1:9222"}
        << none << "127.0.0.1:9222" << "" << false << false;
    // Port 0 is refused with a warning; the start goes on, and the debugging variable stays unset.
    QTest::newRow("invalid remote port")
        << none << QStringList{"--disable_autoupdate", "--remote-debug-port=0"} << "" << none << "" << rhiMain
        << QStringList{"[WARN] Application :: parameters :: invalid --remote-debug-port value, remote debugging disabled",
                       kQuit}
        << none << "(unset)" << "" << false << false;
    // No argument disables updates here, yet no updater is expected: kiosk mode alone has to turn
    // it off.
    QTest::newRow("kiosk: no update check")
        << none << QStringList{"--kiosk=https://127.0.0.1:9/"} << "" << none << "" << rhiMain
        << QStringList{"[INFO] Application :: new window :: 0", "[INFO] Application :: new window :: kiosk mode",
                       "[INFO] Application :: new window :: show fullscreen", kQuit}
        << none << "(unset)" << "https://127.0.0.1:9/" << true << false;
    QTest::newRow("deployer import address")
        << none << autoupdate << "" << serverFile("127.0.0.1", "9") << "" << rhiMain
        << QStringList{"[INFO] External Configuration :: get configuration array ", "[INFO] Application :: new window :: 1"}
        << none << "(unset)" << "https://127.0.0.1:9/importation" << false << false;
    QTest::newRow("deployer server without port")
        << none << autoupdate << "" << serverFile("127.0.0.1", "") << "" << rhiMain << windowOrder << none << "(unset)"
        << "" << false << false;
    QTest::newRow("packaged installation")
        << none << QStringList{"--disable_autoupdate", "--packet_type=deb"} << "" << none << "" << rhiMain
        << QStringList{"[INFO] Application :: is standalone  1",
                       "[INFO] Application :: parameters :: set app standalone to FALSE", kQuit}
        << none << "(unset)" << "" << false << false;
    // The driver ends the loop with 3, but startup() still wants exit code 0 and "Quit" as the
    // last line.
    QTest::newRow("event loop ends with 3: status 0")
        << none << autoupdate << "" << none << "exit3" << rhiMain << windowOrder << none << "(unset)" << "" << false
        << false;
}

void TestStartup::startup()
{
    QFETCH(QByteArray, hint);
    QFETCH(QStringList, arguments);
    QFETCH(QString, decoder);
    QFETCH(QByteArray, deployer);
    QFETCH(QString, end);
    QFETCH(QStringList, main);
    QFETCH(QStringList, order);
    QFETCH(QByteArray, hintAfter);
    QFETCH(QString, remote);
    QFETCH(QString, import);
    QFETCH(bool, fullscreen);
    QFETCH(bool, update);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString data = home.filePath(QStringLiteral(".Lumora"));
    const QString hintFile = data + QStringLiteral("/render_backend.conf");
    if (!hint.isNull()) {
        QVERIFY(QDir().mkpath(data));
        QFile file(hintFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(hint);
    }
    // The store is written when it goes out of scope at the end of this block, so it is on disk
    // before the driver starts.
    if (!decoder.isEmpty()) {
        QSettings store(home.filePath(QStringLiteral("external/config.conf")), QSettings::IniFormat);
        store.setValue(QStringLiteral("hardware_decode/hardware_decoder"), decoder);
    }
    if (!deployer.isEmpty()) {
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("external"))));
        QCOMPARE(Encrypt().encryptToFile(deployer, QFile::encodeName(home.filePath("external/wzconfiguration.bin"))), 1);
    }

    const Run run = runDriver(home.path(), arguments, end);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);

    QVERIFY2(!run.lines.isEmpty(), "no log line");
    QVERIFY2(run.lines.first().startsWith(kRenderLine), qPrintable(run.lines.first()));
    QCOMPARE(run.lines.last(), kQuit);
    QCOMPARE(mainLines(run.lines), main);
    QString missing;
    QVERIFY2(inOrder(run.lines, order, &missing), qPrintable(missing + QStringLiteral("\n") + run.lines.join('\n')));

    // The same lines reach the log file, which is the user's own.
    const QString log = data + QStringLiteral("/wzlogfile.log");
    QCOMPARE(programLinesOfFile(log), run.lines);
    // 0x0077 covers the group (0x0070) and other (0x0007) bits of Qt's permission flags, so just
    // the owner may have access.
    QCOMPARE(QFileInfo(log).permissions() & 0x0077, QFileDevice::Permissions());
    // With a hint the test itself made this directory, under its own umask; otherwise the program
    // did and has to keep others out.
    if (hint.isNull())
        QCOMPARE(QFileInfo(data).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(QFileInfo(data + QStringLiteral("/crash_reports/metrics")).permissions() & 0x0077,
             QFileDevice::Permissions());

    QFile after(hintFile);
    if (hintAfter.isNull()) {
        QVERIFY(!after.exists());
    } else {
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), hintAfter);
    }

    QCOMPARE(run.report.value("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("1"));
    QCOMPARE(run.report.value("QT_SCALE_FACTOR_ROUNDING_POLICY"), QStringLiteral("PassThrough"));
    QCOMPARE(run.report.value("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--explicitly-allowed-ports=10080"));
    // Printed while the application object was being built, whereas the line above was read once
    // the window showed: the switches must be there early and stay unchanged.
    QCOMPARE(run.report.value("flags_at_application"), QStringLiteral("--explicitly-allowed-ports=10080"));
    QCOMPARE(run.report.value("QTWEBENGINE_REMOTE_DEBUGGING"), remote);
    QCOMPARE(run.report.value("windows"), QStringLiteral("1"));
    QCOMPARE(run.report.value("fullscreen"), QString::number(fullscreen));
    QCOMPARE(run.report.value("update"), QString::number(update));
    QCOMPARE(run.report.value("import"), import);
    QCOMPARE(run.report.value("font"), QStringLiteral("Public Sans"));
    // environmentFor() sets no language, so French has to come from the program whatever the
    // tester's locale is.
    QCOMPARE(run.report.value("translation"), QStringLiteral("Annuler"));
    QCOMPARE(run.report.value("locale"), QStringLiteral("fr_FR"));
}

// The real program beside its crash handler: a fatal signal leaves a finished
// dump where the crash reporter looks.
void TestStartup::crashWithHandlerLeavesDump()
{
    // The program looks for its crash handler beside its own executable, so both go into one
    // directory. QFile::copy keeps the permissions, hence they stay executable.
    QTemporaryDir install;
    QTemporaryDir home;
    const QString program = install.filePath(QStringLiteral("lumora"));
    QVERIFY(QFile::copy(QStringLiteral(LUMORA_TEST_BINARY_DIR "/lumora"), program));
    QVERIFY(QFile::copy(QStringLiteral(LUMORA_TEST_BINARY_DIR "/crashpad_handler"),
                        install.filePath(QStringLiteral("crashpad_handler"))));

    QProcess process;
    process.setProcessEnvironment(environmentFor(home.path()));
    process.setWorkingDirectory(home.path());
    QByteArray log;
    process.start(program, {QStringLiteral("--disable_autoupdate")});
    QVERIFY(process.waitForStarted());
    // Each try appends what has arrived since the last one; the text can be split across reads, so
    // the whole log is searched.
    QTRY_VERIFY_WITH_TIMEOUT((log += process.readAllStandardError()).contains("new window :: show maximized"), 30000);
    QVERIFY(programLines(log).contains(QStringLiteral("[INFO] MAIN :: crashpad started")));

    ::kill(pid_t(process.processId()), SIGSEGV);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);

    const QString database = home.filePath(QStringLiteral(".Lumora/crash_reports"));
    QStringList dumps;
    QDirIterator it(database, {QStringLiteral("*.dmp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        dumps.append(it.next());
    QCOMPARE(dumps.size(), 1);
    // A dump under "new" is still being written; a finished one has been moved out of it.
    QVERIFY(!dumps.first().contains(QLatin1String("/new/")));
    // "a.dmp" without its last four characters is "a", so this looks for "a.meta" beside it.
    QVERIFY(QFileInfo::exists(dumps.first().chopped(4) + QStringLiteral(".meta")));
    QFile dump(dumps.first());
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QByteArray content = dump.readAll();
    // The blank after 11, the number of SIGSEGV on Linux, keeps a longer number such as 110 from
    // matching.
    QVERIFY(content.contains("signal: 11 "));
    QVERIFY(content.contains("program: " + QFile::encodeName(program)));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
