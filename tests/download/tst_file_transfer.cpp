/*
 * Downloads files from a simulated server running in the test process and checks both the reported
 * outcome and what is left on disk. A query in the address or a scripted fault makes the server
 * fail in a chosen way; the test then compares the target, its part file and the signals seen by
 * spies. The first tests drive FileTransfer with a Qt network manager, the later archive tests
 * drive ArchiveFileTransfer, which takes a record and retries by itself. The server, its files and
 * the temporary folder are shared by all tests, so each test or row uses a target name of its own.
 * initTestCase has to run first, as it starts the server and shortens the retry delay.
 */
#include "archivefiletransfer.h"
#include "filetransfer.h"
#include "korvanesim.h"
#include "simdownloads.h"
#include "simfault.h"

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <curl/curl.h>

// The nested enum is used as a column type in the tables below, which needs it declared as a
// meta-type at global scope.
Q_DECLARE_METATYPE(TransferOutcome::Kind)

namespace {
// A file that cannot be opened gives a marker instead of an empty array, so a missing file is
// never mistaken for an empty one. The in-place row that expects an empty file depends on this.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces any content the file had, but does not create folders, so callers make the path first.
// A failed QVERIFY only leaves this helper: the failure is recorded, yet the calling test goes on.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives 64 lower-case digits. Comparing an outcome's digest with this also fixes the case in which
// a transfer reports it, whatever case the expected digest had.
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
}

// One file fetched by the download engine alone, against the simulated recorder.
class TestFileTransfer : public QObject
{
    Q_OBJECT

    KorvaneSim m_sim;
    // Built in initTestCase, once the server has started. It is declared after m_sim and so
    // destroyed before it.
    std::unique_ptr<SimDownloads> m_files;
    QTemporaryDir m_tmp;
    QByteArray m_content;
    const QString m_name = QStringLiteral("1_20240305_143012.wzvideo");

    // The query selects how the server answers: "error=html500" becomes the address of the file
    // followed by ?error=html500. Without a query the address gets no question mark and the file
    // is served normally.
    QNetworkRequest request(const QString &name, const QString &query = {}) const
    {
        const QString u = m_sim.httpUrl("/wzdownload/" + name).toString();
        return QNetworkRequest(QUrl(query.isEmpty() ? u : u + "?" + query));
    }

    // Runs a transfer to its end and gives its one outcome.
    static TransferOutcome run(FileTransfer &transfer, QNetworkAccessManager &network, const QNetworkRequest &request)
    {
        // The spy is connected before start, so an outcome emitted inside start is caught as well.
        // Waiting then would time out, because wait counts only new signals; hence the check for
        // an empty spy first. After 20 seconds without an outcome a default one is returned.
        QSignalSpy ended(&transfer, &FileTransfer::ended);
        transfer.start(&network, request);
        if (ended.isEmpty() && !ended.wait(20000))
            return TransferOutcome();
        // QCOMPARE returns without a value when it fails, which does not compile in a function
        // that returns an outcome. The lambda gives it a void function to leave; the failure is
        // still recorded.
        [&] { QCOMPARE(ended.size(), 1); }();
        return ended.first().first().value<TransferOutcome>();
    }

private slots:
    void initTestCase()
    {
        // libcurl's global setup is done once here, before a transfer can use the library, and is
        // paired with the cleanup in cleanupTestCase.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // With a base of 1 the five waits take 1 + 2 + 4 + 8 + 16 = 31 ms. A base of 1000 would
        // cost 31 seconds for each row that uses up its retries.
        ArchiveFileTransfer::set_retry_base_delay(1);
        qRegisterMetaType<TransferOutcome>();
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_files = std::make_unique<SimDownloads>(m_sim);
        m_content = m_files->file(m_name);
        // Content that came back empty would let the whole-file comparisons pass without proving
        // anything.
        QVERIFY(m_content.size() > 4096);
        m_files->addFile("empty.bin", QByteArray());
    }
    void cleanupTestCase() { curl_global_cleanup(); }

