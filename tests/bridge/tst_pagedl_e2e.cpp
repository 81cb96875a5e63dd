// A recorder page asks for a recordings download, the browsers, and the
// windows of its session, under Xvfb against the simulated recorder; the
// export dialog is answered through its prompter and the download manager's
// entry points land in a sink.
#include "../support/logcapture.h"
#include "browserapplication.h"
#include "downloadmanager.h"
#include "recordingdownloads.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "mainwindow.h"
#include "pagedialogs.h"
#include "simbridgepage.h"
#include "simwebpages.h"
#include "tabwidget.h"
#include "webview.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Sends messages from a recorder page to the shell and checks what comes out at the other end: a
// call to the download manager, an answer back to the page, an opened address or a changed tab.
// The export question and the manager's entry points are replaced by callbacks that note their
// calls in members, and the desktop's browser by openUrl. The tests share one main window and one
// session and rely on the declared order: sessionWindows opens the second window and stores the
// tabs that setUrlRefusals needs. Most effects arrive asynchronously, so they are waited for with
// a time limit.
class TestPageDownloadsEndToEnd : public QObject
{
    Q_OBJECT
public slots:
    // Called by Qt by its name, so it must stay a slot that takes one QUrl. It notes the address
    // and opens nothing.
    void openUrl(const QUrl &url) { m_opened << url.toString(); }

private slots:
    void initTestCase();
    void rawVideoDownloadReachesTheManager();
    void browsersList();
    void redirections();
    void sessionWindows();
    void setUrlRefusals_data();
    void setUrlRefusals();
    void cleanupTestCase();

private:
    void run(const QString &script);
    QList<QJsonObject> received(const QString &type) const;
    // The slash at the end is cut off, so that paths beginning with a slash can be appended
    // directly.
    QString server() const { return m_sim.httpUrl().toString(QUrl::StripTrailingSlash); }

    // The two pages work on the recorder and are declared after it, so they are destroyed first.
    KorvaneSim m_sim;
    std::unique_ptr<SimWebPages> m_pages;
    std::unique_ptr<SimBridgePage> m_bridge;
    QTemporaryDir m_dir;
    QList<QPair<QString, QVariantList>> m_calls;
    int m_asked = 0;
    QStringList m_opened;
    MainWindow *m_window = nullptr;
    WebView *m_view = nullptr;
    // The second window of sessionWindows, its tab of this session and of another.
    MainWindow *m_other = nullptr;
    // Set in the last lines of sessionWindows. If that test stops early, these stay null and
    // setUrlRefusals fails at its first check instead of using them.
    WebView *m_linked = nullptr;
    WebView *m_foreign = nullptr;
    const QString m_session = QStringLiteral("p9d2k7m4x1v8b3n6q0w5e2r7t4");
};

void TestPageDownloadsEndToEnd::initTestCase()
{
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    m_pages = std::make_unique<SimWebPages>(m_sim);
    m_bridge = std::make_unique<SimBridgePage>(m_sim);
    // Notes the name of the entry and its arguments in the order given; the download test checks
    // them by position.
    RecordingDownloads::set_entry_sink([this](const QString &entry, const QVariantList &arguments) {
        m_calls.append({entry, arguments});
        return true;
    });
    // The operator picks the temporary folder and no packages.
    PageDialogs::set_export_prompter([this](const PageDialogs::ExportQuestion &question) {
        // The view does not exist yet when this callback is installed; it is read through this
        // when the question comes. A question with another parent or without options is counted
        // but not accepted, so the download test would then fail.
        ++m_asked;
        PageDialogs::ExportAnswer answer;
        answer.accepted = question.parent == m_view && question.options_enabled;
        answer.folder = m_dir.path();
        return answer;
    });

    m_window = BrowserApplication::instance()->newMainWindow(false);
    m_window->setConnection(false);
    m_window->setGeometry(20, 30, 1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The session travels in the query of the page address. The view knows it only some time after
    // the load begins, and the tests need it, so the setup waits for it below.
    m_window->setBrowser(server(), server() + QStringLiteral("/bridge.php?session=") + m_session, false);
    m_view = m_window->get_tab_widget()->current_web_view();
    QVERIFY(m_view);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->get_session_id(), m_session, 20000);
    // Messages reach the shell through this interface, so no test may begin before it exists.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->get_js_interface(), 10000);
}

void TestPageDownloadsEndToEnd::cleanupTestCase()
{
    // Both callbacks hold a pointer to this test object, so they are taken out before it is
    // destroyed.
    PageDialogs::set_export_prompter({});
    RecordingDownloads::set_entry_sink({});
    QApplication::closeAllWindows();
}

