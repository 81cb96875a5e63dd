/*
 * Runs a Qt Test suite against real main windows inside the single BrowserApplication that main()
 * builds. A test first puts its input in place (download journal, settings, deployer files in a
 * temporary working directory, simulated server answers), then makes a window, drives it with
 * direct calls, triggered actions or synthetic events, and compares toolbar texts, tabs, signals,
 * stored settings or log lines. The kiosk flag, the notice and cancel callbacks, the settings and
 * the journal outlive each window, so cleanup() resets some of them and the tests set the others
 * before use. Objects released with deleteLater() stay alive until their events are delivered,
 * which is why the tests flush deletions before they count children or look at guarded pointers.
 */
#include "bandeau_display.h"
#include "browserapplication.h"
#include "centralwidget_wzdownload.h"
#include "download_presentation.h"
#include "downloadmultiitems_presentation.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "maintoolbar.h"
#include "centralwidget_vivezozu.h"
#include "wz_player_qmlpresentation.h"
#include "mainwindow.h"
#include "scanwidget.h"
#include "settings.h"
#include "tabwidget.h"
#include "textcipher.h"
#include "webview.h"
#include "wzdownload_log.h"

#include "../support/logcapture.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <algorithm>

// Main windows of one application object, as the program makes them: the
// start address, the windows list, geometry, closing with downloads, the
// download resume, the window-event signals, the toolbar per kind of tab, the
// deployer shortcuts and the panels.
namespace {

// Destroys what was released with deleteLater() before the caller goes on. Without it, old
// toolbars, menus and windows would still be found by findChildren() and by QPointer checks.
void flushDeletes()
{
    // processEvents() does not by itself deliver deferred deletions that were posted at the same
    // event loop level, so they are sent explicitly. The null receiver means those of every object
    // in this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Handles what the destructors and earlier steps have posted in the meantime.
    QCoreApplication::processEvents();
}

// Replaces the whole journal with the given JSON. Call it before the window under test is made or
// shown. QVERIFY returns from this helper only, so after a failed open the calling test still runs
// on, already marked as failed.
void writeJournal(const QByteArray &json)
{
    // Opening a file for writing does not create its directory, so that comes first.
    QDir().mkpath(WZDownload_log::download_dir());
    QFile file(WZDownload_log::download_log_path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The QFile destructor closes and flushes at the end of the function, so the journal is
    // complete on disk when the caller continues.
    file.write(json);
}

// Flattens the toolbar into its visible texts in display order. Separators become "--", so a
// comparison also checks the grouping and not just the entries.
QStringList toolbarTexts(MainWindow *window)
{
    QStringList texts;
    for (QAction *action : window->get_main_toolbar()->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

// Finds the first entry with exactly this text, or null. Tests use the null result to show that an
// entry is absent. Look the action up again after the toolbar was rebuilt, as a build can replace
// its actions.
QAction *toolbarAction(MainWindow *window, const QString &text)
{
    for (QAction *action : window->get_main_toolbar()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A window with its start page, the false view gone.
std::unique_ptr<MainWindow> startWindow()
{
    // The caller owns the window and it is not shown yet. A test that closes it successfully has
    // to release the pointer, because a closed window deletes itself.
    auto window = std::make_unique<MainWindow>();
    window->setConnection(false);
    // Flushed here so that child counts taken by the tests start without objects that are already
    // on their way out.
    flushDeletes();
    return window;
}

// Each window-event signal as a text line, in the order they came.
class EventRecorder : public QObject
{
public:
    // Moves are written relative to origin, the client position before the steps.
    explicit EventRecorder(MainWindow *window, QPoint origin = QPoint())
    {
        // Captured by value in the connections below, so each holds its own copy after the
        // constructor has returned. The recorder is the context object of each connection, so none
        // of them fires once it is destroyed.
        auto add = [this](const QString &line) { lines << line; };
        connect(window, &MainWindow::event_window_move, this, [add, origin](QPoint from, QPoint to) {
            // The frame shifts the client area, so raw positions depend on the platform. With
            // origin 2,2 a signal from 2,2 to 102,52 is written as "move 0,0 100,50".
            from -= origin;
            to -= origin;
            add(QStringLiteral("move %1,%2 %3,%4").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y()));
        });
        connect(window, &MainWindow::event_window_move_finished, this, [add] { add(QStringLiteral("move_finished")); });
        // The event pointer is not kept, since it is only valid while the signal is being
        // delivered.
        connect(window, &MainWindow::event_window_resize, this, [add](QResizeEvent *) { add(QStringLiteral("resize")); });
        connect(window, &MainWindow::event_window_resize_finished, this,
                [add] { add(QStringLiteral("resize_finished")); });
        connect(window, &MainWindow::event_window_activate, this, [add] { add(QStringLiteral("activate")); });
        connect(window, &MainWindow::event_window_deactivate, this, [add] { add(QStringLiteral("deactivate")); });
        connect(window, &MainWindow::event_window_hide, this, [add] { add(QStringLiteral("hide")); });
        // Only the visibility is recorded, as 1 or 0. The integer argument is ignored.
        connect(window, &MainWindow::event_show_url, this,
                [add](bool shown, int) { add(QStringLiteral("show_url %1").arg(shown ? 1 : 0)); });
    }
    QStringList take()
    {
        // Copied before the list is cleared, so a second call returns just the lines that came
        // after this one.
        const QStringList out = lines;
        lines.clear();
        return out;
    }
    QStringList lines;
};

// Addresses handed to the desktop's handler.
class DesktopHandler : public QObject
{
    Q_OBJECT
public:
    // Grows over the whole run, because one handler serves all tests. A test that reads it has to
    // clear it first.
    QStringList opened;
public slots:
    // Has to be a slot of a Q_OBJECT class: QDesktopServices::setUrlHandler() finds it by the name
    // given as a string.
    void open(const QUrl &url) { opened << url.toString(); }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. initTestCase() comes once before
// them, cleanup() after each test and each data row, and a slot ending in _data supplies the rows
// of the test it is named after.
class TestShellWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void startAddressFallsBackOnce();
    void downloadResumeOnFirstShow();
    void windows();
    void autoUpdate();
    void geometryRestored_data();
    void geometryRestored();
    void closeWithDownloads_data();
    void closeWithDownloads();
    void windowEvents_data();
    void windowEvents();
    void toolbarPerTab();
    void externalLinksMenuPerBuild();
    void lineToolbarsPerShowing();
    void updateBadgeOnce();
    void proxySwitch();
    void renderEngine_data();
    void renderEngine();
    void shortcuts_data();
    void shortcuts();
    void panelsOnce();
    void bannerToggle();
    void kioskWindow();
    void scannerBesideStartPage();

private:
    // Working directory of the whole run, removed with its content when the test object is
    // destroyed.
    QTemporaryDir m_deploy;
    // A member rather than a local, since the registered URL handlers keep a plain pointer to it
    // for the whole run.
    DesktopHandler m_desktop;
};

void TestShellWindow::initTestCase()
{
    QVERIFY(m_deploy.isValid());
    // The deployer files are read from the working directory.
    QVERIFY(QDir::setCurrent(m_deploy.path()));
    // From here on QDesktopServices::openUrl() with one of these three schemes ends in m_desktop
    // and starts nothing on the machine. "file" is registered as well, so a file address let
    // through by a shortcut shows up as an extra outcome.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_desktop, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_desktop, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");
}

// Also runs after a test that failed half way, so the next test does not inherit its callbacks,
// files or kiosk mode.
void TestShellWindow::cleanup()
{
    // The callbacks installed by the tests capture locals by reference. They have to be dropped
    // here, because those locals are gone once the test function has returned.
    Download_presentation::set_cancel_prompter({});
    MainWindow::set_information_notice({});
    // A left-over deployer file would add entries to the toolbars of later windows. Removing a
    // file that does not exist just returns false.
    QFile::remove(m_deploy.filePath(QStringLiteral("external/shortcuts.conf")));
    QFile::remove(m_deploy.filePath(QStringLiteral("external/ext.conf")));
    Http_singleton::instance()->set_kiosk_mode(false);
    flushDeletes();
}

// The start address is checked before the first window opens it: a refused
// check on the first path is retried once on the fallback path, and the
// window opens the address in a tab. A later refusal gets no fallback.
void TestShellWindow::startAddressFallsBackOnce()
{
    KorvaneSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // The primary path keeps this refusal for the whole test. Only the fallback answer is changed
    // for the second half.
    sim.serverCheck().setAnswer(SimServerCheck::primaryPath(), SimServerCheck::Answer::denied());
    sim.serverCheck().setAnswer(SimServerCheck::fallbackPath(), SimServerCheck::Answer::success());

    BrowserApplication *app = BrowserApplication::instance();
    const QString address = sim.httpUrl(QStringLiteral("/index.php")).toString();
    // Set before the window is made, since creating the first window is what starts the check of
    // this address.
    app->setImportUrl(address);
    MainWindow *window = app->newMainWindow(true);
    QVERIFY(sim.waitForRequest(SimServerCheck::fallbackPath()));
    // Tab 0 is the start page, tab 1 the address that passed the check on the fallback path.
    QTRY_COMPARE(window->get_tab_widget()->count(), 2);
    WebView *view = window->get_tab_widget()->view_at(1);
    QVERIFY(view);
    // A real page load from the simulated server, so it gets 10 seconds instead of the usual 5 of
    // QTRY_COMPARE.
    QTRY_COMPARE_WITH_TIMEOUT(view->url().toString(), address, 10000);
    QCOMPARE(sim.requestCount(SimServerCheck::primaryPath()), 1);
    QCOMPARE(sim.requestCount(SimServerCheck::fallbackPath()), 1);

    // The counters start again from zero, so the checks below see just the requests of the second
    // check.
    sim.clearRequests();
    sim.serverCheck().setAnswer(SimServerCheck::fallbackPath(), SimServerCheck::Answer::denied());
    app->checkConnect(address, false);
    QVERIFY(sim.waitForRequest(SimServerCheck::primaryPath()));
    // A request that must not come cannot be waited for. The pause gives a wrong fallback request
    // 300 ms to arrive before the count is read.
    QTest::qWait(300);
    QCOMPARE(sim.requestCount(SimServerCheck::fallbackPath()), 0);
    QCOMPARE(window->get_tab_widget()->count(), 2);

    // The application object lives on after this test, so the address is taken back before other
    // tests make windows.
    app->setImportUrl(QString());
    window->close();
    flushDeletes();
}

// The journal's files still downloading are offered once per process, in one
// row of the download panel with the sum of the readable sizes.
void TestShellWindow::downloadResumeOnFirstShow()
{
    // Entries a to d count as downloading, as true, "true" and 1 all qualify, which gives the 4
    // files below. The sizes 100 and 50 make the 150, "abc" adds nothing, and the 70 of entry e
    // stays out because its flag is false.
    writeJournal(R"({"/r/a":{"file_size":"100","is_downloading":true,"archive_path":"/r"},)"
                 R"("/r/b":{"file_size":"","is_downloading":true},)"
                 R"("/r/c":{"file_size":"abc","is_downloading":"true"},)"
                 R"("/r/d":{"file_size":"50","is_downloading":1},)"
                 R"("/r/e":{"file_size":"70","is_downloading":false}})");
    // The flag belongs to the process and windows of earlier tests may have set it, so it is put
    // back to get a first showing again.
    BrowserApplication::instance()->set_first_show_done(false);
    int notices = 0;
    // A mismatch in here returns from the lambda before the counter goes up, so the check of the
    // count fails as well.
    MainWindow::set_information_notice([&](const QString &text, const QString &informative) {
        QCOMPARE(text, QStringLiteral("Téléchargements détectés"));
        QCOMPARE(informative, QStringLiteral("Reprise automatique des téléchargements"));
        ++notices;
    });

    auto first = startWindow();
    // The resume happens at the showing, not in the constructor. It is done synchronously, so the
    // notice is already counted on the next line.
    first->show();
    QCOMPARE(notices, 1);
    Centralwidget_wzdownload *panel = first->get_tab_widget()->get_download_panel();
    QVERIFY(panel);
    // The resumed downloads also bring their panel to the front, ahead of the start page.
    QCOMPARE(first->get_tab_widget()->currentWidget(), panel);
    const QList<Presentation_Interface *> items = panel->download_presentation->items();
    QCOMPARE(items.size(), 1);
    auto *item = qobject_cast<DownloadMultiItems_Presentation *>(items.first());
    QVERIFY(item);
    QCOMPARE(item->getType(), QStringLiteral("multi"));
    QCOMPARE(item->files().size(), 4);
    // Only entry a names an archive path, and the row for all four files takes it.
    QCOMPARE(item->archive_path(), QStringLiteral("/r"));
    QCOMPARE(item->full_datasize(), qint64(150));

    // The journal still lists the same files here. It is the process-wide flag alone that keeps
    // the second window from offering them again.
    auto second = startWindow();
    second->show();
    QCOMPARE(notices, 1);
    QVERIFY(!second->get_tab_widget()->has_download_panel());
    // The journal is a file on disk, so its entries would otherwise still be there for later
    // tests.
    WZDownload_log::clear_download_log();
}

void TestShellWindow::windows()
{
    BrowserApplication *app = BrowserApplication::instance();
    // Windows closed by earlier tests leave the list only when their deletion has been processed,
    // so the test waits for an empty list first.
    QTRY_VERIFY(app->getWindows().isEmpty());

    // With no window left, getWindow opens one (not shown: the caller fills it).
    MainWindow *first = app->getWindow();
    QVERIFY(first);
    QVERIFY(!first->isVisible());
    MainWindow *second = app->newMainWindow(true);
    QVERIFY(second->isVisible());
    // The list keeps the order of creation, which the comparison includes.
    QCOMPARE(app->getWindows(), (QList<MainWindow *>{first, second}));
    // Neither is active: the newer one.
    QCOMPARE(app->getWindow(), second);

    // A closed window is gone from the list.
    second->close();
    // Leaving the list is tied to the event loop, hence the polling comparison instead of a direct
    // one.
    QTRY_COMPARE(app->getWindows(), QList<MainWindow *>{first});
    first->close();
    QTRY_VERIFY(app->getWindows().isEmpty());
}

// Scheduling the first check marks the update as available in the context; the
// web view then skips its own check. A second call makes no second updater.
void TestShellWindow::autoUpdate()
{
    BrowserApplication *app = BrowserApplication::instance();
    // Cleared first, so that a true value afterwards can only come from the call under test.
    Http_singleton::instance()->set_update_available(false);
    app->startAutoUpdate();
    DownloadBinary *updater = app->get_updater();
    QVERIFY(updater);
    QVERIFY(Http_singleton::instance()->is_update_available());
    app->startAutoUpdate();
    // The same pointer proves that the second call kept the first updater.
    QCOMPARE(app->get_updater(), updater);
    for (MainWindow *window : app->getWindows())
        window->close();
    flushDeletes();
}

// "shown" is only compared when "shownMaximized" is false, so the maximized rows leave it as a
// default rectangle.
void TestShellWindow::geometryRestored_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QRect>("shown");
    QTest::addColumn<bool>("shownMaximized");

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Covers the available area exactly, so this is the limit case of a rectangle that still
    // counts as on the screen.
    const QRect inside(screen.x(), screen.y(), screen.width(), screen.height());
    // A width and height of -1 mark that nothing was saved. The window then opens maximized,
    // although the saved flag is false.
    QTest::newRow("nothing saved") << QRect(0, 0, -1, -1) << false << QRect() << true;
    QTest::newRow("on the screen") << inside << false << inside << false;
    QTest::newRow("on the screen, maximized") << inside << true << QRect() << true;
    // Moved right by half the screen width, so it still overlaps the screen but is not contained
    // in it. On a screen 800 wide starting at 0 it begins at x = 400 and its right half lies
    // outside. The whole screen is expected instead.
    QTest::newRow("straddling the edge") << inside.translated(screen.width() / 2, 0) << false << screen << false;
}

// The window saves its geometry when it closes; the next connection window
// takes it back, or the primary screen when it lies on no screen.
void TestShellWindow::geometryRestored()
{
    QFETCH(QRect, saved);
    QFETCH(bool, maximized);
    QFETCH(QRect, shown);
    QFETCH(bool, shownMaximized);

    {
        Settings settings;
        // Has to be stored before newMainWindow(), which both creates and shows the window with
        // this geometry.
        settings.set_main_window_geometry(saved.x(), saved.y(), saved.width(), saved.height(), maximized);
    }
    MainWindow *window = BrowserApplication::instance()->newMainWindow(true);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->isMaximized(), shownMaximized);
    // The offscreen platform puts its thin frame where the window was asked to
    // be: the client area is a few pixels further.
    if (!shownMaximized) {
        // The size has to match exactly. Only the position has a tolerance, with the horizontal
        // and vertical distance added: an offset of 2,2 counts as 4 and passes the limit of 6.
        QCOMPARE(window->geometry().size(), shown.size());
        QVERIFY((window->geometry().topLeft() - shown.topLeft()).manhattanLength() <= 6);
    }

    // Read before close(), because the window pointer is no longer valid once the deletions are
    // flushed.
    const QRect now = window->geometry();
    window->close();
    flushDeletes();
    Settings settings;
    // Holds for the maximized rows too: the rectangle on screen is stored together with the
    // maximized flag.
    QCOMPARE(settings.get_main_window_geometry(), now);
    QCOMPARE(settings.get_main_window_maximized(), shownMaximized);
}

void TestShellWindow::closeWithDownloads_data()
{
    QTest::addColumn<bool>("panel");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("resumedNextStart");

    // Without a panel nobody is asked and the window closes, yet the journal is left alone, so its
    // one active file is still there for the next start.
    QTest::newRow("no download panel") << false << false << true << 0 << 1;
    QTest::newRow("active download, Non") << true << false << false << 1 << 1;
    // Agreeing to cancel is what empties the journal, so nothing is left to resume. The refused
    // row above keeps both the window and the file.
    QTest::newRow("active download, Oui") << true << true << true << 1 << 0;
}

// Closing asks about active downloads; "Non" leaves everything as it was,
// "Oui" empties the journal. Finished entries always go.
void TestShellWindow::closeWithDownloads()
{
    QFETCH(bool, panel);
    QFETCH(bool, answer);
    QFETCH(bool, closed);
    QFETCH(int, asked);
    QFETCH(int, resumedNextStart);

    // Entry b has no downloading flag and counts as finished, so at most one file can be reported
    // as resumable at the end.
    writeJournal(R"({"/r/a":{"file_name":"a","is_downloading":true},"/r/b":{"file_name":"b"}})");
    {
        Settings settings;
        // The -1 sizes serve as a marker. A close that goes through overwrites them with the real
        // geometry, while a refused one leaves them in place, and the test tells the two apart by
        // that.
        settings.set_main_window_geometry(0, 0, -1, -1, true);
    }
    auto window = startWindow();
    window->show();
    if (panel) {
        DownloadFileRecord record;
        record.set_file_name(QStringLiteral("a"));
        window->display_download_details(new DownloadMultiItems_Presentation({record}, QStringLiteral("/r")));
    }
    int questions = 0;
    // Answers in place of the user and counts the questions. Both locals are captured by
    // reference, so the callback must not outlive this function.
    Download_presentation::set_cancel_prompter([&](QWidget *) {
        ++questions;
        return answer;
    });
    // Watches the window independently of the unique_ptr, which is emptied before the deletion can
    // be checked.
    QPointer<MainWindow> guard(window.get());
    const bool accepted = window->close();
    QCOMPARE(accepted, closed);
    QCOMPARE(questions, asked);
    if (closed) {
        // The closed window deletes itself through the event loop. Ownership has to be given up
        // before the flush, or it would be destroyed a second time at the end of the test.
        window.release();
        flushDeletes();
        QVERIFY(guard.isNull());
    } else {
        QVERIFY(window->isVisible());
    }
    Settings settings;
    // True on both sides exactly when the marker geometry survived a refused close.
    QCOMPARE(settings.get_main_window_geometry() == QRect(0, 0, -1, -1), !closed);
    // Counts the journal's active entries after the close, which is what a next start would offer.
    QCOMPARE(WZDownload_log::get_downloading_files().size(), resumedNextStart);
    if (!closed) {
        // The refused window is still open. A prompter that agrees lets the second close go
        // through, and then the same release applies as above.
        Download_presentation::set_cancel_prompter([](QWidget *) { return true; });
        window->close();
        window.release();
        flushDeletes();
    }
}

// Steps are small text commands read by windowEvents(). The expected lines are in the form
// EventRecorder writes, and their order matters.
void TestShellWindow::windowEvents_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    // The wait of 700 ms outlasts the 500 ms settling time. The second move comes within that
    // time, so the two moves share one "move_finished", and the "activate" follows without any
    // activation step.
    QTest::newRow("moves settle after 500 ms")
        << QStringList{"move 100,50", "move 130,50", "wait 700"}
        << QStringList{"move 0,0 100,50", "move 100,50 130,50", "move_finished", "activate"};
    // Releasing the title bar activates at once, even before the move has settled, so the two last
    // signals come in the opposite order to the row above.
    QTest::newRow("title bar released during a move")
        << QStringList{"move 100,50", "release", "wait 700"}
        << QStringList{"move 0,0 100,50", "activate", "move_finished"};
    // An activation that arrives while the move has not settled is held back until after
    // "move_finished" and is reported just once.
    QTest::newRow("activation during a move")
        << QStringList{"move 100,50", "activate", "wait 700"}
        << QStringList{"move 0,0 100,50", "move_finished", "activate"};
    QTest::newRow("resize settles after 500 ms")
        << QStringList{"resize", "resize", "wait 700"} << QStringList{"resize", "resize", "resize_finished"};
    // No wait step here: the release ends the resize immediately instead of letting the settling
    // time run out.
    QTest::newRow("frame released while resizing")
        << QStringList{"resize", "release"} << QStringList{"resize", "activate", "resize_finished"};
    QTest::newRow("hide, deactivate") << QStringList{"hide event", "deactivate"} << QStringList{"hide", "deactivate"};
    QTest::newRow("show while minimized") << QStringList{"minimized show"} << QStringList{};
    QTest::newRow("show") << QStringList{"show event"} << QStringList{"activate"};
    // The same call switches the address toolbar on and then off again.
    QTest::newRow("address toolbar") << QStringList{"url toolbar", "url toolbar"}
                                     << QStringList{"show_url 1", "show_url 0"};
    // Its own destruction hides the window: nothing the tabs or the log should hear.
    QTest::newRow("deleted while shown") << QStringList{"delete"} << QStringList{};
}

// The window turns its moves, resizes, activation and visibility into its
// event_window_* signals, each exactly once.
void TestShellWindow::windowEvents()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    auto window = startWindow();
    window->move(0, 0);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Lets the signals of the initial move and showing settle, which takes 500 ms, before the
    // recorder is connected. Otherwise a late "move_finished" would end up in the recorded lines.
    QTest::qWait(700);
    // The client position measured now is the origin, so the first move of a row starts at 0,0
    // whatever the frame size.
    EventRecorder recorder(window.get(), window->mapToGlobal(QPoint(0, 0)));
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("move "))) {
            // Cuts off the five characters of the command: "move 100,50" gives "100,50" and then
            // the numbers 100 and 50.
            const QStringList xy = step.mid(5).split(QLatin1Char(','));
            window->move(xy.at(0).toInt(), xy.at(1).toInt());
            QCoreApplication::processEvents();
        } else if (step.startsWith(QLatin1String("wait "))) {
            QTest::qWait(step.mid(5).toInt());
        } else if (step == QLatin1String("release")) {
            // sendEvent() passes the event through the window's filters and handler before it
            // returns, so its direct signals are recorded before the next step.
            QMouseEvent release(QEvent::NonClientAreaMouseButtonRelease, QPointF(5, 5), QPointF(5, 5),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window.get(), &release);
        } else if (step == QLatin1String("activate")) {
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(window.get(), &activate);
        } else if (step == QLatin1String("deactivate")) {
            QEvent deactivate(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(window.get(), &deactivate);
        } else if (step == QLatin1String("resize")) {
            // Old and new size are the same. Only the arrival of the event counts here, the window
            // does not really change.
            QResizeEvent resize(window->size(), window->size());
            QCoreApplication::sendEvent(window.get(), &resize);
        } else if (step == QLatin1String("hide event")) {
            QHideEvent hide;
            QCoreApplication::sendEvent(window.get(), &hide);
        } else if (step == QLatin1String("show event")) {
            QShowEvent show;
            QCoreApplication::sendEvent(window.get(), &show);
        } else if (step == QLatin1String("minimized show")) {
            window->setWindowState(Qt::WindowMinimized);
            // Drops the lines caused by minimizing itself, so the result shows only the reaction
            // to the show event that follows.
            recorder.take();
            QShowEvent show;
            QCoreApplication::sendEvent(window.get(), &show);
        } else if (step == QLatin1String("url toolbar")) {
            window->load_toolbar();
        } else if (step == QLatin1String("delete")) {
            // Capturing starts before the destruction, so log lines written by the destructor are
            // included.
            LogCapture log;
            // The recorder outlives the window here. Qt removes the connections together with the
            // sender, and take() below still returns what was recorded.
            window.reset();
            QVERIFY2(!log.has(QStringLiteral("Main Window :: event filter")), qPrintable(log.text()));
        }
    }
    QCOMPARE(recorder.take(), expected);
}

