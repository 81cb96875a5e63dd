/*
 * Sends reports through DumpSender to a simulated HTTPS endpoint and compares three things: what
 * arrived, what is left on disk and what the operator is told. initTestCase() starts the one
 * server that the tests share, and init() clears its faults, requests and reports along with the
 * data folder before each row. A test writes its files, sets an answer or a fault, calls
 * sendReport() and waits for the sender to delete itself, which marks the end of the exchange.
 * Only then does it look at the received parts and the remaining files. Several tests put a user's
 * own files next to the reports to show that they are neither sent nor removed.
 */
#include "dumpsender.h"

#include "../support/logcapture.h"
#include "crashreportanswer.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "simcrashendpoint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

// The report upload against the simulated endpoint on TLS: which parts go,
// whether their digests match the files as received, what each answer
// removes, and the bounds: a stalled or trickling endpoint, an oversized dump,
// a dump that is a link to another file or lies in a linked folder.
class TestDumpSender : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void upload_data();
    void upload();
    void bounds_data();
    void bounds();
    void folderSwappedBeforeTheAnswer();
    void plainEndpointRefused();

private:
    // These tests need a home folder of their own. init() deletes this whole tree, and bounds()
    // also overwrites Documents/accounts.txt and deletes the private folder under the same home.
    static QString dataDir() { return QDir::homePath() + QStringLiteral("/.Lumora"); }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    KorvaneSim m_maker;
    SimCrashEndpoint m_endpoint;
};

void TestDumpSender::initTestCase()
{
    m_endpoint.install(m_maker);
    QVERIFY2(m_maker.start(), qPrintable(m_maker.errorString()));
    // The server's certificate comes from its own test CA, so the client has to be given that CA
    // for the TLS connection to be accepted.
    Http_singleton::set_maker_ca_file(m_maker.pki()->certificatePath(TestPki::Kind::Ca));
    Http_singleton::set_crash_report_url(m_maker.httpsUrl(SimCrashEndpoint::path()).toString());
}

// Runs before each data row as well as each plain test. The exact request and report counts
// checked later depend on this clean start.
void TestDumpSender::init()
{
    m_endpoint.reset();
    m_maker.clearFaults();
    m_maker.clearRequests();
    QDir(dataDir()).removeRecursively();
}

