// Reply rows of the Downloads dialog against the simulated recorder: what
// lands on disk, how a row ends, and what a retry does.
#include "downloaditem.h"
#include "downloadmanager.h"
#include "korvanesim.h"
#include "simfiles.h"
#include "ui_downloaditem.h"

#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {
// A reply that hands over its body and ends without an error, whatever it
// announced: how Qt may end a transfer whose connection closed early.
class EndedReply : public QNetworkReply
{
public:
    // The announced length goes into the Content-Length header whatever the body holds, so a test
    // can hand over 3000 bytes and claim 9000. Status 200 and a binary content type rule out the
    // other reasons a row might have to fail.
    EndedReply(const QByteArray &body, qint64 announced) : m_body(body)
    {
        setUrl(QUrl(QStringLiteral("http://127.0.0.1:9/rec.bin")));
        setOperation(QNetworkAccessManager::GetOperation);
        setHeader(QNetworkRequest::ContentLengthHeader, announced);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        open(QIODevice::ReadOnly);
        // Signals emitted in the constructor would reach nobody, as the row can connect only once
        // the reply exists. The zero timer puts them off until the event loop runs.
        QTimer::singleShot(0, this, [this, announced] {
            emit metaDataChanged();
            emit readyRead();
            emit downloadProgress(m_body.size(), announced);
            // Set before finished() is emitted, so that a slot asking isFinished() gets true.
            setFinished(true);
            emit finished();
        });
    }
    // Pure virtual in QNetworkReply, so it needs a body. This one does nothing: the reply ends
    // through its timer alone.
    void abort() override {}
    bool isSequential() const override { return true; }
    // QIODevice reads ahead into a buffer of its own, and the base call counts what lies there.
    // Without it, a small first read that moves all 3000 bytes to the buffer would leave the reply
    // looking empty.
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        // Clipped to what is left: with 3000 bytes in all and 2000 read, a request for 4096 gives
        // 1000, and the next one gives 0.
        const qint64 n = qMin(size, qint64(m_body.size()) - m_read);
        memcpy(data, m_body.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_read = 0;
};
} // namespace

// The tests share one simulator, started once and reset before each data row, while managers, rows
// and target folders are local to a test. start() queues a download and returns its row; the test
// then lets the event loop run until the row ends and compares the row's state with the file on
// disk.
class tst_DownloadRows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void outcome_data();
    void outcome();
    void retryDeletesPartialFile();
    void shortBodyWithoutErrorFails_data();
    void shortBodyWithoutErrorFails();
    void downloadFolderSetting();
    void speedBeforeAnyTime();

private:
    DownloadItem *start(DownloadManager &manager, const QString &query, const QString &target, bool ask = true);

    // Declared before m_files, which is built on it: members are destroyed in reverse order, so
    // the simulator goes last.
    std::unique_ptr<KorvaneSim> m_sim;
    std::unique_ptr<SimFiles> m_files;
};

void tst_DownloadRows::initTestCase()
{
    m_sim = std::make_unique<KorvaneSim>();
    // A failure here makes Qt Test skip the test functions, so none of them runs without a server.
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_files = std::make_unique<SimFiles>(*m_sim);
}

void tst_DownloadRows::init()
{
    // Runs before each data row as well. Most tests ask for the same rec.bin path, and
    // retryDeletesPartialFile() expects an exact request count for it.
    m_sim->reset();
}

// The query is appended as text and steers what the simulator answers. The row returned is the
// newest one, at the end of the manager's list.
DownloadItem *tst_DownloadRows::start(DownloadManager &manager, const QString &query, const QString &target, bool ask)
{
    const QString address = m_sim->httpUrl(SimFiles::plainPath(QStringLiteral("rec.bin"))).toString() + query;
    manager.download(QNetworkRequest(QUrl(address)), target, ask);
    return manager.items().isEmpty() ? nullptr : manager.items().last();
}