// The reduced toolbar on the start page and the panels, the full one on a
// server tab, and in kiosk mode the full one without the entries that open
// other windows, panels or settings.
void TestShellWindow::toolbarPerTab()
{
    // The deployer files have to be written and closed before the window is made, as its very
    // first toolbar already contains their entries.
    QDir().mkpath(m_deploy.filePath(QStringLiteral("external")));
    QFile shortcuts(m_deploy.filePath(QStringLiteral("external/shortcuts.conf")));
    QVERIFY(shortcuts.open(QIODevice::WriteOnly));
    shortcuts.write(R"({"shortcuts_list":[{"name":"Wiki","url":"https://wiki.local/","type":"onglet"}]})");
    shortcuts.close();
    QFile links(m_deploy.filePath(QStringLiteral("external/ext.conf")));
    QVERIFY(links.open(QIODevice::WriteOnly));
    const TextCipher cipher(TextCipher::deployerKey());
    // One encrypted address per line in Base64. The order of the lines is the order in which the
    // menu lists them below.
    links.write((cipher.encryptToBase64(QStringLiteral("https://portail.local/")) + QLatin1Char('\n')
                 + cipher.encryptToBase64(QStringLiteral("https://aide.local/")) + QLatin1Char('\n'))
                    .toUtf8());
    links.close();
    // The proxy entry's text depends on the current state, so the state is fixed before the
    // expected texts are written down.
    QNetworkProxyFactory::setUseSystemConfiguration(false);

    auto window = startWindow();
    const QString proxy = QStringLiteral("Activer le proxy système");
    QCOMPARE(toolbarTexts(window.get()),
             (QStringList{"Wiki", "--", "Lecteur vidéo", "Scanner réseau", "Moteur de rendu web", proxy}));

    window->display_download_details();
    QCOMPARE(window->get_tab_widget()->tabText(window->get_tab_widget()->currentIndex()),
             QStringLiteral("TELECHARGEMENTS"));
    // On the panel the network scanner entry is gone, the rest equals the start page's toolbar.
    QCOMPARE(toolbarTexts(window.get()), (QStringList{"Wiki", "--", "Lecteur vidéo", "Moteur de rendu web", proxy}));

    // An open search toolbar goes with its highlights when the start page comes back.
    window->get_tab_widget()->createTab(TabOptions());
    const QStringList full{"Retour arrière",
                           "Recherche dans la page",
                           "Afficher l'url",
                           "Bandeau (clic droit pour configurer)",
                           "Gestionnaire de téléchargements",
                           "Gestionnaire d'archivage",
                           "Nouvelle fenêtre",
                           "Enregistrer en favoris",
                           "Liens externes",
                           "--",
                           "Wiki",
                           "--",
                           "Sauvegarder l'espace de travail",
                           "--",
                           "Lecteur vidéo",
                           "Moteur de rendu web",
                           proxy};
    QCOMPARE(toolbarTexts(window.get()), full);
    QMenu *menu = toolbarAction(window.get(), QStringLiteral("Liens externes"))->menu();
    QVERIFY(menu);
    QStringList addresses;
    for (QAction *link : menu->actions())
        addresses << link->text();
    QCOMPARE(addresses, (QStringList{"https://portail.local/", "https://aide.local/"}));
    window->display_search_toolbar();
    // Opens the address toolbar as well, so that the way back to the start page has two line
    // toolbars to put away.
    window->load_toolbar();
    // The window is never shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() tells whether the toolbar would appear together with its window.
    QVERIFY(window->get_search_toolbar() && window->get_search_toolbar()->isVisibleTo(window.get()));
    window->get_tab_widget()->setCurrentIndex(0);
    // Both a removed and a hidden toolbar satisfy this check.
    QVERIFY(!window->get_search_toolbar() || !window->get_search_toolbar()->isVisibleTo(window.get()));
    QVERIFY(!window->get_url_toolbar() || !window->get_url_toolbar()->isVisibleTo(window.get()));

    Http_singleton::instance()->set_kiosk_mode(true);
    // Called after the flag has changed so that the toolbar follows the mode. The start page is
    // still the current tab, yet the kiosk toolbar is a cut of the full one: the player,
    // downloads, new window and proxy entries are among those gone.
    window->adjustLocation();
    QCOMPARE(toolbarTexts(window.get()), (QStringList{"Retour arrière", "Recherche dans la page", "Afficher l'url",
                                                      "Enregistrer en favoris", "Liens externes", "--", "Wiki", "--",
                                                      "Moteur de rendu web"}));
    window->show_update_notice(QStringLiteral("version 9"));
    QVERIFY(!toolbarAction(window.get(), QStringLiteral("Mise à jour")));
}

// Each toolbar build makes its own "Liens externes" menu, entries and
// separators, and the old ones go, also when an entry of the menu opened the
// tab that rebuilt the toolbar.
void TestShellWindow::externalLinksMenuPerBuild()
{
    QDir().mkpath(m_deploy.filePath(QStringLiteral("external")));
    QFile links(m_deploy.filePath(QStringLiteral("external/ext.conf")));
    QVERIFY(links.open(QIODevice::WriteOnly));
    links.write(TextCipher(TextCipher::deployerKey()).encryptToBase64(QStringLiteral("https://portail.local/")).toUtf8()
                + '\n');
    links.close();

    auto window = startWindow();
    window->get_tab_widget()->createTab(TabOptions());
    // Removes what the previous toolbar build left behind, so that the numbers taken below are a
    // true baseline.
    flushDeletes();
    // Counts the menus anywhere below the window that contain the link. any_of() gives 0 or 1, so
    // a menu counts once however many of its entries match.
    auto linkMenus = [&window] {
        int count = 0;
        for (QMenu *menu : window->findChildren<QMenu *>()) {
            const QList<QAction *> entries = menu->actions();
            count += std::any_of(entries.begin(), entries.end(), [](QAction *entry) {
                return entry->text() == QLatin1String("https://portail.local/");
            });
        }
        return count;
    };
    QCOMPARE(linkMenus(), 1);
    const int menus = window->findChildren<QMenu *>().size();
    const int actions = window->findChildren<QAction *>().size();

    // Three rebuilds in a row: if a build kept its old menu, the counts would grow by one each
    // time.
    for (int build = 0; build < 3; ++build)
        window->on_menuAlt_triggered();
    flushDeletes();
    QCOMPARE(linkMenus(), 1);
    QCOMPARE(window->findChildren<QMenu *>().size(), menus);
    // Entries and separators of the old builds go with them.
    QCOMPARE(window->findChildren<QAction *>().size(), actions);

    QMenu *menu = toolbarAction(window.get(), QStringLiteral("Liens externes"))->menu();
    QVERIFY(menu);
    // The rebuild started by this menu's own entry deletes the menu, so a plain pointer would
    // dangle here.
    QPointer<QMenu> used = menu;
    const int tabs = window->get_tab_widget()->count();
    menu->actions().constFirst()->trigger();
    QCOMPARE(window->get_tab_widget()->count(), tabs + 1);
    // The menu goes through a deferred deletion, so the pointer is checked after the flush.
    flushDeletes();
    QVERIFY(!used);
    QCOMPARE(linkMenus(), 1);
    QCOMPARE(window->findChildren<QMenu *>().size(), menus);
}

// The address and search toolbars are built at each showing and go when they
// are switched off: the window does not keep hidden ones.
void TestShellWindow::lineToolbarsPerShowing()
{
    auto window = startWindow();
    window->get_tab_widget()->createTab(TabOptions());
    flushDeletes();
    // The baseline holds the toolbars that belong to the window permanently. Each round and the
    // final check have to come back to this number.
    const int toolbars = window->findChildren<QToolBar *>().size();
    for (int showing = 0; showing < 3; ++showing) {
        // Both calls are toggles: this pair opens the two toolbars and the pair further down
        // closes them again.
        window->load_toolbar();
        window->display_search_toolbar();
        QVERIFY(window->get_url_toolbar() && window->get_url_toolbar()->isVisibleTo(window.get()));
        QVERIFY(window->get_search_toolbar() && window->get_search_toolbar()->isVisibleTo(window.get()));
        window->load_toolbar();
        window->display_search_toolbar();
        // Toolbars that were switched off are still children of the window until their deletion is
        // delivered.
        flushDeletes();
        QCOMPARE(window->findChildren<QToolBar *>().size(), toolbars);
    }
    // Back on the start page both go, whichever was open.
    window->load_toolbar();
    window->display_search_toolbar();
    window->get_tab_widget()->setCurrentIndex(0);
    flushDeletes();
    QVERIFY(!window->get_url_toolbar());
    QVERIFY(!window->get_search_toolbar());
    QCOMPARE(window->findChildren<QToolBar *>().size(), toolbars);
}

// The update badge comes once, however often the notice arrives, and again
// after each rebuild.
void TestShellWindow::updateBadgeOnce()
{
    auto window = startWindow();
    // The application learns of the update first, with default values, and then the window gets
    // the notice twice. The count has to stay at 1 all the same.
    BrowserApplication::instance()->onUpdateAvailable({}, {}, QString(), QUrl(), QString());
    window->show_update_notice(QStringLiteral("version 9"));
    window->show_update_notice(QStringLiteral("version 9"));
    QCOMPARE(toolbarTexts(window.get()).count(QStringLiteral("Mise à jour")), 1);
    QCOMPARE(toolbarTexts(window.get()).last(), QStringLiteral("Mise à jour"));
    // Opening a tab and going back to the start page each bring another kind of toolbar, and the
    // badge has to reappear once in both.
    window->get_tab_widget()->createTab(TabOptions());
    QCOMPARE(toolbarTexts(window.get()).count(QStringLiteral("Mise à jour")), 1);
    window->get_tab_widget()->setCurrentIndex(0);
    QCOMPARE(toolbarTexts(window.get()).count(QStringLiteral("Mise à jour")), 1);
    // Fetched after the last rebuild, so the pointer belongs to the toolbar now in place.
    QAction *badge = toolbarAction(window.get(), QStringLiteral("Mise à jour"));
    QCOMPARE(badge->toolTip(), QStringLiteral("Mise à jour disponible — cliquer pour installer"));
}

void TestShellWindow::proxySwitch()
{
    // The proxy state exists twice, in Qt for the running process and in the settings for later
    // ones. Both start switched off, because an earlier state would change the entry's text and
    // the lookup below would give null.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    Settings().set_use_system_proxy(false);
    auto window = startWindow();
    toolbarAction(window.get(), QStringLiteral("Activer le proxy système"))->trigger();
    QVERIFY(QNetworkProxyFactory::usesSystemConfiguration());
    QVERIFY(Settings().get_use_system_proxy());
    // The text names what the next click will do, not the current state, so it changes with each
    // trigger.
    QCOMPARE(window->get_proxy_action()->text(), QStringLiteral("Desactiver le proxy système"));
    // The second click also restores the state in which later tests find the process and the
    // settings.
    window->get_proxy_action()->trigger();
    QVERIFY(!QNetworkProxyFactory::usesSystemConfiguration());
    QVERIFY(!Settings().get_use_system_proxy());
    QCOMPARE(window->get_proxy_action()->text(), QStringLiteral("Activer le proxy système"));
}

// The choice is at once the menu entry's visible text and the value stored, so renaming an entry
// also changes what is written to the settings.
void TestShellWindow::renderEngine_data()
{
    QTest::addColumn<QString>("choice");

    QTest::newRow("OpenGL") << "OpenGL";
    QTest::newRow("Software") << "Software";
    QTest::newRow("automatic") << "Automatique (système)";
}

// The chosen engine is stored as its entry's text, in the settings and in the
// file the next start reads, and the menu opens on it again.
void TestShellWindow::renderEngine()
{
    QFETCH(QString, choice);

    // Each notice is recorded as title and message joined by "/", so one comparison covers the
    // number of notices and both texts.
    QStringList notices;
    MainWindow::set_information_notice(
        [&](const QString &text, const QString &informative) { notices << text + QLatin1Char('/') + informative; });
    auto window = startWindow();
    // Asks the window for the menu at each call instead of keeping a pointer, as the toolbar may
    // have been rebuilt in between.
    auto checkedEntry = [&window] {
        for (QAction *entry : window->get_render_action()->menu()->actions()) {
            if (entry->isChecked())
                return entry->text();
        }
        return QString();
    };
    QAction *chosen = nullptr;
    for (QAction *entry : window->get_render_action()->menu()->actions()) {
        if (entry->text() == choice)
            chosen = entry;
    }
    QVERIFY(chosen);
    chosen->trigger();
    QCOMPARE(notices, QStringList{"Information/Veuillez redémarrer l'application pour prendre en compte la "
                                  "modification"});
    QCOMPARE(Settings().get_hardware_decoder(), choice);
    QCOMPARE(Settings::get_render_hint(), choice);
    // After this refresh the checked entry has to agree with what was stored.
    window->adjustLocation();
    QCOMPARE(checkedEntry(), choice);
}

// An outcome is written as "tab" or "desktop" with the address, or "program" with the number of
// arguments and the first one. Rows with no outcome expect that the click does nothing.
void TestShellWindow::shortcuts_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("withProgram");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("onglet, web address") << "onglet" << "https://wiki.local/a" << false << "tab https://wiki.local/a";
    QTest::newRow("tab, web address") << "tab" << "http://wiki.local/" << false << "tab http://wiki.local/";
    QTest::newRow("onglet, file") << "onglet" << "file:///etc/passwd" << false << "";
    // Type names are compared with their case: "tab" opens a tab, "Tab" is unknown.
    QTest::newRow("Tab in capitals") << "Tab" << "https://wiki.local/" << false << "";
    QTest::newRow("browser, web address") << "browser" << "https://doc.local/" << false
                                          << "desktop https://doc.local/";
    QTest::newRow("navigateur, file") << "navigateur" << "file:///etc/passwd" << false << "";
    QTest::newRow("browser, javascript") << "browser" << "javascript:alert(1)" << false << "";
    // A shell would take the semicolon as the end of the command and run "touch MARQUE". The
    // expected 1 is the argument count, so the space in the address must not split it either.
    QTest::newRow("soft, no shell") << "soft" << "https://d.local/?q=1;touch MARQUE" << true
                                    << "program 1 https://d.local/?q=1;touch MARQUE";
    QTest::newRow("logiciel without program") << "logiciel" << "https://d.local/" << false << "";
    QTest::newRow("safari") << "safari" << "https://e.local/" << false << "";
    QTest::newRow("iexplorer") << "iexplorer" << "https://e.local/" << false << "";
    QTest::newRow("unknown type") << "fax" << "https://e.local/" << false << "";
}