void TestDumpSender::upload_data()
{
    QTest::addColumn<QString>("dump");      // file name under crash_reports/pending, empty: a log report
    QTest::addColumn<bool>("log");          // a log file exists
    QTest::addColumn<QString>("email");
    QTest::addColumn<QByteArray>("answer"); // empty: the connection closes without an answer
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("dumpFileName");
    QTest::addColumn<bool>("dumpRemoved");
    QTest::addColumn<bool>("logEmptied");

    // These three parts go with every report. The rows add the rest, so each one shows which parts
    // depend on its dump, log or address.
    const QStringList facts{"os", "product_name", "version"};
    const QStringList crash = facts + QStringList{"dumpdate", "email", "comment", "sha_log", "sha_dump",
                                                  "upload_file_minidump", "upload_file_log"};
    // An OK that names no file confirms everything sent, so both the dump and the log's content
    // go.
    QTest::newRow("crash report, OK") << "a.dmp" << true << "op@site.fr" << SimCrashEndpoint::formA("OK", {}) << crash
                                      << "a.dmp" << true << true;
    // Form A accepts its status in either case. A log report still carries sha_dump, although
    // there is no dump part.
    QTest::newRow("log report, ok in lower case")
        << "" << true << "op@site.fr" << SimCrashEndpoint::formA("ok", {})
        << facts + QStringList{"email", "comment", "sha_log", "sha_dump", "upload_file_log"} << "" << false << true;
    // Without a log both sha_log and upload_file_log are left out, and the dump is sent and
    // confirmed on its own.
    QTest::newRow("missing log") << "a.dmp" << false << "op@site.fr" << SimCrashEndpoint::formB("OK", -1, "", -1)
                                 << facts + QStringList{"dumpdate", "email", "comment", "sha_dump", "upload_file_minidump"}
                                 << "a.dmp" << true << false;
    // The dump is sent under its name up to the first dot plus ".dmp". The answer names abc.dmp,
    // and that removes abc.def.dmp on disk even though the status is KO. The log is not named and
    // stays. An empty address drops the email part altogether.
    QTest::newRow("empty e-mail, abc.def.dmp sent as abc.dmp")
        << "abc.def.dmp" << true << "" << SimCrashEndpoint::formA("KO", {"abc.dmp"})
        << facts + QStringList{"dumpdate", "comment", "sha_log", "sha_dump", "upload_file_minidump", "upload_file_log"}
        << "abc.dmp" << true << false;
    // Names in the answer are compared without regard to case, and a file that is listed counts as
    // received even under ERROR. The sent name always ends in a lower-case suffix, hence A.dmp.
    QTest::newRow("uploads listed in capitals") << "A.DMP" << true << "x" << SimCrashEndpoint::formA("ERROR", {"A.DMP", "WZLOGFILE.LOG"})
                                                << crash << "A.dmp" << true << true;
    // Once an OK lists names, it confirms just those: the log is emptied and the dump is kept.
    QTest::newRow("OK naming only the log") << "a.dmp" << true << "x" << SimCrashEndpoint::formA("OK", {"wzlogfile.log"})
                                            << crash << "a.dmp" << false << true;
    // In form B the first status and code belong to the dump, the second pair to the log. ERROR
    // with code 4 still lets the file go, while code 3 in the next row keeps it.
    QTest::newRow("form B, ERROR with code 4") << "a.dmp" << true << "x" << SimCrashEndpoint::formB("ERROR", 4, "ERROR", 4)
                                               << crash << "a.dmp" << true << true;
    QTest::newRow("form B, ERROR with code 3") << "a.dmp" << true << "x" << SimCrashEndpoint::formB("ERROR", 3, "OK", -1)
                                               << crash << "a.dmp" << false << true;
    // Unlike form A, form B takes its status literally: a lower-case ok confirms nothing and both
    // files stay.
    QTest::newRow("form B, ok in lower case") << "a.dmp" << true << "x" << SimCrashEndpoint::formB("ok", -1, "ok", -1)
                                              << crash << "a.dmp" << false << false;
    // The report arrived whole, but an answer that cannot be read confirms nothing, so nothing is
    // removed.
    QTest::newRow("garbage") << "a.dmp" << true << "x" << QByteArray("\x01<html>not json") << crash << "a.dmp" << false << false;
    QTest::newRow("no answer") << "a.dmp" << true << "x" << QByteArray() << QStringList() << "" << false << false;
}

