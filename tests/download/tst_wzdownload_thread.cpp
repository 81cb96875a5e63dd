/*
 * Runs WZDownload_thread against a local KorvaneSim server and checks the resulting signals, files
 * and log lines. A test puts a target path in an Owner, builds an address and hands both to
 * transfer(), which runs one thread to its end and returns what it reported as a Run. The
 * simulator, its files and the temporary directory are shared by all tests, so files left by one
 * test stay for the next, and the tests use different target names. curl's global state is set up
 * before the first test and released after the last.
 */
#include "curltls.h"
#include "korvanesim.h"
#include "pagetext.h"
#include "simdownloads.h"
#include "wzdownload_thread.h"

#include "../support/logcapture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The item side of a transfer: the file it is fetched into.
struct Owner
{
    QString name;
};

// Gives "<missing>" for a file that can't be opened, so a comparison tells a missing file from an
// empty one.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// One transfer to its end; the thread's signals as received on this thread.
struct Run
{
    QString finished; // digest text, when finished
    QString error;    // message, when failed
    QString written;  // the thread's digest of what it wrote
    // Counts end signals of both kinds, so 1 means that exactly one came. An error naming another
    // address adds 100, which fails the same check.
    int ends = 0;
};

// The connections use the thread object as context. It lives in the calling thread, so signals
// sent by the worker are queued and change run here without a lock, but they arrive only while
// this thread handles events.
Run transfer(Owner &owner, const QString &url, int timeoutMs = 60000, std::function<void(WZDownload_thread &)> during = {})
{
    // Declared before the thread and so destroyed after it, since the lambdas keep a reference to
    // it.
    Run run;
    WZDownload_thread thread(url, owner.name);
    QObject::connect(&thread, &WZDownload_thread::download_finished, &thread, [&run](const QString &sha) {
        run.finished = sha;
        ++run.ends;
    });
    QObject::connect(&thread, &WZDownload_thread::download_error, &thread, [&run, url](const QString &u, const QString &m) {
        run.error = m;
        run.ends += u == url ? 1 : 100;
    });
    QSignalSpy progress(&thread, &WZDownload_thread::downloadProgress);
    thread.set_hash_output(true);
    thread.start();
    // The hook is held back until a progress report has a positive first value, so that it acts in
    // the middle of a transfer: after reports of 0, 0 and 1400 it runs on the third. After 10
    // seconds it runs in any case.
    if (during) {
        QElapsedTimer waited;
        waited.start();
        while (!(progress.size() > 0 && progress.last().at(0).toLongLong() > 0) && waited.elapsed() < 10000)
            QTest::qWait(10);
        during(thread);
    }
    QElapsedTimer timer;
    timer.start();
    // qWait() keeps handling events, so queued signals arrive during the wait; a plain wait()
    // would hold them back.
    while (!thread.isFinished() && timer.elapsed() < timeoutMs)
        QTest::qWait(20);
    // A transfer past its time limit is asked to stop here. wait() has to return before the digest
    // is read and before the thread object goes out of scope, as destroying a running QThread
    // aborts the program.
    thread.set_stop();
    thread.wait();
    run.written = thread.written_sha256();
    // The thread can be finished while its last signal is still queued. Without this pass, ends
    // could be 0 on return.
    QCoreApplication::processEvents();
    return run;
}
}

// Fetching one file of a recording download.
class TestWZDownloadThread : public QObject
{
    Q_OBJECT

    KorvaneSim m_sim;
    std::unique_ptr<SimDownloads> m_files;
    QTemporaryDir m_tmp;
    QByteArray m_content;

    // The query is appended as it stands, so a test can join several settings with an ampersand,
    // as in rate=8000&digest=1.
    QString url(const QString &name, const QString &query = {}) const
    {
        QString u = m_sim.httpUrl("/wzdownload/" + name).toString();
        return query.isEmpty() ? u : u + "?" + query;
    }

private slots:
    // The server starts first, as the file set is built on it, and curl is set up before a
    // transfer thread exists. A recording of 4096 bytes or less fails here, before a test depends
    // on it.
    void initTestCase()
    {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_files = std::make_unique<SimDownloads>(m_sim);
        m_content = m_files->file("1_20240305_143012.wzvideo");
        QVERIFY(m_content.size() > 4096);
        curl_global_init(CURL_GLOBAL_DEFAULT);
    }
    void cleanupTestCase() { curl_global_cleanup(); }

