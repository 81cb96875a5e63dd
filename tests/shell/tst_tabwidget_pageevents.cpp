/*
 * Runs a real main window and its tab widget against a simulated recorder and checks what the user
 * would see or what the log records. One simulator, window and tab widget serve the whole run;
 * before each test the tabs are closed down to tab 0, the start page, so web tabs opened by a test
 * start at index 1. Tests open pages through openTab, then either emit a view's signals by hand or
 * call the widget's slots directly, and compare tab texts, icons, spies, log lines or server
 * requests. The download test also answers the modal file dialog from a timer.
 */
#include "../support/logcapture.h"
#include "browserapplication.h"
#include "downloadmanager.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "mainwindow.h"
#include "simwebpages.h"
#include "tabwidget.h"
#include "webview.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <memory>
#include <vector>

// Tab texts, icons, reloads and relayed window events of a tab widget whose
// tabs show the recorder's pages.
class TestTabWidgetPageEvents : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void title_data();
    void title();
    void ownProgress();
    void emptyTitleKept();
    void loginIcon();
    void reload_data();
    void reload();
    void showUrlLogged();
    void windowEvents_data();
    void windowEvents();
    void download_data();
    void download();

private:
    // Opens the path in a tab, makes it current and returns its view once the page has finished
    // loading. Returns null when no load ends within 20 seconds, so callers check the result
    // before using it.
    WebView *openTab(const QString &path);
    // Returns true once the view has run a trivial script, which callers use as a barrier behind
    // earlier engine events.
    static bool answers(WebView *view);

    // Declared before m_pages, which is built on it, so that it is destroyed after it.
    std::unique_ptr<KorvaneSim> m_sim;
    std::unique_ptr<SimWebPages> m_pages;
    // This pointer and m_tabs are set once in initTestCase and shared by the tests. Nothing here
    // deletes them; cleanupTestCase closes the window.
    MainWindow *m_window = nullptr;
    TabWidget *m_tabs = nullptr;
};

void TestTabWidgetPageEvents::initTestCase()
{
    m_sim = std::make_unique<KorvaneSim>();
    m_pages = std::make_unique<SimWebPages>(*m_sim);
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_window = BrowserApplication::instance()->newMainWindow(false);
    m_window->setConnection(false);
    m_window->show();
    m_tabs = m_window->get_tab_widget();
}

void TestTabWidgetPageEvents::cleanupTestCase()
{
    QApplication::closeAllWindows();
    // The windows leave the application's list through the event loop, hence the wait. It happens
    // while the simulator still exists, because the members are destroyed only when main returns.
    QTRY_VERIFY(BrowserApplication::instance()->getWindows().isEmpty());
}

void TestTabWidgetPageEvents::init()
{
    // Closing from the end keeps the remaining indexes valid, and stopping at one leaves the start
    // page in place. A fixed index such as 1 or 2 in a test relies on this.
    while (m_tabs->count() > 1)
        m_tabs->closeTab(m_tabs->count() - 1);
}

WebView *TestTabWidgetPageEvents::openTab(const QString &path)
{
    const QString server = m_sim->httpUrl().toString(QUrl::StripTrailingSlash);
    m_window->setBrowser(server, server + path, false);
    WebView *view = m_tabs->current_web_view();
    // The spy is attached after the load was asked for, which works because the end of the load is
    // reported from the event loop, and that first runs in wait().
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    // A load still running would end inside the test and change what it looks at.
    return loaded.wait(20000) ? view : nullptr;
}

bool TestTabWidgetPageEvents::answers(WebView *view)
{
    // The answer comes after every signal the view had queued before the script.
    auto done = std::make_shared<bool>(false);
    // The flag is shared with the callback rather than captured by reference: if the wait times
    // out, a late answer still writes to living memory instead of a finished stack frame.
    view->page()->runJavaScript(QStringLiteral("1"), [done](const QVariant &) { *done = true; });
    return QTest::qWaitFor([&] { return *done; }, 20000);
}

void TestTabWidgetPageEvents::title_data()
{
    // The percentage is shown only strictly between 0 and 100, so the rows sit on both sides of
    // each limit: 0 and 100 give the bare title, 1 and 99 give a suffix.
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Korvane simulé";
    QTest::newRow("1") << 1 << "Korvane simulé (1%)";
    QTest::newRow("99") << 99 << "Korvane simulé (99%)";
    QTest::newRow("100") << 100 << "Korvane simulé";
}