    // An empty text means that the outcome must have no text at all; any other text is only a
    // beginning, since what follows "Erreur réseau : " depends on the error. The same empty body
    // or JSON type is refused or stored depending on the policy, which is why some rows differ
    // mainly in that column.
    void outcomes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("refuse");     // the single-file row's policy, else the raw files'
        QTest::addColumn<QString>("expected"); // announced digest: "right", "wrong" or none
        QTest::addColumn<bool>("stalePart");   // a part of an earlier attempt lies on disk
        QTest::addColumn<TransferOutcome::Kind>("kind");
        QTest::addColumn<QString>("text");     // what the row shows (start)
        using K = TransferOutcome::Kind;
        QTest::newRow("complete") << m_name << "" << true << "" << false << K::Complete << "";
        QTest::newRow("part of an earlier attempt") << m_name << "" << true << "" << true << K::Complete << "";
        QTest::newRow("digest match") << m_name << "" << true << "right" << false << K::Complete << "";
        QTest::newRow("digest mismatch") << m_name << "" << true << "wrong" << true << K::DigestMismatch
                                         << "Erreur de téléchargement - Empreinte différente";
        QTest::newRow("html 500") << m_name << "error=html500" << true << "" << true << K::PageAnswer
                                  << "Erreur de téléchargement - HTTP 500, text/html";
        QTest::newRow("html 503") << m_name << "error=html" << true << "" << false << K::PageAnswer
                                  << "Erreur de téléchargement - HTTP 503, text/html";
        QTest::newRow("json code") << m_name << "error=json" << true << "" << false << K::CodeAnswer
                                   << "Erreur de téléchargement - WZ_ERR_FILE_NOT_FOUND";
        QTest::newRow("404") << m_name << "error=404" << true << "" << false << K::NetworkError << "Erreur réseau : ";
        QTest::newRow("cut short") << m_name << "close=5000" << true << "" << false << K::NetworkError
                                   << "Erreur réseau : ";
        QTest::newRow("empty body refused") << "empty.bin" << "" << true << "" << false << K::Empty
                                            << "Erreur de téléchargement - Fichier vide";
        QTest::newRow("empty body is an empty file") << "empty.bin" << "" << false << "" << false << K::Complete << "";
        QTest::newRow("json is data for raw files") << m_name << "type=text/json" << false << "" << false << K::Complete
                                                    << "";
    }
    // The file takes its name only whole and with its digest; otherwise the
    // older file of that name stays and no temporary file is left.
    void outcomes()
    {
        QFETCH(QString, file);
        QFETCH(QString, query);
        QFETCH(bool, refuse);
        QFETCH(QString, expected);
        QFETCH(bool, stalePart);
        QFETCH(TransferOutcome::Kind, kind);
        QFETCH(QString, text);
        const QByteArray content = m_files->file(file);
        // The row's name becomes the file name, so rows cannot disturb each other. The older file
        // is there to show whether a failure leaves it alone.
        const QString target = m_tmp.filePath(QStringLiteral("out/") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        write(target, "older");
        // The stale part is twice as long as the file. If a transfer appended to it, or wrote over
        // it without truncating, surplus bytes would remain and the comparison of content and size
        // would fail.
        if (stalePart)
            write(FileTransfer::part_path(target), QByteArray(content.size() * 2, 'p'));

        QNetworkAccessManager network;
        // Both fields follow the one column. Switched on, a JSON error code ends as CodeAnswer and
        // an empty body as Empty; switched off, a JSON type and an empty body are taken as plain
        // file data.
        FileTransfer transfer(target, FileTransfer::Policy{refuse, refuse});
        // The right digest is given in upper case with a space before and a newline after it, so
        // the match has to ignore case and surrounding blanks. The wrong one has the normal length
        // of 64, so it fails by its value.
        if (expected == "right")
            transfer.set_expected_sha256(" " + hex(content).toUpper() + "\n");
        else if (expected == "wrong")
            transfer.set_expected_sha256(QString(64, '0'));
        const TransferOutcome outcome = run(transfer, network, request(file, query));
        QCOMPARE(outcome.kind, kind);
        if (text.isEmpty())
            QCOMPARE(outcome.text(), QString());
        else
            QVERIFY2(outcome.text().startsWith(text), qPrintable(outcome.text()));
        QVERIFY(!QFile::exists(FileTransfer::part_path(target)));
        if (kind == TransferOutcome::Kind::Complete) {
            QVERIFY(read(target) == content);
            QCOMPARE(outcome.sha256, hex(content));
            QCOMPARE(outcome.bytes, qint64(content.size()));
        } else {
            QCOMPARE(read(target), QByteArray("older"));
        }
        // A mismatch reports both sides: the digest computed from the received bytes and the one
        // that was announced.
        if (kind == TransferOutcome::Kind::DigestMismatch) {
            QCOMPARE(outcome.sha256, hex(content));
            QCOMPARE(outcome.expected, QString(64, '0'));
        }
        if (kind == TransferOutcome::Kind::PageAnswer)
            QVERIFY(outcome.page.startsWith("<html>"));
    }

    // A transfer that failed on a busy server starts clean when started again.
    void againAfterBusy()
    {
        const QString target = m_tmp.filePath("again.wzvideo");
        QNetworkAccessManager network;
        FileTransfer transfer(target, FileTransfer::Policy());
        const TransferOutcome busy = run(transfer, network, request(m_name, "error=html"));
        QCOMPARE(busy.kind, TransferOutcome::Kind::PageAnswer);
        QCOMPARE(busy.cause, QStringLiteral("HTTP 503, text/html"));
        QVERIFY(!QFile::exists(target));
        const TransferOutcome whole = run(transfer, network, request(m_name));
        QCOMPARE(whole.kind, TransferOutcome::Kind::Complete);
        QVERIFY(read(target) == m_content);
    }

    // A stop mid-body, and the end of the object mid-body, leave no file;
    // in place, they leave what came under the file's name.
    void stopMidBody_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("stop") << false << false;
        QTest::newRow("destroyed") << true << false;
        QTest::newRow("stop in place") << false << true;
        QTest::newRow("destroyed in place") << true << true;
    }
    void stopMidBody()
    {
        QFETCH(bool, destroy);
        QFETCH(bool, inPlace);
        // The two flags keep the four rows apart: "stop in place" has destroy 0 and inPlace 1 and
        // writes stopped-0-1.wzvideo.
        const QString target = m_tmp.filePath(QStringLiteral("stopped-%1-%2.wzvideo").arg(destroy).arg(inPlace));
        // Declared before the transfer, so the manager is still alive when the transfer is
        // destroyed in mid-body.
        QNetworkAccessManager network;
        FileTransfer::Policy policy;
        policy.in_place = inPlace;
        auto transfer = std::make_unique<FileTransfer>(target, policy);
        QSignalSpy opened(transfer.get(), &FileTransfer::opened);
        QSignalSpy ended(transfer.get(), &FileTransfer::ended);
        // The stall holds the body back long enough to act on an unfinished transfer. Waiting for
        // opened makes sure a file exists by then, and the empty ended spy shows that the transfer
        // is still under way.
        transfer->start(&network, request(m_name, "stall=3000"));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
        // Exactly one of the two paths exists during the transfer: the part file normally, the
        // target itself when writing in place.
        QCOMPARE(QFile::exists(FileTransfer::part_path(target)), !inPlace);
        QCOMPARE(QFile::exists(target), inPlace);
        QVERIFY(ended.isEmpty());
        if (destroy) {
            transfer.reset();
        } else {
            // stop has to report before it returns, as no event loop runs between the call and the
            // checks. A stop is an outcome of its own and not a network error.
            transfer->stop();
            QCOMPARE(ended.size(), 1);
            QCOMPARE(ended.first().first().value<TransferOutcome>().kind, TransferOutcome::Kind::Stopped);
            QVERIFY(!transfer->running());
        }
        QVERIFY(!QFile::exists(FileTransfer::part_path(target)));
        if (!inPlace) {
            QVERIFY(!QFile::exists(target));
            return;
        }
        // What is left has to be a true beginning of the file: some bytes, fewer than all, and the
        // same as the content up to that point.
        const QByteArray partial = read(target);
        QVERIFY(partial.size() > 0 && partial.size() < m_content.size());
        QVERIFY(m_content.startsWith(partial));
        if (destroy)
            return;
        // The next start removes it before its first byte.
        transfer->start(&network, request(m_name, "stall=3000"));
        // No event loop turns between start and this check, so the leftover has to be removed
        // inside start itself, not when the first bytes arrive.
        QVERIFY(!QFile::exists(target));
        transfer->stop();
    }

    // The tab download's policy: written under its own name, a page never
    // written, any other type is data, a failure keeps what came.
    void inPlace_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("named");
        QTest::addColumn<TransferOutcome::Kind>("kind");
        QTest::addColumn<QString>("onDisk"); // "older", "whole", "empty" or "partial"
        using K = TransferOutcome::Kind;
        QTest::newRow("complete") << m_name << "" << true << K::Complete << "whole";
        QTest::newRow("no announced length") << m_name << "length=none" << true << K::Complete << "whole";
        QTest::newRow("json is data") << m_name << "type=text/json" << true << K::Complete << "whole";
        QTest::newRow("empty body is an empty file") << "empty.bin" << "" << true << K::Complete << "empty";
        QTest::newRow("html page") << m_name << "error=html500" << true << K::PageAnswer << "older";
        QTest::newRow("404 body never written") << m_name << "error=404" << true << K::NetworkError << "older";
        QTest::newRow("cut short keeps what came") << m_name << "close=5000" << true << K::NetworkError << "partial";
        QTest::newRow("no name") << m_name << "" << false << K::Unnamed << "older";
        QTest::newRow("no name, page first") << m_name << "error=html" << false << K::PageAnswer << "older";
    }
    void inPlace()
    {
        QFETCH(QString, file);
        QFETCH(QString, query);
        QFETCH(bool, named);
        QFETCH(TransferOutcome::Kind, kind);
        QFETCH(QString, onDisk);
        const QByteArray content = m_files->file(file);
        const QString target = m_tmp.filePath(QStringLiteral("inplace/") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        write(target, "older");
        // The values go in by position, so a change in the order of Policy's fields changes what
        // this test covers. The first two are those that outcomes sets from its refuse column;
        // off, they let JSON and an empty body through as data.
        FileTransfer::Policy policy{false, false, true, true};
        // Without a name the transfer gets an empty path, while target still holds the older file
        // and has to stay as it was.
        FileTransfer transfer(named ? target : QString(), policy);
        QSignalSpy written(&transfer, &FileTransfer::written);
        QNetworkAccessManager network;
        // A reply handed over as the manager hands it.
        QSignalSpy ended(&transfer, &FileTransfer::ended);
        transfer.adopt(network.get(request(file, query)));
        QVERIFY(!ended.isEmpty() || ended.wait(20000));
        QCOMPARE(ended.size(), 1);
        const TransferOutcome outcome = ended.first().first().value<TransferOutcome>();
        QCOMPARE(outcome.kind, kind);
        QVERIFY(!QFile::exists(FileTransfer::part_path(target)));
        // Read only after ended has been seen, when the size on disk can be compared with the byte
        // count of the outcome. For "partial" the two must agree and the bytes must be the
        // beginning of the content.
        const QByteArray disk = read(target);
        if (onDisk == "older")
            QCOMPARE(disk, QByteArray("older"));
        else if (onDisk == "whole")
            QVERIFY(disk == content);
        else if (onDisk == "empty")
            QCOMPARE(disk, QByteArray());
        else
            QVERIFY(disk.size() == outcome.bytes && disk.size() > 0 && content.startsWith(disk));
        // The last report counts every byte on disk.
        if (outcome.bytes > 0) {
            QCOMPARE(written.last().at(0).toLongLong(), outcome.bytes);
            // The second value is the announced total, or -1 when the server gives no length. For
            // the body cut short it is still the full size, although fewer bytes came.
            QCOMPARE(written.last().at(1).toLongLong(), query == "length=none" ? -1 : qint64(content.size()));
        } else {
            QVERIFY(written.isEmpty());
        }
    }

    // A reply handed over after its end is read at once.
    void adoptEnded()
    {
        const QString target = m_tmp.filePath("adopted.wzvideo");
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(request(m_name));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(20000));
        FileTransfer transfer(target, FileTransfer::Policy());
        QSignalSpy ended(&transfer, &FileTransfer::ended);
        transfer.adopt(reply);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().value<TransferOutcome>().kind, TransferOutcome::Kind::Complete);
        QVERIFY(read(target) == m_content);
    }

    // The whole file could not take its name: a file error, the folder in its
    // way untouched, no temporary file left.
    void renameFailure()
    {
        const QString target = m_tmp.filePath("taken");
        QVERIFY(QDir().mkpath(target + "/inside"));
        QNetworkAccessManager network;
        FileTransfer transfer(target, FileTransfer::Policy());
        const TransferOutcome outcome = run(transfer, network, request(m_name));
        QCOMPARE(outcome.kind, TransferOutcome::Kind::RenameFailed);
        QVERIFY(!outcome.cause.isEmpty());
        QCOMPARE(outcome.text(), "Erreur à l'enregistrement : " + outcome.cause);
        QVERIFY(QFileInfo(target + "/inside").isDir());
        QVERIFY(!QFile::exists(FileTransfer::part_path(target)));
    }

    // Each delay is the base doubled once per retry already given: 10, 20, 40, 80, 160. The table
    // asks twice more to show that -1, meaning no retry left, is repeated and does not wrap round
    // to a delay.
    void retries_data()
    {
        QTest::addColumn<int>("base");
        QTest::addColumn<QList<int>>("delays");
        QTest::newRow("one second") << 1000 << QList<int>{1000, 2000, 4000, 8000, 16000, -1, -1};
        QTest::newRow("shortened") << 10 << QList<int>{10, 20, 40, 80, 160, -1, -1};
    }
    // Five retries, each waiting twice as long; a reset gives them all back.
    void retries()
    {
        QFETCH(int, base);
        QFETCH(QList<int>, delays);
        TransferRetries retries;
        // The second round shows that reset restores the first delay as well as the count. done
        // stops at kMost although next was called seven times, so refused calls are not counted.
        for (int round = 0; round < 2; ++round) {
            QList<int> seen;
            for (int i = 0; i < delays.size(); ++i)
                seen << retries.next(base);
            QCOMPARE(seen, delays);
            QCOMPARE(retries.done(), TransferRetries::kMost);
            retries.reset();
            QCOMPARE(retries.done(), 0);
        }
    }

    // A file of an archive download through its transfer thread: named only
    // whole and with the record's and the announced digest; an answer that is
    // not the file is asked again five times, then ends the transfer; a part
    // of an earlier attempt is never taken for the file's beginning.
    void archiveFile_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("busy");          // answers with status 503 before the file
        QTest::addColumn<bool>("rightDigest");  // the record's digest, else a wrong one
        QTest::addColumn<bool>("stalePart");
        QTest::addColumn<TransferOutcome::Kind>("kind");
        QTest::addColumn<int>("retries");
        QTest::addColumn<QString>("cause");     // start of the transfer's text
        QTest::addColumn<QString>("answer");
        using K = TransferOutcome::Kind;
        const QString ok = "HTTP 200, application/octet-stream";
        QTest::newRow("complete") << "" << 0 << true << false << K::Complete << 0 << "" << ok;
        QTest::newRow("part of an earlier attempt") << "" << 0 << true << true << K::Complete << 0 << "" << ok;
        QTest::newRow("announced in upper case") << "digest=upper" << 0 << true << false << K::Complete << 0 << ""
                                                 << ok;
        QTest::newRow("digest of the record differs") << "" << 0 << false << true << K::DigestMismatch << 0 << ""
                                                      << ok;
        QTest::newRow("503 twice, then the file") << "" << 2 << true << false << K::Complete << 2 << "" << ok;
        // A transfer makes at most six attempts, one plus five retries, so 100 busy answers can
        // never run out and let the file through.
        QTest::newRow("503 every time") << "" << 100 << true << false << K::ErrorStatus << 5
                                        << "Erreur de téléchargement" << "HTTP 503, application/octet-stream";
        QTest::newRow("html answer") << "error=html" << 0 << true << true << K::PageAnswer << 5 << "IO FAILED"
                                     << "HTTP 503, text/html";
        QTest::newRow("json code") << "error=json" << 0 << true << false << K::CodeAnswer << 5
                                   << "WZ_ERR_FILE_NOT_FOUND" << "HTTP 200, text/json";
        // The cause is libcurl's own wording for a body shorter than announced. The answer still
        // reads as a good one, because status and type had arrived before the connection closed.
        QTest::newRow("cut short") << "close=5000" << 0 << true << false << K::NetworkError << 5
                                   << "Transferred a partial file" << ok;
    }
    void archiveFile()
    {
        QFETCH(QString, query);
        QFETCH(int, busy);
        QFETCH(bool, rightDigest);
        QFETCH(bool, stalePart);
        QFETCH(TransferOutcome::Kind, kind);
        QFETCH(int, retries);
        QFETCH(QString, cause);
        QFETCH(QString, answer);
        const QString target = m_tmp.filePath(QStringLiteral("archive/") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        write(target, "older");
        if (stalePart)
            write(FileTransfer::part_path(target), QByteArray(m_content.size() * 2, 'p'));
        const QString path = "/wzdownload/" + m_name;
        // The script belongs to the path without its query. With a count of 2 the first two
        // requests get 503 and the third gets the file, which makes three attempts and two waits.
        if (busy > 0)
            m_sim.setFaultScript(path, {SimFault::wrongStatus(503).count(busy)});
        DownloadFileRecord record;
        record.set_register_path(target);
        record.set_file_url(request(m_name, query).url().toString());
        record.set_sha256(rightDigest ? hex(m_content).toUpper() : QString(64, '0'));

        ArchiveFileTransfer transfer;
        QSignalSpy attempts(&transfer, &ArchiveFileTransfer::attempt);
        QSignalSpy failures(&transfer, &ArchiveFileTransfer::attempt_failed);
        QSignalSpy waits(&transfer, &ArchiveFileTransfer::retrying);
        QSignalSpy ended(&transfer, &ArchiveFileTransfer::ended);
        transfer.start(record);
        // Waits without first looking for an outcome, so this relies on ended arriving through the
        // event loop after start has returned.
        QVERIFY(ended.wait(30000));
        // "503 every time" uses 6 of its 100 scripted answers; the rest would hit the following
        // rows. Clearing comes before the comparisons, since a failing one leaves the test at
        // once.
        m_sim.clearFaults();
        QCOMPARE(ended.size(), 1);
        const TransferOutcome outcome = ended.first().first().value<TransferOutcome>();
        QCOMPARE(outcome.kind, kind);
        QVERIFY(!transfer.running());
        QCOMPARE(attempts.size(), retries + 1);
        // The reported address is the record's own. The file_hash item looked for further down is
        // not in it as built by request(), so it is added on the way to the server.
        QCOMPARE(attempts.first().first().toString(), record.get_file_url());
        // Each failed attempt is reported, including the last one, which has no retry: two 503
        // answers and then the file give 2 + 0, a page on every attempt gives 5 + 1 = 6. A digest
        // mismatch is not reported as a failed attempt, only as the outcome.
        QCOMPARE(failures.size(), kind == TransferOutcome::Kind::DigestMismatch ? 0 : retries + int(!outcome.complete()));
        QCOMPARE(waits.size(), retries);
        // Retries are numbered from 1, and with the base of 1 set in initTestCase the delays are
        // 1, 2, 4, 8 and 16.
        for (int i = 0; i < waits.size(); ++i) {
            QCOMPARE(waits.at(i).at(0).toInt(), i + 1);
            QCOMPARE(waits.at(i).at(1).toInt(), 1 << i);
        }
        if (cause.isEmpty())
            QCOMPARE(outcome.cause, QString());
        else
            QVERIFY2(outcome.cause.startsWith(cause), qPrintable(outcome.cause));
        QCOMPARE(outcome.answer, answer);
        QVERIFY(!QFile::exists(FileTransfer::part_path(target)));
        if (outcome.complete()) {
            QVERIFY(read(target) == m_content);
            QCOMPARE(outcome.sha256, hex(m_content));
            // The address asked for the digest, which the server announced.
            QCOMPARE(m_sim.lastRequest(path)->queryItems().value("file_hash"), QStringLiteral("1"));
        } else {
            QCOMPARE(read(target), QByteArray("older"));
        }
        if (kind == TransferOutcome::Kind::DigestMismatch)
            QCOMPARE(outcome.sha256, hex(m_content));
    }

    // A stop while a retry waits makes no attempt, also once the wait is over;
    // a new start is not doubled by the wait of the one before.
    void archiveFileStoppedWhileWaiting()
    {
        const QString target = m_tmp.filePath("archive-stopped.wzvideo");
        DownloadFileRecord record;
        record.set_register_path(target);
        record.set_file_url(request(m_name, "error=html").url().toString());
        // A longer base than the usual 1 leaves time to call stop or start while the wait is still
        // running.
        ArchiveFileTransfer::set_retry_base_delay(50);
        ArchiveFileTransfer transfer;
        QSignalSpy attempts(&transfer, &ArchiveFileTransfer::attempt);
        QSignalSpy waits(&transfer, &ArchiveFileTransfer::retrying);
        QSignalSpy cancelled(&transfer, &ArchiveFileTransfer::retry_cancelled);
        QSignalSpy ended(&transfer, &ArchiveFileTransfer::ended);
        transfer.start(record);
        QVERIFY(waits.wait(20000));
        // A transfer counts as running while it merely waits. After stop it no longer does, at
        // once, although the report that the retry was cancelled comes later through the event
        // loop.
        QVERIFY(transfer.running());
        transfer.stop();
        QVERIFY(!transfer.running());
        QVERIFY(cancelled.wait(20000));
        QCOMPARE(attempts.size(), 1);

        // Started again during a wait: the wait ends with the new transfer.
        transfer.start(record);
        QVERIFY(waits.wait(20000));
        record.set_file_url(request(m_name).url().toString());
        transfer.start(record);
        QVERIFY(ended.wait(20000));
        // The delay is set through a static function and so applies to other transfers too; it
        // goes back to the value from initTestCase.
        ArchiveFileTransfer::set_retry_base_delay(1);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().value<TransferOutcome>().kind, TransferOutcome::Kind::Complete);
        // One attempt before the stop, one after the second start and one for the good address. A
        // transfer that was stopped or replaced emits no ended, so one outcome is seen, and
        // replacing a waiting transfer adds no second cancelled.
        QCOMPARE(attempts.size(), 3);
        QCOMPARE(cancelled.size(), 1);
        QVERIFY(read(target) == m_content);
    }

    // The parent folders do not exist and the transfer does not create them, so opening fails.
    // Callers have to make the folder first, as the other tests do with mkpath.
    void unopenableFile()
    {
        const QString target = m_tmp.filePath("no/such/folder/file.wzvideo");
        QNetworkAccessManager network;
        FileTransfer transfer(target, FileTransfer::Policy());
        const TransferOutcome outcome = run(transfer, network, request(m_name));
        QCOMPARE(outcome.kind, TransferOutcome::Kind::OpenFailed);
        QVERIFY2(outcome.text().startsWith("Erreur à l'ouverture du fichier : "), qPrintable(outcome.text()));
        QVERIFY(!QFile::exists(target));
    }
};

QTEST_GUILESS_MAIN(TestFileTransfer)
#include "tst_file_transfer.moc"
