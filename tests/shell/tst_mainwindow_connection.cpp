/*
 * Drives a real main window against a local recorder simulator and checks what reaches the window,
 * the stored settings, the log and the server. Before each data row a fresh simulator gets its web
 * pages and workspace store, and only then starts. Tests that need a session first adjust the
 * simulated page's settings, then open a window through the shared helper, which returns once the
 * session is announced. Dialogs are answered by a scripted prompter or by a repeating timer,
 * because the calls that open them return only after the answer.
 */
#include "../support/logcapture.h"
#include "browserapplication.h"
#include "korvanesim.h"
#include "mainwindow.h"
#include "settings.h"
#include "textcipher.h"
#include "simwebpages.h"
#include "simworkspace.h"
#include "tabwidget.h"
#include "testworkspaceprompter.h"
#include "webview.h"

#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

// A main window opening the recorder's pages and answering their sessions.
class TestMainWindowConnection : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void appProtectionDropped();
    void changeLocation_data();
    void changeLocation();
    void migration();
    void saveWorkspace_data();
    void saveWorkspace();
    void registerFavourite_data();
    void registerFavourite();
    void pinGuard_data();
    void pinGuard();

private:
    // Callers append paths that begin with a slash, so this address must not end in one.
    QString server() const { return m_sim->httpUrl().toString(QUrl::StripTrailingSlash); }
    // The key under which the tests look up a session's workspace autoload: server address, a
    // hyphen, then the login. The migration test's old keys have the same shape.
    QString scope() const { return server() + QStringLiteral("-") + m_pages->settings().userLogin; }
    // A window with one server tab whose session is known.
    MainWindow *sessionWindow();

    // m_pages is built on a reference to this simulator, so it has to be destroyed first;
    // cleanup() resets them in that order, and the declaration order gives the same at
    // destruction.
    std::unique_ptr<KorvaneSim> m_sim;
    std::unique_ptr<SimWebPages> m_pages;
    SimWorkspace m_store;
};

// Qt Test runs this before every data row, so request counts and saved workspaces start from
// nothing each time. The store is a plain member that outlives the rows, hence its reset. Pages
// and store are attached before start(), so that the first request already finds them.
void TestMainWindowConnection::init()
{
    m_sim = std::make_unique<KorvaneSim>();
    m_pages = std::make_unique<SimWebPages>(*m_sim);
    m_store.reset();
    m_store.install(*m_sim);
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
}

// The windows must be gone before the server they talk to is torn down, so the application's own
// window list is polled until it is empty.
void TestMainWindowConnection::cleanup()
{
    QApplication::closeAllWindows();
    QTRY_VERIFY(BrowserApplication::instance()->getWindows().isEmpty());
    m_pages.reset();
    m_sim.reset();
}

// Returns null when no session is announced within ten seconds, so callers check the result before
// using it. Page settings have to be changed before this call, since the session is set up from
// the page loaded here. The window stays open for the test, and cleanup() closes it.
MainWindow *TestMainWindowConnection::sessionWindow()
{
    MainWindow *window = BrowserApplication::instance()->newMainWindow(false);
    window->setConnection(false);
    window->show();
    window->connection(server(), server() + QStringLiteral("/index.php"), false);
    WebView *view = window->get_tab_widget()->current_web_view();
    // A spy records only what is emitted after its construction, so it is attached before wait()
    // runs the event loop that lets the page load.
    QSignalSpy ready(view, &WebView::sessionReady);
    return ready.wait(10000) ? window : nullptr;
}

// Asks for a connection with a VPN domain and app protection on. The log must show the flag
// arriving as 1, exactly once, while the view ends up with protection off and the domain kept: the
// request is received and then dropped, and the domain does not go with it.
void TestMainWindowConnection::appProtectionDropped()
{
    LogCapture log;
    MainWindow *window = BrowserApplication::instance()->newMainWindow(false);
    window->setConnection(false);
    window->show();
    window->connection(server(), server() + QStringLiteral("/index.php"), false, QStringLiteral("site.vpn"), true);
    WebView *view = window->get_tab_widget()->current_web_view();
    QVERIFY(view);
    QVERIFY(!view->get_app_protection());
    QCOMPARE(view->get_vpn_domain(), QStringLiteral("site.vpn"));
    QCOMPARE(log.count(QStringLiteral("[INFO] Main Window :: connection :: app protection  1")), 1);
}