void TestTabWidgetPageEvents::title()
{
    QFETCH(int, progress);
    QFETCH(QString, text);
    WebView *view = openTab(QStringLiteral("/index.php"));
    QVERIFY(view);
    const int index = m_tabs->indexOf(view);
    // The title arrives from the page on its own time. Without this wait the progress suffix could
    // be compared against a text that has not got the title yet.
    QTRY_COMPARE(m_tabs->tabText(index), QStringLiteral("Korvane simulé"));
    // The server tab's own progress signal.
    emit view->loadProgress(progress);
    // No wait is needed: emitting the signal by hand runs the directly connected slots before emit
    // returns.
    QCOMPARE(m_tabs->tabText(index), text);
    // A report from no tab lands on the current tab, which keeps its own view's progress.
    m_tabs->view_setProgress(progress == 50 ? 60 : 50);
    QCOMPARE(m_tabs->tabText(index), text);
}

void TestTabWidgetPageEvents::ownProgress()
{
    WebView *first = openTab(QStringLiteral("/index.php"));
    WebView *second = openTab(QStringLiteral("/main.php"));
    QVERIFY(first && second);
    const int a = m_tabs->indexOf(first);
    const int b = m_tabs->indexOf(second);
    QTRY_COMPARE(m_tabs->tabText(a), QStringLiteral("Korvane simulé"));
    // Both tabs have the same title, so only the percentage can show that a report reached the
    // wrong tab.
    emit first->loadProgress(40);
    emit second->loadProgress(70);
    QCOMPARE(m_tabs->tabText(a), QStringLiteral("Korvane simulé (40%)"));
    QCOMPARE(m_tabs->tabText(b), QStringLiteral("Korvane simulé (70%)"));
    // The second view ends; the first is still at its own 40 %.
    emit second->loadFinished(true);
    m_tabs->setCurrentIndex(a);
    // Tab a is current and the call has no sending view, so the 100 is aimed at a tab whose own
    // view stands at 40. Taking the 100 over would remove the suffix from a.
    m_tabs->view_setProgress(100);
    QCOMPARE(m_tabs->tabText(a), QStringLiteral("Korvane simulé (40%)"));
    QCOMPARE(m_tabs->tabText(b), QStringLiteral("Korvane simulé"));
}

void TestTabWidgetPageEvents::emptyTitleKept()
{
    // A tab of newTab follows its page's titles but keeps its text for an empty one.
    WebView *view = m_tabs->newTab(true);
    const int index = m_tabs->indexOf(view);
    // Counts how often the widget passes a title on for the current tab: once for "Accueil", and
    // no second time for the empty title, so the window does not lose its title either.
    QSignalSpy current(m_tabs, &TabWidget::setCurrentTitle);
    emit view->titleChanged(QStringLiteral("Accueil"));
    QCOMPARE(m_tabs->tabText(index), QStringLiteral("Accueil"));
    QCOMPARE(current.size(), 1);
    emit view->titleChanged(QString());
    QCOMPARE(m_tabs->tabText(index), QStringLiteral("Accueil"));
    QCOMPARE(current.size(), 1);
}

void TestTabWidgetPageEvents::loginIcon()
{
    // QIcon has no comparison operator, so both sides are rendered at the same 16 pixel size and
    // compared as images.
    const QImage loading = QIcon(QStringLiteral(":/imgs/SVG/loading.svg")).pixmap(16).toImage();
    const QImage start = QIcon(QStringLiteral(":/imgs/mainview.svg")).pixmap(16).toImage();
    m_tabs->loginLoadStarted();
    QCOMPARE(m_tabs->tabIcon(0).pixmap(16).toImage(), loading);
    m_tabs->loginLoadFinished();
    QCOMPARE(m_tabs->tabIcon(0).pixmap(16).toImage(), start);
}

void TestTabWidgetPageEvents::reload_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("all");
    // Holds the tab indexes expected to load again, in ascending order, since the test collects
    // them that way. Tab 0 is the start page and appears in no row.
    QTest::addColumn<QList<int>>("reloaded");
    QTest::newRow("current tab") << 2 << false << QList<int>{2};
    QTest::newRow("start page current") << 0 << false << QList<int>{};
    QTest::newRow("every web tab") << 0 << true << QList<int>{1, 2};
}

