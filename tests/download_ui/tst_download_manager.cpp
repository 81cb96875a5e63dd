// The Downloads dialog: which rows run, wait, stay and go, and the texts of
// its rows. Web rows are driven without a web engine.
#include "downloaditem.h"
#include "downloadmanager.h"
#include "fakewebdownload.h"
#include "korvanesim.h"
#include "simfiles.h"
#include "ui_downloaditem.h"

#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>
#include <vector>

// The simulator and its files are shared by all the tests. A test that needs a manager makes its
// own, so rows don't carry over from one to the next.
class tst_DownloadManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void scheduling_data();
    void scheduling();
    void firstRowShowsDialog();
    void announcedLength_data();
    void announcedLength();
    void closeHides();
    void maskQuery_data();
    void maskQuery();
    void uniqueFileName_data();
    void uniqueFileName();
    void sizeText_data();
    void sizeText();
    void webSizeText_data();
    void webSizeText();
    void webProgress_data();
    void webProgress();

private:
    std::unique_ptr<KorvaneSim> m_sim;
    // Declared after the simulator it is built on, so it is destroyed before it.
    std::unique_ptr<SimFiles> m_files;
};

namespace {
// "R" running, "W" waiting, "S" succeeded, "F" failed or stopped, per row.
QString states(const DownloadManager &manager)
{
    QStringList out;
    // The states are asked in this order and F is what remains, so a stopped, a cancelled and an
    // interrupted row look alike here.
    for (const DownloadItem *row : manager.items())
        out << (row->succeeded() ? "S" : row->isRunning() ? "R" : row->isWaiting() ? "W" : "F");
    return out.join(QLatin1Char(' '));
}
}

void tst_DownloadManager::initTestCase()
{
    // Fixes the decimal point and the digit grouping, so the texts compared below don't depend on
    // the machine's settings.
    QLocale::setDefault(QLocale::c());
    m_sim = std::make_unique<KorvaneSim>();
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_files = std::make_unique<SimFiles>(*m_sim);
}

void tst_DownloadManager::scheduling_data()
{
    // The script is played step by step; the other columns give the row states, the count text and
    // the state of the clean-up button after the last step.
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("cleanupEnabled");

    // w: web row; r: reply row that stays running; cN / xN / iN: the engine
    // completes / cancels / interrupts row N; sN: its stop button; delN: the
    // Delete key on row N; clean: the clean-up button.
    QTest::newRow("two web rows run, the third waits") << QStringList{"w", "w", "w"} << "R R W" << "3 Downloads" << false;
    // Row 0 ends and leaves one web row running, so row 2 takes the free place. With two running
    // again, row 3 goes on waiting.
    QTest::newRow("one start per update") << QStringList{"w", "w", "w", "w", "c0"} << "S R R W" << "4 Downloads" << true;
    // The second completion frees another place, which goes to row 3.
    QTest::newRow("next update starts the next") << QStringList{"w", "w", "w", "w", "c0", "c1"} << "S S R R"
                                                 << "4 Downloads" << true;
    // Two web rows already fill the places, yet the reply row runs at once, which makes three.
    QTest::newRow("reply rows start whatever runs") << QStringList{"w", "w", "r"} << "R R R" << "3 Downloads" << false;
    // Three rows run before c0 and two after it, row 1 and the reply row 2. No place is free, so
    // web row 3 waits although a web row has ended.
    QTest::newRow("reply rows count as running") << QStringList{"w", "w", "r", "w", "c0"} << "S R R W" << "4 Downloads"
                                                 << true;
    QTest::newRow("engine cancel ends the row and frees its place")
        << QStringList{"w", "w", "w", "x0"} << "F R R" << "3 Downloads" << true;
    QTest::newRow("engine interrupt ends the row and frees its place")
        << QStringList{"w", "w", "w", "i1"} << "R F R" << "3 Downloads" << true;
    // The stop button has the same effect on the queue as an ending reported by the engine: row 2
    // moves up.
    QTest::newRow("stop ends a web row") << QStringList{"w", "w", "w", "s0"} << "F R R" << "3 Downloads" << true;
    QTest::newRow("clean-up keeps running and waiting rows")
        << QStringList{"w", "w", "w", "w", "c0", "clean"} << "R R W" << "3 Downloads" << true;
    QTest::newRow("clean-up with nothing to remove") << QStringList{"w", "w", "w", "clean"} << "R R W" << "3 Downloads"
                                                     << false;
    // The cancelled row goes and the running reply row stays, now as the only row.
    QTest::newRow("clean-up removes failed rows") << QStringList{"w", "r", "x0", "clean"} << "R" << "1 Download"
                                                  << true;
    QTest::newRow("last row removed") << QStringList{"w", "c0", "clean"} << "" << "0 Downloads" << true;
    // The key acts on rows that have ended; a running or waiting row stays where it is.
    QTest::newRow("Delete on a running row") << QStringList{"w", "del0"} << "R" << "1 Download" << false;
    QTest::newRow("Delete on a waiting row") << QStringList{"w", "w", "w", "del2"} << "R R W" << "3 Downloads" << false;
    QTest::newRow("Delete on a failed row keeps the count text")
        << QStringList{"w", "w", "s1", "del1"} << "R" << "2 Downloads" << true;
    QTest::newRow("Delete on a succeeded row") << QStringList{"w", "w", "c0", "del0"} << "R" << "2 Downloads" << true;
}

