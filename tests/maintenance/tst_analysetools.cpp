/*
 * Runs AnalyseTools against a simulated HTTP server and judges it mainly by the log file it leaves
 * behind. Most cases start it on a host, keep the returned path, let the object be destroyed so
 * that its stop line is written, then read the file back. The simulator and the Http_singleton
 * settings are shared between cases, so faults and kiosk state are reset before each one, and the
 * cases that send requests clear the request record at their end. The stall cases begin a transfer
 * by calling the timer's handler directly instead of waiting for an interval.
 */
#include "analysetools.h"

#include "../support/logcapture.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "simbandwidth.h"
#include "testbandwidth.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

// The analysis log of a tab: its name and place, its start block and line
// format, the bandwidth line, the size limit, and a test that never holds
// the GUI while the server stalls.
class TestAnalyseTools : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void logName_data();
    void logName();
    void startBlock();
    void usageLine_data();
    void usageLine();
    void bandwidth_data();
    void bandwidth();
    void stalledServer();
    void stopDuringStall();
    void quitDuringStall();
    void missingFolder_data();
    void missingFolder();
    void sizeLimit();

private:
    // Splitting "a\nb\n" gives a third, empty piece after the final line break; it is dropped so
    // that last() is the last line written. A file that can't be opened gives an empty list, so
    // check for that before calling first() or last() where the file may be absent.
    static QStringList lines(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }
    // Cuts off the time stamp and marker: "[05/03/2024 14:30:12.123] { analyse } [INFO] x" gives
    // "[INFO] x". A line without the marker gives an empty string.
    static QString text(const QString &line) { return line.section(QStringLiteral("{ analyse } "), 1); }

    KorvaneSim m_sim;
    SimBandwidth m_bandwidth;
};

void TestAnalyseTools::initTestCase()
{
    m_bandwidth.install(m_sim);
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    // Logs outside kiosk mode go here. The case of an absent folder is left to missingFolder(),
    // which points HOME elsewhere.
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.Lumora"));
}

// Qt Test calls this before each data row as well as each plain case, so a row that failed halfway
// can't pass its stall, error page or kiosk path on to the next.
void TestAnalyseTools::init()
{
    m_sim.clearFaults();
    m_bandwidth.setNotFound(false);
    Http_singleton::instance()->set_kiosk_mode(false);
    Http_singleton::instance()->set_user_path(QString());
}

void TestAnalyseTools::logName_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("kiosk");
    QTest::addColumn<QString>("userPath");
    QTest::addColumn<QString>("path"); // $DATA: the data directory
    QTest::newRow("address") << "10.0.0.5" << false << "" << "$DATA/10005.log";
    QTest::newRow("kiosk with a user path") << "10.0.0.5" << true << "$TMP" << "$TMP/10005.log";
    QTest::newRow("kiosk without a user path") << "10.0.0.5" << true << "" << "$DATA/10005.log";
    QTest::newRow("user path outside kiosk mode") << "10.0.0.5" << false << "$TMP" << "$DATA/10005.log";
    // Without its dots the host is "//etc/x", and each slash then becomes '_', giving "__etc_x":
    // no separator is left to lead out of the data directory.
    QTest::newRow("a path in the host stays one name") << "../../etc/x" << false << "" << "$DATA/__etc_x.log";
    QTest::newRow("IPv6 address") << "fe80::1" << false << "" << "$DATA/fe80__1.log";
}

void TestAnalyseTools::logName()
{
    QFETCH(QString, host);
    QFETCH(bool, kiosk);
    QFETCH(QString, userPath);
    QFETCH(QString, path);
    QTemporaryDir tmp;
    // The rows carry placeholders because the temporary directory exists only once the row runs.
    // An empty user path has nothing to replace and stays empty.
    userPath.replace(QLatin1String("$TMP"), tmp.path());
    path.replace(QLatin1String("$TMP"), tmp.path()).replace(QLatin1String("$DATA"), QDir::homePath() + "/.Lumora");
    Http_singleton::instance()->set_kiosk_mode(kiosk);
    Http_singleton::instance()->set_user_path(userPath);
    AnalyseTools tools;
    QCOMPARE(tools.start(host), path);
    QCOMPARE(tools.get_log_file(), path);
    QVERIFY(QFileInfo::exists(path));
    QFile::remove(path);
}