void TestTabWidgetPageEvents::reload()
{
    QFETCH(int, current);
    QFETCH(bool, all);
    QFETCH(QList<int>, reloaded);
    QVERIFY(openTab(QStringLiteral("/index.php")));
    QVERIFY(openTab(QStringLiteral("/main.php")));
    m_tabs->setCurrentIndex(current);
    // Tab n sits at position n - 1 in this list and in both spy lists, because the start page at
    // index 0 has no entry.
    const QList<WebView *> views{m_tabs->view_at(1), m_tabs->view_at(2)};
    // The spies are held by pointer because a QSignalSpy is a QObject and can be neither copied
    // nor moved into the vector.
    std::vector<std::unique_ptr<QSignalSpy>> started, finished;
    for (WebView *view : views) {
        started.push_back(std::make_unique<QSignalSpy>(view, &QWebEngineView::loadStarted));
        finished.push_back(std::make_unique<QSignalSpy>(view, &QWebEngineView::loadFinished));
    }
    // The index -1 stands for the current tab. With tab 2 current only that one loads again; with
    // the start page current nothing does.
    if (all)
        m_tabs->reloadAllTabs();
    else
        m_tabs->reloadTab(-1);
    // The engine starts a reload from its event loop: each reload ends, then every
    // view answers a script, which comes after a start it had queued.
    for (int tab : reloaded)
        QTRY_VERIFY_WITH_TIMEOUT(!finished[tab - 1]->isEmpty(), 20000);
    // The views that should stay idle are asked too. Without that barrier, a reload wrongly
    // started in one of them might still be queued and go unnoticed when the starts are counted.
    for (WebView *view : views)
        QVERIFY(answers(view));
    // Turns spy positions back into tab indexes: if only started[1] has a signal, seen is {2},
    // which matches the "current tab" row.
    QList<int> seen;
    for (int i = 0; i < views.size(); ++i) {
        if (!started[i]->isEmpty())
            seen << i + 1;
    }
    QCOMPARE(seen, reloaded);
}

void TestTabWidgetPageEvents::showUrlLogged()
{
    LogCapture log;
    m_tabs->event_show_url(true, 3);
    // The boolean is logged as a number, so true and 3 give "1 - 3".
    QCOMPARE(log.count(QStringLiteral("[INFO] Tab view :: event_show_url 1 - 3")), 1);
}

void TestTabWidgetPageEvents::windowEvents_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("startPageCurrent");
    QTest::addColumn<QString>("viewLine");
    // How many views must log the line. Two web tabs are open, so 2 means that both were reached,
    // 1 only the current one, and 0 none.
    QTest::addColumn<int>("views");
    QTest::newRow("move finished: every view")
        << "move_finished" << false << "[INFO] WebView :: event_window_move_finished :: plugin count" << 2;
    QTest::newRow("resize finished: every view, also from the start page")
        << "resize_finished" << true << "[INFO] WebView :: event_window_resize_finished :: plugin count" << 2;
    QTest::newRow("hide: the current view") << "hide" << false << "[INFO] WebView :: event window hide" << 1;
    QTest::newRow("show: the current view") << "show" << false << "[INFO] Web View :: event window show" << 1;
    QTest::newRow("activate: the current view")
        << "activate" << false << "[INFO] WebView :: event window activate" << 1;
    QTest::newRow("deactivate: the current view")
        << "deactivate" << false << "[INFO] WebView :: event window deactivate" << 1;
    QTest::newRow("hide with the start page current: none")
        << "hide" << true << "[INFO] WebView :: event window hide" << 0;
}

void TestTabWidgetPageEvents::windowEvents()
{
    QFETCH(QString, event);
    QFETCH(bool, startPageCurrent);
    QFETCH(QString, viewLine);
    QFETCH(int, views);
    QVERIFY(openTab(QStringLiteral("/index.php")));
    WebView *current = openTab(QStringLiteral("/main.php"));
    QVERIFY(current);
    // The second page is already current after openTab; rows with startPageCurrent move to tab 0,
    // where no web view is current although two are open.
    m_tabs->setCurrentIndex(startPageCurrent ? 0 : m_tabs->indexOf(current));

    // Slots called straight: no event loop runs, so only these calls log.
    LogCapture log;
    if (event == QLatin1String("move_finished"))
        m_tabs->event_window_move_finished();
    else if (event == QLatin1String("resize_finished"))
        m_tabs->event_window_resize_finished();
    else if (event == QLatin1String("hide"))
        m_tabs->event_window_hide();
    else if (event == QLatin1String("show"))
        m_tabs->event_window_show();
    else if (event == QLatin1String("activate"))
        m_tabs->event_window_activate();
    else
        m_tabs->event_window_deactivate();
    QCOMPARE(log.count(viewLine), views);

    // A view without overlays is left as it is by the unload of video plugins.
    m_tabs->event_window_unload_video_plugins();
    QVERIFY(!current->is_need_reload());
}

