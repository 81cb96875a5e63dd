/*
 * Runs exports against a simulator on a local port and follows the row that shows them up to the
 * finished zip, a stop by the user or a stop by the window. A WZDownload_encode_data thread does
 * the export, and a DownloadEncodeItem_Presentation row is given that thread, starts it and
 * reports its frames and texts. In the zip test the thread comes from DownloadManager through a
 * signal; the stop tests create it themselves. The simulator and its playback are shared by all
 * tests, so one that stalls the playback resets it at its end.
 */
#include "downloadencodeitem_presentation.h"
#include "downloadmanager.h"
#include "recordingdownloads.h"
#include "korvanesim.h"
#include "simplayback.h"
#include "simvideostream.h"
#include "wzdownload_encode_data.h"
#include "wzdownload_log.h"

#include "../support/logcapture.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <curl/curl.h>

// The export row of the download window, from the manager's entry to the zip.
class TestExportRow : public QObject
{
    Q_OBJECT

    KorvaneSim m_sim;
    // Created once the simulator has started. Being declared after m_sim, it is destroyed before
    // it.
    std::unique_ptr<SimPlayback> m_playback;
    QTemporaryDir m_tmp;

    QString port() const { return QString::number(m_sim.httpPort()); }

private slots:
    void initTestCase()
    {
        // libcurl wants its global setup done before other threads use it, so this comes ahead of
        // any export. cleanupTestCase() is its counterpart.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_playback = std::make_unique<SimPlayback>(m_sim);
        // The recording's pattern is encoded before the first export: a first
        // part later than the frame wait would end it.
        QVERIFY(!SimVideoStream::packets("h264", 320, 180, 50, 25).isEmpty());
        // Static, so the intervals hold for the export threads of every test below.
        WZDownload_encode_data::set_poll_intervals(50, 50);
        QDir().mkpath(WZDownload_log::download_dir());
    }
    void cleanupTestCase() { curl_global_cleanup(); }

    void exportEndsInItsZip_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("re-encoded") << "h264";
        QTest::newRow("remuxed") << "raw";
    }
    void exportEndsInItsZip()
    {
        QFETCH(QString, format);
        // Each format gets its own folder, so the second run does not meet the archive of the
        // first. The space in the path is carried through the whole export.
        const QString folder = m_tmp.filePath("zip " + format);
        QVERIFY(QDir().mkpath(folder));
        const QString video = folder + "/cam 1.mp4";
        // The remuxed export writes its video with the space replaced, "cam 1.mp4" becoming
        // "cam_1.mp4"; the re-encoded one keeps the name.
        const QString written = format == "raw" ? folder + "/cam_1.mp4" : video;
        const QString descriptor = folder + "/cam 1.json";
        const QString zip = folder + "/cam 1.zip";

        DownloadManager manager;
        QPointer<DownloadEncodeItem_Presentation> row;
        // The row is created while download_encode_data() is still running: the QVERIFY right
        // after that call finds it without waiting. The thread must be set before the start, since
        // a row without one only logs an error.
        connect(manager.recordingDownloads(), &RecordingDownloads::encode_item_ready, this,
                [&](WZDownload_encode_data *thread, const QString &file_name) {
                    row = new DownloadEncodeItem_Presentation(&manager, file_name);
                    row->setType("encode");
                    row->set_download_encode(thread);
                    row->start_downloading_item();
                });
        manager.download_encode_data("http", "127.0.0.1", port(), "k3y", "20240305143000", video, format, "0", "Cam",
                                     2, 0, 1, 5, "ignored.mp4", zip, descriptor,
                                     QString::fromLatin1(QByteArray("{\"camera\":\"Cam\"}").toBase64()));
        QVERIFY(row);
        // The row carries the name of the archive, not of the video or of "ignored.mp4".
        QCOMPARE(row->getFileName(), zip);
        QCOMPARE(row->getType(), QStringLiteral("encode"));
        QTRY_VERIFY_WITH_TIMEOUT(!row->is_active(), 60000);
        QVERIFY2(!row->failed(), qPrintable(row->information()));
        QCOMPARE(row->frames(), 51);
        QCOMPARE(row->progressBar->value(), row->progressBar->maximum());

        QProcess zipinfo;
        // "zipinfo -1" prints one entry name per line in archive order. The descriptor has to come
        // first, and both names are stored without their folder. The tool must be installed where
        // the test runs.
        zipinfo.start("zipinfo", {"-1", zip});
        QVERIFY(zipinfo.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(zipinfo.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 QStringList({"cam 1.json", QFileInfo(written).fileName()}));
        // Once archived, the video and its descriptor are gone from the folder; only the zip keeps
        // them.
        QVERIFY(!QFile::exists(written));
        QVERIFY(!QFile::exists(descriptor));
        const SimRequest request = *m_sim.lastRequest();
        QCOMPARE(request.path, QStringLiteral("/cgi-bin/playback"));
        QCOMPARE(request.queryItems().value("id"), QStringLiteral("2"));
        delete row.data();
    }

    void userStopShowsItsText()
    {
        // The stall keeps the export from finishing by itself. The click comes at 10 frames or
        // more, well before the 30 at which the playback halts.
        m_playback->setStallAfter(30);
        const QString video = m_tmp.filePath("stopped.mp4");
        auto *thread = new WZDownload_encode_data("http", "127.0.0.1", port(), "k", "20240305143000", video, "h264",
                                                  "0", "Cam", 1, 0, 0, 5);
        DownloadEncodeItem_Presentation row(nullptr, video);
        row.set_download_encode(thread);
        row.start_downloading_item();
        QTRY_VERIFY_WITH_TIMEOUT(row.frames() >= 10, 30000);
        row.stopButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!row.is_active(), 30000);
        QVERIFY(row.failed());
        QCOMPARE(row.information(), QStringLiteral("Arrêt de l'utilisateur."));
        // A stopped export leaves no partial video behind.
        QVERIFY(!QFile::exists(video));
        m_playback->reset();
    }

    // The window's stop: the thread goes once its run has ended.
    void windowStopDeletesTheThread()
    {
        m_playback->setStallAfter(10);
        auto *thread = new WZDownload_encode_data("http", "127.0.0.1", port(), "k", "20240305143000",
                                                  m_tmp.filePath("window.mp4"), "raw", "0", "Cam", 1, 0, 0, 5);
        // Becomes null when the thread object is deleted, which lets the test watch for the
        // deletion without touching a dangling pointer.
        QPointer<WZDownload_encode_data> watched(thread);
        DownloadEncodeItem_Presentation row(nullptr, "window.mp4");
        row.set_download_encode(thread);
        row.start_downloading_item();
        QTRY_VERIFY_WITH_TIMEOUT(row.frames() >= 5, 30000);
        row.stop();
        // The row is inactive as soon as stop() returns, while the thread may still be finishing
        // its run. Its deletion is therefore polled for separately.
        QVERIFY(!row.is_active());
        QTRY_VERIFY_WITH_TIMEOUT(watched.isNull(), 30000);
        m_playback->reset();
    }

    void rowWithoutThread()
    {
        LogCapture log;
        DownloadEncodeItem_Presentation row(nullptr, "x.mp4");
        row.start_downloading_item();
        QCOMPARE(log.count("[ERROR] Download Encode Item Presentation :: download_encode object not allocated"), 1);
    }
};

QTEST_MAIN(TestExportRow)
#include "tst_export_row.moc"
