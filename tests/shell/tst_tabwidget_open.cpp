/*
 * Opens real main windows on a simulated recorder and checks what their tab widget asks of it.
 * Each test gets a fresh simulator, brings a window into a session with sessionWindow(), calls one
 * of the opening methods, and then compares the requests the simulator received with the tabs or
 * windows that appeared. Page loads and server answers arrive through the event loop, so the
 * checks wait with a time limit. Windows are closed before the simulator goes away.
 */
#include "browserapplication.h"
#include "korvanesim.h"
#include "mainwindow.h"
#include "simwebpages.h"
#include "tabwidget.h"
#include "webview.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

// Tabs and windows opened inside a session through the recorder's redirect
// page, and direct addresses behind the server check.
class TestTabWidgetOpen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sessionReuse_data();
    void sessionReuse();
    void directAddress_data();
    void directAddress();
    void refusedCheck();
    void cloneInNewWindow_data();
    void cloneInNewWindow();

private:
    // Has no trailing slash, so paths that begin with "/" can be appended directly. It needs the
    // simulator that init() started.
    QString server() const { return m_sim->httpUrl().toString(QUrl::StripTrailingSlash); }
    // A window whose current tab shows path inside a session of the recorder.
    MainWindow *sessionWindow(const QString &path);

    // The pages are built on the simulator and must go first. Members are destroyed in reverse
    // order, so the simulator has to stay declared before them.
    std::unique_ptr<KorvaneSim> m_sim;
    std::unique_ptr<SimWebPages> m_pages;
};

// Runs before each row, so no request or session carries over from the last one. A failure here
// makes QTest skip the row's test function.
void TestTabWidgetOpen::init()
{
    m_sim = std::make_unique<KorvaneSim>();
    m_pages = std::make_unique<SimWebPages>(*m_sim);
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
}

void TestTabWidgetOpen::cleanup()
{
    QApplication::closeAllWindows();
    // Waits until the application lists no window, so that no view is still loading from the
    // simulator when it is destroyed, and the next test counts its windows from zero.
    QTRY_VERIFY(BrowserApplication::instance()->getWindows().isEmpty());
    m_pages.reset();
    m_sim.reset();
}

// Gives nullptr when the session or the page isn't there within ten seconds, so callers check the
// result first. The window isn't theirs to delete: cleanup() closes it.
MainWindow *TestTabWidgetOpen::sessionWindow(const QString &path)
{
    MainWindow *window = BrowserApplication::instance()->newMainWindow(false);
    window->setConnection(false);
    window->setGeometry(20, 30, 1000, 700);
    window->show();
    window->setBrowser(server(), server() + QStringLiteral("/index.php"), false);
    WebView *view = window->get_tab_widget()->current_web_view();
    // wait() counts only signals that arrive while it runs, so this relies on sessionReady coming
    // later through the event loop and not from within setBrowser().
    QSignalSpy ready(view, &WebView::sessionReady);
    if (!ready.wait(10000))
        return nullptr;
    // The session already starts on /index.php, so only another path needs a second load.
    if (path != QLatin1String("/index.php")) {
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->load(QUrl(server() + path));
        if (!loaded.wait(10000))
            return nullptr;
    }
    return window;
}

// The target is a path with its query. In the second row the foreign host and port are dropped,
// and only the path and query are opened on this recorder.
void TestTabWidgetOpen::sessionReuse_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expectedTarget");
    QTest::newRow("clone in tab, path and query") << "clone" << "/main.php?section=live";
    QTest::newRow("address of another host: this server, its path") << "url" << "/main.php?section=playback";
    QTest::newRow("camera of the banner, its own key") << "camera" << "/main.php?cam=3";
}

void TestTabWidgetOpen::sessionReuse()
{
    QFETCH(QString, operation);
    QFETCH(QString, expectedTarget);
    MainWindow *window = sessionWindow(QStringLiteral("/main.php?section=live"));
    QVERIFY(window);
    TabWidget *tabs = window->get_tab_widget();
    const QString session = tabs->current_web_view()->get_session_id();
    QVERIFY(!session.isEmpty());
    // Cloning and opening an address reuse the window's session. The camera case replaces this
    // with the key of a second session, which must be the one sent.
    QString key = session;
    const int before = tabs->count();
    // Forgets the requests made while the window was set up, so that the wait below is met only by
    // the new tab.
    m_sim->clearRequests();

    if (operation == QLatin1String("clone")) {
        // -1 stands for the current tab.
        tabs->cloneTabinTab(-1);
    } else if (operation == QLatin1String("url")) {
        tabs->openUrlInNewTab(QUrl(QStringLiteral("https://elsewhere.example:9443/main.php?section=playback")));
    } else {
        key = m_pages->openSession();
        tabs->openCameraFromBandeau(QUrl(server() + QStringLiteral("/main.php?cam=3")), key);
    }
    // The new tab goes to the end and becomes current: with 2 tabs before, the count is 3 and the
    // current index 2.
    QCOMPARE(tabs->count(), before + 1);
    QCOMPARE(tabs->currentIndex(), before);
    QVERIFY(m_sim->waitForRequest(SimWebPages::redirectPath(), 10000));
    const SimRequest r = *m_sim->lastRequest(SimWebPages::redirectPath());
    QCOMPARE(r.queryItems().value("PHPSESSID"), key);
    // The redirect page receives its target in base64, so it is decoded before the comparison.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(r.queryItems().value("REDIRECTION").toLatin1())),
             expectedTarget);
    QVERIFY(r.notes.value("redirect_accepted").toBool());
    // A correct request isn't enough: the view must also arrive at the target. Scheme and
    // authority are stripped because the expected value has neither.
    QTRY_COMPARE_WITH_TIMEOUT(tabs->current_web_view()->url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority),
                              expectedTarget, 10000);
}