// Expects ten lines: eight from start(), one from set_bandwidth_url() and the stop line from the
// destructor, which is why the tools live in an inner scope.
void TestAnalyseTools::startBlock()
{
    QString path;
    {
        AnalyseTools tools;
        tools.write_log(QStringLiteral("before start"));  // dropped
        path = tools.start(QStringLiteral("192.168.1.20"));
        tools.set_bandwidth_url(QStringLiteral("https://192.168.1.20:443"));
    }
    const QStringList all = lines(path);
    QStringList texts;
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\{ analyse \\} "));
    for (const QString &l : all) {
        QVERIFY2(stamp.match(l).hasMatch(), qPrintable(l));
        texts << text(l);
    }
    // Compared before the at() calls, which need all ten entries. The count also proves that the
    // line written before start() left no trace.
    QCOMPARE(texts.size(), 10);
    QCOMPARE(texts.at(0), QStringLiteral("[INFO] Analyse tools :: START "));
    QCOMPARE(texts.at(1), QStringLiteral("[INFO] Analyse tools :: INFORMATIONS"));
    QCOMPARE(texts.at(2), QStringLiteral("[INFO] Analyse tools :: product        ") + QSysInfo::prettyProductName());
    QCOMPARE(texts.at(3), QStringLiteral("[INFO] Analyse tools :: arch           ") + QSysInfo::currentCpuArchitecture());
    QCOMPARE(texts.at(4), QStringLiteral("[INFO] Analyse tools :: kernel         ") + QSysInfo::kernelType());
    QCOMPARE(texts.at(5), QStringLiteral("[INFO] Analyse tools :: kernel version ") + QSysInfo::kernelVersion());
    QCOMPARE(texts.at(6), QStringLiteral("[INFO] Analyse tools :: abi            ") + QSysInfo::buildAbi());
    QCOMPARE(texts.at(7), QStringLiteral("[INFO] Analyse tools :: INFORMATIONS"));
    QCOMPARE(texts.at(8), QStringLiteral("[INFO] Analyse tools :: BANDWITH TEST ON URL https://192.168.1.20:443"));
    QCOMPARE(texts.at(9), QStringLiteral("[INFO] Analyse tools :: stop"));
}

// Time is given in microseconds and printed as seconds with six decimals; speed is given in bytes
// per second and printed in units of 1024, so 524288 becomes 512.
void TestAnalyseTools::usageLine_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<qint64>("speed");
    QTest::addColumn<QString>("line");
    QTest::newRow("half a second") << qint64(262144) << qint64(500000) << qint64(524288)
                                   << "[INFO] Bandwidth Usage [ DATA 262144 bytes / TIME 0.500000 sec / SPEED 512 kbyte/sec. ]";
    // A zero byte count leaves the DATA field blank, whereas a speed of 1000 is below 1024 and
    // prints as 0.
    QTest::newRow("1.05 s, slow") << qint64(0) << qint64(1050000) << qint64(1000)
                                  << "[INFO] Bandwidth Usage [ DATA  / TIME 1.050000 sec / SPEED 0 kbyte/sec. ]";
    // A speed of exactly 0 leaves the SPEED field blank, unlike the small speed above that rounds
    // down to 0.
    QTest::newRow("two seconds, no speed") << qint64(10) << qint64(2000000) << qint64(0)
                                           << "[INFO] Bandwidth Usage [ DATA 10 bytes / TIME 2.000000 sec / SPEED  ]";
}

void TestAnalyseTools::usageLine()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, micros);
    QFETCH(qint64, speed);
    QFETCH(QString, line);
    QCOMPARE(TestBandwidth::usageLine(bytes, micros, speed), line);
}

void TestAnalyseTools::bandwidth_data()
{
    QTest::addColumn<bool>("notFound");
    QTest::newRow("the test resource") << false;
    QTest::newRow("an error page is not measured") << true;
}

