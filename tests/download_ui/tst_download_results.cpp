// What a row of the download window says once it has ended, whole or in
// part: the copy in "Réussis" or "Échoués" with its two texts, and the bar of
// the running row, which is full only for a file received whole.
#include "download_presentation.h"
#include "downloadencodeitem_presentation.h"
#include "downloadmanager.h"
#include "downloadmultiitems_presentation.h"
#include "fakeexportthread.h"
#include "fakerow.h"
#include "korvanesim.h"
#include "recordingdownloads.h"
#include "simdownloads.h"
#include "wzdownload_log.h"

#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <curl/curl.h>

class tst_DownloadResults : public QObject
{
    Q_OBJECT

    KorvaneSim m_sim;
    std::unique_ptr<SimDownloads> m_files;
    QTemporaryDir m_tmp;

    QString server() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_sim.httpPort()); }

    // The first recording of the recorder's archive reply, into folder.
    DownloadFileRecord first_record(const QString &folder)
    {
        DownloadManager manager;
        QSignalSpy archive(manager.recordingDownloads(), &RecordingDownloads::archive_item_ready);
        manager.download_archive(server(), server() + "/cgi-bin/wzapictrl?wzctrl=wzdownload&data_type=wzrawvideo",
                                 folder, false, QString(), false);
        if (!archive.wait(30000))
            return {};
        return archive.first().at(0).value<QList<DownloadFileRecord>>().value(0);
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void results_data();
    void results();
};

void tst_DownloadResults::initTestCase()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    m_files = std::make_unique<SimDownloads>(m_sim);
    qRegisterMetaType<QList<DownloadFileRecord>>();
    DownloadMultiItems_Presentation::set_retry_base_delay(1);
}

void tst_DownloadResults::cleanupTestCase()
{
    DownloadMultiItems_Presentation::set_retry_base_delay(1000);
    curl_global_cleanup();
}

void tst_DownloadResults::results_data()
{
    QTest::addColumn<QString>("kind");     // "archive", "export", "player", "single"
    QTest::addColumn<QString>("query");    // archive: the file addresses' query
    QTest::addColumn<bool>("succeeded");   // "Réussis", else "Échoués"
    QTest::addColumn<QString>("name");     // the copy's file name text
    // The copy's information text, with %folder, %file and %size (the size of
    // the file on disk as the row writes sizes) filled in.
    QTest::addColumn<QString>("info");
    QTest::addColumn<bool>("fullBar");     // the running row's bar may be full
    // A failed archive copy: the failing file's name leads its text (a narrow
    // row still shows it), its folder is in the text's tool tip.
    QTest::newRow("HTML answer") << "archive" << "error=html" << false << "1 fichiers en erreurs"
                                 << "%file : IO FAILED (HTTP 503, text/html)" << false;
    QTest::newRow("JSON answer") << "archive" << "error=json" << false << "1 fichiers en erreurs"
                                 << "%file : WZ_ERR_FILE_NOT_FOUND (HTTP 200, text/json)" << false;
    QTest::newRow("missing file") << "archive" << "error=404" << false << "1 fichiers en erreurs"
                                  << "%file : Erreur de téléchargement (HTTP 404, application/octet-stream)"
                                  << false;
    // A listing that rounds the size down: more than announced arrives, then the connection drops.
    QTest::newRow("cut after its announced size") << "archive" << "close=3000" << false << "1 fichiers en erreurs"
                                                  << "%file : Transferred a partial file (HTTP 200, "
                                                     "application/octet-stream)"
                                                  << false;
    QTest::newRow("file received whole") << "archive" << "" << true << "1 fichiers téléchargés" << "%folder" << true;
    QTest::newRow("export finished") << "export" << "" << true << "%file" << "%size" << true;
    QTest::newRow("player export finished") << "player" << "" << true << "%file" << "%size" << true;
    // A single file's own finished text stays.
    QTest::newRow("single file finished") << "single" << "" << true << "%file" << "3 ko" << true;
}