void TestPageDownloadsEndToEnd::run(const QString &script)
{
    // Shared with the callback, which can still run after a timeout has left this method. The flag
    // says only that the script has ended, not that the shell has handled its message, so callers
    // wait for the effect as well.
    auto done = std::make_shared<bool>(false);
    m_view->page()->runJavaScript(script, 0, [done](const QVariant &) { *done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
}

QList<QJsonObject> TestPageDownloadsEndToEnd::received(const QString &type) const
{
    QList<QJsonObject> out;
    // The page's list is not cleared between tests, so the result holds every message of the type
    // so far. Waiting for a size of 1 works because each type is asked for by one test only.
    for (const QJsonObject &m : m_bridge->received()) {
        if (m.value(QStringLiteral("mesg_type")).toString() == type)
            out << m;
    }
    return out;
}

void TestPageDownloadsEndToEnd::rawVideoDownloadReachesTheManager()
{
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'raw_video_download', cameras_list: '3, 5', "
                       "datetime_start: '20240105080000', datetime_end: '20240105093000', destination_dir: 'day5', "
                       "extra_params: {quality: 'high res', audio: true}})"));
    QTRY_COMPARE_WITH_TIMEOUT(m_calls.size(), 1, 10000);
    // One message must lead to exactly one question, not one for each camera.
    QCOMPARE(m_asked, 1);
    QCOMPARE(m_calls.first().first, QStringLiteral("download_archive"));
    const QVariantList args = m_calls.first().second;
    QCOMPARE(args.value(0).toString(), server());
    // Each time stamp is split: 20240105080000 gives date 20240105 and start 080000, while
    // 20240105093000 gives only the end 093000. The camera list loses its blank, audio true
    // becomes 1, and the blank in the quality is written as %20.
    QCOMPARE(args.value(1).toString(),
             server() + QStringLiteral("/cgi-bin/wzapictrl?key=") + m_session
                 + QStringLiteral("&wzctrl=wzdownload&data_type=wzrawvideo&camlist=3,5&date=20240105&starttime=080000"
                                  "&endtime=093000&noalarms=0&onlyonvideoactivity=0&audio=1&quality=high%20res"));
    // The destination named by the page becomes a folder below the one the operator picked, and it
    // must exist on disk, not just be named in the call.
    QCOMPARE(args.value(2).toString(), m_dir.path() + QStringLiteral("/day5"));
    QVERIFY(QFileInfo(m_dir.path() + QStringLiteral("/day5")).isDir());
    QCOMPARE(args.value(3).toBool(), false);
    QCOMPARE(args.value(4).toString(), QString());
    QCOMPARE(args.value(5).toBool(), false);
    QVERIFY(args.value(6).toMap().isEmpty());
}

void TestPageDownloadsEndToEnd::browsersList()
{
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'get_browsers_list', http_uri: '/help.php', device_type: 'pc'})"));
    QTRY_COMPARE_WITH_TIMEOUT(received(QStringLiteral("available_browsers")).size(), 1, 10000);
    const QJsonObject answer = received(QStringLiteral("available_browsers")).first();
    // The whole object is compared, so an extra key fails as well. The address and the device type
    // come back as they were sent, which lets the page match the answer to its question.
    QCOMPARE(answer, (QJsonObject{{"mesg_type", "available_browsers"},
                                  {"http_uri", "/help.php"},
                                  {"browsers", QJsonArray{"default"}},
                                  {"device_type", "pc"}}));
}

void TestPageDownloadsEndToEnd::redirections()
{
    // The desktop's browser gets web addresses only; an empty browser opens a tab of the shell.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "openUrl");
    // The file address goes first: if it were opened it would be noted before the web address, and
    // the list could not come to equal the single entry expected. The handler for file is
    // registered so that such an opening would be seen here and not reach the desktop.
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'http_redirection', browser: 'default', http_uri: 'file:///etc/hosts'});"
                       "wzBridge.mesg({mesg_type: 'http_redirection', browser: 'default', http_uri: 'https://10.0.0.9/doc'})"));
    QTRY_COMPARE_WITH_TIMEOUT(m_opened, QStringList{QStringLiteral("https://10.0.0.9/doc")}, 10000);
    // Gives these schemes back to the desktop's own handling, as the registrations would outlast
    // this test.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));

    TabWidget *tabs = m_window->get_tab_widget();
    const int before = tabs->count();
    const QString target = server() + QStringLiteral("/main.php?tab=new");
    // Again the refused address goes first, so one added tab that ends up at the target shows that
    // the file address got none.
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'http_redirection', browser: '', http_uri: 'file:///etc/hosts'});"
                       "wzBridge.mesg({mesg_type: 'http_redirection', browser: '', http_uri: '%1'})").arg(target));
    QTRY_COMPARE_WITH_TIMEOUT(tabs->count(), before + 1, 10000);
    WebView *opened = tabs->view_at(tabs->count() - 1);
    QVERIFY(opened);
    QTRY_COMPARE_WITH_TIMEOUT(opened->url().toString(), target, 10000);
    // The new tab may have become the current one. sessionWindows expects the current tab of this
    // window to be the page's own, so it is put back.
    tabs->setCurrentWidget(m_view);
}

