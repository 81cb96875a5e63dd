/*
 * Drives real main windows against a simulated server to check what saving a workspace sends and
 * what restoring one rebuilds. The windows belong to the one BrowserApplication that main()
 * creates before the test object, and a test starts by closing those left open. A save goes
 * through the worker to the store, where the recorded JSON is compared with the windows. A restore
 * starts either from a loaded page that carries a saved list or from a direct call to the worker.
 * A test prompter, created before either begins, answers the questions and keeps the notices.
 */
#include "browserapplication.h"
#include "jsonparser.h"
#include "korvanesim.h"
#include "mainwindow.h"
#include "settings.h"
#include "simwebpages.h"
#include "simworkspace.h"
#include "tabwidget.h"
#include "testworkspaceprompter.h"
#include "userworkspace_utility.h"
#include "webview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Main windows saved into the recorder's workspace store and rebuilt from the
// list a session page hands back, under Xvfb with real web views.
class TestWorkspaceWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void save();
    void restoreFromPage_data();
    void restoreFromPage();
    void restoreWithoutView();

private:
    MainWindow *serverWindow(const QRect &geometry, const QStringList &paths);
    static QList<MainWindow *> windows() { return BrowserApplication::instance()->getWindows(); }
    static void closeAll();

    // The pages are built on *m_sim, so they are declared after it and destroyed before it;
    // cleanup() keeps the same order.
    std::unique_ptr<KorvaneSim> m_sim;
    std::unique_ptr<SimWebPages> m_pages;
    // Outlives the simulators: init() empties it and installs it again in the new one.
    SimWorkspace m_store;
};

void TestWorkspaceWindows::closeAll()
{
    QApplication::closeAllWindows();
    // Closed windows may leave the application's list only once the event loop runs, hence the
    // wait instead of a plain check.
    QTRY_VERIFY(windows().isEmpty());
}

void TestWorkspaceWindows::init()
{
    // A new simulator for each test or data row starts its request counts at zero, which the exact
    // redirect counts below depend on.
    m_sim = std::make_unique<KorvaneSim>();
    m_pages = std::make_unique<SimWebPages>(*m_sim);
    m_store.reset();
    m_store.install(*m_sim);
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
}

void TestWorkspaceWindows::cleanup()
{
    // The windows go first, while the server their pages talk to still exists.
    closeAll();
    m_pages.reset();
    m_sim.reset();
}

// Opens a window with one tab per path. A path starting with "http" is taken as a whole address,
// which lets a test add a tab of another host; the others are joined to the simulator's address.
MainWindow *TestWorkspaceWindows::serverWindow(const QRect &geometry, const QStringList &paths)
{
    MainWindow *window = BrowserApplication::instance()->newMainWindow(false);
    window->setConnection(false);
    window->setGeometry(geometry);
    window->show();
    const QString server = m_sim->httpUrl().toString(QUrl::StripTrailingSlash);
    for (const QString &path : paths) {
        window->setBrowser(server, path.startsWith(QLatin1String("http")) ? path : server + path, false);
        WebView *view = window->get_tab_widget()->current_web_view();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        // Runs the event loop until the page has loaded, for 10 seconds at most, before the next
        // tab is opened.
        loaded.wait(10000);
    }
    return window;
}

