// The raw download's transfers by the download engine alone, against the
// simulated recorder: one file, then one day of files.
#include "filetransfer.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "rawdaydownload.h"
#include "rawdownloadrequest.h"
#include "rawfiledownload.h"
#include "simdownloads.h"
#include "simrawdownloads.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "../support/filetree.h"
#include "../support/patternbytes.h"

#include <memory>

// The enums travel through QVariant as test columns, which needs them declared as metatypes.
Q_DECLARE_METATYPE(TransferOutcome::Kind)
Q_DECLARE_METATYPE(RawDayDownload::End)

namespace {
const QString kDay = QStringLiteral("2024-03-05");

// A file that cannot be opened reads as a marker and not as empty bytes, so the empty download can
// be told from a missing one.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// The raw transfers' log lines while it lives.
struct RawLog
{
    // The list and the saved handler are shared by all instances, so only one RawLog may live at a
    // time: a second would clear the first one's lines and save the first one's handler as its own
    // previous one. The lines are cleared before the handler goes in, so a test starts with none
    // of the last row's.
    RawLog()
    {
        lines().clear();
        previous() = qInstallMessageHandler(&RawLog::handler);
    }
    ~RawLog() { qInstallMessageHandler(previous()); }
    // Returns a copy made under the lock, so the caller can read it while messages still arrive.
    static QStringList taken()
    {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    // Qt may call a message handler from any thread, hence the lock around the append. Lines that
    // carry one of the two prefixes are kept and not printed; the rest go on to the handler that
    // was there before.
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(QLatin1String("Download ITEM :: ")) || message.contains(QLatin1String("Download Files :: "))) {
            QMutexLocker lock(&mutex());
            // QDebug puts strings between quotes; without them the line can be compared with a
            // plain path.
            lines().append(QString(message).remove(QLatin1Char('"')));
            return;
        }
        if (previous())
            previous()(type, context, message);
    }
    // These are function statics because a message handler is a bare function pointer and has no
    // object to reach its data through.
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler p = nullptr;
        return p;
    }
};
}

class TestRawTransfers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The signal spies store the outcome in a QVariant, which needs the type registered before
        // the first spy is made.
        qRegisterMetaType<TransferOutcome>();
        Http_singleton::instance()->set_log_level(1);
    }

    void file_data();
    void file();
    void day_data();
    void day();
};

void TestRawTransfers::file_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("openable");
    QTest::addColumn<QString>("action"); // "stop" mid-body, "retry" after the end
    QTest::addColumn<TransferOutcome::Kind>("kind");
    QTest::addColumn<QString>("log"); // after "Download ITEM :: "; <path>, <part>, <sha> replaced
    using K = TransferOutcome::Kind;
    QTest::newRow("complete") << "raw.bin" << "" << true << "" << K::Complete << "Finished <path> sha256 <sha>";
    // The type of the answer does not matter: a page sent with a good status is saved like any
    // other body.
    QTest::newRow("html page is the file") << "raw.bin" << "type=text/html" << true << "" << K::Complete
                                           << "Finished <path> sha256 <sha>";
    // An error told only in the JSON body still counts as a complete file; the transfer does not
    // read what it saves.
    QTest::newRow("json code is the file") << "raw.bin" << "error=json" << true << "" << K::Complete
                                           << "Finished <path> sha256 <sha>";
    QTest::newRow("empty answer is an empty file") << "empty.bin" << "" << true << "" << K::Complete
                                                   << "Finished <path> sha256 <sha>";
    // The logged cause depends on the reply, so only the start of the line is given and the test
    // compares just that much.
    QTest::newRow("server error") << "raw.bin" << "error=html" << true << "" << K::NetworkError << "error ";
    QTest::newRow("not found") << "raw.bin" << "error=404" << true << "" << K::NetworkError << "error ";
    // The answer halts after 70000 of 600000 bytes, which holds the transfer mid-body until the
    // test stops it.
    QTest::newRow("stopped") << "raw.bin" << "stall=70000" << true << "stop" << K::Stopped << "Stop";
    QTest::newRow("tried again after a busy server") << "raw.bin" << "" << true << "retry" << K::Complete
                                                     << "Finished <path> sha256 <sha>";
    // Without a file to write to, the transfer ends instead of filling memory.
    QTest::newRow("file will not open") << "raw.bin" << "stall=70000" << false << "" << K::OpenFailed
                                        << "open failed <part> : ";
}

