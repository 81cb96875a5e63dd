// The raw download window against the simulated recorder's raw recordings.
#include "korvanesim.h"
#include "dayprogressbar.h"
#include "networkaccessmanager.h"
#include "raw_download.h"
#include "raw_download_files.h"
#include "raw_download_item.h"
#include "raw_download_presentation.h"
#include "raw_video_files.h"
#include "simdownloads.h"
#include "simrawdownloads.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "../support/filetree.h"
#include "../support/patternbytes.h"

#include <memory>

namespace {
// Ascending on purpose: the window lists and starts days in date order, so with all three ticked A
// and B run first and C waits.
const QString kDayA = QStringLiteral("2024-03-05");
const QString kDayB = QStringLiteral("2024-03-06");
const QString kDayC = QStringLiteral("2024-03-07");

}

// A recorder, its raw unit and a window over it, fresh for each test.
struct RawFixture
{
    // The lambda is called on the spot to build options with https switched off, so the simulator
    // is already configured when the member is constructed.
    KorvaneSim sim{[] {
        KorvaneSim::Options options;
        options.https = false;
        return options;
    }()};
    std::unique_ptr<SimDownloads> archive;
    std::unique_ptr<SimRawDownloads> raw;
    QTemporaryDir dir;
    std::unique_ptr<QNetworkAccessManager> manager;
    std::unique_ptr<Raw_download> download;
    // Window, download and manager each use the one declared before them, so they have to be taken
    // down from last to first.
    std::unique_ptr<Raw_download_presentation> window;

    // Must succeed before anything else is used: the archive and raw units are built only on a
    // running simulator.
    bool start()
    {
        if (!sim.start() || !dir.isValid())
            return false;
        archive = std::make_unique<SimDownloads>(sim);
        raw = std::make_unique<SimRawDownloads>(sim);
        // The chooser is set on the class, not on one window, and replaces the folder dialog that
        // would otherwise wait for a user. It captures this fixture, so the destructor has to
        // remove it.
        Raw_download_presentation::set_folder_chooser(
            [this](QWidget *, const QString &, const QString &) { return dir.path(); });
        return true;
    }
    QString server() const { return sim.httpUrl().toString(QUrl::StripTrailingSlash); }

    // Opens the window once the days reply has come (the program's manager by default).
    bool open(QNetworkAccessManager *own = nullptr)
    {
        // Takes ownership of the manager passed in.
        manager.reset(own ? own : new NetworkAccessManager);
        // Constructing the download is enough to send the days request. The reply can be handled
        // only once events run, so the window and the spy created next are still in time for it.
        download = std::make_unique<Raw_download>(manager.get(), QStringLiteral("rawkey"), server());
        window = std::make_unique<Raw_download_presentation>(download.get());
        QSignalSpy finished(download.get(), &Raw_download::download_finished);
        // False after 5 seconds without an answer. An unreadable reply also counts as finished.
        return finished.wait(5000);
    }
    // Targets the temporary folder (then with the system id), ticks days and starts them.
    void choose_folder() { window->btn_sync_directory->click(); }
    void tick(const QStringList &days)
    {
        // Column 0 holds the tick box and column 1 the day. Days missing from the table are
        // ignored, and rows ticked earlier stay ticked.
        for (int row = 0; row < window->days_tableWidget->rowCount(); ++row) {
            if (days.contains(window->days_tableWidget->item(row, 1)->text()))
                window->days_tableWidget->item(row, 0)->setCheckState(Qt::Checked);
        }
        window->btn_exportation->click();
    }
    QProgressBar *bar(const QString &day) const
    {
        // A bar is recognised by the "[day]" that starts its text, so this depends on each
        // progress text keeping that prefix. The result is null until the day has been started.
        for (QProgressBar *bar : window->findChildren<QProgressBar *>()) {
            if (bar->text().startsWith("[" + day + "]"))
                return bar;
        }
        return nullptr;
    }
    QString text(const QString &day) const
    {
        QProgressBar *b = bar(day);
        // An empty text instead of a null access lets the polling checks call this before the bar
        // exists.
        return b ? b->text() : QString();
    }
    QPushButton *stop(const QString &day) const
    {
        QProgressBar *b = bar(day);
        // Depends on a bar and its "Stop" button sharing one parent widget, with no other button
        // in it.
        return b ? b->parentWidget()->findChild<QPushButton *>() : nullptr;
    }
    int listRequests(const QString &day) const
    {
        int count = 0;
        // The request for the days goes to the same path but carries no "dataday", so only
        // requests for a day's file list are counted.
        for (const SimRequest &request : sim.requests(QStringLiteral("/cgi-bin/wzapictrl")))
            count += request.value(QStringLiteral("dataday")) == day ? 1 : 0;
        return count;
    }
    ~RawFixture()
    {
        // The window goes first, then the download it shows, then the manager that carries the
        // requests. The chooser is cleared last so that no later window calls into a destroyed
        // fixture.
        window.reset();
        download.reset();
        manager.reset();
        Raw_download_presentation::set_folder_chooser({});
    }
};

