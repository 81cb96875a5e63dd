#include "downloaditem_presentation.h"
#include "jsonparser.h"
#include "korvanesim.h"
#include "pagetext.h"
#include "simdownloads.h"
#include "wzdownload_log.h"

#include "../support/logcapture.h"
#include "../support/rootname.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
        QTest::addColumn<QString>("label");  // start of the row's text at its end
        QTest::newRow("file") << "" << true << true << false << "";
        QTest::newRow("404") << "error=404" << true << false << false << "Erreur réseau : ";
        // A page in place of the file: its status and type, never its markup.
        QTest::newRow("html 500") << "error=html500" << true << false << false
                                  << "Erreur de téléchargement - HTTP 500, text/html";
        QTest::newRow("json code") << "error=json" << true << false << false
                                   << "Erreur de téléchargement - WZ_ERR_FILE_NOT_FOUND";
        QTest::newRow("wrong digest") << "" << false << false << false << "Erreur de téléchargement - ";
        QTest::newRow("package") << "" << true << true << true << "";
        QTest::newRow("package, wrong digest") << "" << false << false << true << "Erreur de téléchargement - ";
    }
    void answers()
    {
        QFETCH(QString, query);
        QFETCH(bool, expectedDigest);
        QFETCH(bool, kept);
        QFETCH(bool, package);
        QFETCH(QString, label);
        const QString name = "1_20240305_143012.wzvideo";
        const QString target = m_tmp.filePath(root_name("s") + "/2024-03-05/143000/" + name);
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
        QCOMPARE(item.isStopped(), !kept);
        QCOMPARE(item.isSucceeded(), kept);
        QCOMPARE(item.tryAgainButton->isEnabled(), !kept);
        if (!label.isEmpty())
            QVERIFY2(item.downloadInfoLabel->text().startsWith(label), qPrintable(item.downloadInfoLabel->text()));
        QCOMPARE(QFile::exists(target), kept);
        QVERIFY(!QFile::exists(target + ".part"));
        if (kept) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == content);
        }
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
        // The day's hash journal holds the file only when it arrived whole.
        const QJsonArray journal = JSONparser().get_json_array(m_tmp.filePath(root_name("s") + "/2024-03-05/hash.json"));
        bool journalled = false;
        for (const QJsonValue &entry : journal)
            journalled |= entry.toObject().value("absolutepath").toString() == target;
        QCOMPARE(journalled, kept && !package);
        QFile::remove(m_tmp.filePath(root_name("s") + "/2024-03-05/hash.json"));
    }

    // The text of an error answer is the server's: the row shows a code whole
    // and a page by its status and type, and every log line that carries the
    // server's text cuts it to the cap.
    void answerTextCappedInTheLog_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");  // what the row shows after "Erreur de téléchargement - "
        QTest::addColumn<QByteArray>("body");
        const QString code = QString(3000, u'x') + QStringLiteral("-end of the text");
        QTest::newRow("json code") << "text/json" << code
                                   << QJsonDocument(QJsonObject{{"WZRETURN_CODE", code}}).toJson(QJsonDocument::Compact);
        QTest::newRow("html page") << "text/html" << "HTTP 200, text/html" << ("<html>" + code).toUtf8();
    }
    void answerTextCappedInTheLog()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QByteArray, body);
        m_files->addFile("answer.bin", body);
        const QString target = m_tmp.filePath("answers/answer.bin");
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        LogCapture log;
        {
            QNetworkAccessManager network;
            DownloadItem_Presentation item(&network, m_sim.httpUrl("/wzdownload/answer.bin").toString() + "?type=" + type,
                                           false, nullptr, target, "");
            item.start();
            QTRY_VERIFY_WITH_TIMEOUT(item.isFinished(), 10000);
            QCOMPARE(item.downloadInfoLabel->text(), "Erreur de téléchargement - " + text);
        }
        const QStringList lines = log.matching("xxxxxxxx");
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines) {
            QVERIFY2(line.size() < 100 + PageText::cap, qPrintable(line.left(120)));
            QVERIFY(!line.contains("-end of the text"));
        }
    }

    // A stop in the middle of the body leaves no file, neither under its
    // name nor under its temporary one; a retry fetches it whole.
    void stopMidBody()
    {
        const QString name = "1_20240305_143512.wzvideo";
        const QString target = m_tmp.filePath(root_name("stop") + "/2024-03-05/143500/" + name);
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        const QString url = m_sim.httpUrl("/wzdownload/" + name).toString() + "?rate=20000";
        QNetworkAccessManager network;
        DownloadItem_Presentation item(&network, url, false, nullptr, target, "69");
        item.start_downloading_item();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target + ".part"), 10000);
        QVERIFY(!QFile::exists(target));
        item.stopButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(item.isFinished(), 10000);
        QVERIFY(!item.isStopped()); // stopped by the user: it stays, with its retry button
        QVERIFY(!item.isSucceeded());
        QVERIFY(item.tryAgainButton->isEnabled());
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + ".part"));
    }
};

QTEST_MAIN(TestSingleItem)
#include "tst_single_item.moc"