// Whether a tab opens depends here only on the start page not being current; isKorvane decides
// whether the test expects a server check.
void TestTabWidgetOpen::directAddress_data()
{
    QTest::addColumn<bool>("startPageCurrent");
    QTest::addColumn<bool>("isKorvane");
    QTest::addColumn<bool>("opens");
    QTest::newRow("checked server") << false << true << true;
    QTest::newRow("plain address") << false << false << true;
    QTest::newRow("start page current, checked") << true << true << false;
    QTest::newRow("start page current, plain") << true << false << false;
}

void TestTabWidgetOpen::directAddress()
{
    QFETCH(bool, startPageCurrent);
    QFETCH(bool, isKorvane);
    QFETCH(bool, opens);
    MainWindow *window = sessionWindow(QStringLiteral("/index.php"));
    QVERIFY(window);
    TabWidget *tabs = window->get_tab_widget();
    // Index 0 is the start page.
    if (startPageCurrent)
        tabs->setCurrentIndex(0);
    const int before = tabs->count();
    tabs->openDirectUrlInNewTab(QUrl(server() + QStringLiteral("/main.php?section=direct")), isKorvane);
    if (isKorvane)
        QVERIFY(m_sim->waitForRequest(QStringLiteral("/bin/wzservercheck.php"), 5000));
    // A tab that must not appear gives no signal to wait for, so the test allows a fixed time
    // before it counts.
    QTest::qWait(300);
    QCOMPARE(tabs->count(), before + (opens ? 1 : 0));
    if (opens)
        QTRY_COMPARE_WITH_TIMEOUT(tabs->current_web_view()->url().path(), QStringLiteral("/main.php"), 10000);
}

void TestTabWidgetOpen::refusedCheck()
{
    MainWindow *window = sessionWindow(QStringLiteral("/index.php"));
    QVERIFY(window);
    TabWidget *tabs = window->get_tab_widget();
    // Set only after the session window is up, so the refusal meets the direct address and not the
    // set-up.
    m_sim->serverCheck().setAnswer(SimServerCheck::Answer::denied());
    const int before = tabs->count();
    QString shown;
    // The error box is modal and would wait for a user. The timer looks for it every 50 ms, notes
    // its two texts joined by "|", and closes it so that the test can go on.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text() + QLatin1Char('|') + box->informativeText();
            box->close();
        }
    });
    closer.start(50);
    tabs->openDirectUrlInNewTab(QUrl(server() + QStringLiteral("/main.php")), true);
    // The text is filled in by the timer, so it must be polled while events are processed.
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
    QCOMPARE(shown, QStringLiteral("Erreur|Echec de connexion ") + server());
    QCOMPARE(tabs->count(), before);
}

void TestTabWidgetOpen::cloneInNewWindow_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::newRow("normal window") << false;
    QTest::newRow("maximized window") << true;
}

void TestTabWidgetOpen::cloneInNewWindow()
{
    QFETCH(bool, maximized);
    MainWindow *window = sessionWindow(QStringLiteral("/main.php?section=live"));
    QVERIFY(window);
    if (maximized) {
        window->setGeometry(0, 0, 1920, 1040);
        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
    }
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    // Read after any maximizing has taken effect, because the copy's size is worked out from this
    // rectangle.
    const QRect geometry = window->geometry();
    const QString session = window->get_tab_widget()->current_web_view()->get_session_id();
    m_sim->clearRequests();

    window->get_tab_widget()->cloneTabinNewWindow(-1);
    const QList<MainWindow *> all = BrowserApplication::instance()->getWindows();
    QCOMPARE(all.size(), 2);
    MainWindow *copy = all.last();
    // The copy is never maximized, even when its source is.
    QVERIFY(!copy->isMaximized());
    if (maximized)
        QCOMPARE(copy->geometry(), QRect(geometry.topLeft(), QSize(int(geometry.width() * 0.9),
                                                                   int(geometry.height() * 0.9))));
    else
        QCOMPARE(copy->geometry(), geometry);
    QVERIFY(m_sim->waitForRequest(SimWebPages::redirectPath(), 10000));
    // The copy opens through the redirect page with the same session id as the window it came
    // from.
    QCOMPARE(m_sim->lastRequest(SimWebPages::redirectPath())->queryItems().value("PHPSESSID"), session);
}

int main(int argc, char **argv)
{
    // The application gets an argument list of its own with just a name, so options meant for
    // QTest reach only qExec(). Qt keeps using the count and the array, so both must outlive the
    // application object.
    char name[] = "tst_tabwidget_open";
    char *args[] = {name, nullptr};
    int count = 1;
    BrowserApplication application(count, args);
    TestTabWidgetOpen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tabwidget_open.moc"