// Any answer that came whole is the file and takes its name in one step;
// otherwise the older file stays, no temporary file is left, and the end is
// logged. A try again goes through the same network access object.
void TestRawTransfers::file()
{
    QFETCH(QString, name);
    QFETCH(QString, query);
    QFETCH(bool, openable);
    QFETCH(QString, action);
    QFETCH(TransferOutcome::Kind, kind);
    QFETCH(QString, log);
    KorvaneSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    SimDownloads files(sim);
    files.addFile("raw.bin", pattern_bytes(5, 600000));
    files.addFile("empty.bin", QByteArray());
    QTemporaryDir dir;
    // The folder named missing is never created, so the temporary file beside the target cannot be
    // opened.
    const QString path = dir.filePath(openable ? "a.wzvideo" : "missing/a.wzvideo");
    // An older file under the final name shows later whether a failed transfer touched it.
    if (openable) {
        QFile older(path);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    // The fault serves one request only: the first gets the 503 and the second gets the file.
    if (action == "retry")
        sim.setFault("/wzdownload/" + name, SimFault::wrongStatus(503).once());
    const QString address = sim.httpUrl("/wzdownload/" + name).toString();
    const QUrl url(query.isEmpty() ? address : address + "?" + query);

    RawLog logged;
    QNetworkAccessManager network;
    // Counts the replies that finish on this object, to prove that the second try did not make a
    // network access object of its own.
    QSignalSpy carried(&network, &QNetworkAccessManager::finished);
    RawFileDownload download(url, path, &network);
    QSignalSpy ended(&download, &RawFileDownload::ended);
    download.start();
    if (action == "stop") {
        // Waiting for 70000 bytes on disk makes sure the stop comes with data already written, so
        // there is a temporary file to remove.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(FileTransfer::part_path(path)).size() >= 70000, 10000);
        // The older file must be whole while the new bytes gather in the temporary one.
        QCOMPARE(read(path), QByteArray("older"));
        download.stop();
        // No waiting here: stop() has to raise the end before it returns.
        QCOMPARE(ended.size(), 1);
    }
    // The end may have come already, as after a stop, and QSignalSpy::wait() would then time out
    // waiting for another one.
    QVERIFY(!ended.isEmpty() || ended.wait(10000));
    if (action == "retry") {
        QCOMPARE(ended.first().first().value<TransferOutcome>().kind, TransferOutcome::Kind::NetworkError);
        // The same download object starts again after its failure, keeping its address and path.
        download.try_again();
        QVERIFY(ended.wait(10000));
        QCOMPARE(carried.size(), 2);
        const QList<SimRequest> asked = sim.requests("/wzdownload/" + name);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0).header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // The first request carries the form content type and the second carries none, so the two
        // tries are not identical on the wire.
        QCOMPARE(asked.at(1).header("Content-Type"), QByteArray());
    } else {
        QCOMPARE(sim.lastRequest("/wzdownload/" + name)->header("Content-Type"),
                 QByteArray("application/x-www-form-urlencoded"));
    }
    // After a retry the spy holds two ends, the failure and then the success, so the last one
    // counts.
    const TransferOutcome outcome = ended.last().first().value<TransferOutcome>();
    QCOMPARE(outcome.kind, kind);
    QCOMPARE(download.outcome().kind, kind);
    QVERIFY(!download.running());
    QVERIFY(!QFile::exists(FileTransfer::part_path(path)));

    // For this query the recorder answers with an error object in place of the stored bytes, and
    // that object is what the file must hold.
    const QByteArray content = query == "error=json" ? QByteArray("{\"WZRETURN_CODE\":\"WZ_ERR_FILE_NOT_FOUND\"}")
                                                     : files.file(name);
    if (kind == TransferOutcome::Kind::Complete) {
        QVERIFY(read(path) == content);
        QCOMPARE(outcome.sha256, hex(content));
    } else {
        // A checksum is given for a complete file only, so callers cannot take one from a partial
        // transfer.
        QVERIFY(outcome.sha256.isEmpty());
        QCOMPARE(file_tree(dir.path()), openable ? QStringList{"a.wzvideo"} : QStringList{});
        if (openable)
            QCOMPARE(read(path), QByteArray("older"));
    }
    // The placeholders are filled in here because the temporary folder's name is known only at run
    // time.
    log.replace("<path>", path).replace("<part>", FileTransfer::part_path(path)).replace("<sha>", hex(content));
    const QStringList lines = RawLog::taken();
    // The end has to be the last line logged, and the lines are printed on failure to show what
    // came instead.
    QVERIFY2(!lines.isEmpty() && lines.last().startsWith("Download ITEM :: " + log), qPrintable(lines.join('\n')));
}

