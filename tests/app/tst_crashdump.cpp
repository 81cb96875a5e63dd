#include "crashclient.h"
#include "crashhandler.h"

#include "../support/secretscan.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <string>

// What a dump holds once a process that carries secrets crashes under the
// handler: this program runs itself as the crashing child, with secrets in its
// command line, its environment, a heap string, a buffer of the crashing frame
// and (on a second thread) its thread-local storage. No secret may be found in
// the report's files in any encoding, and the scrubbed stack still names the
// frames from the crash up to main (or the thread's entry).

#ifdef LUMORA_SANITIZE
constexpr bool kFaultsRaised = true;
#else
constexpr bool kFaultsRaised = false;
#endif

namespace {

constexpr char kChildSwitch[] = "--crash-with-secrets";
constexpr uint64_t kScrubbed = 0x0defaced0defacedULL;

std::string reversed(std::string text)
{
    std::reverse(text.begin(), text.end());
    return text;
}

// The secrets the child derives from its seed, beyond the seed itself.
std::string heapSecret(const std::string &seed) { return "H" + reversed(seed); }
std::string stackSecret(const std::string &seed) { return "K" + reversed(seed); }
std::string tlsSecret(const std::string &seed) { return "T" + reversed(seed); }

// ASCII and UTF-16 of the text, side by side.
void fillBoth(char *buffer, size_t size, const std::string &text)
{
    std::memset(buffer, 0, size);
    std::memcpy(buffer, text.data(), text.size());
    char *wide = buffer + text.size() + 8;
    for (size_t i = 0; i < text.size() && wide + 2 * i + 1 < buffer + size; ++i)
        wide[2 * i] = text[i];
}

thread_local char t_secret[128];
std::string g_seed;
volatile char *g_heap = nullptr;

} // namespace

// Named from the dump's module map: keep them out of any anonymous namespace.
[[gnu::noinline]] void crashNow(volatile char *buffer)
{
    if (kFaultsRaised) {
        ::raise(SIGSEGV);
        return;
    }
    volatile int *volatile pointer = nullptr;
    *pointer = buffer[0];
}

[[gnu::noinline]] void secretFrame()
{
    char buffer[192];
    fillBoth(buffer, sizeof(buffer), stackSecret(g_seed));
    asm volatile("" : : "r"(buffer) : "memory");
    crashNow(buffer);
    asm volatile("" : : "r"(buffer) : "memory");
}

[[gnu::noinline]] void *secretThread(void *)
{
    fillBoth(t_secret, sizeof(t_secret), tlsSecret(g_seed));
    asm volatile("" : : "r"(t_secret) : "memory");
    secretFrame();
    return t_secret;
}

// argv: switch, "main" or "thread", handler, database, seed, the page address.
[[gnu::noinline]] int crashWithSecrets(char **argv)
{
    const QString database = QString::fromLocal8Bit(argv[4]);
    if (!CrashClient::StartHandler(QString::fromLocal8Bit(argv[3]), database, database + QStringLiteral("/metrics")))
        return 3;
    g_seed = argv[5];
    const std::string heap = heapSecret(g_seed);
    g_heap = new char[256];
    fillBoth(const_cast<char *>(g_heap), 256, heap);
    if (std::strcmp(argv[2], "thread") == 0) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, secretThread, nullptr) != 0)
            return 5;
        pthread_join(thread, nullptr);
    } else {
        secretFrame();
    }
    return 4;
}

namespace {

struct Module
{
    quint64 start = 0;
    quint64 end = 0;
    bool executable = false;
    QString path;
};

QList<Module> modulesOf(const QByteArray &maps)
{
    QList<Module> modules;
    for (const QByteArray &line : maps.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 5 || !f.at(0).contains('-'))
            continue;
        Module m;
        m.start = f.at(0).split('-').at(0).toULongLong(nullptr, 16);
        m.end = f.at(0).split('-').at(1).toULongLong(nullptr, 16);
        m.executable = f.at(1).size() == 4 && f.at(1).at(2) == 'x';
        m.path = f.size() > 5 ? QString::fromUtf8(f.at(5)) : QString();
        modules.append(m);
    }
    return modules;
}

quint64 loadBase(const QList<Module> &modules, const QString &path)
{
    quint64 base = 0;
    for (const Module &m : modules) {
        if (m.path == path && (base == 0 || m.start < base))
            base = m.start;
    }
    return base;
}

QByteArray section(const QByteArray &dump, const QByteArray &name)
{
    const QByteArray head = "--- " + name + "\n";
    const int from = dump.indexOf(head);
    if (from < 0)
        return QByteArray();
    const int begin = from + head.size();
    const int end = dump.indexOf("\n--- ", begin);
    return dump.mid(begin, end < 0 ? -1 : end - begin + 1);
}

QList<quint64> words(const QByteArray &bytes)
{
    QList<quint64> list;
    for (int i = 0; i + 8 <= bytes.size(); i += 8) {
        quint64 w;
        std::memcpy(&w, bytes.constData() + i, 8);
        list.append(w);
    }
    return list;
}

QString randomHex(int digits)
{
    QString text;
    while (text.size() < digits)
        text += QString::number(QRandomGenerator::global()->generate(), 16);
    return text.left(digits);
}

} // namespace