void TestMainWindowConnection::changeLocation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // relative to the server, or absolute
    QTest::newRow("path and query of the server") << "/main.php?section=playback" << "/main.php?section=playback";
    QTest::newRow("engine page unchanged") << "chrome://gpu" << "chrome://gpu/";
    // The recorder answers its root with its landing page.
    QTest::newRow("empty line: the server") << "" << "/index.php";
}

void TestMainWindowConnection::changeLocation()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    MainWindow *window = sessionWindow();
    QVERIFY(window);
    WebView *view = window->get_tab_widget()->current_web_view();
    // The address toolbar may not exist yet in a new window, and the line edit is looked up inside
    // it, so it is loaded on demand.
    if (!window->get_url_toolbar())
        window->load_toolbar();
    QVERIFY(window->get_url_toolbar());
    auto *line = window->get_url_toolbar()->findChild<QLineEdit *>();
    QVERIFY(line);
    line->setText(typed);
    QSignalSpy urls(view, &QWebEngineView::urlChanged);
    window->changeLocation();
    // A typed path is expected on the recorder: "/main.php?section=playback" must end up as the
    // server address followed by that text. Expected values starting with "chrome:" are already
    // absolute and are compared as they stand.
    const QString want = expected.startsWith(QLatin1String("chrome:")) ? expected : server() + expected;
    QTRY_COMPARE_WITH_TIMEOUT(view->url().toString(), want, 10000);
}

void TestMainWindowConnection::migration()
{
    // Favourites of user "operateur" and of "ops-operateur", both moved from an
    // old address; only the one whose login is the session's whole login migrates.
    const QString oldOwn = QStringLiteral("https://10.0.0.1:443-operateur");
    // This key also ends in "-operateur", so matching on the end of the key alone would wrongly
    // claim it for the session's user.
    const QString oldOther = QStringLiteral("https://10.0.0.2:443-ops-operateur");
    {
        // The three favourites share one server address, and "Site" and "Ici" share the login too,
        // so only the label tells them apart. "Site" carries the old key that must migrate,
        // "Autre" the look-alike, and "Ici" the session's current key.
        Settings settings;
        settings.add_favoris(QStringLiteral("Site"), QStringLiteral("127.0.0.1"), QStringLiteral("operateur"),
                             server(), QString());
        settings.add_favoris(QStringLiteral("Autre"), QStringLiteral("127.0.0.1"), QStringLiteral("ops-operateur"),
                             server(), QString());
        settings.add_favoris(QStringLiteral("Ici"), QStringLiteral("127.0.0.1"), QStringLiteral("operateur"),
                             server(), QString());
        const QStringList keys = settings.get_favoris_keys();
        // Holds only if no favourites were stored beforehand and entries with the same address and
        // login are not merged.
        QCOMPARE(keys.size(), 3);
        for (const QString &key : keys) {
            const QString login = settings.get_favoris(key).login;
            const QString label = settings.get_favoris(key).label;
            if (label == QLatin1String("Site"))
                settings.set_serv_migrate_from(key, oldOwn);
            else if (label == QLatin1String("Autre"))
                settings.set_serv_migrate_from(key, oldOther);
            else
                settings.set_serv_migrate_from(key, scope());
            Q_UNUSED(login);
        }
        settings.set_workspace_autoload(oldOwn, 1);
        settings.set_workspace_autoload(oldOther, 1);
    }

    QVERIFY(sessionWindow());
    Settings settings;
    // The autoload value 1 stored under the old key must now be found under the session's key. A
    // migrated favourite loses its "migrate from" mark; the other two keep theirs, including the
    // one whose mark already equals the current key.
    QCOMPARE(settings.get_workspace_autoload(scope()), 1);
    for (const QString &key : settings.get_favoris_keys()) {
        const QString label = settings.get_favoris(key).label;
        if (label == QLatin1String("Site"))
            QVERIFY(settings.get_serv_migrate_from(key).isEmpty());
        else if (label == QLatin1String("Autre"))
            QCOMPARE(settings.get_serv_migrate_from(key), oldOther);
        else
            QCOMPARE(settings.get_serv_migrate_from(key), scope());
    }
}