void TestDumpSender::upload()
{
    QFETCH(QString, dump);
    QFETCH(bool, log);
    QFETCH(QString, email);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, parts);
    QFETCH(QString, dumpFileName);
    QFETCH(bool, dumpRemoved);
    QFETCH(bool, logEmptied);

    const QString dumpPath = dump.isEmpty() ? QString() : dataDir() + QStringLiteral("/crash_reports/pending/") + dump;
    const QByteArray dumpBytes = "LUMORA-MINIDUMP 1\nsignal: 11 \n" + QByteArray(300000, 'd') + "end";
    // Bytes that are not UTF-8 travel as they are: the digest covers them.
    const QByteArray logBytes = "[INFO] MAIN :: start\n\xff\xfe broken \xc3(\n";
    if (!dumpPath.isEmpty()) {
        write(dumpPath, dumpBytes);
        // The .meta takes the dump's full name on disk, abc.def.meta for abc.def.dmp, not the
        // shortened name used for sending. chopped(4) removes the suffix in either case.
        write(dumpPath.chopped(4) + QStringLiteral(".meta"), "meta");
    }
    if (log)
        write(DumpSender::logFile(), logBytes);
    if (answer.isEmpty())
        m_maker.setFault(SimCrashEndpoint::path(), SimFault::close());
    else
        m_endpoint.setAnswer(answer);

    // The sender deletes itself when it is done. The QPointer then turns null, and that is what
    // the wait below looks for.
    QPointer<DumpSender> sender = new DumpSender(nullptr);
    QList<bool> finished;
    connect(sender, &DumpSender::reportFinished, this, [&finished](bool sent) { finished << sent; });
    sender->setEmail(email);
    sender->setComment(QStringLiteral("export vidéo"));
    sender->sendReport(dumpPath);
    // A line the logger writes meanwhile outlives the emptying.
    if (log) {
        // sendReport() has returned but the answer is not in yet. The log received must equal
        // logBytes without this line, and afterwards the line must still be there, so emptying the
        // log may take away only the part that was sent.
        QFile f(DumpSender::logFile());
        QVERIFY(f.open(QIODevice::Append));
        f.write("late line\n");
    }
    QTRY_VERIFY_WITH_TIMEOUT(!sender, 15000);
    // One signal is expected, no more. For a crash report it follows the dump and not the log: in
    // the row where OK names only the log, the log is emptied and the signal still says false.
    QCOMPARE(finished, QList<bool>{dumpPath.isEmpty() ? logEmptied : dumpRemoved});

    const QList<SimCrashEndpoint::Report> reports = m_endpoint.reports();
    QCOMPARE(reports.size(), parts.isEmpty() ? 0 : 1);
    if (!parts.isEmpty()) {
        const SimCrashEndpoint::Report &r = reports.first();
        // Both lists are sorted because the order of the parts does not matter here, only that
        // none is missing or extra.
        QStringList got = r.parts.keys();
        got.sort();
        parts.sort();
        QCOMPARE(got, parts);
        QCOMPARE(r.contentType, QByteArray("multipart/form-data; boundary=") + DumpSender::boundary());
        QCOMPARE(r.contentLength, r.bodySize);
        QCOMPARE(r.referer, m_maker.httpsUrl(SimCrashEndpoint::path()).toString().toUtf8());
        // Holds for a log report too, where sha_dump comes without a file. The log's digest, by
        // contrast, matches only if a log was sent.
        QCOMPARE(r.shaDumpMatches, true);
        QCOMPARE(r.shaLogMatches, log);
        if (log) {
            QCOMPARE(r.parts.value("upload_file_log"), logBytes);
            // The log goes under its full path, the dump under its shortened name.
            QCOMPARE(r.fileNames.value("upload_file_log"), DumpSender::logFile());
        }
        if (!dumpFileName.isEmpty()) {
            QCOMPARE(r.fileNames.value("upload_file_minidump"), dumpFileName);
            QCOMPARE(r.parts.value("upload_file_minidump"), dumpBytes);
        }
        QCOMPARE(r.parts.value("version"), Http_singleton::app_version().toUtf8());
        QCOMPARE(r.parts.value("comment"), QStringLiteral("export vidéo").toUtf8());
        QVERIFY(r.parts.value("os").startsWith("OS "));
    }
    if (!dumpPath.isEmpty()) {
        QCOMPARE(!QFileInfo::exists(dumpPath), dumpRemoved);
        QCOMPARE(!QFileInfo::exists(dumpPath.chopped(4) + QStringLiteral(".meta")), dumpRemoved);
    }
    if (log) {
        QFile f(DumpSender::logFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // When the log is not confirmed, the sent bytes and the late line are both still there, in
        // that order.
        QCOMPARE(f.readAll(), logEmptied ? QByteArray("late line\n") : logBytes + "late line\n");
    }
}