void TestAnalyseTools::bandwidth()
{
    QFETCH(bool, notFound);
    m_bandwidth.setNotFound(notFound);
    QString path;
    {
        AnalyseTools tools;
        path = tools.start(QStringLiteral("127.0.0.1"));
        tools.set_bandwidth_url(m_sim.httpUrl().toString(QUrl::StripTrailingSlash));
        tools.set_bandwidth_interval(100);
        // Attached before the timer starts, so that the first finish can't be missed.
        QSignalSpy done(tools.bandwidth_tester(), &TestBandwidth::finished);
        tools.start_bandwidth_timer();
        QVERIFY(done.wait(10000));
        // A second finish shows that the timer keeps repeating after a completed test, in the
        // error page row too.
        QTRY_VERIFY_WITH_TIMEOUT(done.size() >= 2, 10000);
    }
    const QStringList texts = lines(path);
    const QStringList usage = texts.filter(QStringLiteral("[INFO] Bandwidth Usage [ DATA "));
    if (notFound) {
        QVERIFY(usage.isEmpty());
    } else {
        QVERIFY(usage.size() >= 2);
        // Only the part up to TIME is compared, as duration and speed differ from run to run.
        QVERIFY2(text(usage.first()).startsWith(QStringLiteral("[INFO] Bandwidth Usage [ DATA 262144 bytes / TIME ")),
                 qPrintable(usage.first()));
    }
    QCOMPARE(text(texts.last()), QStringLiteral("[INFO] Analyse tools :: stop"));
    // Checked in both rows: without it, the error page row would also pass if no request had been
    // sent at all.
    QVERIFY(m_sim.requestCount(SimBandwidth::path()) >= 2);
    QFile::remove(path);
    m_sim.clearRequests();
}

// The server takes the request and never answers: the window's own timer
// keeps ticking, and the test gives up by its time limit.
void TestAnalyseTools::stalledServer()
{
    m_sim.setFault(SimBandwidth::path(), SimFault::stall());
    AnalyseTools tools;
    const QString path = tools.start(QStringLiteral("127.0.0.1"));
    tools.set_bandwidth_url(m_sim.httpUrl().toString(QUrl::StripTrailingSlash));
    tools.bandwidth_tester()->set_time_limits(1000, 1500);
    QSignalSpy done(tools.bandwidth_tester(), &TestBandwidth::finished);
    int ticks = 0;
    QTimer gui;
    connect(&gui, &QTimer::timeout, this, [&ticks] { ++ticks; });
    gui.start(20);
    tools.bandwidth_timer_finished();
    // Still running when the call returns, so the transfer didn't hold up its caller.
    QVERIFY(tools.bandwidth_tester()->is_running());
    tools.bandwidth_timer_finished();  // a tick while one runs does nothing
    QVERIFY(m_sim.waitForRequest(SimBandwidth::path()));
    QVERIFY(done.wait(10000));
    // Ten ticks at 20 ms need about 200 ms of free event loop; a test that blocked it throughout
    // would leave the count short.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    // A single request proves that the second call above started nothing.
    QCOMPARE(m_sim.requestCount(SimBandwidth::path()), 1);
    QVERIFY(lines(path).filter(QStringLiteral("Bandwidth Usage")).isEmpty());
    QFile::remove(path);
    m_sim.clearRequests();
}

// Switching the analysis off while the server stalls: the transfer is aborted
// by its progress callback and the tester does not wait for it. Its time
// limits lie far beyond the wait below, so only the abort can end it here.
void TestAnalyseTools::stopDuringStall()
{
    m_sim.setFault(SimBandwidth::path(), SimFault::stall());
    LogCapture log;
    // On the heap so that the delete below can fall in the middle of the transfer.
    auto *tools = new AnalyseTools;
    const QString path = tools->start(QStringLiteral("127.0.0.1"));
    tools->set_bandwidth_url(m_sim.httpUrl().toString(QUrl::StripTrailingSlash));
    tools->bandwidth_tester()->set_time_limits(60000, 60000);
    tools->bandwidth_timer_finished();
    // Without this wait the delete could come before the request is sent, and no stalled transfer
    // would be tested.
    QVERIFY(m_sim.waitForRequest(SimBandwidth::path()));
    delete tools;
    QVERIFY(log.has(QStringLiteral("[INFO] Test Bandwidth :: destroy ")));
    // Polled, unlike the destroy message above, because the abort comes from the transfer's
    // callback some time after the delete has returned.
    QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("[INFO] Test Bandwidth :: transfer aborted")), 20000);
    QCOMPARE(text(lines(path).last()), QStringLiteral("[INFO] Analyse tools :: stop"));
    QVERIFY(lines(path).filter(QStringLiteral("Bandwidth Usage")).isEmpty());
    QFile::remove(path);
    m_sim.clearRequests();
}