void TestWorkspaceWindows::save()
{
    closeAll();
    const QString foreign = QStringLiteral("http://localhost:%1/main.php").arg(m_sim->httpPort());
    // Three tabs are opened but two are expected below; the blank in "b c" has to be saved as
    // "%20".
    MainWindow *first = serverWindow(QRect(100, 120, 900, 700), {"/index.php?a=b c", foreign, "/main.php?section=live"});
    MainWindow *second = serverWindow(QRect(30, 40, 640, 480), {});
    first->showMaximized();
    QTRY_VERIFY(first->isMaximized());
    // Read at comparison time, so for the first window it is the geometry after maximising,
    // whatever size the screen gave it.
    const auto position = [](MainWindow *w) {
        const QRect g = w->geometry();
        return QStringLiteral("[%1,%2,%3,%4]").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    };

    TestWorkspacePrompter prompter;
    UserWorkspace_utility worker(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                 QString::number(m_sim->httpPort()));
    worker.save_user_workspace(QStringLiteral("sid-1"), QStringLiteral("0f0f"), QStringLiteral("Poste - hôte"));
    // The save is asynchronous; its notice tells that the answer has come, and the store is read
    // only after that.
    QTRY_COMPARE_WITH_TIMEOUT(prompter.notices.size(), 1, 10000);
    QCOMPARE(prompter.notices.first().informativeText, QStringLiteral("Espace de travail enregistré."));

    QCOMPARE(m_store.saved().size(), 1);
    const SimWorkspace::Saved saved = m_store.saved().first();
    QCOMPARE(saved.key, QStringLiteral("sid-1"));
    QCOMPARE(saved.appUuid, QStringLiteral("0f0f"));
    QCOMPARE(saved.appTerminal, QStringLiteral("Poste - hôte"));
    // Every tab of the server, none of another host; a window without server tabs has no "tabs".
    QCOMPARE(QString::fromUtf8(saved.positionText),
             QStringLiteral("{\"app_id\":\"\",\"user_name\":\"\",\"window_count\":2,\"windows\":["
                            "{\"maximized\":1,\"position\":%1,\"tab_count\":2,\"tabs\":["
                            "{\"tab_url\":\"/index.php?a=b%20c\"},{\"tab_url\":\"/main.php?section=live\"}],"
                            "\"window_id\":0},"
                            "{\"maximized\":0,\"position\":%2,\"tab_count\":0,\"window_id\":1}]}")
                 .arg(position(first), position(second)));
}

namespace {
// A saved list holding another installation's entry and this one's.
QString fixture(const QJsonArray &windows)
{
    const QJsonObject own{{"app_uuid", JSONparser::application_uuid()},
                          {"app_position", QJsonObject{{"app_id", JSONparser::application_uuid()},
                                                       {"user_name", "operateur"},
                                                       {"window_count", windows.size()},
                                                       {"windows", windows}}}};
    // Put first in the list and without windows, so a reader that takes the first entry instead of
    // matching the identifier rebuilds nothing.
    const QJsonObject other{{"app_uuid", "0123456789abcdef0123456789abcdef"},
                            {"app_position", QJsonObject{{"windows", QJsonArray{}}}}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"workspaces", QJsonArray{other, own}}}).toJson(QJsonDocument::Compact));
}

// The tab count follows the list given; the identifier and the maximised flag are 0 for each
// entry.
QJsonObject windowEntry(const QJsonArray &position, const QStringList &tabs)
{
    QJsonArray list;
    for (const QString &tab : tabs)
        list.append(QJsonObject{{"tab_url", tab}});
    return QJsonObject{{"window_id", 0}, {"position", position}, {"maximized", 0},
                       {"tab_count", list.size()}, {"tabs", list}};
}

QStringList tabAddresses(MainWindow *window)
{
    QStringList out;
    TabWidget *tabs = window->get_tab_widget();
    for (int i = 0; i < tabs->count(); ++i) {
        // A tab without a web view is skipped, so an empty result means no web pages, not
        // necessarily no tabs.
        if (WebView *view = tabs->view_at(i))
            out << view->url().toString();
    }
    return out;
}
} // namespace

void TestWorkspaceWindows::restoreFromPage_data()
{
    QTest::addColumn<bool>("autoload");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("always");
    QTest::addColumn<bool>("rebuilt");
    QTest::addColumn<int>("autoloadAfter");
    QTest::newRow("asked, Oui") << false << true << false << true << 0;
    QTest::newRow("asked, Oui and always") << false << true << true << true << 1;
    // The "always" tick is set but the answer is no: the stored choice must stay 0.
    QTest::newRow("asked, Non") << false << false << true << false << 0;
    // "yes" is false here, so a rebuild proves that the stored choice was enough and no answer was
    // used.
    QTest::newRow("loaded silently") << true << false << false << true << 1;
}