void tst_DownloadResults::results()
{
    QFETCH(QString, kind);
    QFETCH(QString, query);
    QFETCH(bool, succeeded);
    QFETCH(QString, name);
    QFETCH(QString, info);
    QFETCH(bool, fullBar);
    WZDownload_log::clear_download_log();
    const QString folder = m_tmp.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(QDir().mkpath(folder));
    QString file = folder + QStringLiteral("/export.mp4");

    Download_presentation window;
    bool sawFull = false;
    const auto watchBar = [&sawFull](Presentation_Interface *row) {
        QObject::connect(row->progressBar, &QProgressBar::valueChanged, row, [&sawFull, row](int value) {
            sawFull |= row->progressBar->maximum() > 0 && value >= row->progressBar->maximum();
        });
    };
    QPointer<FakeExportThread> thread;
    if (kind == QLatin1String("archive")) {
        m_files->setUriQuery(query);
        DownloadFileRecord record = first_record(folder);
        m_files->setUriQuery(QString());
        QVERIFY(!record.get_register_path().isEmpty());
        if (query.startsWith(QLatin1String("close=")))
            record.set_file_size(QStringLiteral("1"));
        file = record.get_file_name();
        auto *row = new DownloadMultiItems_Presentation({record}, folder);
        row->set_full_datasize(record.get_file_size().toLongLong());
        watchBar(row);
        window.add_item(row);
    } else if (kind == QLatin1String("export")) {
        thread = new FakeExportThread;
        auto *row = new DownloadEncodeItem_Presentation(nullptr, file);
        row->setType(QStringLiteral("encode"));
        row->set_download_encode(thread);
        watchBar(row);
        window.add_item(row);
        QTRY_VERIFY(thread->waiting());
        thread->report(QStringLiteral("2024-03-05 14:30:00.000"), QStringLiteral("2024-03-05 14:30:02.000"));
        QTRY_VERIFY(row->downloadInfoLabel->text().startsWith(QStringLiteral("Téléchargement / encodage en cours")));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(5000, 'x'));
        out.close();
        thread->succeed();
    } else {
        auto *row = new FakeRow(file, kind == QLatin1String("player") ? QStringLiteral("vivezozu") : kind);
        window.add_item(row);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(3500, 'x'));
        out.close();
        row->downloadInfoLabel->setText(kind == QLatin1String("player")
                                            ? QStringLiteral("Encodage en cours [ 14:30:01.960 > 14:30:02.000 ]")
                                            : QStringLiteral("3 ko"));
        row->succeed();
    }

    QTRY_VERIFY_WITH_TIMEOUT(window.items().isEmpty(), 30000);
    if (!fullBar)
        QVERIFY2(!sawFull, "the bar was full for a file that did not arrive whole");
    const QList<Presentation_Interface *> ended = succeeded ? window.succeeded_items() : window.failed_items();
    QCOMPARE(window.succeeded_items().size() + window.failed_items().size(), 1);
    QCOMPARE(ended.size(), 1);
    Presentation_Interface *copy = ended.first();
    const QString path = kind == QLatin1String("archive") ? QString() : file;
    info.replace(QLatin1String("%folder"), folder)
        .replace(QLatin1String("%file"), QFileInfo(file).fileName())
        .replace(QLatin1String("%size"), copy->sizeText(QFileInfo(path).size()));
    name.replace(QLatin1String("%file"), file);
    QCOMPARE(copy->fileNameLabel->text(), name);
    QCOMPARE(copy->downloadInfoLabel->text(), info);
    if (kind == QLatin1String("archive") && !succeeded)
        QCOMPARE(copy->downloadInfoLabel->toolTip(), folder + QLatin1Char('\n') + info);
    if (thread)
        QTRY_VERIFY(thread.isNull() || !thread->isRunning());
}

QTEST_MAIN(tst_DownloadResults)
#include "tst_download_results.moc"