void tst_DownloadRows::outcome_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("named");     // a target path is given
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<qint64>("written"); // -1: no file
    QTest::addColumn<QString>("info");   // prefix of the row's text

    // Sizes are cut, not rounded: 70000 / 1024 is 68.4 and shows as 68 kB, and 5000 / 1024 is 4.9
    // and shows as 4 kB.
    QTest::newRow("whole file") << "?size=70000" << true << true << qint64(70000) << "68 kB";
    QTest::newRow("no Content-Length") << "?size=5000&length=none" << true << true << qint64(5000) << "4 kB";
    QTest::newRow("Content-Length 0 makes an empty file") << "?length=zero" << true << true << qint64(0) << "0 bytes";
    QTest::newRow("HTML answer writes nothing and fails")
        << "?html=1" << true << false << qint64(-1) << "Rien n'a été enregistré : le serveur a répondu par une page web.";
    QTest::newRow("never named: nothing written, fails")
        << "?size=3000" << false << false << qint64(-1) << "Rien n'a été enregistré : aucun nom de fichier.";
    // The 5000 bytes that arrived stay on disk although the row failed; a retry is what removes
    // them.
    QTest::newRow("cut mid-body") << "?size=200000&close=5000" << true << false << qint64(5000) << "Network Error: ";
    // The error answer has a body of 10 bytes, and none of it may end up in the target file.
    QTest::newRow("not found") << "?status=404&size=10" << true << false << qint64(-1) << "Network Error: ";
}

void tst_DownloadRows::outcome()
{
    QFETCH(QString, query);
    QFETCH(bool, named);
    QFETCH(bool, succeeded);
    QFETCH(qint64, written);
    QFETCH(QString, info);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("rec.bin"));
    DownloadManager manager;
    DownloadItem *row = start(manager, query, named ? target : QString(), true);
    QVERIFY(row);
    QTRY_VERIFY_WITH_TIMEOUT(row->isFinished(), 10000);
    QCOMPARE(row->succeeded(), succeeded);
    // Retry is the exact opposite of success: a row that ended offers it if and only if it failed.
    QCOMPARE(row->canRetry(), !succeeded);
    // isVisible() is true only if the parents are shown too, so a failed row passes here only with
    // its dialog on screen.
    QCOMPARE(row->form()->tryAgainButton->isVisible(), !succeeded);
    QVERIFY2(row->infoText().startsWith(info), qPrintable(row->infoText()));
    // The prefix alone would also match an empty reason, so some text has to follow it.
    if (info.startsWith(QLatin1String("Network Error")))
        QVERIFY(row->infoText().size() > info.size());
    QCOMPARE(manager.runningCount(), 0);
    // -1 and 0 differ: 0 expects a file that exists and is empty, -1 expects no file at all.
    if (written < 0) {
        QVERIFY(!QFile::exists(target));
        // Catches a leftover under another name, such as a temporary file, which the check on the
        // target would miss.
        QVERIFY(QDir(folder.path()).isEmpty());
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // For the cut transfer this compares with content(5000), so the partial file must hold the
        // start of the 200000-byte body unchanged.
        QCOMPARE(file.readAll(), SimFiles::content(written));
    }
}

void tst_DownloadRows::shortBodyWithoutErrorFails_data()
{
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<bool>("succeeded");
    // The body is 3000 bytes in both rows; only the announced length differs.
    QTest::newRow("whole body") << qint64(3000) << true;
    QTest::newRow("cut short of the announced length") << qint64(9000) << false;
}

void tst_DownloadRows::shortBodyWithoutErrorFails()
{
    QFETCH(qint64, announced);
    QFETCH(bool, succeeded);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("rec.bin"));
    // The row is built directly on the reply, without a manager or the simulator. Nothing happens
    // until the wait below runs the event loop and the reply's timer fires.
    DownloadItem row(new EndedReply(SimFiles::content(3000), announced), false, nullptr, target);
    QTRY_VERIFY_WITH_TIMEOUT(row.isFinished(), 10000);
    QCOMPARE(row.succeeded(), succeeded);
    QCOMPARE(row.canRetry(), !succeeded);
    if (!succeeded)
        QCOMPARE(row.infoText(), QStringLiteral("Network Error: connexion fermée après 3000 octets sur 9000"));
}