// Each test gets a fresh simulated recorder and a real window, ticks days in its table and follows
// them through the progress texts. A started day first fetches its file list, then its files one
// by one, and at most two days run at once while the others wait in a queue. The checks compare
// three views of the same work: what the window shows, which requests the recorder received, and
// which files lie in the temporary folder. Behaviours such as stall, rate and close hold a
// transfer at a known point, so that stopping and queueing can be examined in the middle of it.
class tst_RawDownload : public QObject
{
    Q_OBJECT

private slots:
    void daysOffered_data();
    void daysOffered();
    void systemIdNamesTheFolder_data();
    void systemIdNamesTheFolder();
    void vpnForm_data();
    void vpnForm();
    void dayLandsFileByFile();
    void twoDaysAtATime();
    void longProgressTextShowsWhole();
    void stoppedQueuedDayNeverStarts();
    void stopDuringTheList();
    void hostileEntriesRefused();
    void item_data();
    void item();
    void daysReplyReadFromItsOwnReply();
};

void tst_RawDownload::daysOffered_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("rows"); // "day | size"
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("state");
    // Sizes arrive in KB as text: 1536 / 1024 gives 1,50 MB, and 2359296 / 1024 / 1024 gives 2,25
    // GB. The size 3 is a JSON number, not text, and shows as "0,0 " without a unit. The days come
    // unsorted and must be listed by date.
    QTest::newRow("days sorted, sizes by unit")
        << QByteArray(R"({"status":"deviceok","system_id":"S1","video_data":[{"day":"2024-03-06","size":"2359296"},)"
                      R"({"day":"2024-03-05","size":"1536"},{"day":"2024-03-07","size":3}]})")
        << QStringList{"2024-03-05 | 1,50 MB", "2024-03-06 | 2,25 GB", "2024-03-07 | 0,0 "} << true << "deviceok";
    // The status only has to contain "deviceok", but in exactly that letter case, as the next row
    // shows.
    QTest::newRow("deviceok inside a longer status")
        << QByteArray(R"({"status":"xdeviceoky","video_data":[{"day":"2024-03-05","size":"1"}]})")
        << QStringList{"2024-03-05 | 0,00 MB"} << true << "xdeviceoky";
    QTest::newRow("other letter case") << QByteArray(R"({"status":"DeviceOK","video_data":[{"day":"2024-03-05","size":"1"}]})")
                                       << QStringList{} << false << "DeviceOK";
    // A day later becomes part of a query and of a folder name. Text such as "../../etc" or
    // "2024-03-05&datatype=evideorec" would change either, so only real calendar dates pass; 30
    // February fails too.
    QTest::newRow("days that are no calendar days are refused")
        << QByteArray(R"({"status":"deviceok","video_data":[{"day":"2024-02-30","size":"1"},{"day":"../../etc","size":"1"},)"
                      R"({"day":"2024-03-05&datatype=evideorec","size":"1"},{"day":"2024-03-05","size":"1"}]})")
        << QStringList{"2024-03-05 | 0,00 MB"} << true << "deviceok";
    // Text that is not JSON still ends the request normally, with an empty table, an empty status
    // and both buttons disabled.
    QTest::newRow("unreadable reply") << QByteArray("<html>busy</html>") << QStringList{} << false << "";
}