void TestDumpSender::bounds_data()
{
    QTest::addColumn<QString>("dump");     // "regular", "sparse <bytes>", "link" or "linked folder"
    QTest::addColumn<QString>("endpoint"); // "answers" OK, "stalls" (never answers) or "trickles" its answer
    QTest::addColumn<bool>("dumpSent");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("dumpLeft");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("told");     // "ok|title|text" or "not ok|title|text"

    // $DUMP and $LOG stand for paths that bounds() fills in. The %1 marks are replaced right here,
    // by each row.
    const QString kept = QStringLiteral("WZDumpSender :: report kept for the next start :: $DUMP");
    const QString large = QStringLiteral("WZDumpSender :: file not sent :: $DUMP :: %1 bytes :: trop volumineux, non envoyé");
    const QString notSent = QStringLiteral("not ok|Rapport non envoyé|Le rapport d'incident n'a pas pu être envoyé. Il est "
                                           "conservé et vous sera proposé de nouveau au prochain démarrage.");
    const QString refused = QStringLiteral("not ok|Rapport non envoyé|Le rapport d'incident n'a pas été envoyé.\n"
                                           "Envoyé : $LOG\nConservé : $DUMP (%1)");
    const QString outside = QStringLiteral("pas un rapport du dossier des rapports, non envoyé");
    // Here the inactivity timer of 300 ms ends the transfer, well before the deadline of 2000 ms.
    QTest::newRow("stalled endpoint times out and keeps the report")
        << "regular" << "stalls" << true << false << true << kept << notSent;
    // The dump is left out but the log still goes. The report counts as not sent, the dump is
    // kept, and the operator is told which file went and which stayed.
    QTest::newRow("dump one byte over the limit")
        << QStringLiteral("sparse %1").arg(DumpSender::MaxFileBytes + 1) << "answers" << false << false << true
        << large.arg(DumpSender::MaxFileBytes + 1) << refused.arg(QStringLiteral("trop volumineux, non envoyé"));
    // 1 << 30 is 1073741824 bytes, the figure expected in the log line. The limit on the body size
    // in bounds() shows that none of it was sent.
    QTest::newRow("1 GiB sparse dump") << QStringLiteral("sparse %1").arg(qint64(1) << 30) << "answers" << false
                                       << false << true << large.arg(qint64(1) << 30)
                                       << refused.arg(QStringLiteral("trop volumineux, non envoyé"));
    // The expected line stops before the size and the reason, since it is looked for as a part of
    // the logged text.
    QTest::newRow("link to a user file") << "link" << "answers" << false << false << true
                                         << "WZDumpSender :: file not sent :: $DUMP :: " << refused.arg(outside);
    // Here a.dmp is an ordinary file and only the folder above it is a link, so looking at the
    // file alone would not reveal it.
    QTest::newRow("pending folder a link to a user folder")
        << "linked folder" << "answers" << false << false << true << "WZDumpSender :: file not sent :: $DUMP :: "
        << refused.arg(outside);
    // The text is the deadline notice followed by the usual one: section 2 of notSent is what
    // comes after "not ok" and the title.
    QTest::newRow("endpoint trickling its answer past the deadline")
        << "regular" << "trickles" << true << false << true
        << "WZDumpSender :: upload deadline of 2000 ms passed, upload abandoned"
        << "not ok|Rapport non envoyé|Délai d'envoi dépassé.\n" + notSent.section(QLatin1Char('|'), 2);
}