void TestRawTransfers::day_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QStringList>("entries"); // "!": listed without a file; "~": stalls mid-body
    QTest::addColumn<QByteArray>("list");     // the list reply in place of the built one
    QTest::addColumn<QString>("stop");        // "list": during the list request, "file": mid-body
    QTest::addColumn<RawDayDownload::End>("end");
    QTest::addColumn<QList<int>>("dones");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<int>("fileRequests");
    QTest::addColumn<bool>("dayFolder");
    using E = RawDayDownload::End;
    const QString a = kDay + "/1_20240305_143012.wzvideo";
    const QString b = kDay + "/1_20240305_150012.wzvideo";
    // The entry without a file is asked for and fails, yet the count goes on: three requests,
    // counts 1, 2, 3 and two files written.
    QTest::newRow("every entry, a failed one counted") << kDay << QStringList{a, "!" + kDay + "/gone.wzvideo", b}
                                                       << QByteArray() << "" << E::Finished << QList<int>{1, 2, 3}
                                                       << QStringList{a, b} << 3 << true;
    // Entries leading out of the folder are refused before any request: four counted as done, but
    // one request and one file.
    QTest::newRow("entries that leave the folder refused")
        << kDay << QStringList{"../evil.wzvideo", "/tmp/abs.wzvideo", kDay + "/../../up.wzvideo", a} << QByteArray()
        << "" << E::Finished << QList<int>{1, 2, 3, 4} << QStringList{a} << 1 << true;
    QTest::newRow("empty list") << kDay << QStringList{} << QByteArray() << "" << E::Empty << QList<int>{}
                                << QStringList{} << 0 << true;
    // A reply that cannot be read ends like a list with nothing in it, not as a separate error.
    QTest::newRow("unreadable list") << kDay << QStringList{a} << QByteArray("<html>busy</html>") << "" << E::Empty
                                     << QList<int>{} << QStringList{} << 0 << true;
    // February has no 30th, so the day ends as empty with no list request sent and no folder made
    // for it.
    QTest::newRow("no calendar day") << "2024-02-30" << QStringList{} << QByteArray() << "" << E::Empty
                                     << QList<int>{} << QStringList{} << 0 << false;
    // The file cut short is not counted as done, and the second entry is never asked for.
    QTest::newRow("stopped mid-file") << kDay << QStringList{"~" + a, b} << QByteArray() << "file" << E::Stopped
                                      << QList<int>{} << QStringList{} << 1 << true;
    // The day's folder is missing here and present for an empty list, so it is made only once the
    // list reply is in.
    QTest::newRow("stopped during the list") << kDay << QStringList{a} << QByteArray() << "list" << E::Stopped
                                             << QList<int>{} << QStringList{} << 0 << false;
}