void tst_RawDownload::daysOffered()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, rows);
    QFETCH(bool, enabled);
    QFETCH(QString, state);
    RawFixture f;
    QVERIFY(f.start());
    // Set before open(), which is what sends the request.
    f.raw->setDaysReply(reply);
    QVERIFY(f.open());

    const SimRequest request = *f.sim.lastRequest(QStringLiteral("/cgi-bin/wzapictrl"));
    QCOMPARE(request.method, QByteArray("GET"));
    // The whole query is compared as text, so the order of its parameters matters too.
    QCOMPARE(request.query, QByteArray("key=rawkey&wzctrl=wzdownload&datatype=evideorec"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));

    QStringList shown;
    for (int row = 0; row < f.window->days_tableWidget->rowCount(); ++row) {
        // Nothing is ticked in advance, so no day starts unless the user picks it.
        QCOMPARE(f.window->days_tableWidget->item(row, 0)->checkState(), Qt::Unchecked);
        QVERIFY(!(f.window->days_tableWidget->item(row, 1)->flags() & Qt::ItemIsEditable));
        shown << f.window->days_tableWidget->item(row, 1)->text() + " | " + f.window->days_tableWidget->item(row, 2)->text();
    }
    QCOMPARE(shown, rows);
    QCOMPARE(f.window->btn_exportation->isEnabled(), enabled);
    QCOMPARE(f.window->btn_sync_directory->isEnabled(), enabled);
    QCOMPARE(f.window->lbl_server_state->text(), state);
    QCOMPARE(f.window->lbl_server_name->text(), f.server());
}

void tst_RawDownload::systemIdNamesTheFolder_data()
{
    QTest::addColumn<QString>("systemId");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("folder"); // "<home>", "<dir>" replaced
    QTest::newRow("default folder") << "SYS-0042" << false << "<home>/SYS-0042";
    QTest::newRow("chosen folder") << "SYS-0042" << true << "<dir>/SYS-0042";
    // A refused id is left out of the path and the base folder stays: the home folder with its
    // trailing slash, or the chosen folder without one.
    QTest::newRow("parent folder refused") << ".." << false << "<home>/";
    QTest::newRow("path refused") << "../../tmp/x" << true << "<dir>";
    QTest::newRow("hidden name refused") << ".cache" << false << "<home>/";
}

void tst_RawDownload::systemIdNamesTheFolder()
{
    QFETCH(QString, systemId);
    QFETCH(bool, choose);
    QFETCH(QString, folder);
    RawFixture f;
    QVERIFY(f.start());
    f.raw->setSystemId(systemId);
    // One recording gives the table a day, so the folder button is enabled when the test clicks
    // it.
    f.raw->addFile(kDayA, kDayA + "/a.wzvideo", pattern_bytes(1, 100));
    QVERIFY(f.open());
    QCOMPARE(f.window->lbl_system_id->text(), systemId);
    // The id comes from the recorder, so it is shown as plain text and any markup in it stays
    // literal.
    QCOMPARE(f.window->lbl_system_id->textFormat(), Qt::PlainText);
    if (choose)
        f.choose_folder();
    folder.replace("<home>", QDir::homePath()).replace("<dir>", f.dir.path());
    QCOMPARE(f.window->export_directory(), folder);
    if (choose) {
        // A folder that ends with the id already keeps its name.
        f.choose_folder();
        QCOMPARE(f.window->export_directory(), folder);
    }
}