void tst_DownloadManager::scheduling()
{
    QFETCH(QStringList, script);
    QFETCH(QString, rows);
    QFETCH(QString, count);
    QFETCH(bool, cleanupEnabled);

    QTemporaryDir folder;
    // Declared before the manager, so the sources outlive the rows that were given plain pointers
    // to them. The vector may grow and move its unique_ptrs, but the downloads themselves keep
    // their addresses.
    std::vector<std::unique_ptr<FakeWebDownload>> engine;
    DownloadManager manager;
    // Looked up by row object and not by position, as clean-up and Delete shift the positions. A
    // reply row isn't in the map and gives null.
    QHash<const DownloadItem *, FakeWebDownload *> sources; // web rows
    const auto source = [&](int row) { return sources.value(manager.items().at(row)); };
    int replies = 0;
    for (const QString &step : script) {
        // The row number is the last character, so a script can reach rows 0 to 9: "del2" gives 2,
        // while "w" and "clean" give -1.
        const int n = step.size() > 1 && step.at(step.size() - 1).isDigit() ? step.right(1).toInt() : -1;
        if (step == QLatin1String("w")) {
            engine.push_back(std::make_unique<FakeWebDownload>());
            manager.download_from_web(engine.back().get(), folder.filePath(QString::number(engine.size())));
            // A new row is appended, so the last one belongs to the download just handed over.
            sources.insert(manager.items().last(), engine.back().get());
        } else if (step == QLatin1String("r")) {
            const QUrl address = m_sim->httpUrl(SimFiles::plainPath(QStringLiteral("r%1.bin").arg(++replies)));
            // The stalled reply keeps its row running for the rest of the script, and the counter
            // gives each reply a path and a target of its own.
            manager.download(QNetworkRequest(QUrl(address.toString() + "?size=100000&stall=10")),
                             folder.filePath(QStringLiteral("reply%1").arg(replies)), true);
        } else if (step.startsWith(QLatin1Char('c'))) {
            // This step starts with a c as well and has no row number, so it must be caught before
            // n is used.
            if (step == QLatin1String("clean")) {
                // Called by name through the meta-object system, which works for a slot that isn't
                // public too.
                QMetaObject::invokeMethod(&manager, "cleanup");
                continue;
            }
            source(n)->progress(10, 10);
            source(n)->setState(WebDownloadSource::Completed);
        } else if (step.startsWith(QLatin1Char('x'))) {
            source(n)->setState(WebDownloadSource::Cancelled);
        } else if (step.startsWith(QLatin1Char('i'))) {
            source(n)->setState(WebDownloadSource::Interrupted);
        } else if (step.startsWith(QLatin1Char('s'))) {
            manager.items().at(n)->form()->stopButton->click();
        } else if (step.startsWith(QLatin1String("del"))) {
            auto *view = manager.findChild<QTableView *>();
            // The Delete key acts on the view's current row, so that is set first.
            view->setCurrentIndex(view->model()->index(n, 0));
            QTest::keyClick(view, Qt::Key_Delete);
        }
    }
    // Compared without waiting: each step has had its full effect on the rows by the time it
    // returns.
    QCOMPARE(states(manager), rows);
    QCOMPARE(manager.itemCountText(), count);
    QCOMPARE(manager.cleanupEnabled(), cleanupEnabled);
    // Engine downloads are accepted exactly when their rows start.
    for (int i = 0; i < manager.items().size(); ++i) {
        // Null for reply rows, which are skipped. The flag stays set after the end, so a completed
        // or failed row counts as started too.
        if (FakeWebDownload *web = source(i))
            QCOMPARE(web->accepted, !manager.items().at(i)->isWaiting());
    }
    // Two is the limit for starting web rows; scripts with a reply row are left out, since those
    // start above it.
    QVERIFY(manager.runningCount() <= 2 || script.contains(QStringLiteral("r")));
}