// A day's entries land one after another under the target folder, each
// failed or refused one counted as done; the day ends once, and a stop leaves
// no file and asks for nothing more.
void TestRawTransfers::day()
{
    QFETCH(QString, day);
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, list);
    QFETCH(QString, stop);
    QFETCH(RawDayDownload::End, end);
    QFETCH(QList<int>, dones);
    QFETCH(QStringList, written);
    QFETCH(int, fileRequests);
    QFETCH(bool, dayFolder);
    KorvaneSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    SimRawDownloads raw(sim);
    raw.addDay(day);
    QStringList stalled;
    for (int i = 0; i < entries.size(); ++i) {
        QString entry = entries.at(i);
        // A listed entry without a file makes the later request for it fail.
        if (entry.startsWith('!')) {
            raw.addListedEntry(day, entry.mid(1));
            continue;
        }
        if (entry.startsWith('~')) {
            entry = entry.mid(1);
            raw.setBehaviour(entry, "stall=70000");
            stalled << entry;
        }
        // The seed is the entry's index, so two files have different bytes and a mix-up between
        // them shows. Their 200000 bytes are more than the 70000 after which a stalled one halts.
        raw.addFile(day, entry, pattern_bytes(i, 200000));
    }
    if (!list.isEmpty())
        raw.setFilesReply(day, list);
    // Only the list request is held back, so the stop below meets a request that is still open.
    if (stop == "list")
        sim.setFault("/cgi-bin/wzapictrl", SimFault::stall().once());
    QTemporaryDir dir;
    const QString folder = dir.filePath("SYS-0042");

    RawDayDownload download(sim.httpUrl().toString(QUrl::StripTrailingSlash), "rawkey", false, day, folder);
    QList<int> done;
    QList<RawDayDownload::End> ends;
    connect(&download, &RawDayDownload::file_done, this, [&done](int n) { done << n; });
    connect(&download, &RawDayDownload::ended, this, [&ends](RawDayDownload::End e) { ends << e; });
    QSignalSpy listed(&download, &RawDayDownload::listed);
    // The caller owns the network access object that carries the list request and has to keep it
    // until the reply is in, because destroying it would destroy the reply too.
    const std::unique_ptr<QNetworkAccessManager> network = download.request_list();
    // The target folder is there as soon as the call returns, even for a day that is refused.
    QVERIFY(QDir(folder).exists());
    if (stop == "list") {
        // The stop must wait until the request has reached the recorder; earlier it would test a
        // request not yet sent.
        QVERIFY(sim.waitForRequest("/cgi-bin/wzapictrl", 5000));
        download.stop();
    } else if (stop == "file") {
        // The transfer writes to the temporary name first, so its growing size tells when the body
        // has halted.
        const QString part = FileTransfer::part_path(folder + "/" + stalled.first());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() >= 70000, 10000);
        download.stop();
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!ends.isEmpty(), 10000);
    }
    // Comparing the whole list checks the kind of end and also that it came exactly once.
    QCOMPARE(ends, QList<RawDayDownload::End>{end});
    QCOMPARE(done, dones);
    QCOMPARE(download.done(), int(dones.size()));
    // The list is announced once even when it is empty, unreadable or for a refused day; only a
    // stop during the request leaves it out.
    QCOMPARE(listed.size(), stop == "list" ? 0 : 1);
    // The full tree is compared, so a leftover temporary file or an unexpected entry fails the
    // test as well.
    QCOMPARE(file_tree(folder), written);
    for (const QString &entry : written)
        QVERIFY(read(folder + "/" + entry) == raw.file(entry));
    QCOMPARE(sim.requestCount("/cgi-bin/wzdownload"), fileRequests);
    QCOMPARE(QDir(folder + "/" + day).exists(), dayFolder);
    // The files went through one network access object.
    QVERIFY(download.findChildren<QNetworkAccessManager *>().size() <= 1);
    const QList<SimRequest> lists = sim.requests("/cgi-bin/wzapictrl");
    // A refused day costs no request at all, and a good one costs exactly one.
    QCOMPARE(lists.size(), RawDownloadRequest::is_day(day) ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestRawTransfers)
#include "tst_raw_transfers.moc"