void tst_RawDownload::vpnForm_data()
{
    QTest::addColumn<int>("manager"); // 0 plain Qt, 1 the program's, 2 the program's marked
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("plain manager") << 0 << QByteArray("key=rawkey&");
    QTest::newRow("program's manager") << 1 << QByteArray("key=rawkey&");
    // Once marked, the program's manager puts an empty "wzvpndomain=" ahead of the key.
    QTest::newRow("marked manager") << 2 << QByteArray("wzvpndomain=&key=rawkey&");
}

void tst_RawDownload::vpnForm()
{
    QFETCH(int, manager);
    QFETCH(QByteArray, prefix);
    RawFixture f;
    QVERIFY(f.start());
    f.raw->addFile(kDayA, kDayA + "/a.wzvideo", pattern_bytes(1, 100));
    // Left unparented because open() hands it to the fixture, which deletes it.
    QNetworkAccessManager *own = nullptr;
    if (manager == 0) {
        own = new QNetworkAccessManager;
    } else {
        auto *program = new NetworkAccessManager;
        program->setUserAgentVpn(manager == 2);
        own = program;
    }
    QVERIFY(f.open(own));
    f.choose_folder();
    f.tick({kDayA});
    QTRY_COMPARE_WITH_TIMEOUT(f.text(kDayA), "[" + kDayA + "] - Téléchargement terminé.", 10000);
    const QList<SimRequest> requests = f.sim.requests();
    QStringList paths;
    for (const SimRequest &request : requests) {
        paths << request.path;
        // Checked on all requests, so the days, the file list and the file itself must share the
        // same prefix.
        QVERIFY2(request.query.startsWith(prefix), request.query.constData());
    }
    // The first request asks for the days, the second for the files of the day, the third for the
    // single file.
    QCOMPARE(paths, QStringList({"/cgi-bin/wzapictrl", "/cgi-bin/wzapictrl", "/cgi-bin/wzdownload"}));
}

void tst_RawDownload::dayLandsFileByFile()
{
    RawFixture f;
    QVERIFY(f.start());
    const QByteArray first = pattern_bytes(1, 300000);
    const QByteArray third = pattern_bytes(3, 1000);
    f.raw->addFile(kDayA, kDayA + "/1_20240305_143012.wzvideo", first);
    // Listed by the recorder but without content, so its download fails between two good ones and
    // must not end the day.
    f.raw->addListedEntry(kDayA, kDayA + "/missing.wzvideo");
    f.raw->addFile(kDayA, kDayA + "/1_20240305_150012.wzvideo", third);
    f.raw->setDaySize(kDayA, "3600");
    QVERIFY(f.open());
    f.choose_folder();
    f.tick({kDayA});
    // A QPointer turns null when the job is deleted, which lets the test see the job end without
    // owning it.
    QPointer<Raw_download_files> job = f.window->job(kDayA);
    QVERIFY(job);
    // No event has run since the click, so the day is still shown as waiting.
    QCOMPARE(f.text(kDayA), "[" + kDayA + "] - Téléchargement en attente ...");
    QTRY_COMPARE_WITH_TIMEOUT(f.text(kDayA), "[" + kDayA + "] - Téléchargement terminé.", 10000);
    // The day's job, its thread and its transfers end with the day.
    QTRY_VERIFY(job.isNull());
    // The bar counts entries dealt with, not files saved: two saved and one failed make 3 of 3.
    QCOMPARE(f.bar(kDayA)->value(), 3);
    QCOMPARE(f.bar(kDayA)->maximum(), 3);
    QVERIFY(!f.stop(kDayA)->isEnabled());
    QVERIFY(f.window->queued().isEmpty());
    QVERIFY(f.window->running().isEmpty());

    const QString target = f.dir.path() + "/SYS-0042";
    // The failed entry left nothing, no part file stayed.
    QCOMPARE(file_tree(target), QStringList({kDayA + "/1_20240305_143012.wzvideo", kDayA + "/1_20240305_150012.wzvideo"}));
    QFile file(target + "/" + kDayA + "/1_20240305_143012.wzvideo");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == first);

    const QList<SimRequest> files = f.sim.requests("/cgi-bin/wzdownload");
    // The missing file was asked for as well; its failure came from the recorder, not from a check
    // before the request.
    QCOMPARE(files.size(), 3);
    QCOMPARE(files.at(0).query, "key=rawkey&idfile=evideorec/" + kDayA.toLatin1() + "/1_20240305_143012.wzvideo");
    QCOMPARE(files.at(0).header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    const SimRequest list = f.sim.requests("/cgi-bin/wzapictrl").last();
    QCOMPARE(list.query, "key=rawkey&wzctrl=wzdownload&datatype=evideorecfiles&dataday=" + kDayA.toLatin1());
}