// A deployer shortcut opens only web addresses in a tab or the desktop's
// browser, starts its program with the address as one argument and no shell,
// and does nothing for types without meaning here.
void TestShellWindow::shortcuts()
{
    QFETCH(QString, type);
    QFETCH(QString, url);
    QFETCH(bool, withProgram);
    QFETCH(QString, outcome);

    const QString output = m_deploy.filePath(QStringLiteral("program.out"));
    // The output of an earlier row would otherwise satisfy the wait below before the program has
    // run.
    QFile::remove(output);
    QString program;
    if (withProgram) {
        program = m_deploy.filePath(QStringLiteral("program.sh"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s %s' \"$#\" \"$1\" > '" + output.toUtf8() + "'\n");
        script.close();
        // A newly written file has no execute permission, and without it the program could not be
        // started directly.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    QDir().mkpath(m_deploy.filePath(QStringLiteral("external")));
    QFile file(m_deploy.filePath(QStringLiteral("external/shortcuts.conf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Built with the JSON classes, so that addresses with special characters are escaped
    // correctly. The program path stays unset in rows that have none.
    file.write(QJsonDocument(QJsonObject{{"shortcuts_list", QJsonArray{QJsonObject{
                                                                {"name", "Lien"},
                                                                {"url", url},
                                                                {"type", type},
                                                                {"software", program},
                                                            }}}})
                   .toJson());
    file.close();

    auto window = startWindow();
    QAction *entry = toolbarAction(window.get(), QStringLiteral("Lien"));
    QVERIFY(entry);
    // Cleared right before the click, since the handler keeps the addresses of earlier rows.
    m_desktop.opened.clear();
    // Created after the window, so tabs opened while the window was being set up do not appear
    // among the outcomes.
    LogCapture log;
    entry->trigger();
    QStringList outcomes;
    for (const QString &line : log.matching(QStringLiteral("[INFO] Tab view :: open Url In New Tab ")))
        outcomes << QStringLiteral("tab ") + line.section(QStringLiteral("open Url In New Tab "), 1).section(' ', 0, 0);
    for (const QString &opened : std::as_const(m_desktop.opened))
        outcomes << QStringLiteral("desktop ") + opened;
    if (withProgram) {
        auto written = [&output] {
            QFile result(output);
            return result.open(QIODevice::ReadOnly) ? QString::fromUtf8(result.readAll()) : QString();
        };
        // The program runs as a separate process. Its output file may exist before anything is in
        // it, so the test waits for content and not for the file.
        QTRY_VERIFY(!written().isEmpty());
        outcomes << QStringLiteral("program ") + written();
        // The working directory is the deployer directory, so a command run by a shell would have
        // left its file here.
        QVERIFY(!QFile::exists(m_deploy.filePath(QStringLiteral("MARQUE"))));
    }
    // Joining with "|" makes a second reaction visible: a click that opened both a tab and the
    // desktop's browser would not match.
    QCOMPARE(outcomes.join(QLatin1Char('|')), outcome);
}

// Each panel exists once per window; a request for one that is open brings the
// download panel forward, wherever its tab now is, and leaves the others.
void TestShellWindow::panelsOnce()
{
    auto window = startWindow();
    TabWidget *tabs = window->get_tab_widget();
    tabs->createTab(TabOptions());
    window->display_download_details();
    tabs->createTab(TabOptions());
    // Start page at 0, a server tab at 1, the download panel at 2 and another server tab at 3,
    // which is current.
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->currentIndex(), 3);

    // "Gestionnaire d'archivage" with the panel in a background tab.
    window->display_download_details();
    // Without new items the call leaves the current tab alone. Only the calls that hand over
    // downloads bring the panel forward.
    QCOMPARE(tabs->currentIndex(), 3);
    DownloadFileRecord record;
    window->display_download_details(QList<Presentation_Interface *>{
        new DownloadMultiItems_Presentation({record}, QStringLiteral("/a")),
        new DownloadMultiItems_Presentation({record}, QStringLiteral("/b"))});
    QCOMPARE(tabs->currentIndex(), 2);
    QCOMPARE(tabs->get_download_panel()->download_presentation->items().size(), 2);
    // Closing tab 1 moves the panel from index 2 to 1. The next request therefore has to look up
    // its position, as a remembered index would select the wrong tab.
    tabs->closeTab(1);
    tabs->setCurrentIndex(0);
    window->display_download_details(new DownloadMultiItems_Presentation({record}, QStringLiteral("/c")));
    QCOMPARE(tabs->currentIndex(), 1);

    window->display_vivezozu_new_version();
    // The player is the current tab, its page holds the player; asked again
    // from another tab, it creates nothing and leaves the current tab.
    auto *player = qobject_cast<Centralwidget_vivezozu *>(tabs->currentWidget());
    // The second condition is evaluated only if the cast worked, so a wrong current tab is
    // reported as a failure and not as a crash.
    QVERIFY(player && player->m_player);
    QCOMPARE(player->m_player->parentWidget(), player);
    tabs->setCurrentIndex(0);
    const int pages = tabs->count();
    window->display_vivezozu_new_version();
    QCOMPARE(tabs->count(), pages);
    QCOMPARE(tabs->currentIndex(), 0);
    // Asked twice in a row, but its label may appear only once in the list below.
    window->display_wz_transcode();
    window->display_wz_transcode();
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i)
        labels << tabs->tabText(i);
    QCOMPARE(labels, (QStringList{"", "TELECHARGEMENTS", "(Untitled)", "VIVEZOZU", "TRANSMISSION VIDEO"}));
}

// The banner entry opens a banner for the current server tab; met again while
// the banner has no window, it discards it without a new one. A right click on
// it opens the configuration once at a time.
void TestShellWindow::bannerToggle()
{
    auto window = startWindow();
    // On the start page there is no server tab to attach a banner to, so the call has to do
    // nothing.
    window->on_action_bandeau_display_triggered();
    QVERIFY(!window->get_bandeau());

    TabOptions ofSession;
    // The session id has to be set before createTab(), so that the tab belongs to a session when
    // the banner is opened for it.
    ofSession.session_id = QStringLiteral("sid");
    window->get_tab_widget()->createTab(ofSession);
    QAction *banner = toolbarAction(window.get(), QStringLiteral("Bandeau (clic droit pour configurer)"));
    QVERIFY(banner);
    QCOMPARE(window->get_banner_action(), banner);
    banner->trigger();
    QPointer<Bandeau_display> first = window->get_bandeau();
    QVERIFY(first);
    banner->trigger();
    // The window lets go of the banner at once, while the object itself is destroyed only when the
    // deletion is delivered.
    QVERIFY(!window->get_bandeau());
    flushDeletes();
    QVERIFY(first.isNull());

    // The toolbar has to be laid out on screen first, because the clicks below are aimed at the
    // real position of the banner's button.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    MainToolbar *toolbar = window->get_main_toolbar();
    QWidget *button = toolbar->widgetForAction(banner);
    LogCapture log;
    // The button's geometry is relative to the toolbar, so its centre serves as the local
    // position, and mapToGlobal() gives the matching screen position.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(button->geometry().center()),
                      QPointF(toolbar->mapToGlobal(button->geometry().center())), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    // Emitted directly with the prepared event, so the window's reaction is tested without a real
    // mouse press on the toolbar.
    emit toolbar->signalMousePressEvent(&right);
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(button->geometry().center()),
                     QPointF(toolbar->mapToGlobal(button->geometry().center())), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    emit toolbar->signalMousePressEvent(&left);
    // One line for the right click, none for the left one at the same place.
    QCOMPARE(log.count(QStringLiteral("[INFO] Main Window :: event bandeau configuration :: create configuration :: ")),
             1);
}

// The kiosk window: full screen, no start page and no check without an
// address; its first tab counts as a web view.
void TestShellWindow::kioskWindow()
{
    // Set before the window is made, as the mode decides how the window opens. With it on, the new
    // window is full screen and has no tab.
    Http_singleton::instance()->set_kiosk_mode(true);
    BrowserApplication *app = BrowserApplication::instance();
    LogCapture log;
    MainWindow *window = app->newMainWindow(false);
    QVERIFY(window->isFullScreen());
    QCOMPARE(window->get_tab_widget()->count(), 0);
    QVERIFY(!log.has(QStringLiteral("[INFO] Application :: check connect")));
    QVERIFY(!log.has(QStringLiteral("[INFO] Main Window :: set Connection")));
    window->setBrowser(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("http://127.0.0.1:9/"), false);
    TabWidget *tabs = window->get_tab_widget();
    QCOMPARE(tabs->count(), 1);
    QVERIFY(tabs->current_web_view());
    QCOMPARE(tabs->current_web_view(), tabs->view_at(0));
    // The rule is tied to the current mode: as soon as it is switched off, the same tab at index 0
    // no longer counts as a web view.
    Http_singleton::instance()->set_kiosk_mode(false);
    QVERIFY(!tabs->current_web_view());
    window->close();
    flushDeletes();
}

// The scanner opens inside the start page's container, to the right of the page, and not in a tab
// of its own.
void TestShellWindow::scannerBesideStartPage()
{
    auto window = startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QAction *scan = toolbarAction(window.get(), QStringLiteral("Scanner réseau"));
    QVERIFY(scan);
    scan->trigger();
    ScanWidget *scanner = window->get_scanner();
    QVERIFY(scanner);
    auto *layout = qobject_cast<QHBoxLayout *>(window->get_start_container()->layout());
    // Item 0 is the start page and item 1 the scanner. After closing, the layout has to be back to
    // one item.
    QCOMPARE(layout->count(), 2);
    QCOMPARE(layout->itemAt(1)->widget(), scanner);
    // The width is not reached immediately, so the comparison polls while the event loop runs.
    QTRY_COMPARE(scanner->width(), 250);
    // Stands in for the user closing the scanner. The window reacts within the emit, so both
    // checks follow without waiting.
    emit scanner->emit_close();
    QVERIFY(!window->get_scanner());
    QCOMPARE(layout->count(), 1);
}

int main(int argc, char *argv[])
{
    // Takes effect only when set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Set ahead of the application, so the level already applies to the log lines that the tests
    // read back.
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    // Declared after the application and so destroyed before it: the URL handler object and the
    // temporary directory go while the application still exists.
    TestShellWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shellwindow.moc"