void tst_DownloadManager::firstRowShowsDialog()
{
    FakeWebDownload first;
    FakeWebDownload second;
    DownloadManager manager;
    QVERIFY(!manager.isVisible());
    manager.download_from_web(&first, QStringLiteral("/tmp/first"));
    QVERIFY(manager.isVisible());
    // Hidden with one row in the list: the second row is added but must not bring the dialog back.
    manager.hide();
    manager.download_from_web(&second, QStringLiteral("/tmp/second"));
    QVERIFY(!manager.isVisible());
    QCOMPARE(manager.items().size(), 2);
}

void tst_DownloadManager::announcedLength_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("rows");
    QTest::newRow("Content-Length 0: no row") << "length=zero" << 0;
    // A length that is not given is unknown and not zero, so the row is made.
    QTest::newRow("no Content-Length: a row") << "length=none" << 1;
    QTest::newRow("a length: a row") << "size=10" << 1;
}

// A reply handed over once its head is in: a length of 0 makes no row.
void tst_DownloadManager::announcedLength()
{
    QFETCH(QString, query);
    QFETCH(int, rows);
    QNetworkAccessManager network;
    QNetworkReply *reply =
        network.get(QNetworkRequest(QUrl(m_sim->httpUrl(SimFiles::plainPath("len.bin")).toString() + "?" + query)));
    QSignalSpy head(reply, &QNetworkReply::metaDataChanged);
    // Ends when the headers can be read; the body may still be on its way when the reply is handed
    // over.
    QVERIFY(head.wait(5000));
    QTemporaryDir folder;
    DownloadManager manager;
    manager.handleUnsupportedContent(reply, folder.filePath("len.bin"), false);
    QCOMPARE(manager.items().size(), rows);
    // With a row, the reply is left to the manager and the download runs to its end. Without one
    // nothing has taken it over, so the test deletes it.
    if (rows) {
        QTRY_VERIFY(manager.items().first()->isFinished());
        QVERIFY2(manager.items().first()->succeeded(), qPrintable(manager.items().first()->infoText()));
        // The query size=10 sets the length; without a size in the query, 4096 bytes arrive.
        QCOMPARE(QFileInfo(folder.filePath("len.bin")).size(), query == "size=10" ? 10 : 4096);
    }
    else
        delete reply;
}

void tst_DownloadManager::closeHides()
{
    FakeWebDownload source;
    DownloadManager manager;
    manager.download_from_web(&source, QStringLiteral("/tmp/x"));
    QVERIFY(manager.isVisible());
    // QWidget::close returns false when the close event is refused. The dialog hides itself
    // instead, so its rows and their downloads live on.
    QVERIFY(!manager.close());
    QVERIFY(!manager.isVisible());
    manager.show();
    QCOMPARE(manager.items().size(), 1);
}