// At the window's own size a day's progress text, the longest it shows, is
// wider than its bar: it goes on over a second line, whole, and the row with
// its "Stop" button stays inside the rows area.
void tst_RawDownload::longProgressTextShowsWhole()
{
    RawFixture f;
    QVERIFY(f.start());
    // n * 100 padded to four digits gives the names ending in 140000, 140100 and 140200.
    for (int n = 0; n < 3; ++n)
        f.raw->addFile(kDayA, kDayA + QStringLiteral("/1_20240305_14%1.wzvideo").arg(n * 100, 4, 10, QLatin1Char('0')),
                       pattern_bytes(n, 40000));
    // The second file stops after 20000 of its 40000 bytes, which keeps the text at "Fichiers 1
    // sur 3" while the layout is measured.
    f.raw->setBehaviour(kDayA + "/1_20240305_140100.wzvideo", "stall=20000");
    f.raw->setDaySize(kDayA, "1400000");
    QVERIFY(f.open());
    f.window->show();
    // Widths and heights mean something only once the window is exposed and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.choose_folder();
    f.tick({kDayA});
    auto *bar = qobject_cast<DayProgressBar *>(f.bar(kDayA));
    QVERIFY(bar);
    QTRY_VERIFY_WITH_TIMEOUT(f.text(kDayA).contains("Fichiers 1 sur 3") && f.text(kDayA).contains("/sec)"), 10000);
    // A precondition of the test: if the text fitted on one line, the height checks below would
    // prove nothing.
    QVERIFY(bar->fontMetrics().horizontalAdvance(bar->text()) > bar->width());
    // Polled, because the layout gives the bar its new height only when events are processed.
    QTRY_VERIFY(bar->height() >= bar->height_for(bar->width()));
    QVERIFY(bar->height_for(bar->width()) >= 2 * bar->fontMetrics().height());
    QWidget *viewport = f.window->scrollArea->viewport();
    QPushButton *stop = f.stop(kDayA);
    // The button's rectangle is moved into viewport coordinates, so a row pushed sideways or below
    // the visible area fails.
    QVERIFY(viewport->rect().contains(QRect(stop->mapTo(viewport, QPoint(0, 0)), stop->size())));
    // Ends the stalled transfer before the window is taken down.
    stop->click();
}