    void answers_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("digest"); // finished with this digest text, else
        QTest::addColumn<QString>("message"); // this error
        const QByteArray hex = QCryptographicHash::hash(m_content, QCryptographicHash::Sha256).toHex();
        QTest::newRow("octet-stream") << "" << true << "" << "";
        // The digest text is expected as sent, with colons and line ending: ab12 in colons has to
        // arrive as :ab12: plus CR LF. For another algorithm, the header name and the algorithm's
        // label are expected in front of the value.
        QTest::newRow("digest") << "digest=1" << true << QString(hex + "\r\n") << "";
        QTest::newRow("digest in colons") << "digest=colons" << true << QString(":" + hex + ":\r\n") << "";
        QTest::newRow("other algorithm")
            << "digest=sha512" << true
            << QString("Content-Digest: sha-512="
                       + QCryptographicHash::hash(m_content, QCryptographicHash::Sha512).toHex() + "\r\n")
            << "";
        QTest::newRow("force-download") << "type=video/force-download" << true << "" << "";
        // This type alone must not turn a body into an error answer. The type text/json, used in
        // errorAnswerTextsCappedInTheLog(), does lead to the body being read as one.
        QTest::newRow("application/json is data") << "type=application/json" << true << "" << "";
        QTest::newRow("no content type") << "type=none" << true << "" << "";
        QTest::newRow("html 500") << "error=html500" << false << "" << "Server error 500";
        QTest::newRow("html other") << "error=html" << false << "" << "IO FAILED";
        QTest::newRow("json code") << "error=json" << false << "" << "WZ_ERR_FILE_NOT_FOUND";
        QTest::newRow("plain text") << "error=text" << false << "" << "Erreur de téléchargement";
        QTest::newRow("first line Error") << "error=errorline" << false << "" << "Fichier vide";
        QTest::newRow("404 as data type") << "error=404" << false << "" << "Erreur de téléchargement";
        QTest::newRow("status 500 with data") << "status=500" << false << "" << "Erreur de téléchargement";
        QTest::newRow("cut short") << "close=5000" << false << "" << "Transferred a partial file";
    }
    void answers()
    {
        QFETCH(QString, query);
        QFETCH(bool, written);
        QFETCH(QString, digest);
        QFETCH(QString, message);
        const QString target = m_tmp.filePath("answer.wzvideo");
        // An older, longer file in the place of the target.
        QFile older(target);
        QVERIFY(older.open(QIODevice::WriteOnly));
        // Twice the recording's length, so a target overwritten without being truncated would keep
        // a tail of 'o' and fail the comparison. The letter also identifies the older file in the
        // failure checks.
        older.write(QByteArray(m_content.size() * 2, 'o'));
        older.close();

        Owner owner;
        owner.name = target;
        const Run run = transfer(owner, url("1_20240305_143012.wzvideo", query));
        QCOMPARE(run.ends, 1);
        if (written) {
            QCOMPARE(run.error, QString());
            QCOMPARE(run.finished, digest);
            QVERIFY(read(target) == m_content);
            // The thread's own digest is SHA-256 in each row, even where the server names another
            // algorithm or sends no digest.
            QCOMPARE(run.written, QString::fromLatin1(QCryptographicHash::hash(m_content, QCryptographicHash::Sha256).toHex()));
        } else {
            QVERIFY2(run.error.contains(message), qPrintable(run.error));
            QVERIFY(run.finished.isEmpty());
            // Two outcomes pass: no file at all, or one that still begins with the older file's
            // letter. With no file, read() gives "<missing>", so the next check holds too.
            QVERIFY(!QFile::exists(target) || read(target).startsWith('o'));
            QVERIFY(!read(target).contains("Error"));
        }
    }

    void emptyBodyIsUnreadable()
    {
        m_files->addFile("empty.bin", QByteArray());
        Owner owner;
        owner.name = m_tmp.filePath("empty.bin");
        const Run run = transfer(owner, url("empty.bin"));
        QCOMPARE(run.ends, 1);
        QCOMPARE(run.error, QStringLiteral("Fichier non lisible"));
    }

    // The type and the code of an error answer are the server's texts: each
    // goes into the log cut to the cap, while the message keeps the code whole.
    void errorAnswerTextsCappedInTheLog()
    {
        // The ending sits behind 3000 characters, so finding it in a log line would show that the
        // text wasn't cut, while the error signal must still carry it.
        const QString code = QString(3000, u'c') + QStringLiteral("-end-of-the-code");
        m_files->addFile("coded.json", QJsonDocument(QJsonObject{{"WZRETURN_CODE", code}}).toJson(QJsonDocument::Compact));
        LogCapture log;
        Owner owner;
        owner.name = m_tmp.filePath("coded.json");
        const Run run = transfer(owner, url("coded.json", "type=text/json;p=" + QString(3000, u't') + "-end-of-the-type"));
        QCOMPARE(run.ends, 1);
        QCOMPARE(run.error, code);
        // Joined in this order, index 0 is the line with the code and index 1 the one with the
        // type. The 100 characters added to the cap leave room for the log line's fixed text.
        const QStringList lines = log.matching("WZRETURN_CODE + ") + log.matching("read stream :: content type :: ");
        QCOMPARE(lines.size(), 2);
        for (const QString &line : lines) {
            QVERIFY2(line.size() < 100 + PageText::cap, qPrintable(line.left(120)));
            QVERIFY(!line.contains("-end-of-the"));
        }
        QVERIFY(lines.at(0).contains("WZRETURN_CODE + cccc"));
        QVERIFY(lines.at(1).contains("content type :: Content-Type: text/json;p=tttt"));
    }

    // The second file failing before its first byte leaves the first one whole.
    void failureBeforeDataKeepsThePreviousFile()
    {
        Owner owner;
        owner.name = m_tmp.filePath("first.wzvideo");
        QCOMPARE(transfer(owner, url("1_20240305_143012.wzvideo")).ends, 1);
        owner.name = m_tmp.filePath("second.wzvideo");
        const Run run = transfer(owner, url("missing.wzvideo"));
        QVERIFY(!run.error.isEmpty());
        // ends is 1 after an error as well, so this comparison is what proves that the first
        // transfer succeeded.
        QVERIFY(read(m_tmp.filePath("first.wzvideo")) == m_content);
    }

    void failureRemovesItsOwnFile_data()
    {
        QTest::addColumn<bool>("earlierAttempt"); // a part of this file is on disk from before
        QTest::newRow("nothing on disk yet") << false;
        QTest::newRow("part of an earlier attempt") << true;
    }
    // Failing before its first byte, the transfer names and removes its own
    // file, never the previous transfer's.
    void failureRemovesItsOwnFile()
    {
        QFETCH(bool, earlierAttempt);
        Owner owner;
        const QString previous = m_tmp.filePath("previous.wzvideo.part");
        owner.name = previous;
        QCOMPARE(transfer(owner, url("1_20240305_143012.wzvideo")).ends, 1);
        owner.name = m_tmp.filePath("current.wzvideo.part");
        if (earlierAttempt) {
            QFile part(owner.name);
            QVERIFY(part.open(QIODevice::WriteOnly));
            part.write("half of an earlier attempt");
        }
        LogCapture log;
        const Run run = transfer(owner, url("missing.wzvideo"));
        QVERIFY(!run.error.isEmpty());
        QCOMPARE(log.matching("file in error, delete it :: "),
                 QStringList{"[INFO] WZDownload thread :: item finished :: file in error, delete it :: " + owner.name});
        // The logged number is 1 when a part from before was there to delete and 0 when there was
        // no file.
        QCOMPARE(log.matching("file in error, delete :: "),
                 QStringList{QStringLiteral("[INFO] WZDownload thread :: item finished :: file in error, delete :: ")
                             + (earlierAttempt ? "1" : "0")});
        QVERIFY(!QFile::exists(owner.name));
        QVERIFY(read(previous) == m_content);
    }

    void stopMidFileRemovesIt()
    {
        LogCapture log;
        Owner owner;
        owner.name = m_tmp.filePath("stopped.wzvideo");
        // The stop comes from the hook, after the first bytes are reported. A digest is requested
        // too, yet download_finished must not be sent; the error is libcurl's text for a transfer
        // aborted by a callback.
        const Run run = transfer(owner, url("1_20240305_143012.wzvideo", "rate=8000&digest=1"), 60000,
                                 [](WZDownload_thread &thread) { thread.set_stop(); });
        QCOMPARE(run.ends, 1);
        QVERIFY(run.finished.isEmpty());
        QVERIFY(run.error.contains("callback", Qt::CaseInsensitive));
        QVERIFY(!QFile::exists(owner.name));
        QVERIFY(log.has("progress_callback :: stop thread detected"));
        QVERIFY(!log.has("?rate=")); // the query stays out of the log
    }

    void stallEndsWithLowSpeed()
    {
        // The setting is static and outlives this test, so it is put back before the first check,
        // as a failing check returns at once. If the 30000 ms limit of transfer() ended the run
        // instead, the error would not speak of a timeout.
        WZDownload_thread::set_low_speed_time(2);
        Owner owner;
        owner.name = m_tmp.filePath("stalled.wzvideo");
        const Run run = transfer(owner, url("1_20240305_143012.wzvideo", "stall=3000"), 30000);
        WZDownload_thread::set_low_speed_time(30);
        QCOMPARE(run.ends, 1);
        QVERIFY2(run.error.contains("Timeout", Qt::CaseInsensitive), qPrintable(run.error));
        QVERIFY(!QFile::exists(owner.name));
    }

    void authorityOfTheServer_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::newRow("unknown authority") << false;
        QTest::newRow("embedded authority") << true;
    }
    void authorityOfTheServer()
    {
        QFETCH(bool, embedded);
        const QString ca = m_tmp.filePath("ca.pem");
        QFile file(ca);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_sim.pki()->caCertificate().toPem());
        file.close();
        // The authority file is global to CurlTls, so the former value is restored before the
        // checks can return. The certificate is written in both rows but installed in one, which
        // leaves that setting as the sole difference.
        const QString previous = CurlTls::authority_file();
        if (embedded)
            CurlTls::set_authority_file(ca);
        Owner owner;
        owner.name = m_tmp.filePath("tls.wzvideo");
        const Run run = transfer(owner, m_sim.httpsUrl("/wzdownload/1_20240305_143012.wzvideo").toString());
        CurlTls::set_authority_file(previous);
        QCOMPARE(run.ends, 1);
        if (embedded) {
            QCOMPARE(run.error, QString());
                QVERIFY(read(owner.name) == m_content);
        } else {
            QVERIFY(!run.error.isEmpty());
            QVERIFY(!QFile::exists(owner.name));
        }
    }
};

QTEST_GUILESS_MAIN(TestWZDownloadThread)
#include "tst_wzdownload_thread.moc"