void tst_DownloadManager::maskQuery_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("masked");
    QTest::newRow("query") << "http://h/cgi-bin/x?sid=secret&a=1" << "http://h/cgi-bin/x?<query>";
    // The text is cut at the first question mark, so a second one and what follows it disappear
    // too.
    QTest::newRow("second question mark") << "http://h/x?a=1?b=2" << "http://h/x?<query>";
    QTest::newRow("no query") << "http://h/files/a.bin" << "http://h/files/a.bin";
    // The question mark alone is enough, even with nothing behind it to hide.
    QTest::newRow("empty query") << "http://h/x?" << "http://h/x?<query>";
}

void tst_DownloadManager::maskQuery()
{
    QFETCH(QString, url);
    QFETCH(QString, masked);
    QCOMPARE(DownloadManager::maskQuery(url), masked);
}

void tst_DownloadManager::uniqueFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("inFolder");
    QTest::addColumn<QString>("name");
    QTest::newRow("no suffix") << "/files/report" << QStringList{} << true << "report.";
    // The number goes before the dot and counts up until a name is free: "report." and "report-1."
    // exist, so "report-2." is next.
    QTest::newRow("no suffix, taken twice") << "/files/report" << QStringList{"report.", "report-1."} << true
                                            << "report-2.";
    QTest::newRow("empty path") << "" << QStringList{} << true << "unnamed_download.";
    // Only what follows the last dot is the suffix, so the number lands between "file.tar" and
    // ".gz".
    QTest::newRow("last suffix only") << "/f/file.tar.gz" << QStringList{"file.tar.gz"} << true << "file.tar-1.gz";
    // Percent codes in the address are decoded, so the file gets a real space in its name.
    QTest::newRow("decoded path") << "/f/mon%20fichier.bin" << QStringList{} << true << "mon fichier.bin";
    // Without a folder the name is looked up in the working folder, so the row uses one that is
    // unlikely to exist there.
    QTest::newRow("no folder") << "/files/lumora-unique-name.xyz" << QStringList{} << false
                               << "lumora-unique-name.xyz";
}

void tst_DownloadManager::uniqueFileName()
{
    QFETCH(QString, path);
    QFETCH(QStringList, existing);
    QFETCH(bool, inFolder);
    QFETCH(QString, name);
    QTemporaryDir folder;
    // Empty files will do: what counts is that the names are taken.
    for (const QString &file : existing) {
        QFile f(folder.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    FakeWebDownload source(QUrl(QStringLiteral("http://127.0.0.1") + path));
    DownloadItem row(&source, false, nullptr, QString());
    row.start_downloading_item();
    // The prefix carries its own slash, as the name is put straight after it.
    const QString prefix = inFolder ? folder.path() + QLatin1Char('/') : QString();
    QCOMPARE(row.uniqueFileName(prefix), prefix + name);
}

void tst_DownloadManager::sizeText_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << "0 bytes";
    QTest::newRow("1023") << 1023.0 << "1023 bytes";
    // 1536 / 1024 is 1.5, shown as 1: whole units, rounded down.
    QTest::newRow("1536") << 1536.0 << "1 kB";
    // One byte short of the next unit: 1023.999 is cut to 1023 and not rounded up to 1 MB.
    QTest::newRow("1048575") << 1048575.0 << "1023 kB";
    QTest::newRow("1048576") << 1048576.0 << "1 MB";
    // MB is the largest unit here, so 5368709120 / 1048576 gives 5120 MB.
    QTest::newRow("5 GB") << 5368709120.0 << "5120 MB";
}

void tst_DownloadManager::sizeText()
{
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(DownloadItem::sizeText(bytes), text);
}

void tst_DownloadManager::webSizeText_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << 512.0 << "512 B";
    // The same 1536 bytes that sizeText cuts to 1 kB keep two decimals here.
    QTest::newRow("KiB") << 1536.0 << "1.50 KiB";
    QTest::newRow("MiB") << 1572864.0 << "1.50 MiB";
    QTest::newRow("GiB") << 3221225472.0 << "3.00 GiB";
    // GiB is the largest unit, so 2 TiB are 2048 GiB, and with the C locale no separator stands
    // between the digits.
    QTest::newRow("grouped") << 1099511627776.0 * 2 << "2048.00 GiB";
}