void tst_RawDownload::twoDaysAtATime()
{
    RawFixture f;
    QVERIFY(f.start());
    // A keeps arriving slowly (Qt tells progress only while data flows), B stalls.
    f.raw->addFile(kDayA, kDayA + "/a.wzvideo", pattern_bytes(1, 4000000));
    f.raw->setBehaviour(kDayA + "/a.wzvideo", "rate=20000");
    f.raw->addFile(kDayB, kDayB + "/b.wzvideo", pattern_bytes(2, 200000));
    f.raw->setBehaviour(kDayB + "/b.wzvideo", "stall=50000");
    f.raw->addFile(kDayC, kDayC + "/c.wzvideo", pattern_bytes(3, 5000));
    f.raw->setDaySize(kDayA, "7200");
    QVERIFY(f.open());
    f.choose_folder();
    f.tick({kDayA, kDayB, kDayC});
    // The queue keeps running days as well as waiting ones; running() is the part of it that has
    // started.
    QCOMPARE(f.window->queued(), QStringList({kDayA, kDayB, kDayC}));
    QCOMPARE(f.window->running(), QStringList({kDayA, kDayB}));
    // Both running days reach their stalled file; the third waits.
    QVERIFY(f.sim.waitForRequest("/cgi-bin/wzdownload", 10000, 2));
    // A waiting day has not even asked for its file list.
    QCOMPARE(f.listRequests(kDayC), 0);
    QCOMPARE(f.text(kDayC), "[" + kDayC + "] - Téléchargement en attente ...");
    QTRY_VERIFY_WITH_TIMEOUT(f.text(kDayA).startsWith("[" + kDayA + "] - Fichiers 0 sur 1. "), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(f.text(kDayA).contains("/sec)"), qPrintable(f.text(kDayA)), 5000);

    // Ticking a queued day again adds no row.
    f.window->btn_exportation->click();
    QCOMPARE(f.window->findChildren<QProgressBar *>().size(), 3);

    f.stop(kDayB)->click();
    QCOMPARE(f.text(kDayB), "[" + kDayB + "] - Téléchargement arrété.");
    QVERIFY(!f.stop(kDayB)->isEnabled());
    // Stopping B frees its place, and C takes it within the same click, before any event is
    // processed.
    QCOMPARE(f.window->running(), QStringList({kDayA, kDayC}));
    QTRY_COMPARE_WITH_TIMEOUT(f.text(kDayC), "[" + kDayC + "] - Téléchargement terminé.", 10000);
    // A goes on undisturbed through the stop of B and the whole run of C.
    QVERIFY(f.text(kDayA).startsWith("[" + kDayA + "] - Fichiers 0 sur 1. "));
    f.stop(kDayA)->click();
    QCOMPARE(f.text(kDayA), "[" + kDayA + "] - Téléchargement arrété.");
    // The stopped transfers left nothing under their names.
    QCOMPARE(file_tree(f.dir.path()), QStringList({"SYS-0042/" + kDayC + "/c.wzvideo"}));
    QVERIFY(f.window->queued().isEmpty());
}

void tst_RawDownload::stoppedQueuedDayNeverStarts()
{
    RawFixture f;
    QVERIFY(f.start());
    for (const QString &day : {kDayA, kDayB}) {
        f.raw->addFile(day, day + "/x.wzvideo", pattern_bytes(1, 200000));
        // Both files stall after 1000 of 200000 bytes, so A and B hold the two places and C cannot
        // start by itself.
        f.raw->setBehaviour(day + "/x.wzvideo", "stall=1000");
    }
    f.raw->addFile(kDayC, kDayC + "/c.wzvideo", pattern_bytes(3, 5000));
    QVERIFY(f.open());
    f.choose_folder();
    f.tick({kDayA, kDayB, kDayC});
    QVERIFY(f.sim.waitForRequest("/cgi-bin/wzdownload", 10000, 2));
    QPointer<Raw_download_files> queued = f.window->job(kDayC);
    QVERIFY(queued);
    // The job already exists while its day waits, but its thread has not been started.
    QVERIFY(!queued->isRunning());

    f.stop(kDayC)->click();
    QCOMPARE(f.text(kDayC), "[" + kDayC + "] - Téléchargement arrété.");
    // Stopping a waiting day takes it out of the queue and leaves the two running ones alone.
    QCOMPARE(f.window->queued(), QStringList({kDayA, kDayB}));
    QCOMPARE(f.window->running(), QStringList({kDayA, kDayB}));
    // The job of the day that never ran goes away with its day.
    QTRY_VERIFY(!queued);

    f.stop(kDayA)->click();
    f.stop(kDayB)->click();
    QVERIFY(f.window->queued().isEmpty());
    QVERIFY(f.window->running().isEmpty());
    // Both places became free after C was stopped, which is when a day wrongly left in the queue
    // would have started.
    QCOMPARE(f.listRequests(kDayC), 0);
    QCOMPARE(f.text(kDayC), "[" + kDayC + "] - Téléchargement arrété.");
}

void tst_RawDownload::stopDuringTheList()
{
    RawFixture f;
    QVERIFY(f.start());
    f.raw->addFile(kDayA, kDayA + "/a.wzvideo", pattern_bytes(1, 100));
    QVERIFY(f.open());
    f.choose_folder();
    // Set after open(), so the single stall hits the request for the day's files and not the
    // earlier one for the days.
    f.sim.setFault("/cgi-bin/wzapictrl", SimFault::stall().once());
    f.tick({kDayA});
    // The second request on this path is the stalled one; the first was the days request made by
    // open().
    QVERIFY(f.sim.waitForRequest("/cgi-bin/wzapictrl", 5000, 2));
    QPointer<Raw_download_files> job = f.window->job(kDayA);
    f.stop(kDayA)->click();
    QCOMPARE(f.text(kDayA), "[" + kDayA + "] - Téléchargement arrété.");
    // The thread ends with its list request unanswered; nothing was made or fetched.
    QTRY_VERIFY(job.isNull());
    // The day's folder is not created before the list has arrived, so a stop at this point leaves
    // none behind.
    QVERIFY(!QDir(f.dir.path() + "/SYS-0042/" + kDayA).exists());
    QCOMPARE(f.sim.requestCount("/cgi-bin/wzdownload"), 0);
    QCOMPARE(f.text(kDayA), "[" + kDayA + "] - Téléchargement arrété.");
}

void tst_RawDownload::hostileEntriesRefused()
{
    RawFixture f;
    QVERIFY(f.start());
    // In order: climbing to the parent, an absolute path, an empty path part, a backslash climb,
    // an empty name, and a climb hidden behind a valid day.
    const QStringList hostile{"../evil.wzvideo", "/tmp/abs.wzvideo", kDayA + "//x.wzvideo", "..\\win.wzvideo", "",
                              kDayA + "/../../../up.wzvideo"};
    for (const QString &entry : hostile)
        f.raw->addFile(kDayA, entry, pattern_bytes(9, 100));
    f.raw->addFile(kDayA, kDayA + "/good.wzvideo", pattern_bytes(4, 100));
    // A key with delimiters reaches the recorder unchanged.
    f.raw->setKey("k&wzctrl=x+y%");
    QVERIFY(f.open());
    // The recorder now expects another key, so the window opened with "rawkey" is offered no days.
    QCOMPARE(f.window->days_tableWidget->rowCount(), 0); // the fixture asks with "rawkey"

    f.download = std::make_unique<Raw_download>(f.manager.get(), "k&wzctrl=x+y%", f.server());
    f.window = std::make_unique<Raw_download_presentation>(f.download.get());
    QSignalSpy finished(f.download.get(), &Raw_download::download_finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(f.window->days_tableWidget->rowCount(), 1);
    f.choose_folder();
    f.tick({kDayA});
    QTRY_COMPARE_WITH_TIMEOUT(f.text(kDayA), "[" + kDayA + "] - Téléchargement terminé.", 10000);
    // The six refused entries count as dealt with, like the good one, so the day still reaches 7
    // and ends.
    QCOMPARE(f.bar(kDayA)->value(), 7);
    const QList<SimRequest> files = f.sim.requests("/cgi-bin/wzdownload");
    // Refusal happens before any request: only the good file was asked for.
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first().value("idfile"), "evideorec/" + kDayA + "/good.wzvideo");
    QCOMPARE(file_tree(f.dir.path()), QStringList({"SYS-0042/" + kDayA + "/good.wzvideo"}));
    QVERIFY(!QFile::exists(QDir::tempPath() + "/abs.wzvideo"));
}

void tst_RawDownload::item_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<bool>("openable");
    QTest::addColumn<bool>("stop");
    // True when the new file ends up under its final name; otherwise neither a part file nor a
    // checksum may remain.
    QTest::addColumn<bool>("kept");
    QTest::newRow("whole file") << "" << true << false << true;
    QTest::newRow("slow file") << "rate=400000" << true << false << true;
    // The connection closes after 70000 of 600000 bytes; a shortened body must not pass for a
    // whole file.
    QTest::newRow("closed mid-body") << "close=70000" << true << false << false;
    QTest::newRow("error status") << "status=500" << true << false << false;
    QTest::newRow("stopped mid-body") << "stall=70000" << true << true << false;
    // Without a file to write to, the transfer ends instead of filling memory.
    QTest::newRow("file will not open") << "stall=70000" << false << false << false;
}