// The report goes, or stays, within bounds: no transfer waits forever, no
// dump is read whole, only the database's own files are reports, and only
// what was sent is removed, never through a link; the operator is told
// what went and what stayed.
void TestDumpSender::bounds()
{
    QFETCH(QString, dump);
    QFETCH(QString, endpoint);
    QFETCH(bool, dumpSent);
    QFETCH(bool, sent);
    QFETCH(bool, dumpLeft);
    QFETCH(QString, line);
    QFETCH(QString, told);

    const QString dumpPath = dataDir() + QStringLiteral("/crash_reports/pending/a.dmp");
    const QString userFile = QDir::homePath() + QStringLiteral("/Documents/accounts.txt");
    const QByteArray userBytes = "bank: 0123 4567\n";
    write(userFile, userBytes);
    const QByteArray logBytes = "[INFO] MAIN :: start\n";
    write(DumpSender::logFile(), logBytes);
    // The user's own folder, which a linked pending folder leads to.
    const QString privateDir = QDir::homePath() + QStringLiteral("/private");
    // This folder lies outside dataDir(), so init() does not clear it.
    QDir(privateDir).removeRecursively();
    if (dump == QLatin1String("linked folder")) {
        // The file starts like a real dump, so its content gives no hint that it is the user's.
        write(privateDir + QStringLiteral("/a.dmp"), "LUMORA-MINIDUMP 1\n" + userBytes);
        QDir().mkpath(dataDir() + QStringLiteral("/crash_reports"));
        // The link has to be made before the mkpath() below. Were pending already a real folder,
        // the link could not take its name. With the link in place, mkpath() finds the path
        // existing and changes nothing.
        QVERIFY(QFile::link(privateDir, QFileInfo(dumpPath).path()));
    }
    QDir().mkpath(QFileInfo(dumpPath).path());
    if (dump == QLatin1String("regular")) {
        write(dumpPath, "LUMORA-MINIDUMP 1\n");
    } else if (dump == QLatin1String("link")) {
        QVERIFY(QFile::link(userFile, dumpPath));
    } else if (dump.startsWith(QLatin1String("sparse"))) {
        QFile sparse(dumpPath);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        // "sparse 1073741824" gives the size after the blank. resize() sets the length without
        // writing the data, so even 1 GiB is quick to make.
        QVERIFY(sparse.resize(dump.section(QLatin1Char(' '), 1).toLongLong()));
    }
    const QString metaPath = dumpPath.chopped(4) + QStringLiteral(".meta");
    // In the linked-folder row this write goes through the link and creates a.meta in the private
    // folder, where the end of the test looks for it.
    write(metaPath, "meta");
    line.replace(QLatin1String("$DUMP"), dumpPath);
    told.replace(QLatin1String("$DUMP"), dumpPath).replace(QLatin1String("$LOG"), DumpSender::logFile());
    if (endpoint == QLatin1String("stalls"))
        m_maker.setFault(SimCrashEndpoint::path(), SimFault::stall());
    else if (endpoint == QLatin1String("trickles"))
        m_maker.setFault(SimCrashEndpoint::path(), SimFault::trickle(100));

    LogCapture log;
    QPointer<DumpSender> sender = new DumpSender(nullptr);
    QList<bool> finished;
    QStringList words;
    // The outcome has to be read while the signal is being delivered, because the sender is gone
    // by the time the wait ends. A plain pointer will do, as the sender is alive while it emits.
    DumpSender *s = sender;
    connect(sender, &DumpSender::reportFinished, this, [&finished, &words, s](bool sent) {
        finished << sent;
        const DumpSender::Outcome &o = s->outcome();
        words << (o.sent ? QStringLiteral("ok|") : QStringLiteral("not ok|")) + o.title() + '|' + o.text();
    });
    sender->setEmail(QStringLiteral("op@site.fr"));
    // Each byte of a trickled answer keeps the inactivity timer from ending it.
    sender->setTransferTimeout(endpoint == QLatin1String("trickles") ? 3000 : 300);
    // Which limit strikes first depends on the row: 3000 ms of inactivity against this deadline
    // for a trickled answer, 300 ms for the others.
    sender->setDeadline(2000);
    sender->sendReport(dumpPath);
    QTRY_VERIFY_WITH_TIMEOUT(!sender, 15000);
    QCOMPARE(finished, QList<bool>{sent});
    QCOMPARE(words, QStringList{told});

    // One request in each row: a failed or abandoned upload is not tried again by this sender.
    QCOMPARE(m_maker.requestCount(SimCrashEndpoint::path()), 1);
    if (endpoint != QLatin1String("stalls")) {
        const QList<SimCrashEndpoint::Report> reports = m_endpoint.reports();
        QCOMPARE(reports.size(), 1);
        const SimCrashEndpoint::Report &r = reports.first();
        QCOMPARE(r.parts.contains(QStringLiteral("upload_file_minidump")), dumpSent);
        QCOMPARE(r.parts.contains(QStringLiteral("dumpdate")), dumpSent);
        QCOMPARE(r.parts.value(QStringLiteral("upload_file_log")), logBytes);
        // The dump's digest must be right even when the dump itself was left out.
        QVERIFY(r.shaDumpMatches && r.shaLogMatches);
        // Far below the size of the oversized dumps, so a body that carried one of them would fail
        // here.
        QVERIFY(r.bodySize < 64 * 1024);
        // Looks through each part whatever its name, so the user's text cannot have gone along in
        // an unexpected one either.
        for (const QByteArray &part : r.parts)
            QVERIFY(!part.contains(userBytes));
        QCOMPARE(r.contentLength, r.bodySize);
    }
    // exists() follows a link and answers for its target. isSymLink() makes the link itself count
    // as left.
    QCOMPARE(QFileInfo(dumpPath).isSymLink() || QFileInfo::exists(dumpPath), dumpLeft);
    QCOMPARE(QFileInfo::exists(metaPath), dumpLeft);
    if (dump == QLatin1String("linked folder")) {
        QVERIFY(QFileInfo::exists(privateDir + QStringLiteral("/a.dmp")));
        QVERIFY(QFileInfo::exists(privateDir + QStringLiteral("/a.meta")));
    }
    QFile user(userFile);
    QVERIFY(user.open(QIODevice::ReadOnly));
    QCOMPARE(user.readAll(), userBytes);
    // The event must be logged exactly once. On failure the whole captured log is printed.
    QVERIFY2(log.texts().filter(line).size() == 1, qPrintable(log.text()));
}