void TestMainWindowConnection::saveWorkspace_data()
{
    QTest::addColumn<int>("autoloadBefore");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("autoloadAfter");
    QTest::newRow("Annuler leaves the setting") << 1 << false << false << 1;
    QTest::newRow("Enregistrer, box ticked") << 0 << true << true << 1;
    QTest::newRow("Enregistrer, box cleared") << 1 << true << false << 0;
}

void TestMainWindowConnection::saveWorkspace()
{
    QFETCH(int, autoloadBefore);
    QFETCH(bool, accept);
    QFETCH(bool, checked);
    QFETCH(int, autoloadAfter);
    MainWindow *window = sessionWindow();
    QVERIFY(window);
    // The stored value decides how the box is first shown: 1 must give "save checked", 0 "save
    // unchecked". The prompter then answers with the row's own choice, so the second row goes from
    // an unticked box to a stored 1.
    Settings().set_workspace_autoload(scope(), autoloadBefore);
    TestWorkspacePrompter prompter;
    prompter.save.accepted = accept;
    prompter.save.checked = checked;

    window->save_userworkspace();
    QCOMPARE(prompter.asked, QStringList{autoloadBefore ? "save checked" : "save unchecked"});
    // Read straight after the call, with no waiting: the setting must be stored by the time
    // save_userworkspace() returns, whereas the upload is only known to be finished when a notice
    // appears.
    QCOMPARE(Settings().get_workspace_autoload(scope()), autoloadAfter);
    if (!accept) {
        // A cancelled save must send nothing, so the event loop gets 300 ms in which a stray
        // request would show up.
        QTest::qWait(300);
        QCOMPARE(m_sim->requestCount(SimWorkspace::path()), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(prompter.notices.size(), 1, 10000);
    QCOMPARE(m_store.saved().size(), 1);
    const SimWorkspace::Saved saved = m_store.saved().first();
    QCOMPARE(saved.key, m_pages->sessions().value(0));
    QCOMPARE(saved.appUuid.size(), 32);
    QVERIFY(saved.appTerminal.contains(QStringLiteral(" - ")));
    // The tab's address is saved relative to the server, without host or port.
    QVERIFY(saved.positionText.contains("\"tabs\":[{\"tab_url\":\"/index.php\"}]"));
}

void TestMainWindowConnection::registerFavourite_data()
{
    QTest::addColumn<QString>("userJsonData");
    QTest::addColumn<QString>("logged");
    QTest::newRow("login and password of the page")
        << "{\"user_login\": \"op\", \"user_pass64\": \"c2VjcmV0\"}" << "login présent / mot de passe présent";
    QTest::newRow("login only") << "{\"user_login\": \"op\"}" << "login présent / mot de passe absent";
    QTest::newRow("not JSON") << "pas du JSON" << "login absent / mot de passe absent";
}

// Each row must reach the server's version query, even the one whose page data is not JSON. What
// differs is the log line, which states only whether login and password are present; the password
// text sent by the page must not appear in it.
void TestMainWindowConnection::registerFavourite()
{
    QFETCH(QString, userJsonData);
    QFETCH(QString, logged);
    SimWebPages::Settings settings = m_pages->settings();
    settings.userJsonData = userJsonData;
    settings.sessionAutoKey.clear(); // no auto key: the page's data or nothing
    m_pages->setSettings(settings);
    MainWindow *window = sessionWindow();
    QVERIFY(window);

    // The registration's own questions that follow the server's answer are closed unanswered.
    QTimer closer;
    // A modal dialog runs its own event loop, in which this timer keeps firing, so a question that
    // would block the test is closed within about 50 ms.
    connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(50);

    // No deployment PIN: straight to the registration, which asks the server.
    LogCapture log;
    window->check_register_favorite();
    QVERIFY(m_sim->waitForRequest(QStringLiteral("/cgi-bin/wzapictrl"), 10000));
    QCOMPARE(m_sim->lastRequest(QStringLiteral("/cgi-bin/wzapictrl"))->value("wzctrl"), QStringLiteral("systemversion"));
    QCOMPARE(log.count(QStringLiteral("[INFO] Main Window :: check_register_favorite  : no pin code")), 1);
    QCOMPARE(log.count(QStringLiteral("identifiants de session reçus (masqués) :: ") + logged), 1);
    QVERIFY(!log.has(QStringLiteral("c2VjcmV0")));
    // Keeps the closer running for the questions that come after the answer, before the window is
    // closed.
    QTest::qWait(500);
}

void TestMainWindowConnection::pinGuard_data()
{
    QTest::addColumn<QString>("typed"); // empty: the PIN box is cancelled
    QTest::addColumn<bool>("registers");
    QTest::addColumn<QString>("error");
    QTest::newRow("right PIN") << "4821" << true << QString();
    // The same digits with a blank after them must be refused, so the typed code is compared
    // untrimmed.
    QTest::newRow("trailing blank") << "4821 " << false
                                    << "Erreur|Code PIN incorrect. Veuillez contacter votre administrateur.";
    QTest::newRow("cancelled") << QString() << false << QString();
}

void TestMainWindowConnection::pinGuard()
{
    QFETCH(QString, typed);
    QFETCH(bool, registers);
    QFETCH(QString, error);
    // The deployment PIN, enciphered as the deployer writes it (relative to the
    // working folder, the test's own home).
    QVERIFY(QDir().mkpath(QStringLiteral("external")));
    {
        // The file object ends with this block, which closes and flushes it before the window
        // looks for a PIN.
        QFile file(QStringLiteral("external/pin.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(TextCipher(TextCipher::deployerKey()).encryptToBase64(QStringLiteral("4821")).toUtf8() + "\n");
    }
    // The page's login data: the registration then starts by asking the server.
    SimWebPages::Settings settings = m_pages->settings();
    settings.userJsonData = QStringLiteral("{\"user_login\": \"op\", \"user_pass64\": \"c2VjcmV0\"}");
    m_pages->setSettings(settings);
    MainWindow *window = sessionWindow();
    QVERIFY(window);

    QString asked;
    QString shown;
    QTimer answer;
    // Handles one dialog per tick. The first input box is the PIN prompt; once its text is
    // recorded, later input boxes fall through to the last branch and are closed. Message boxes
    // are recorded and confirmed. The lambda holds references to the local strings, which are
    // declared before the timer and so outlive it.
    connect(&answer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *input = qobject_cast<QInputDialog *>(modal);
        if (input && asked.isEmpty()) {
            asked = input->windowTitle() + QLatin1Char('|') + input->labelText();
            // A prompt that shows the digits gets this suffix, which makes the comparison with the
            // expected text fail.
            if (input->textEchoMode() != QLineEdit::Password)
                asked += QStringLiteral(" (typed in clear)");
            if (typed.isEmpty()) {
                input->reject();
            } else {
                input->setTextValue(typed);
                // Queued: the error box that may follow needs this timer again.
                QMetaObject::invokeMethod(input, "accept", Qt::QueuedConnection);
            }
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            box->done(QMessageBox::Ok);
        } else if (modal) {
            modal->close(); // the registration's own questions
        }
    });
    // Started before the call below, which blocks on the PIN box until a tick answers it; that is
    // why both strings can be compared right after it returns.
    answer.start(50);

    window->check_register_favorite();
    QCOMPARE(asked, QStringLiteral("Message de securité.|Entrez le code pour confirmer l'ajout d'un favoris."));
    QCOMPARE(shown, error);
    if (registers)
        QVERIFY(m_sim->waitForRequest(QStringLiteral("/cgi-bin/wzapictrl"), 10000));
    else
        QTest::qWait(500);
    // Exactly one query for the right PIN, and none for a wrong or cancelled one after the half
    // second allowed above.
    QCOMPARE(m_sim->requestCount(QStringLiteral("/cgi-bin/wzapictrl")), registers ? 1 : 0);
    QTest::qWait(300);
    // With this file present a PIN is asked for, so it is removed to leave the folder as
    // registerFavourite() expects it.
    QFile::remove(QStringLiteral("external/pin.conf"));
}

int main(int argc, char **argv)
{
    // The application gets an argument list holding only a program name, so options on the real
    // command line go to Qt Test alone. Qt keeps referring to the count and the array, so they are
    // declared before the application and outlive it.
    char name[] = "tst_mainwindow_connection";
    char *args[] = {name, nullptr};
    int count = 1;
    BrowserApplication application(count, args);
    TestMainWindowConnection test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_connection.moc"