void tst_RawDownload::item()
{
    QFETCH(QString, behaviour);
    QFETCH(bool, openable);
    QFETCH(bool, stop);
    QFETCH(bool, kept);
    RawFixture f;
    QVERIFY(f.start());
    const QByteArray content = pattern_bytes(5, 600000);
    f.raw->addFile(kDayA, "a.wzvideo", content);
    f.raw->setBehaviour("a.wzvideo", behaviour);
    // The folder "missing" does not exist, so the item cannot open its part file.
    const QString path = f.dir.filePath(openable ? "a.wzvideo" : "missing/a.wzvideo");
    QFile older(path);
    if (openable) {
        // A file of that name from before stays until the new one is whole.
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older");
        older.close();
    }
    const QUrl url = f.sim.httpUrl("/cgi-bin/wzdownload?key=rawkey&idfile=evideorec/a.wzvideo");
    Raw_download_item item(url, true, nullptr, path);
    QSignalSpy finished(&item, &Raw_download_item::download_finished);
    if (stop) {
        // The stall comes after 70000 bytes, so once the part file has that size the transfer is
        // surely in mid-body and can be stopped there.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(Raw_download_item::part_path(path)).size() >= 70000, 10000);
        // The data grows in a separate ".part" file, next to the older file that is still in
        // place.
        QCOMPARE(file_tree(f.dir.path()), QStringList({"a.wzvideo", "a.wzvideo.part"}));
        item.stop();
    }
    // The signal may already have come, for instance during stop(). Waiting for another one would
    // then time out, so the count is looked at first.
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    // Exactly one signal, whichever way the transfer ended.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(item.completed(), kept);
    QVERIFY(!QFile::exists(Raw_download_item::part_path(path)));
    if (kept) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == content);
        // The checksum is the lower-case hex SHA-256 of the full content, and stays empty for a
        // transfer that failed.
        QCOMPARE(item.sha256(), QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    } else {
        QVERIFY(item.sha256().isEmpty());
        // After a failure the name "a.wzvideo" still belongs to the older file; where nothing
        // could be opened, the folder stays empty.
        QCOMPARE(file_tree(f.dir.path()), openable ? QStringList{"a.wzvideo"} : QStringList{});
    }
}