void TestWorkspaceWindows::restoreFromPage()
{
    QFETCH(bool, autoload);
    QFETCH(bool, yes);
    QFETCH(bool, always);
    QFETCH(bool, rebuilt);
    QFETCH(int, autoloadAfter);

    closeAll();
    SimWebPages::Settings settings = m_pages->settings();
    // Two usable windows around one whose position has three numbers instead of four; that one
    // must be left out without stopping the one after it.
    settings.workspaces = fixture(QJsonArray{
        windowEntry(QJsonArray{50, 60, 1700, 950}, {"/main.php?section=live", "/index.php?x=é"}),
        windowEntry(QJsonArray{1, 2, 3}, {"/main.php"}),
        windowEntry(QJsonArray{100, 80, 1650, 920}, {})});
    m_pages->setSettings(settings);
    const QString scope = QStringLiteral("http://127.0.0.1:%1-operateur").arg(m_sim->httpPort());
    // Written for each row, so a choice stored by an earlier row does not count.
    Settings().set_workspace_autoload(scope, autoload ? 1 : 0);

    TestWorkspacePrompter prompter;
    prompter.restore.accepted = yes;
    prompter.restore.checked = always;
    // Loading this page is what hands the saved list over and starts the restore.
    MainWindow *first = serverWindow(QRect(10, 10, 700, 500), {"/index.php"});
    QPointer<MainWindow> guard(first);
    const QString session = m_pages->sessions().value(0);
    QVERIFY(!session.isEmpty());

    if (!rebuilt) {
        QTRY_COMPARE(prompter.asked, QStringList{"restore"});
        // Proves an absence: an unwanted rebuild gets 300 ms to show itself before the windows are
        // compared.
        QTest::qWait(300);
        QCOMPARE(windows(), QList<MainWindow *>{first});
        QCOMPARE(Settings().get_workspace_autoload(scope), autoloadAfter);
        return;
    }
    // The open window makes way for the saved ones; the incomplete one is left out.
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 10000);
    QCOMPARE(prompter.asked, autoload ? QStringList{} : QStringList{"restore"});
    QCOMPARE(Settings().get_workspace_autoload(scope), autoloadAfter);
    const QList<MainWindow *> now = windows();
    QCOMPARE(now.size(), 2);
    QCOMPARE(now.at(0)->geometry(), QRect(50, 60, 1700, 950));
    QCOMPARE(now.at(1)->geometry(), QRect(100, 80, 1650, 920));
    QCOMPARE(tabAddresses(now.at(1)), QStringList{});

    // Each saved tab enters the page's session through the redirect page.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestCount(SimWebPages::redirectPath()), 2, 10000);
    QStringList targets;
    for (const SimRequest &r : m_sim->requests(SimWebPages::redirectPath())) {
        QCOMPARE(r.queryItems().value("PHPSESSID"), session);
        QVERIFY(r.notes.value("redirect_accepted").toBool());
        targets << r.notes.value("redirect_target").toString();
    }
    // The two tabs load independently, so the order in which their requests arrive is not fixed.
    targets.sort();
    QCOMPARE(targets, (QStringList{"/index.php?x=é", "/main.php?section=live"}));
    QTRY_COMPARE_WITH_TIMEOUT(tabAddresses(now.at(0)).size(), 2, 10000);
}

void TestWorkspaceWindows::restoreWithoutView()
{
    closeAll();
    // A window with no web page, to see whether the restore replaces it.
    MainWindow *start = BrowserApplication::instance()->newMainWindow(false);
    start->setConnection(false);
    start->show();
    QPointer<MainWindow> guard(start);
    TestWorkspacePrompter prompter;
    prompter.restore.accepted = true;

    // Nothing for this installation: nothing asked, nothing closed.
    UserWorkspace_utility worker(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                 QString::number(m_sim->httpPort()));
    // An empty list and then text that is not JSON: both must end before the question is asked.
    worker.restore_user_workspace(nullptr, QStringLiteral("{\"workspaces\":[]}"), QString());
    worker.restore_user_workspace(nullptr, QStringLiteral("<html>"), QString());
    QCOMPARE(prompter.asked, QStringList{});
    QCOMPARE(windows(), QList<MainWindow *>{start});

    // Only incomplete positions: the open window goes and the start page comes back.
    worker.restore_user_workspace(nullptr, fixture(QJsonArray{windowEntry(QJsonArray{1, 2, 3}, {"/main.php"})}),
                                  QString());
    QCOMPARE(prompter.asked, QStringList{"restore"});
    // The QPointer turns null once the window is really destroyed, which may happen later than the
    // call.
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(windows().size(), 1);
    QCOMPARE(tabAddresses(windows().first()), QStringList{});
    // The incomplete window's tab must not be requested either.
    QCOMPARE(m_sim->requestCount(SimWebPages::redirectPath()), 0);
}

int main(int argc, char **argv)
{
    char name[] = "tst_workspacewindows";
    // The application gets its own argument list, so it does not see the test options, which go to
    // qExec(). The count and the array must live as long as the application, which keeps
    // references to them.
    char *args[] = {name, nullptr};
    int count = 1;
    BrowserApplication application(count, args);
    TestWorkspaceWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workspacewindows.moc"