void TestPageDownloadsEndToEnd::sessionWindows()
{
    // A second window with a tab of the same session, one of another, one without a view.
    MainWindow *other = BrowserApplication::instance()->newMainWindow(false);
    other->setConnection(false);
    other->setGeometry(1040, 30, 800, 600);
    other->show();
    QVERIFY(QTest::qWaitForWindowExposed(other));
    TabWidget *tabs = other->get_tab_widget();
    TabOptions foreignSession;
    foreignSession.session_id = QStringLiteral("zz9y8x7w6v5u4t3s2r1q0p9o8n");
    WebView *foreign = tabs->createTab(foreignSession);
    TabOptions linkedSession;
    linkedSession.session_id = m_session;
    WebView *linked = tabs->createTab(linkedSession);
    QVERIFY(linked);
    const int linkedTab = tabs->indexOf(linked);
    // The tab of the other session is made current on purpose; otherwise the later check that the
    // linked tab becomes current could pass without any change.
    tabs->setCurrentIndex(tabs->indexOf(foreign));

    // Activation goes through the window system and takes time, so it is waited for before the
    // page asks about the windows.
    m_window->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isActiveWindow(), 5000);
    // Window ids are positions in this list, so they hold only while no window is opened or
    // closed. Both windows must exist before it is read.
    const QList<MainWindow *> windows = BrowserApplication::instance()->getWindows();
    const int mine = int(windows.indexOf(m_window));
    const int theirs = int(windows.indexOf(other));
    QVERIFY(mine >= 0 && theirs >= 0);

    run(QStringLiteral("wzBridge.mesg({mesg_type: 'active_session_windows'})"));
    QTRY_COMPARE_WITH_TIMEOUT(received(QStringLiteral("active_session_windows")).size(), 1, 10000);
    QJsonArray expected;
    const QJsonObject controller{{"is_controller", true},
                                 {"window_id", mine},
                                 {"tab_id", m_window->get_tab_widget()->currentIndex()},
                                 {"session_id", m_session}};
    // The linked tab is reported although it is not the current one in its window. The tab of the
    // other session may not appear at all, since the complete array is compared.
    const QJsonObject slave{{"is_controller", false}, {"window_id", theirs}, {"tab_id", linkedTab},
                            {"session_id", m_session}};
    // The answer follows the order of the window list, which is not fixed here, so the expected
    // array is put together by the positions found.
    expected = mine < theirs ? QJsonArray{controller, slave} : QJsonArray{slave, controller};
    QCOMPARE(received(QStringLiteral("active_session_windows")).first().value(QStringLiteral("windows")).toArray(),
             expected);

    // The page loads an address into the linked tab, which becomes current.
    const QString target = server() + QStringLiteral("/main.php?view=2");
    // Watching begins before the message is sent, so that a load which starts at once is not
    // missed.
    QSignalSpy started(linked, &QWebEngineView::loadStarted);
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'set_url_to_window', url: '%1', session_id: '%2', "
                       "window_id: %3, tab_id: %4})")
            .arg(target, m_session)
            .arg(theirs)
            .arg(linkedTab));
    QTRY_COMPARE_WITH_TIMEOUT(tabs->currentIndex(), linkedTab, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(started.count() > 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(linked->url().toString(), target, 10000);

    // Another session's tab is refused: it stays on its page.
    QVERIFY(foreign && foreign != linked);
    const QUrl before = foreign->url();
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'set_url_to_window', url: '%1', session_id: '%2', "
                       "window_id: %3, tab_id: %4})")
            .arg(target, m_session)
            .arg(theirs)
            .arg(tabs->indexOf(foreign)));
    // Here the expected result is that nothing changes, which gives no event to wait for, so a
    // fixed pause leaves time for a wrong load to begin. setUrlRefusals waits for the log line
    // instead.
    QTest::qWait(300);
    QCOMPARE(foreign->url(), before);
    QCOMPARE(tabs->currentIndex(), linkedTab);
    // The window stays open and the three pointers are kept for the refusal rows.
    m_other = other;
    m_linked = linked;
    m_foreign = foreign;
}