void TestTabWidgetPageEvents::download_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<bool>("kiosk");
    // With wzdownload the count is 2: the engine's own load, then a second request by the download
    // manager. The text file is taken over from the engine and stays at 1.
    QTest::addColumn<int>("serverRequests"); // requests of the address the server saw
    QTest::newRow("file dialog cancelled") << "/files/export.txt" << false << false << 1;
    QTest::newRow("engine download handed over") << "/files/export.txt" << true << false << 1;
    QTest::newRow("wzdownload fetched by the manager") << "/cgi-bin/wzdownload" << true << false << 2;
    QTest::newRow("kiosk mode: not handled") << "/files/export.txt" << true << true << 1;
}

void TestTabWidgetPageEvents::download()
{
    QFETCH(QString, path);
    QFETCH(bool, choose);
    QFETCH(bool, kiosk);
    QFETCH(int, serverRequests);
    m_sim->addRoute("GET", QStringLiteral("/cgi-bin/wzdownload"), [](const SimRequest &) {
        // The binary type and the attachment header make the engine treat the answer as a download
        // instead of showing it as a page.
        SimResponse response = SimResponse::text("enregistrement\n", 200, "application/octet-stream");
        response.setHeader("Content-Disposition", "attachment; filename=\"rec.bin\"");
        return response;
    });
    WebView *view = openTab(QStringLiteral("/index.php"));
    QVERIFY(view);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("choisi.bin"));
    int dialogs = 0;
    // Declared after the variables its handler captures by reference, so it is destroyed before
    // them and cannot fire on dead ones.
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
        // The dialog blocks the code that opened it in a nested event loop, but timers still fire
        // there. The handler therefore polls for a visible modal dialog and answers it from inside
        // that loop.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        ++dialogs;
        if (choose) {
            dialog->setDirectory(folder.path());
            dialog->selectFile(target);
            // The target does not exist yet, so its name is also put into the dialog's line edit,
            // where accept looks up the typed name.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(QFileInfo(target).fileName());
            // QFileDialog makes accept protected while it is public in QDialog. The cast gets
            // access, and the virtual call still runs the file dialog's version.
            static_cast<QDialog *>(dialog)->accept();
        } else {
            dialog->reject();
        }
    });
    answer.start(50);
    Http_singleton::instance()->set_kiosk_mode(kiosk);
    LogCapture log;
    // Drops the requests made while opening the first page, so the later count covers only the
    // download.
    m_sim->clearRequests();
    view->load(QUrl(m_sim->httpUrl(path)));
    QVERIFY(m_sim->waitForRequest(path, 10000));
    if (kiosk) {
        // Nothing signals that a download was ignored, so once the server has seen the request the
        // test gives a dialog one second to appear.
        QTest::qWait(1000);
        Http_singleton::instance()->set_kiosk_mode(false);
        QCOMPARE(dialogs, 0);
        QVERIFY(!log.has(QStringLiteral("[INFO] TabWidget :: download Requested :: ")));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(dialogs, 1, 10000);
    if (!choose) {
        QTRY_VERIFY(log.has(QStringLiteral("[INFO] TabWidget :: download Requested :: cancel")));
        QTest::qWait(300);
        QVERIFY(!QFile::exists(target));
        return;
    }
    QTRY_VERIFY(log.has(QStringLiteral("[INFO] TabWidget :: download Requested :: selected : ") + target));
    // A file may exist before its content is written, so the size is part of the condition.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target) && QFileInfo(target).size() > 0, 10000);
    QTRY_COMPARE(m_sim->requestCount(path), serverRequests);
    QVERIFY(BrowserApplication::getDownloadManager()->isVisible());
    // Hidden again so that the visibility check in a following row proves that row's own download
    // opened it.
    BrowserApplication::getDownloadManager()->hide();
}

int main(int argc, char **argv)
{
    // The application gets a bare program name, and the real arguments go to the test runner
    // alone, so test options never reach the browser. The array and the count are declared before
    // the application because Qt keeps referring to them while it lives.
    char name[] = "tst_tabwidget_pageevents";
    char *args[] = {name, nullptr};
    int count = 1;
    BrowserApplication application(count, args);
    TestTabWidgetPageEvents test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tabwidget_pageevents.moc"
