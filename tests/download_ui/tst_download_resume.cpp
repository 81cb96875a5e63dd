#include "downloadmanager.h"
#include "downloadmultiitems_presentation.h"
#include "jsonparser.h"
#include "korvanesim.h"
#include "simdownloads.h"
#include "wzdownload_log.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <curl/curl.h>
#include <signal.h>

// A program downloading an archive is killed at a moment of the transfer; its
// next start resumes from the journal and ends with every file whole.
class TestDownloadResume : public QObject
{
    Q_OBJECT

    KorvaneSim m_sim;
    std::unique_ptr<SimDownloads> m_files;
    QTemporaryDir m_tmp;

    QProcess *child(const QString &folder)
    {
        auto *process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(),
                       {"--download-child", folder, QStringLiteral("http://127.0.0.1:%1").arg(m_sim.httpPort())});
        return process;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_files = std::make_unique<SimDownloads>(m_sim);
        m_files->setUriQuery("rate=30000");
    }

    void killedThenResumed_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("before the first byte") << "journalled";
        QTest::newRow("mid-file") << "partial";
        QTest::newRow("between files") << "first done";
    }
    void killedThenResumed()
    {
        QFETCH(QString, moment);
        WZDownload_log::clear_download_log();
        const QString folder = m_tmp.filePath("korvane_" + QString::number(qHash(moment)));
        QVERIFY(QDir().mkpath(folder));
        const QString day = folder + "/2024-03-05";
        const QString first = day + "/143000/1_20240305_143012.wzvideo";
        const QString second = day + "/143500/1_20240305_143512.wzvideo";

        QProcess *run = child(folder);
        QVERIFY(run->waitForStarted());
        const auto reached = [&] {
            if (moment == "journalled")
                return !WZDownload_log::get_downloading_files().isEmpty();
            if (moment == "partial")
                return QFileInfo(first).size() > 0;
            return !WZDownload_log::get_finished_keys().isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(reached(), 20000);
        ::kill(pid_t(run->processId()), SIGKILL);
        QVERIFY(run->waitForFinished(5000));
        QVERIFY(!WZDownload_log::get_downloading_files().isEmpty()); // something left to fetch

        QProcess *again = child(folder);
        // The recorder runs on this thread: wait with the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(again->state() == QProcess::NotRunning, 60000);
        QCOMPARE(again->exitCode(), 0);

        QVERIFY(QFile(first).open(QIODevice::ReadOnly));
        for (const QString &path : {first, second}) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QVERIFY(file.readAll() == m_files->file(QFileInfo(path).fileName()));
        }
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
        const QJsonArray hashes = JSONparser().get_json_array(day + "/hash.json");
        QStringList digests;
        for (const QJsonValue &entry : hashes)
            digests << entry.toObject().value("sha256").toString();
        for (const QString &path : {first, second})
            QVERIFY(digests.contains(QString::fromLatin1(
                QCryptographicHash::hash(m_files->file(QFileInfo(path).fileName()), QCryptographicHash::Sha256).toHex())));
    }
};

// The downloading program: resumes what the journal holds, as the main window
// does at its first show, or else asks the recorder for the archive.
static int download_child(const QString &folder, const QString &server)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    DownloadMultiItems_Presentation *item = nullptr;
    const QList<DownloadFileRecord> pending = WZDownload_log::get_downloading_files();
    DownloadManager manager;
    if (!pending.isEmpty()) {
        item = new DownloadMultiItems_Presentation(pending, pending.first().get_archive_path());
    } else {
        QSignalSpy ready(&manager, &DownloadManager::archive_item_ready);
        manager.download_archive(server, server + "/cgi-bin/wzapictrl?wzctrl=wzdownload&data_type=wzrawvideo", folder,
                                 false, QString(), false);
        if (!ready.wait(10000))
            return 2;
        item = new DownloadMultiItems_Presentation(ready.first().at(0).value<QList<DownloadFileRecord>>(), folder);
    }
    QObject::connect(item, &DownloadMultiItems_Presentation::all_finished, qApp, [item] {
        QCoreApplication::exit(item->failed_files().isEmpty() ? 0 : 3);
    });
    item->start();
    const int code = QCoreApplication::exec();
    delete item;
    curl_global_cleanup();
    return code;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qRegisterMetaType<QList<DownloadFileRecord>>();
    if (argc == 4 && QByteArray(argv[1]) == "--download-child")
        return download_child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestDownloadResume test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_download_resume.moc"