void TestPageDownloadsEndToEnd::setUrlRefusals_data()
{
    // Windows and tabs are given as words because their numbers depend on the window list and the
    // tab order; each row looks them up when it runs.
    QTest::addColumn<QString>("window"); // "theirs", "mine" or a number
    QTest::addColumn<QString>("tab");    // "linked", "foreign", "past" or a number
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("line");
    // The same text as m_session. If the two differed, the rows meant to fail for another reason
    // would be refused for their session first or instead.
    const QString s = QStringLiteral("p9d2k7m4x1v8b3n6q0w5e2r7t4");
    QTest::newRow("window -2") << "-2" << "linked" << s << "/main.php" << "window id > to list size";
    // With two windows the valid ids are 0 and 1, so 2 is the first one past the end. The test
    // checks that there are two, since a third would make this id valid.
    QTest::newRow("window past the list") << "2" << "linked" << s << "/main.php" << "window id > to list size";
    QTest::newRow("tab past the last") << "theirs" << "past" << s << "/main.php" << "webview is null";
    QTest::newRow("another session's tab") << "theirs" << "foreign" << s << "/main.php" << "session is not the same";
    // The reverse of the row before: there the tab belongs to another session, here the message
    // names another one. Both mismatches give the same line.
    QTest::newRow("another session's id") << "theirs" << "linked" << "zz9y8x7w6v5u4t3s2r1q0p9o8n" << "/main.php"
                                          << "session is not the same";
    QTest::newRow("no url") << "theirs" << "linked" << s << "" << "url parameters is null";
    QTest::newRow("file url") << "theirs" << "linked" << s << "file:///etc/hosts" << "url refused";
}

void TestPageDownloadsEndToEnd::setUrlRefusals()
{
    QFETCH(QString, window);
    QFETCH(QString, tab);
    QFETCH(QString, session);
    QFETCH(QString, url);
    QFETCH(QString, line);
    QVERIFY(m_other && m_linked && m_foreign);
    const QList<MainWindow *> windows = BrowserApplication::instance()->getWindows();
    QCOMPARE(windows.size(), 2);
    const int w = window == QLatin1String("theirs") ? int(windows.indexOf(m_other)) : window.toInt();
    TabWidget *tabs = m_other->get_tab_widget();
    // The word past falls to the last case, the number of tabs, which is one more than the last
    // valid index.
    const int t = tab == QLatin1String("linked")    ? tabs->indexOf(m_linked)
                  : tab == QLatin1String("foreign") ? tabs->indexOf(m_foreign)
                                                    : tabs->count();
    // Only a path is completed with the recorder's address. The empty text and the file address
    // must arrive unchanged, as they are what their rows test.
    if (url.startsWith(QLatin1Char('/')))
        url = server() + url;
    const QUrl linkedBefore = m_linked->url();
    const QUrl foreignBefore = m_foreign->url();
    const int current = tabs->currentIndex();
    LogCapture log;
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'set_url_to_window', url: '%1', session_id: '%2', "
                       "window_id: %3, tab_id: %4})")
            .arg(url, session)
            .arg(w)
            .arg(t));
    const QString expected = QStringLiteral("[WARN] JSInterface :: MESG value (jsonobject) :: set_url_to_window :: ") + line;
    QTRY_VERIFY_WITH_TIMEOUT(log.texts().contains(expected), 5000);
    // The log line shows that the message has been handled, so the state can be compared without a
    // pause: neither tab has loaded anything and the current tab is the same.
    QCOMPARE(m_linked->url(), linkedBefore);
    QCOMPARE(m_foreign->url(), foreignBefore);
    QCOMPARE(tabs->currentIndex(), current);
}

int main(int argc, char **argv)
{
    // Has to be set before the application object is made, because Qt reads it while starting up.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    // The application gets an argument list with just a name, and the real one goes to the test
    // runner, so test options are not read by the application. Qt keeps references to the count
    // and the list, so all three variables must live as long as the application does.
    char name[] = "tst_pagedl_e2e";
    char *args[] = {name, nullptr};
    int count = 1;
    BrowserApplication application(count, args);
    TestPageDownloadsEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagedl_e2e.moc"
