#include "crashclient.h"
#include "crashhandler.h"
#include "http_singleton.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QStringList g_log;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log.append(message);
}

QString handlerProgram()
{
    return QStringLiteral(LUMORA_TEST_BINARY_DIR "/crashpad_handler");
}

QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// The crash itself, in a child so the test survives it. Under the sanitizers
// undefined behaviour ends the program before the fault: the signal is raised.
#ifdef LUMORA_SANITIZE
constexpr bool kFaultsRaised = true;
#else
constexpr bool kFaultsRaised = false;
#endif

[[gnu::noinline]] void writeThroughNull()
{
    if (kFaultsRaised) {
        ::raise(SIGSEGV);
        return;
    }
    volatile int *volatile pointer = nullptr;
    *pointer = 1;
}

[[gnu::noinline]] void divideByZero()
{
    if (kFaultsRaised) {
        ::raise(SIGFPE);
        return;
    }
    int zero = 0;
    int one = 1;
    asm volatile("" : "+r"(zero), "+r"(one));
    volatile int result = one / zero;
    (void)result;
}
}

class TestCrashClient : public QObject
{
    Q_OBJECT
private slots:
    void missingHandler();
    void crashLeavesDump_data();
    void crashLeavesDump();
    void normalExitLeavesNothing();
};

void TestCrashClient::missingHandler()
{
    // No crashpad_handler beside this test program: the start goes on, logged.
    Http_singleton::instance()->set_log_level(1);
    qInstallMessageHandler(capture);
    startCrashHandler();
    qInstallMessageHandler(nullptr);
    const QString expected = QStringLiteral("[ERROR] MAIN :: failed to start crashpad :: handler introuvable :: ")
                             + QCoreApplication::applicationDirPath() + QStringLiteral("/crashpad_handler");
    QCOMPARE(g_log.size(), 1);
    QVERIFY2(g_log.first().contains(expected), qPrintable(g_log.first()));
    QVERIFY(!CrashClient::IsActive());
    QVERIFY(QFileInfo(crashDatabasePath()).isDir());
    QVERIFY(QFileInfo(crashMetricsPath()).isDir());
    QCOMPARE(QFileInfo(crashDatabasePath()).permissions() & 0x0077, QFileDevice::Permissions());

    QVERIFY(!CrashClient::StartHandler(QStringLiteral("/nonexistent/crashpad_handler"), crashDatabasePath(),
                                       crashMetricsPath()));
    // Present but not a program.
    QTemporaryDir dir;
    QFile fake(dir.filePath(QStringLiteral("crashpad_handler")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.close();
    QVERIFY(!CrashClient::StartHandler(fake.fileName(), crashDatabasePath(), crashMetricsPath()));
}

void TestCrashClient::crashLeavesDump_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("signal");
    QTest::newRow("null write") << 0 << int(SIGSEGV);
    QTest::newRow("abort") << 1 << int(SIGABRT);
    QTest::newRow("division by zero") << 2 << int(SIGFPE);
}

void TestCrashClient::crashLeavesDump()
{
    QFETCH(int, how);
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("crash_reports"));
    const QString metrics = database + QStringLiteral("/metrics");
    QVERIFY(makePrivatePath(metrics));

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (!CrashClient::StartHandler(handlerProgram(), database, metrics))
            _exit(3);
        if (how == 0)
            writeThroughNull();
        else if (how == 1)
            std::abort();
        else
            divideByZero();
        _exit(4);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(WEXITSTATUS(status))));
    QCOMPARE(WTERMSIG(status), signal);

    // One finished dump with its metadata beside it, nothing left under new/.
    const QStringList files = filesUnder(database);
    QCOMPARE(files.size(), 2);
    QVERIFY(files.at(0).endsWith(QLatin1String(".dmp")));
    QVERIFY(!files.at(0).contains(QLatin1String("new/")));
    QCOMPARE(files.at(1), files.at(0).chopped(4) + QStringLiteral(".meta"));

    QFile dump(QDir(database).filePath(files.at(0)));
    QCOMPARE(dump.permissions() & 0x0077, QFileDevice::Permissions());
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QByteArray content = dump.readAll();
    QVERIFY(content.startsWith("LUMORA-MINIDUMP 1\n"));
    QVERIFY(content.contains("pid: " + QByteArray::number(child) + "\n"));
    QVERIFY(content.contains("signal: " + QByteArray::number(signal) + " "));
    QVERIFY(content.contains("program: " + QFile::encodeName(QCoreApplication::applicationFilePath())));
    QVERIFY(content.contains("--- maps\n"));
    if (how == 0 && !kFaultsRaised)
        QVERIFY(content.contains("address: 0x0\n"));
}

void TestCrashClient::normalExitLeavesNothing()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("crash_reports"));
    QVERIFY(makePrivatePath(database));
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0)
        _exit(CrashClient::StartHandler(handlerProgram(), database, database + "/metrics") ? 0 : 3);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QTest::qWait(200);
    QCOMPARE(filesUnder(database), QStringList());
    QVERIFY(QFileInfo(database + QStringLiteral("/pending")).isDir());
}

QTEST_GUILESS_MAIN(TestCrashClient)
#include "tst_crashclient.moc"