void tst_DownloadRows::retryDeletesPartialFile()
{
    const QString path = SimFiles::plainPath(QStringLiteral("rec.bin"));
    // First answer cut after 4000 bytes, the retry left waiting, then whole.
    m_sim->setFaultScript(path, {SimFault::closeMidBody(4000).once(), SimFault::stall().once()});
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("rec.bin"));
    DownloadManager manager;
    DownloadItem *row = start(manager, QStringLiteral("?size=50000"), target);
    QTRY_VERIFY_WITH_TIMEOUT(row->isFinished(), 10000);
    QVERIFY(!row->succeeded());
    // The partial file survives the failure itself. This is the state the retry starts from.
    QCOMPARE(QFileInfo(target).size(), 4000);

    row->form()->tryAgainButton->click();
    // No event loop runs between the click and these checks, so the retry has to restart the row,
    // swap the buttons and delete the old file within the click.
    QVERIFY(row->isRunning());
    QVERIFY(!row->form()->tryAgainButton->isVisible());
    QVERIFY(row->form()->stopButton->isEnabled());
    QVERIFY(!QFile::exists(target));
    // The second request must reach the simulator before the stop. Otherwise the stall might still
    // be unused and would hit the third request, which is meant to get the whole file.
    QVERIFY(m_sim->waitForRequest(path, 5000, 2));

    // Stopped while stalled, then retried once more: the whole file.
    row->form()->stopButton->click();
    QTRY_VERIFY(row->isFinished());
    QVERIFY(row->canRetry());
    row->tryAgain();
    QTRY_VERIFY_WITH_TIMEOUT(row->isFinished(), 10000);
    QVERIFY2(row->succeeded(), qPrintable(row->infoText()));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An exact comparison: had the retry appended to the 4000 old bytes, the file would be longer
    // than 50000.
    QCOMPARE(file.readAll(), SimFiles::content(50000));
    // One cut, one stalled, one whole: the row sends no request of its own accord between the
    // retries.
    QCOMPARE(m_sim->requestCount(path), 3);
}

// A row without a target path and without asking lands in the download folder.
void tst_DownloadRows::downloadFolderSetting()
{
    QTemporaryDir folder;
    // Written before the download is started, so that the row finds it when it picks its folder.
    QSettings().setValue(QStringLiteral("downloadmanager/downloadDirectory"), folder.path());
    // An empty rec.bin already takes the name, so the row has to move on to rec-1.bin instead of
    // overwriting it.
    QFile taken(folder.filePath(QStringLiteral("rec.bin")));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    DownloadManager manager;
    DownloadItem *row = start(manager, QStringLiteral("?size=2000"), QString(), false);
    QTRY_VERIFY_WITH_TIMEOUT(row->isFinished(), 10000);
    QVERIFY(row->succeeded());
    QCOMPARE(row->outputFileName(), folder.filePath(QStringLiteral("rec-1.bin")));
    QCOMPARE(QFileInfo(row->outputFileName()).size(), 2000);
    // Removes the whole group, as the stored path points to a temporary folder that is deleted
    // when this test returns.
    QSettings().remove(QStringLiteral("downloadmanager"));
}

// Progress straight after the start (no time elapsed) gives finite texts.
void tst_DownloadRows::speedBeforeAnyTime()
{
    QTemporaryDir folder;
    DownloadManager manager;
    // stall=0 holds the body back, so the progress figures come from the direct calls below and
    // not from the transfer.
    DownloadItem *row = start(manager, QStringLiteral("?size=100000&stall=0"), folder.filePath("s.bin"));
    // -1 is how Qt reports an unknown total, shown as a question mark. The amounts are cut to
    // whole units: 1536 bytes are 1.5 kB and show as 1 kB, 4096 show as 4 kB.
    for (const qint64 total : {qint64(-1), qint64(4096)}) {
        row->downloadProgress(1536, total);
        const QString text = row->infoText();
        // "inf" and "nan" are what a division by an elapsed time of zero would print.
        QVERIFY2(!text.contains(QLatin1String("inf")) && !text.contains(QLatin1String("nan")), qPrintable(text));
        QVERIFY2(text.startsWith(total < 0 ? QLatin1String("1 kB of ? (") : QLatin1String("1 kB of 4 kB (")),
                 qPrintable(text));
    }
    // The stalled transfer would not end by itself, so it is stopped before the manager is
    // destroyed.
    row->stop();
}

QTEST_MAIN(tst_DownloadRows)
#include "tst_download_rows.moc"
