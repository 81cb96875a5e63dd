/*
 * Sends archive requests to a simulated recorder and checks which signal the reply ends in. A row
 * gets a fresh RecordingDownloads, while the recorder, its files and the target folder are shared
 * by the whole class, so the recorder must be started before the first row. The test waits until
 * one of three signals arrives, then checks the records or the error text, and lastly who owns the
 * network access object.
 */
#include "korvanesim.h"
#include "recordingdownloads.h"
#include "simdownloads.h"
#include "wzdownload_log.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The recording downloads on a plain core application: the archive reply ends
// in an item signal or in the error text, and nothing is shown.
class TestRecordingDownloads : public QObject
{
    Q_OBJECT

    KorvaneSim m_sim;
    // Made after the recorder has started and declared after it, so it is destroyed first.
    std::unique_ptr<SimDownloads> m_files;
    QTemporaryDir m_tmp;

    QString server() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_sim.httpPort()); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_files = std::make_unique<SimDownloads>(m_sim);
        // The spies keep the record lists in QVariants, which needs this type registered.
        qRegisterMetaType<QList<DownloadFileRecord>>();
    }
    void init() { WZDownload_log::clear_download_log(); }

    void archiveReply_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("records"); // -1: the reply is refused
        QTest::newRow("packed archive") << "/cgi-bin/wzapictrl?wzctrl=wzdownload&data_type=wzarchive" << 1;
        QTest::newRow("recordings") << "/cgi-bin/wzapictrl?wzctrl=wzdownload&data_type=wzrawvideo" << 2;
        QTest::newRow("not JSON") << "/wzdownload/none.wzvideo" << -1;
    }
    void archiveReply()
    {
        QFETCH(QString, path);
        QFETCH(int, records);
        RecordingDownloads downloads;
        QSignalSpy archive(&downloads, &RecordingDownloads::archive_item_ready);
        QSignalSpy single(&downloads, &RecordingDownloads::single_items_ready);
        QSignalSpy failed(&downloads, &RecordingDownloads::archive_reply_failed);
        downloads.download_archive(server(), server() + path, m_tmp.path(), false, QString(), false, {}, {});
        // Adding the three counts ends the wait on whichever signal comes first, and a wrong one
        // then fails below instead of timing out.
        QTRY_COMPARE(archive.size() + single.size() + failed.size(), 1);
        if (records < 0) {
            QVERIFY(failed.first().at(0).toString().startsWith("Echec de récupération des données : "));
        } else {
            // Two recordings arrive as one signal with a list of two, not as two signals.
            QCOMPARE(archive.size(), 1);
            QCOMPARE(archive.first().at(0).value<QList<DownloadFileRecord>>().size(), records);
            QCOMPARE(archive.first().at(1).toString(), m_tmp.path());
        }
        QVERIFY(downloads.network());
        QCOMPARE(downloads.network()->parent(), &downloads);
    }
};

QTEST_GUILESS_MAIN(TestRecordingDownloads)
#include "tst_recording_downloads.moc"