// The program quits while a test waits on a stalled server: by the time the
// event loop has returned (and the program goes on to release libcurl), the
// transfer has ended, though its tester still exists.
void TestAnalyseTools::quitDuringStall()
{
    m_sim.setFault(SimBandwidth::path(), SimFault::stall());
    LogCapture log;
    AnalyseTools tools;
    const QString path = tools.start(QStringLiteral("127.0.0.1"));
    tools.set_bandwidth_url(m_sim.httpUrl().toString(QUrl::StripTrailingSlash));
    tools.bandwidth_tester()->set_time_limits(60000, 60000);
    tools.bandwidth_timer_finished();
    QVERIFY(m_sim.waitForRequest(SimBandwidth::path()));
    // Queued so that it runs inside exec(); a quit() called before the loop starts would have no
    // effect and exec() would not return.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    // Checked once, without polling: the abort must already be logged when exec() returns. A
    // retrying check would run the event loop again and hide a late end.
    QVERIFY2(log.has(QStringLiteral("[INFO] Test Bandwidth :: transfer aborted")), qPrintable(log.text()));
    QVERIFY(lines(path).filter(QStringLiteral("Bandwidth Usage")).isEmpty());
    QFile::remove(path);
    m_sim.clearRequests();
}

// The log's folder does not exist yet: it is made (0700, with any missing
// folder above it) before the first line, which is kept.
void TestAnalyseTools::missingFolder_data()
{
    QTest::addColumn<bool>("kiosk");
    QTest::newRow("data directory of a new home") << false;
    QTest::newRow("kiosk user path two levels down") << true;
}

void TestAnalyseTools::missingFolder()
{
    QFETCH(bool, kiosk);
    QTemporaryDir tmp;
    const QByteArray home = qgetenv("HOME");
    // The topmost folder that has to be created. In the kiosk row the log folder lies one level
    // below it; in the other row both are the same.
    const QString made = kiosk ? tmp.path() + QStringLiteral("/user") : tmp.path() + QStringLiteral("/.Lumora");
    const QString folder = kiosk ? made + QStringLiteral("/logs") : made;
    if (kiosk) {
        Http_singleton::instance()->set_kiosk_mode(true);
        Http_singleton::instance()->set_user_path(folder);
    } else {
        qputenv("HOME", QFile::encodeName(tmp.path()));
    }
    QString path;
    {
        AnalyseTools tools;
        path = tools.start(QStringLiteral("10.0.0.5"));
    }
    // Restored before the first check, since a failing check returns at once and would leave later
    // cases with a deleted home directory.
    qputenv("HOME", home);
    QCOMPARE(path, folder + QStringLiteral("/10005.log"));
    const QStringList all = lines(path);
    QVERIFY(!all.isEmpty());
    QCOMPARE(text(all.first()), QStringLiteral("[INFO] Analyse tools :: START "));
    QCOMPARE(text(all.last()), QStringLiteral("[INFO] Analyse tools :: stop"));
    for (const QString &level : {made, folder}) {
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(level).constData(), &st), 0);
        // The mask drops the file type but keeps the setuid, setgid and sticky bits, so those must
        // be clear as well.
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
    }
}

void TestAnalyseTools::sizeLimit()
{
    AnalyseTools tools;
    const QString path = tools.start(QStringLiteral("10.9.9.9"));
    QFile f(path);
    // Sets the size to 14999990 without writing that much data. The time stamp alone is longer
    // than the 10 bytes left, so the next line must cross 15000000.
    QVERIFY(f.resize(15000000 - 10));
    tools.write_log(QStringLiteral("crosses the limit"));
    // Crossing the limit empties the file, and the crossing line isn't kept; the next line is then
    // the only one in it.
    QCOMPARE(QFileInfo(path).size(), 0);
    tools.write_log(QStringLiteral("again"));
    QCOMPARE(lines(path).size(), 1);
    QFile::remove(path);
}

// No window is needed: a core application supplies the event loop that the timers and signal spies
// rely on, so the test runs without a display.
QTEST_GUILESS_MAIN(TestAnalyseTools)
#include "tst_analysetools.moc"
