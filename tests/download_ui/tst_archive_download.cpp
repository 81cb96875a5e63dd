/*
 * Drives DownloadManager against a simulated recorder and checks what comes out: the signals of
 * its RecordingDownloads, the entries of the download log and the texts given to the error
 * presenter. The simulator, the temporary folder and the error list are shared by the whole class,
 * while each test makes its own manager and puts its spies on it before sending the request.
 */
#include "downloadmanager.h"
#include "recordingdownloads.h"
#include "korvanesim.h"
#include "simdownloads.h"
#include "wzdownload_log.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The archive request of a page becomes records, journal entries and items.
class TestArchiveDownload : public QObject
{
    Q_OBJECT

    KorvaneSim m_sim;
    std::unique_ptr<SimDownloads> m_files;
    QTemporaryDir m_tmp;
    QStringList m_errors;

    // The port is read at each call, so this is of use only once initTestCase has started the
    // simulator.
    QString server() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_sim.httpPort()); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_files = std::make_unique<SimDownloads>(m_sim);
        // The spies keep signal arguments as QVariant, which needs the list type known to the
        // meta-object system.
        qRegisterMetaType<QList<DownloadFileRecord>>();
        // Set on the class, so it serves the managers of all the tests below; the texts are
        // collected here instead of being shown.
        DownloadManager::set_error_presenter([this](const QString &text) { m_errors << text; });
    }
    // Called by QTest before each data row too, so an entry journalled by one row can't be counted
    // in the next.
    void init() { WZDownload_log::clear_download_log(); }

    void archiveReplies_data()
    {
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<QStringList>("names"); // of the records, in order
        QTest::newRow("packed archive") << "wzarchive" << QStringList{SimDownloads::defaultArchiveName()};
        QTest::newRow("recordings") << "wzrawvideo"
                                    << QStringList{"1_20240305_143012.wzvideo", "1_20240305_143512.wzvideo"};
    }
    void archiveReplies()
    {
        QFETCH(QString, dataType);
        QFETCH(QStringList, names);
        DownloadManager manager;
        QSignalSpy archive(manager.recordingDownloads(), &RecordingDownloads::archive_item_ready);
        const QString folder = m_tmp.filePath("korvane_" + dataType);
        QVERIFY(QDir().mkpath(folder));
        manager.download_archive(server(), server() + "/cgi-bin/wzapictrl?wzctrl=wzdownload&data_type=" + dataType,
                                 folder, false, QString(), false);
        QVERIFY(archive.wait(5000));
        const auto records = archive.first().at(0).value<QList<DownloadFileRecord>>();
        QCOMPARE(archive.first().at(1).toString(), folder);
        // Both data rows expect 69 + 33 = 102, so the packed archive announces the size of the
        // recordings in it too.
        QCOMPARE(archive.first().at(2).toLongLong(), qint64(69 + 33)); // KiB of the recordings
        QCOMPARE(records.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(records[i].get_file_name(), names[i]);
            // Only the start is compared, which leaves room for query items after the name.
            QVERIFY(records[i].get_file_url().startsWith(server() + "/wzdownload/" + names[i]));
            QVERIFY(records[i].get_register_path().startsWith(folder + "/2024-03-05/14"));
            // A SHA-256 is 32 bytes, thus 64 hex digits.
            QCOMPARE(records[i].get_sha256().size(), 64);
        }
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty()); // the archive item journals them
    }

    void unreadableReplyShowsTheError()
    {
        m_errors.clear();
        DownloadManager manager;
        QSignalSpy archive(manager.recordingDownloads(), &RecordingDownloads::archive_item_ready);
        QSignalSpy single(manager.recordingDownloads(), &RecordingDownloads::single_items_ready);
        manager.download_archive(server(), server() + "/wzdownload/none.wzvideo", m_tmp.path(), false, QString(), false);
        QTRY_COMPARE(m_errors.size(), 1);
        QVERIFY(m_errors.first().startsWith("Echec de récupération des données : "));
        // Looked at once the error is in: before that both spies would be empty whatever the
        // reply.
        QVERIFY(archive.isEmpty() && single.isEmpty());
    }

    void wzdataIsJournalled_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("kept");
        QTest::newRow("path on the server") << "/wzdownload/1_20240305_143012.wzvideo" << true;
        QTest::newRow("other host") << "//evil.invalid/x" << false;
        // Put right after the server's address, this would turn the address and port into user
        // info and make the name after the @ the host.
        QTest::newRow("user info") << "@evil.invalid/x" << false;
    }
    void wzdataIsJournalled()
    {
        QFETCH(QString, path);
        QFETCH(bool, kept);
        DownloadManager manager;
        QSignalSpy item(manager.recordingDownloads(), &RecordingDownloads::wzdata_item_ready);
        const QString target = m_tmp.filePath("chosen.wzvideo");
        manager.download_wzdata(server(), path, target, "chosen.wzvideo");
        // No wait is needed: the signal has been sent and the journal written by the time
        // download_wzdata returns.
        QCOMPARE(item.size(), kept ? 1 : 0);
        const QList<DownloadFileRecord> journal = WZDownload_log::get_downloading_files();
        QCOMPARE(journal.size(), kept ? 1 : 0);
        if (kept) {
            QCOMPARE(journal.first().get_register_path(), target);
            // The size field holds a text here, so a reader of the journal can't count on a
            // number.
            QCOMPARE(journal.first().get_file_size(), QStringLiteral("n/a"));
            QCOMPARE(item.first().at(1).toString(), server() + path);
        }
    }
};

QTEST_MAIN(TestArchiveDownload)
#include "tst_archive_download.moc"