class TestCrashDump : public QObject
{
    Q_OBJECT
private slots:
    void noSecretAndStillWalks_data();
    void noSecretAndStillWalks();
};

void TestCrashDump::noSecretAndStillWalks_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("frames"); // functions the walk must name
    QTest::newRow("main thread") << "main" << QStringList{"secretFrame", "crashWithSecrets", "main"};
    QTest::newRow("another thread") << "thread" << QStringList{"secretFrame", "secretThread"};
}

void TestCrashDump::noSecretAndStillWalks()
{
    QFETCH(QString, where);
    QFETCH(QStringList, frames);
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("crash_reports"));
    QVERIFY(makePrivatePath(database + QStringLiteral("/metrics")));

    const QString seed = QStringLiteral("S") + randomHex(23);
    const QString sessionSecret = QStringLiteral("P") + randomHex(23);
    const QString passwordSecret = QStringLiteral("W") + randomHex(23);
    const QString autoKeySecret = QStringLiteral("A") + randomHex(23);
    const QString environmentSecret = QStringLiteral("E") + randomHex(23);
    const QString url = QStringLiteral("--url=https://10.0.0.5:8443/view_k.php?PHPSESSID=%1&password=%2&session_auto_key=%3")
                            .arg(sessionSecret, passwordSecret, autoKeySecret);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMORA_CANARY"), environmentSecret);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(kChildSwitch), where, QStringLiteral(LUMORA_TEST_BINARY_DIR "/crashpad_handler"), database,
                 seed, url});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QStringList files;
    QDirIterator it(database, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QCOMPARE(files.size(), 2);
    QVERIFY(files.at(0).endsWith(QLatin1String(".dmp")));

    const std::string s = seed.toStdString();
    const QList<QByteArray> secrets = {seed.toLatin1(),
                                       sessionSecret.toLatin1(),
                                       passwordSecret.toLatin1(),
                                       autoKeySecret.toLatin1(),
                                       environmentSecret.toLatin1(),
                                       QByteArray::fromStdString(heapSecret(s)),
                                       QByteArray::fromStdString(stackSecret(s)),
                                       QByteArray::fromStdString(tlsSecret(s))};
    QByteArray dump;
    for (const QString &path : files) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        if (path.endsWith(QLatin1String(".dmp")))
            dump = content;
        for (const QByteArray &secret : secrets) {
            const QStringList found = SecretScan::found(content, secret);
            QVERIFY2(found.isEmpty(), qPrintable(QFileInfo(path).fileName() + QStringLiteral(": ") + QString::fromLatin1(secret)
                                                 + QStringLiteral(" found as ") + found.join(QStringLiteral(", "))));
        }
    }

    // Every word of the copied stack is an address or the marker.
    const QList<Module> modules = modulesOf(section(dump, "maps"));
    const QByteArray stackText = section(dump, "stack");
    const QList<quint64> stack = words(SecretScan::hexDecoded(stackText));
    QVERIFY(stack.size() > 8);
    const quint64 stackBegin = stackText.left(16).toULongLong(nullptr, 16);
    const quint64 stackEnd = stackBegin + quint64(stack.size()) * 8;
    auto executable = [&modules](quint64 w) {
        return std::any_of(modules.begin(), modules.end(),
                           [w](const Module &m) { return m.executable && w >= m.start && w < m.end; });
    };
    int scrubbed = 0;
    for (quint64 w : stack) {
        scrubbed += w == kScrubbed;
        QVERIFY2(w == kScrubbed || (w >= stackBegin && w < stackEnd) || executable(w), qPrintable(QString::number(w, 16)));
    }
    QVERIFY(scrubbed > 0);

    // The walk: each word inside this program's code, named with its own
    // symbols at the same offset from its load base.
    const QByteArray programLine = dump.mid(dump.indexOf("program: ") + 9);
    const QString program = QString::fromUtf8(programLine.left(programLine.indexOf('\n')));
    const quint64 childBase = loadBase(modules, program);
    QFile selfMaps(QStringLiteral("/proc/self/maps"));
    QVERIFY(selfMaps.open(QIODevice::ReadOnly));
    const quint64 ownBase = loadBase(modulesOf(selfMaps.readAll()), QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    QVERIFY(childBase && ownBase);
    QStringList named;
    for (quint64 w : stack) {
        if (w == kScrubbed || !executable(w) || w < childBase)
            continue;
        Dl_info info;
        const auto *address = reinterpret_cast<const void *>(uintptr_t(ownBase + (w - childBase) - 1));
        if (dladdr(address, &info) && info.dli_sname && info.dli_fbase == reinterpret_cast<void *>(uintptr_t(ownBase)))
            named << QString::fromLatin1(info.dli_sname);
    }
    for (const QString &frame : frames) {
        const bool found = std::any_of(named.begin(), named.end(), [&frame](const QString &n) {
            return n == frame || n.contains(QString::number(frame.size()) + frame);
        });
        QVERIFY2(found, qPrintable(frame + QStringLiteral(" not among ") + named.join(QLatin1Char(' '))));
    }
}

int main(int argc, char **argv)
{
    if (argc >= 7 && std::strcmp(argv[1], kChildSwitch) == 0) {
        const int status = crashWithSecrets(argv);
        asm volatile("" : : : "memory");  // main stays a frame of its own
        return status;
    }
    QCoreApplication app(argc, argv);
    TestCrashDump test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashdump.moc"