// The report went from the database's own folder; before the answer came, a
// link to the user's folder took that folder's place. The confirmation
// removes nothing through it.
void TestDumpSender::folderSwappedBeforeTheAnswer()
{
    const QString pending = dataDir() + QStringLiteral("/crash_reports/pending");
    const QString privateDir = QDir::homePath() + QStringLiteral("/private");
    QDir(privateDir).removeRecursively();
    // The names are the same in both folders, so after the swap the old dump path leads to the
    // user's file, and a removal by path alone would hit it.
    write(pending + QStringLiteral("/a.dmp"), "LUMORA-MINIDUMP 1\n");
    write(pending + QStringLiteral("/a.meta"), "meta");
    write(DumpSender::logFile(), "[INFO] MAIN :: start\n");
    write(privateDir + QStringLiteral("/a.dmp"), "mine");
    write(privateDir + QStringLiteral("/a.meta"), "mine too");
    // The delay leaves time to swap the folders between the request's arrival and the answer.
    m_maker.setFault(SimCrashEndpoint::path(), SimFault::delay(500));

    QPointer<DumpSender> sender = new DumpSender(nullptr);
    sender->setEmail(QStringLiteral("op@site.fr"));
    sender->sendReport(pending + QStringLiteral("/a.dmp"));
    // The swap must wait until the request is in. Done earlier, the sender would meet the link
    // while still collecting its files and leave the dump out, as in the linked-folder row of
    // bounds().
    QVERIFY(m_maker.waitForRequest(SimCrashEndpoint::path()));
    QVERIFY(QDir().rename(pending, pending + QStringLiteral(".old")));
    QVERIFY(QFile::link(privateDir, pending));
    QTRY_VERIFY_WITH_TIMEOUT(!sender, 15000);

    QCOMPARE(m_endpoint.reports().size(), 1);
    // Shows that the dump really was sent, so the private files did not survive merely because
    // there was nothing to confirm.
    QVERIFY(m_endpoint.reports().first().parts.contains(QStringLiteral("upload_file_minidump")));
    QVERIFY(QFileInfo::exists(privateDir + QStringLiteral("/a.dmp")));
    QVERIFY(QFileInfo::exists(privateDir + QStringLiteral("/a.meta")));
    // init() does not reach this folder, so the test removes it itself.
    QDir(privateDir).removeRecursively();
}

void TestDumpSender::plainEndpointRefused()
{
    const QString https = Http_singleton::get_crash_report_url();
    Http_singleton::set_crash_report_url(m_maker.httpUrl(SimCrashEndpoint::path()).toString());
    QPointer<DumpSender> sender = new DumpSender(nullptr);
    sender->setEmail(QStringLiteral("x"));
    sender->sendReport(QString());
    // Put back before the event loop runs again, so the sender must have judged the plain address
    // during sendReport() itself. Had it read the address later, it would have found the HTTPS one
    // and sent a request.
    Http_singleton::set_crash_report_url(https);
    QTRY_VERIFY(!sender);
    QVERIFY(m_endpoint.reports().isEmpty());
    // Stricter than the check above: not even a request without a usable report reached the
    // server.
    QCOMPARE(m_maker.requestCount(SimCrashEndpoint::path()), 0);
}

// No widgets are used here, so a QCoreApplication is enough. It supplies the event loop that the
// network and the deferred answers need.
QTEST_GUILESS_MAIN(TestDumpSender)
#include "tst_dumpsender.moc"