void tst_RawDownload::daysReplyReadFromItsOwnReply()
{
    RawFixture f;
    QVERIFY(f.start());
    f.raw->addFile(kDayA, kDayA + "/a.wzvideo", pattern_bytes(1, 100));
    // Holds the days reply back by 300 ms, so the other request on the same manager finishes
    // before it.
    f.sim.setFault("/cgi-bin/wzapictrl", SimFault::delay(300).once());
    NetworkAccessManager manager;
    Raw_download download(&manager, "rawkey", f.server());
    // Another request of the same manager ends first.
    QNetworkReply *other = manager.get(QNetworkRequest(f.sim.httpUrl("/nothing-here")));
    QSignalSpy finished(&download, &Raw_download::download_finished);
    QSignalSpy otherEnd(other, &QNetworkReply::finished);
    QVERIFY(otherEnd.wait(5000));
    // The end of a foreign reply must not be taken for the end of the days request.
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(5000));
    // The status and the days show that the delayed reply was the one read.
    QCOMPARE(download.video_files()->status(), QString("deviceok"));
    QCOMPARE(download.video_files()->days().keys(), QStringList{kDayA});
    // The caller of get() has to dispose of the reply, and deleteLater() is the way to do that for
    // a QNetworkReply.
    other->deleteLater();
}

QTEST_MAIN(tst_RawDownload)
#include "tst_raw_download.moc"
