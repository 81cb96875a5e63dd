#include "downloaditem_presentation.h"
#include "korvanesim.h"
#include "simdownloads.h"
#include "wzdownload_log.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A single-file item of the download window.
class TestSingleItem : public QObject
{
    Q_OBJECT

    KorvaneSim m_sim;
    std::unique_ptr<SimDownloads> m_files;
    QTemporaryDir m_tmp;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_files = std::make_unique<SimDownloads>(m_sim);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("expectedDigest"); // the record carries the file's digest, else a wrong one
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("package"); // no record, only the page's digest
        QTest::newRow("file") << "" << true << true << false;
        QTest::newRow("404") << "error=404" << true << false << false;
        QTest::newRow("html 500") << "error=html500" << true << false << false;
        QTest::newRow("wrong digest") << "" << false << false << false;
        QTest::newRow("package") << "" << true << true << true;
        QTest::newRow("package, wrong digest") << "" << false << false << true;
    }
    void answers()
    {
        QFETCH(QString, query);
        QFETCH(bool, expectedDigest);
        QFETCH(bool, kept);
        QFETCH(bool, package);
        const QString name = "1_20240305_143012.wzvideo";
        const QString target = m_tmp.filePath("korvane_s/2024-03-05/143000/" + name);
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        QFile older(target);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write(QByteArray(200000, 'o'));
        older.close();
        const QString url = m_sim.httpUrl("/wzdownload/" + name).toString() + (query.isEmpty() ? "" : "?" + query);
        WZDownload_log::add_file(name, "69", url, target);

        QNetworkAccessManager network;
        DownloadItem_Presentation item(&network, url, false, nullptr, target, "69");
        DownloadFileRecord record = DownloadFileRecord::from_path(target);
        const QByteArray content = m_files->file(name);
        record.set_sha256(expectedDigest ? QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()
                                         : QByteArray(64, '0'));
        if (package)
            item.set_expected_sha256(record.get_sha256().toUpper());
        else
            item.set_file_record(record);
        item.start();
        QTRY_VERIFY_WITH_TIMEOUT(item.isFinished(), 10000);
        QCOMPARE(item.failed(), !kept);
        QCOMPARE(QFile::exists(target), kept);
        if (kept) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == content);
        }
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
    }
};

QTEST_MAIN(TestSingleItem)
#include "tst_single_item.moc"
