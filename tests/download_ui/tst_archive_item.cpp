/*
 * Runs DownloadMultiItems_Presentation against the simulated recorder and checks where an archive
 * leaves its traces: the files in the folder, the hash.json of the day and the download log. A
 * test takes its records from a real archive request, builds an item from them and starts it;
 * all_finished tells that the item is done. The log is cleared first in each test, as building an
 * item writes its records there. Served files, fault scripts and the retry delay outlive a test,
 * so a test that changes them puts them back.
 */
#include "download_presentation.h"
#include "downloadmanager.h"
#include "recordingdownloads.h"
#include "downloadmultiitems_presentation.h"
#include "jsonparser.h"
#include "korvanesim.h"
#include "pagetext.h"
#include "simfault.h"
#include "../support/logcapture.h"
#include "../support/rootname.h"
#include "simdownloads.h"
#include "wzdownload_log.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <curl/curl.h>

// An archive item fetching the files of an archive reply from the recorder.
class TestArchiveItem : public QObject
{
    Q_OBJECT

    KorvaneSim m_sim;
    std::unique_ptr<SimDownloads> m_files;
    QTemporaryDir m_tmp;

    QString server() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_sim.httpPort()); }

    // Sends the archive request for one data type and returns the records of the reply, or an
    // empty list when none comes within 30 seconds. A record keeps the digest of the file as it
    // was served at that moment. Tests rely on this order: bytes changed after the call no longer
    // match the record, bytes changed before it do.
    QList<DownloadFileRecord> records(const QString &folder, const QString &dataType)
    {
        DownloadManager manager;
        QSignalSpy archive(manager.recordingDownloads(), &RecordingDownloads::archive_item_ready);
        manager.download_archive(server(), server() + "/cgi-bin/wzapictrl?wzctrl=wzdownload&data_type=" + dataType,
                                 folder, false, QString(), false);
        // The listing hashes every file it names, the larger archives too.
        if (!archive.wait(30000))
            return {};
        return archive.first().at(0).value<QList<DownloadFileRecord>>();
    }

    // A file that can't be opened gives a marker instead of an empty array, so it can't pass for
    // an empty file in a comparison.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private slots:
    void initTestCase()
    {
        // libcurl wants its global set-up done once, before other calls to it; cleanupTestCase is
        // the matching end.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_files = std::make_unique<SimDownloads>(m_sim);
        qRegisterMetaType<QList<DownloadFileRecord>>();
    }
    void cleanupTestCase() { curl_global_cleanup(); }

    void archiveEndsOnDisk_data()
    {
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<QString>("corrupt"); // a file served with other bytes than its digest
        QTest::newRow("packed") << "wzarchive" << "";
        QTest::newRow("recordings") << "wzrawvideo" << "";
        QTest::newRow("recording altered") << "wzrawvideo" << "1_20240305_143512.wzvideo";
    }
    void archiveEndsOnDisk()
    {
        QFETCH(QString, dataType);
        QFETCH(QString, corrupt);
        WZDownload_log::clear_download_log();
        // The first letter of the altered file's name is added, so the two wzrawvideo rows get the
        // distinct names wzrawvideo and wzrawvideo1 and don't find each other's files.
        const QString folder = m_tmp.filePath(root_name(dataType + corrupt.left(1)));
        QVERIFY(QDir().mkpath(folder));
        const QList<DownloadFileRecord> list = records(folder, dataType);
        QVERIFY(!list.isEmpty());
        const QByteArray original = corrupt.isEmpty() ? QByteArray() : m_files->file(corrupt);
        if (!corrupt.isEmpty()) {
            QByteArray altered = original;
            // Flips one bit of byte 10. The length stays the same, so a check of the size alone
            // would not notice.
            altered[10] = char(altered[10] ^ 1);
            m_files->addFile(corrupt, altered); // served with its own digest: only the reply's expected one differs
        }

        DownloadMultiItems_Presentation item(list, folder);
        // The item has not been started yet: building it is enough to journal its records, digests
        // included.
        QCOMPARE(WZDownload_log::get_downloading_files().size(), list.size());
        QCOMPARE(WZDownload_log::get_downloading_files().first().get_sha256(), list.first().get_sha256());
        QSignalSpy done(&item, &DownloadMultiItems_Presentation::all_finished);
        item.start();
        QVERIFY(done.wait(30000));
        // Put back before the checks below, since one that fails leaves the function at once and
        // the next tests would be served the altered bytes.
        if (!corrupt.isEmpty())
            m_files->addFile(corrupt, original);

        const QString day = folder + "/2024-03-05";
        const QStringList names{"1_20240305_143012.wzvideo", "1_20240305_143512.wzvideo"};
        const QStringList times{"143000", "143500"};
        const QJsonArray hashes = JSONparser().get_json_array(day + "/hash.json");
        int hashed = 0;
        for (int i = 0; i < 2; ++i) {
            // The packed archive unpacks both recordings into the folder of its own time, 143000.
            // Fetched one by one, each goes to its own: 143012 to 143000 and 143512 to 143500.
            const QString path = day + "/" + (dataType == "wzarchive" ? times[0] : times[i]) + "/" + names[i];
            if (names[i] == corrupt) {
                // A file refused for its digest must not stay under its final name, where it would
                // look like a good one.
                QVERIFY(!QFile::exists(path));
                QCOMPARE(item.failed_files(), QStringList{path});
                continue;
            }
            QVERIFY2(read(path) == m_files->file(names[i]), qPrintable(path));
            const QString sha = QString::fromLatin1(QCryptographicHash::hash(m_files->file(names[i]),
                                                                             QCryptographicHash::Sha256).toHex());
            // Adds one for each entry that has both the path and the digest. A doubled entry
            // raises the sum and a missing one lowers it, so the comparison after the loop catches
            // both.
            for (const QJsonValue &entry : hashes)
                hashed += entry.toObject().value("absolutepath").toString() == path
                          && entry.toObject().value("sha256").toString() == sha;
        }
        QCOMPARE(hashed, corrupt.isEmpty() ? 2 : 1);
        // Holds for the altered recording as well: a file counted failed doesn't stay among the
        // downloads under way.
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
        // The packed archive is gone once unpacked.
        QDirIterator it(folder, {"*.wztar"}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(!it.hasNext());
        QVERIFY(!item.is_active());
    }

    // A file of no recording day (the player package beside the recordings)
    // arrives and is done with, without a journal to write.
    void fileOfNoDayArrivesWithoutJournal()
    {
        WZDownload_log::clear_download_log();
        const QString folder = m_tmp.filePath(root_name("package"));
        QVERIFY(QDir().mkpath(folder));
        QList<DownloadFileRecord> list = records(folder, "wzrawvideo");
        QVERIFY(!list.isEmpty());
        // Copied from a real record, so its address and digest still fit the served file; only the
        // place on disk and the day and time are changed.
        DownloadFileRecord package = list.first();
        package.set_register_path(folder + "/" + package.get_file_name());
        package.set_date(QString());
        package.set_time(QString());
        // Opened after the request for the listing, so the lines searched below come from the
        // item's own run.
        LogCapture log;
        DownloadMultiItems_Presentation item({package}, folder);
        QSignalSpy done(&item, &DownloadMultiItems_Presentation::all_finished);
        item.start();
        QVERIFY(done.wait(30000));
        QVERIFY(item.failed_files().isEmpty());
        QVERIFY(read(package.get_register_path()) == m_files->file(package.get_file_name()));
        QVERIFY(log.has("hors journee d archive, pas de journal d empreinte :: " + package.get_register_path()));
        // A file without a day is a normal case: it may be noted in the log, but not as an error.
        QVERIFY2(!log.has("[ERROR]"), qPrintable(log.matching("[ERROR]").join('\n')));
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
    }

    void stopRemovesTheEntries()
    {
        WZDownload_log::clear_download_log();
        // Set while the listing is fetched and cleared before the item starts, so the rate reaches
        // the item through its records. The slow transfer gives the test time to catch the
        // temporary file.
        m_files->setUriQuery("rate=4000");
        const QString folder = m_tmp.filePath(root_name("stop"));
        QVERIFY(QDir().mkpath(folder));
        const QList<DownloadFileRecord> list = records(folder, "wzrawvideo");
        m_files->setUriQuery(QString());
        QCOMPARE(list.size(), 2);
        DownloadMultiItems_Presentation item(list, folder);
        item.start();
        // Written under a temporary name until complete.
        QTRY_VERIFY(QFile::exists(list.first().get_register_path() + ".part"));
        QVERIFY(!QFile::exists(list.first().get_register_path()));
        // The checks that follow run with no turn of the event loop in between, so stop has to
        // remove the partial file and the journal entries before it returns.
        item.stop();
        QVERIFY(!QFile::exists(list.first().get_register_path()));
        QVERIFY(!QFile::exists(list.first().get_register_path() + ".part"));
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
        QVERIFY(!item.is_active());
    }

    void pauseKeepsTheRestForTheNextStart()
    {
        WZDownload_log::clear_download_log();
        m_files->setUriQuery("rate=4000");
        const QString folder = m_tmp.filePath(root_name("pause"));
        QVERIFY(QDir().mkpath(folder));
        const QList<DownloadFileRecord> list = records(folder, "wzrawvideo");
        QCOMPARE(list.size(), 2);
        DownloadMultiItems_Presentation item(list, folder);
        QSignalSpy done(&item, &DownloadMultiItems_Presentation::all_finished);
        item.start();
        QTRY_VERIFY(QFile::exists(list.first().get_register_path() + ".part"));
        // As with stop, the partial file has to be gone when the call returns; the difference lies
        // in the journal, checked below.
        item.pause();
        QVERIFY(item.is_paused());
        QVERIFY(!item.isSucceeded());
        QVERIFY(!QFile::exists(list.first().get_register_path())); // the cut file is not left half-written
        QVERIFY(!QFile::exists(list.first().get_register_path() + ".part"));
        // Both entries stay, the file that was cut as well as the one not reached. They are what
        // the next item is built from.
        QCOMPARE(WZDownload_log::get_downloading_files().size(), 2);
        // A paused item still counts as active and has not sent all_finished, so whoever waits for
        // that signal goes on waiting.
        QVERIFY(item.is_active());
        QCOMPARE(done.count(), 0);

        m_files->setUriQuery(QString());
        // A new item takes the files up, not the paused one, so the journal entries alone must
        // hold what a download needs. The cut file starts again from nothing, as its partial file
        // was removed.
        DownloadMultiItems_Presentation resumed(WZDownload_log::get_downloading_files(), folder);
        QSignalSpy resumedDone(&resumed, &DownloadMultiItems_Presentation::all_finished);
        resumed.start();
        QVERIFY(resumedDone.wait(30000));
        for (const DownloadFileRecord &record : list)
            QVERIFY(read(record.get_register_path()) == m_files->file(record.get_file_name()));
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
    }

    // A file that fails twice arrives at its third attempt; one that always
    // fails is tried six times, with doubling delays, then counted failed.
    void retriesWithDoublingDelays()
    {
        LogCapture log;
        WZDownload_log::clear_download_log();
        const QString folder = m_tmp.filePath(root_name("retry"));
        QVERIFY(QDir().mkpath(folder));
        const QList<DownloadFileRecord> list = records(folder, "wzrawvideo");
        QCOMPARE(list.size(), 2);
        // Fault scripts are set by path, so the server and the query items are taken off the
        // address.
        const auto path = [](const DownloadFileRecord &record) { return QUrl(record.get_file_url()).path(); };
        // The first two requests get status 500 and the third is served, which makes two retries
        // for this file.
        m_sim.setFaultScript(path(list.at(0)), {SimFault::wrongStatus(500).count(2)});
        // A hundred is more than the item will ask for: it gives up after one attempt and five
        // retries.
        m_sim.setFaultScript(path(list.at(1)), {SimFault::wrongStatus(500).count(100)});
        // The delay is shared by all items. With a base of 10 ms the five waits add up to 10 + 20
        // + 40 + 80 + 160 = 310 ms; with 1000 they would take 31 s, longer than the wait below
        // allows.
        DownloadMultiItems_Presentation::set_retry_base_delay(10);
        DownloadMultiItems_Presentation item(list, folder);
        QSignalSpy done(&item, &DownloadMultiItems_Presentation::all_finished);
        item.start_downloading_item();
        QVERIFY(done.wait(30000));
        // Set back before the checks, as a failing one would leave the short delay to the tests
        // that follow.
        DownloadMultiItems_Presentation::set_retry_base_delay(1000);
        m_sim.setFaultScript(path(list.at(1)), {});

        QCOMPARE(item.get_done_files().size(), 1);
        QCOMPARE(item.get_failed_files().size(), 1);
        QCOMPARE(item.get_failed_files().first().get_register_path(), list.at(1).get_register_path());
        QVERIFY(read(list.at(0).get_register_path()) == m_files->file(list.at(0).get_file_name()));
        QVERIFY(!QFile::exists(list.at(1).get_register_path()));
        // Six failed attempts must not leave a temporary file either.
        QVERIFY(!QFile::exists(list.at(1).get_register_path() + ".part"));
        QStringList retries;
        for (const QString &line : log.all()) {
            if (line.contains("Download Multi Items Presentation :: error :: retry"))
                retries << line.mid(line.indexOf("retry"));
        }
        const QString second = QUrl(list.at(1).get_file_url()).path();
        QCOMPARE(retries.size(), 7);
        QVERIFY2(retries.at(0).startsWith("retry 1 in 10 ms") && retries.at(1).startsWith("retry 2 in 20 ms"),
                 qPrintable(retries.join('\n')));
        const QStringList expected{"retry 1 in 10 ms", "retry 2 in 20 ms", "retry 3 in 40 ms", "retry 4 in 80 ms",
                                   "retry 5 in 160 ms"};
        for (int i = 0; i < 5; ++i) {
            // The delay starts again at 10 ms for the second file: the doubling counts the
            // attempts of one file, not those of the item. The path in the line shows which file
            // it is about.
            QVERIFY2(retries.at(2 + i).startsWith(expected.at(i)) && retries.at(2 + i).contains(second),
                     qPrintable(retries.join('\n')));
        }
        // The row ends with its summary: one of two files.
        QVERIFY(item.isFinished());
        QVERIFY(item.downloadInfoLabel->text().startsWith("1 / 2 fichier(s)"));
        // Each address asked for the file's digest as a query item.
        QCOMPARE(m_sim.lastRequest()->queryItems().value("file_hash"), QStringLiteral("1"));
    }

    // A JSON answer's code is the server's text: every log line of the row
    // that carries it cuts it to the cap.
    void codeCappedInTheLog()
    {
        WZDownload_log::clear_download_log();
        const QString folder = m_tmp.filePath(root_name("coded"));
        QVERIFY(QDir().mkpath(folder));
        const QList<DownloadFileRecord> list = records(folder, "wzrawvideo");
        QVERIFY(!list.isEmpty());
        // The ending stands behind 3000 letters, so a log line that contains it has taken the code
        // uncut.
        const QString code = QString(3000, u'x') + QStringLiteral("-end of the code");
        m_files->addFile("coded.json", QJsonDocument(QJsonObject{{"WZRETURN_CODE", code}}).toJson(QJsonDocument::Compact));
        // Keeps the path and digest of a recording; only the address changes and now leads to the
        // JSON answer.
        DownloadFileRecord record = list.first();
        record.set_file_url(server() + "/wzdownload/coded.json?type=text/json");
        // Should the answer be retried five times, the waits cost 1 + 2 + 4 + 8 + 16 = 31 ms.
        DownloadMultiItems_Presentation::set_retry_base_delay(1);
        LogCapture log;
        DownloadMultiItems_Presentation item({record}, folder);
        QSignalSpy done(&item, &DownloadMultiItems_Presentation::all_finished);
        item.start();
        QVERIFY(done.wait(30000));
        DownloadMultiItems_Presentation::set_retry_base_delay(1000);
        m_files->removeFile("coded.json");
        QCOMPARE(item.get_failed_files().size(), 1);
        const QStringList lines = log.matching("xxxxxxxx");
        // Without a matching line the loop below would check nothing and the test would pass for
        // the wrong reason.
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines) {
            // The 200 on top of the cap leaves room for what the line holds around the code.
            QVERIFY2(line.size() < 200 + PageText::cap, qPrintable(line.left(200)));
            QVERIFY(!line.contains("-end of the code"));
        }
    }

    // The window runs an archive with one altered recording: the good file
    // lands in "Réussis", the bad one in "Échoués"; the retry from there
    // fetches it whole.
    void windowShowsDoneAndFailedThenRetries()
    {
        WZDownload_log::clear_download_log();
        const QString folder = m_tmp.filePath(root_name("window"));
        QVERIFY(QDir().mkpath(folder));
        const QList<DownloadFileRecord> list = records(folder, "wzrawvideo");
        QCOMPARE(list.size(), 2);
        const QString bad = list.at(1).get_file_name();
        const QByteArray original = m_files->file(bad);
        QByteArray altered = original;
        altered[10] = char(altered[10] ^ 1);
        // Replaced after the listing, so the record still expects the digest of the original and
        // the download of this file fails.
        m_files->addFile(bad, altered);

        Download_presentation window;
        auto *row = new DownloadMultiItems_Presentation(list, folder);
        window.add_item(row);
        // Nothing here calls start: adding the row to a window with no other row sets it going.
        QVERIFY(row->isStarted());
        // items() holds the rows not ended yet, so an empty list means that the row has gone to
        // the tabs.
        QTRY_VERIFY_WITH_TIMEOUT(window.items().isEmpty(), 30000);
        // One row with two files ends under both tabs, counted once in each.
        QCOMPARE(window.tabWidget->tabText(0), QStringLiteral("Réussis (1)"));
        QCOMPARE(window.tabWidget->tabText(1), QStringLiteral("Échoués (1)"));
        QCOMPARE(window.tabWidget->tabBar()->tabTextColor(1), QColor(Qt::red));
        QVERIFY(read(list.at(0).get_register_path()) == m_files->file(list.at(0).get_file_name()));
        QVERIFY(!QFile::exists(list.at(1).get_register_path()));

        // The record in the failed row is unchanged, so the same digest can match again once the
        // original bytes are served.
        m_files->addFile(bad, original);
        auto *failed = qobject_cast<DownloadMultiItems_Presentation *>(window.failed_items().first());
        QVERIFY(failed);
        // The failed row carries just the file that failed, so the retry doesn't fetch the good
        // recording a second time.
        QCOMPARE(failed->get_pending_files().size(), 1);
        failed->tryAgainButton->click();
        // Checked right after the click: the row has left the failed list and is back among the
        // running ones without waiting for the event loop.
        QCOMPARE(window.failed_items().size(), 0);
        QCOMPARE(window.items().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(window.items().isEmpty(), 30000);
        // The retried row joins the first one, so the tab counts two rows of one file each.
        QCOMPARE(window.succeeded_items().size(), 2);
        QCOMPARE(window.tabWidget->tabText(0), QStringLiteral("Réussis (2)"));
        QCOMPARE(window.tabWidget->tabText(1), QStringLiteral("Échoués (0)"));
        QVERIFY(read(list.at(1).get_register_path()) == original);
        int journalled = 0;
        for (const QJsonValue &entry : JSONparser().get_json_array(folder + "/2024-03-05/hash.json")) {
            // The retry writes to the same hash.json as the first run. A lost or doubled entry
            // would move the sum away from 2.
            for (const DownloadFileRecord &record : list)
                journalled += entry.toObject().value("absolutepath").toString() == record.get_register_path();
        }
        QCOMPARE(journalled, 2);
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
    }

    // An archive that cannot be unpacked (cut in its second entry, served
    // with its own digest) is shown failed on the row, leaves nothing behind,
    // the archive itself included, and is done with in the journal.
    void failedUnpackingIsShown()
    {
        WZDownload_log::clear_download_log();
        const QString archiveName = SimDownloads::defaultArchiveName();
        const QByteArray original = m_files->file(archiveName);
        // With one 512-byte header per entry, the first file takes 512 + 30208 bytes, 30000
        // rounded up to whole blocks. The second header ends at 31232, so a cut at 60000 leaves
        // 28768 of the 90000 bytes: the first recording is whole, the second is not.
        const QByteArray cut = SimDownloads::tar({{"1_20240305_143012.wzvideo", QByteArray(30000, 'a')},
                                                  {"1_20240305_143512.wzvideo", QByteArray(90000, 'b')}})
                                   .left(60000);
        // Replaced before the listing, the reverse of the altered recordings above: the digest
        // fits the cut bytes, so the failure comes from the unpacking and not from the digest
        // check.
        m_files->addFile(archiveName, cut);
        const QString folder = m_tmp.filePath(root_name("cut"));
        QVERIFY(QDir().mkpath(folder));
        const QList<DownloadFileRecord> list = records(folder, "wzarchive");
        QCOMPARE(list.size(), 1);
        DownloadMultiItems_Presentation item(list, folder);
        QSignalSpy done(&item, &DownloadMultiItems_Presentation::all_finished);
        item.start();
        QVERIFY(done.wait(30000));
        m_files->addFile(archiveName, original);

        const QString archive = list.first().get_register_path();
        // What failed is the archive, so its path is reported and not those of the recordings in
        // it.
        QCOMPARE(item.failed_files(), QStringList{archive});
        QVERIFY(!QFile::exists(archive));
        QStringList left;
        // Hidden files are listed too, so a temporary file with a leading dot would not go
        // unnoticed.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            left << QFileInfo(it.next()).fileName();
        left.sort();
        // The first recording, although whole in the archive, must be gone as well: an archive is
        // unpacked entirely or not at all.
        QCOMPARE(left, QStringList({"hash.json"}));
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
        QCOMPARE(WZDownload_log::get_finished_keys(), QStringList{archive});

        const QLabel *label = item.fileNameLabel;
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("1 fichiers, 1 en erreur"));
        // The label gives only the counts; the cause is found in its tooltip.
        QVERIFY2(label->toolTip().contains("interrompue avant la fin"), qPrintable(label->toolTip()));
        // The item is in no window that would lay it out, so it gets a size before it is drawn
        // into the picture.
        item.resize(560, 48);
        QDir out(QStringLiteral(LUMORA_TEST_BINARY_DIR));
        QVERIFY(out.mkpath("screenshots"));
        QVERIFY(item.grab().save(out.filePath("screenshots/archive_item_unpacking_failed.png")));
    }

    void destroyedItemFinishesItsExtraction()
    {
        WZDownload_log::clear_download_log();
        const QString archiveName = SimDownloads::defaultArchiveName();
        const QByteArray original = m_files->file(archiveName);
        const QStringList names{"1_20240305_143012.wzvideo", "1_20240305_143512.wzvideo"};
        QList<QPair<QString, QByteArray>> entries;
        for (int i = 0; i < 2; ++i)
            entries.append({names[i], QByteArray(48 * 1024 * 1024, char('a' + i))});
        // Two files of 48 MiB keep the extraction busy long enough to be caught running. They are
        // served before the listing, so the record has their archive's digest.
        m_files->addFile(archiveName, SimDownloads::tar(entries));
        const QString folder = m_tmp.filePath(root_name("destroyed"));
        QVERIFY(QDir().mkpath(folder));
        const QList<DownloadFileRecord> list = records(folder, "wzarchive");
        QVERIFY(!list.isEmpty());

        auto *item = new DownloadMultiItems_Presentation(list, folder);
        item->start();
        // Deleting the item earlier would interrupt the download, and there would be no extraction
        // to finish.
        QTRY_VERIFY_WITH_TIMEOUT(item->extractions_running() > 0, 30000);
        // The files are read below without waiting, so the destructor must not return before the
        // extraction has written both of them.
        delete item;
        m_files->addFile(archiveName, original);

        const QString time = folder + "/2024-03-05/143000/";
        for (int i = 0; i < 2; ++i)
            QVERIFY2(read(time + names[i]) == entries[i].second, qPrintable(names[i]));
        // The archive is removed after unpacking even though the item that fetched it is gone.
        QVERIFY(!QFile::exists(list.first().get_register_path()));
        // The digests of the unpacked files still reach the hash journal.
        QCoreApplication::sendPostedEvents();
        // Qt drops events queued for a deleted object, so the digests must be handled by something
        // that outlives the item; these calls give it the chance to run.
        QCoreApplication::processEvents();
        int hashed = 0;
        // Taking the time folder off a path leaves the bare name. A path in another folder keeps
        // its folder, matches neither name and isn't counted.
        for (const QJsonValue &entry : JSONparser().get_json_array(folder + "/2024-03-05/hash.json"))
            hashed += names.contains(entry.toObject().value("absolutepath").toString().remove(time));
        QCOMPARE(hashed, 2);
    }
};

QTEST_MAIN(TestArchiveItem)
#include "tst_archive_item.moc"