void tst_DownloadManager::webSizeText()
{
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(DownloadItem::webSizeText(bytes), text);
}

void tst_DownloadManager::webProgress_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("row");
    // 1572864 of 3145728 bytes is half, hence 50.
    QTest::newRow("in progress") << int(WebDownloadSource::InProgress) << qint64(1572864) << qint64(3145728) << 50
                                 << true << "%p% - 1.50 MiB of 3.00 MiB downloaded - " << "R";
    // 5 / 8 is 62.5 percent, which the bar shows as 63.
    QTest::newRow("rounded half up") << int(WebDownloadSource::InProgress) << qint64(5) << qint64(8) << 63 << true
                                     << "%p% - 5 B of 8 B downloaded - " << "R";
    // A total of -1 means that no share can be worked out: the bar stays at 0 and the text gives
    // the received bytes only.
    QTest::newRow("unknown size") << int(WebDownloadSource::InProgress) << qint64(1572864) << qint64(-1) << 0 << true
                                  << "unknown size - 1.50 MiB downloaded - " << "R";
    // A total of 0 must not be divided by: the value is 0, and the text is checked below for "inf"
    // and "nan".
    QTest::newRow("total of 0") << int(WebDownloadSource::InProgress) << qint64(0) << qint64(0) << 0 << true
                                << "%p% - 0 B of 0 B downloaded - " << "R";
    QTest::newRow("completed") << int(WebDownloadSource::Completed) << qint64(1572864) << qint64(1572864) << 100
                               << false << "completed - 1.50 MiB downloaded - " << "S";
    // 1024 of 4096 bytes would be 25 percent in progress, but a row that ended without success
    // goes back to 0.
    QTest::newRow("cancelled") << int(WebDownloadSource::Cancelled) << qint64(1024) << qint64(4096) << 0 << false
                               << "cancelled - 1.00 KiB downloaded - " << "F";
    // The text names the cause in place of the byte count; here it comes from the fake source.
    QTest::newRow("interrupted") << int(WebDownloadSource::Interrupted) << qint64(1024) << qint64(4096) << 0 << false
                                 << "interrupted: Network failed" << "F";
}

void tst_DownloadManager::webProgress()
{
    QFETCH(int, state);
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(int, value);
    QFETCH(bool, enabled);
    QFETCH(QString, format);
    QFETCH(QString, row);
    FakeWebDownload source;
    DownloadManager manager;
    // The only row in this manager, so it starts at once and the source is already accepted and in
    // progress.
    manager.download_from_web(&source, QStringLiteral("/tmp/lumora-web-row"));
    DownloadItem *item = manager.items().first();
    // The counts go in while the row is running and the state follows, so the final text has to be
    // made from the last counts received.
    source.progress(received, total);
    source.setState(WebDownloadSource::State(state));
    QProgressBar *bar = item->form()->progressBar;
    QCOMPARE(bar->value(), value);
    QCOMPARE(bar->isEnabled(), enabled);
    // Only the start is compared, as the formats that end with a dash are left open for more text
    // after it.
    QVERIFY2(bar->format().startsWith(format), qPrintable(bar->format()));
    QVERIFY(!bar->format().contains(QLatin1String("inf")) && !bar->format().contains(QLatin1String("nan")));
    QCOMPARE(states(manager), row);
    // A retry is offered only for a row that ended without success, not for one running or
    // completed.
    QCOMPARE(item->canRetry(), row == QLatin1String("F"));
}

QTEST_MAIN(tst_DownloadManager)
#include "tst_download_manager.moc"
