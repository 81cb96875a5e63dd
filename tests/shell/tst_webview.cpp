// Web views against the simulated recorder: the session page and its bridge,
// foreign pages, the session redirect of a background tab, the certificate question.
#include "../support/logcapture.h"
#include "jsinterface.h"
#include "korvanesim.h"
#include "networkaccessmanager.h"
#include "simwebpages.h"
#include "simapplist.h"
#include "http_singleton.h"
#include "../maintenance/testupdateprompter.h"
#include "plugincontroller.h"
#include "testwebcertificateprompter.h"
#include "videoplugin.h"
#include "webpage.h"
#include "webview.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebEngineProfile>

#include <memory>

namespace {

// One tab: an off-the-record profile (no certificate exception or cookie is
// shared between rows), its page and the view bound to the simulated server.
struct Tab
{
    Tab(const QUrl &server, bool need_redirect = false, const QString &session = {}, bool middle = false)
        : profile(new QWebEngineProfile()),
          view(new WebView(need_redirect, session, nullptr, middle))
    {
        view->set_profile(profile.get());
        view->set_server_url(server);
        view->setPage(new WebPage(profile.get(), view.get()));
        view->init_web_channel();
        view->resize(800, 600);
        view->show();
    }
    ~Tab() { view.reset(); }

    bool load(const QUrl &url)
    {
        QSignalSpy finished(view.get(), &QWebEngineView::loadFinished);
        view->load(url);
        return finished.wait(20000);
    }
    QVariant eval(const QString &script)
    {
        // The answer may come after the wait gave up: it lands in shared state, never on this frame.
        auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
        view->page()->runJavaScript(script, 0, [answer](const QVariant &r) {
            answer->second = r;
            answer->first = true;
        });
        for (int i = 0; i < 400 && !answer->first; ++i)
            QTest::qWait(25);
        return answer->second;
    }
    // What the bridge sent the page, as one JSON text.
    QString received() { return eval(QStringLiteral("JSON.stringify(window.wzReceived)")).toString(); }
    // Waits until the page's channel is up (or the time is over).
    bool bridgeUp()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            if (eval(QStringLiteral("typeof window.wzBridge !== 'undefined'")).toBool())
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<WebView> view;
};

QJsonObject positions()
{
    return QJsonObject{{QStringLiteral("mesg_type"), QStringLiteral("video_plugins_position")},
                       {QStringLiteral("event_type"), QStringLiteral("move")}};
}

} // namespace

class TestWebView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sessionTab();
    void foreignPage_data();
    void foreignPage();
    void backgroundTab_data();
    void backgroundTab();
    void urlChange_data();
    void urlChange();
    void login_data();
    void login();
    void certificateQuestion_data();
    void certificateQuestion();
    void recorderUpdateOutlivesTab();

private:
    KorvaneSim m_sim;
    SimAppList m_apps;
    std::unique_ptr<SimWebPages> m_pages;
    TestWebCertificatePrompter m_prompter;
};

void TestWebView::initTestCase()
{
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    m_pages = std::make_unique<SimWebPages>(m_sim);
    m_apps.install(m_sim);
}

void TestWebView::init()
{
    m_sim.clearRequests();
    m_prompter.questions.clear();
    m_prompter.accept = true;
    // What the operator accepted in one test does not carry into the next.
    NetworkAccessManager::acceptedFingerprints().clear();
    WebView::accepted_in_views().clear();
}

void TestWebView::sessionTab()
{
    LogCapture log;
    Tab tab(m_sim.httpsUrl());
    QSignalSpy ready(tab.view.get(), &WebView::sessionReady);
    QVERIFY(tab.load(m_sim.httpsUrl(QStringLiteral("/index.php"))));
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 10000);

    // The session of the page, the server of the view.
    QCOMPARE(tab.view->get_session_id(), m_pages->sessions().last());
    QCOMPARE(tab.view->get_user_login(), QStringLiteral("operateur"));
    QCOMPARE(tab.view->get_server_proto(), QStringLiteral("https"));
    QCOMPARE(tab.view->get_server_address(), QStringLiteral("127.0.0.1"));
    QCOMPARE(tab.view->get_server_port(), QString::number(m_sim.httpsPort()));
    QCOMPARE(tab.view->get_session_auto_key(), QStringLiteral("autokey-0123"));

    // The page reached "JsInterface", and hears what native code sends it.
    QVERIFY(tab.bridgeUp());
    QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("[INFO] JSInterface :: LOG value (string) page ready /index.php")),
                             5000);
    tab.view->get_js_interface()->recv_mesg_from_cpp(positions());
    QTRY_COMPARE_WITH_TIMEOUT(tab.received(), QStringLiteral("[{\"event_type\":\"move\",\"mesg_type\":\"video_plugins_position\"}]"),
                              5000);
    // Objects reach the dispatcher, texts only the log.
    tab.eval(QStringLiteral("window.wzBridge.mesg({mesg_type: 'no_such_type'}); window.wzBridge.mesg('bonjour')"));
    QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("[ERROR] JSInterface :: Unknown type no_such_type")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("[INFO] JSInterface :: MESG value (string) bonjour")), 5000);
    // Nothing in the log carries the session id in clear.
    QVERIFY(!log.text().contains(tab.view->get_session_id()));

    // A second load of the session: the signal stays at one.
    QVERIFY(tab.load(m_sim.httpsUrl(QStringLiteral("/main.php"))));
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("page ready /main.php")) == 1, 10000);
    QCOMPARE(ready.count(), 1);
    QCOMPARE(tab.view->get_session_id(), m_pages->sessions().last());
    // The server's own update check, once a run, on the session's server.
    QCOMPARE(log.matching(QStringLiteral("check for update on :: ")),
             QStringList{QStringLiteral("[INFO] Web View :: loadFinished :: check for update on :: ")
                         + m_sim.httpsUrl(QStringLiteral("/cgi-bin/dadaz")).toString()});
}

void TestWebView::foreignPage_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("same host, other port and scheme") << QStringLiteral("127.0.0.1");
    QTest::newRow("other host") << QStringLiteral("localhost");
}

void TestWebView::foreignPage()
{
    QFETCH(QString, host);
    LogCapture log;
    Tab tab(m_sim.httpsUrl());
    QSignalSpy ready(tab.view.get(), &WebView::sessionReady);
    QVERIFY(tab.load(m_sim.httpsUrl(QStringLiteral("/index.php"))));
    QVERIFY(tab.bridgeUp());
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 10000);
    const QString session = tab.view->get_session_id();

    // The page goes elsewhere: same channel, same object, but no answer.
    QUrl foreign = m_sim.httpUrl(QStringLiteral("/index.php"));
    foreign.setHost(host);
    QVERIFY(tab.load(foreign));
    QVERIFY(tab.bridgeUp());
    QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("[WARN] JSInterface :: log :: page outside the server, ignored")),
                             5000);
    QVERIFY(!log.has(QStringLiteral("page ready ") + foreign.path()) || log.count(QStringLiteral("page ready")) == 1);
    tab.view->get_js_interface()->recv_mesg_from_cpp(positions());
    tab.eval(QStringLiteral("window.wzBridge.mesg({mesg_type: 'no_such_type'})"));
    QTest::qWait(300);
    QCOMPARE(tab.received(), QStringLiteral("[]"));
    QVERIFY(!log.has(QStringLiteral("Unknown type no_such_type")));

    // Its globals are not the session's: the view keeps the server's session.
    QCOMPARE(tab.view->get_session_id(), session);
    QCOMPARE(tab.view->get_server_port(), QString::number(m_sim.httpsPort()));
    QCOMPARE(ready.count(), 1);
}

void TestWebView::backgroundTab_data()
{
    QTest::addColumn<bool>("sameServer");
    QTest::newRow("the session's server") << true;
    QTest::newRow("another server") << false;
}

void TestWebView::backgroundTab()
{
    QFETCH(bool, sameServer);
    const QString session = m_pages->openSession();
    // Base64 of the target holds a "+": it must reach the server encoded.
    const QString target = QStringLiteral("/main.php?x=~~~");
    const QUrl server = m_sim.httpsUrl();
    QUrl first = sameServer ? m_sim.httpsUrl(QStringLiteral("/main.php")) : m_sim.httpUrl(QStringLiteral("/main.php"));
    first.setQuery(QStringLiteral("x=~~~"));

    LogCapture log;
    Tab tab(server, true, session, true);
    QSignalSpy ready(tab.view.get(), &WebView::sessionReady);
    QSignalSpy started(tab.view.get(), &QWebEngineView::loadStarted);
    QSignalSpy finished(tab.view.get(), &QWebEngineView::loadFinished);
    tab.view->load(first);
    if (sameServer) {
        QVERIFY(m_sim.waitForRequest(SimWebPages::redirectPath(), 20000));
        const SimRequest r = *m_sim.lastRequest(SimWebPages::redirectPath());
        QCOMPARE(r.queryItems().value(QStringLiteral("PHPSESSID")), session);
        QCOMPARE(QByteArray::fromBase64(r.queryItems().value(QStringLiteral("REDIRECTION")).toLatin1()),
                 target.toUtf8());
        QCOMPARE(r.notes.value(QStringLiteral("redirect_accepted")).toBool(), true);
        // The target page belongs to the session through the cookie the redirect set.
        QTRY_VERIFY2_WITH_TIMEOUT(ready.count() == 1, qPrintable(log.matching(QStringLiteral("Web ")).join('\n')),
                                  20000);
        QCOMPARE(tab.view->get_session_id(), session);
        QCOMPARE(tab.view->url().path(), QStringLiteral("/main.php"));
        QCOMPARE(m_sim.requestCount(SimWebPages::redirectPath()), 1);
        // The redirect is a load of its own, started once the first page ended: the
        // first page's end (which may come when its page is already drawn) is never
        // taken for the session page's.
        QCOMPARE(started.count(), 2);
        QCOMPARE(finished.count(), 2);
    } else {
        QVERIFY(m_sim.waitForRequest(QStringLiteral("/main.php"), 20000));
        QTest::qWait(500);
        // Loaded as it is: the session id went nowhere.
        QCOMPARE(m_sim.requestCount(SimWebPages::redirectPath()), 0);
        for (const SimRequest &r : m_sim.requests())
            QVERIFY(!r.target.contains(session.toLatin1()) && !r.header("Cookie").contains(session.toLatin1()));
        QCOMPARE(ready.count(), 0);
    }
}

void TestWebView::certificateQuestion_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("acceptedBefore"); // in another view, for this server
    QTest::newRow("accepted") << true << false;
    QTest::newRow("refused") << false << false;
    QTest::newRow("accepted in another view for this server: no question") << false << true;
}

void TestWebView::certificateQuestion()
{
    QFETCH(bool, accept);
    QFETCH(bool, acceptedBefore);
    LogCapture log;
    m_prompter.accept = accept;
    const QSslCertificate served = m_sim.pki()->certificate(TestPki::Kind::IpServer);
    if (acceptedBefore) {
        m_prompter.accept = true;
        Tab first(m_sim.httpsUrl());
        first.load(m_sim.httpsUrl(QStringLiteral("/index.php")));
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("page ready /index.php")), 20000);
        QCOMPARE(m_prompter.questions.size(), 1);
        // The view's acceptance reaches the program's own requests to this server, and no other port.
        QVERIFY(NetworkAccessManager::hasAcceptedCertificate(m_sim.httpsUrl()));
        QUrl other = m_sim.httpsUrl();
        other.setPort(other.port() + 1);
        QVERIFY(!NetworkAccessManager::hasAcceptedCertificate(other));
        m_prompter.questions.clear();
        m_prompter.accept = accept;
        log.clear();
    }
    Tab tab(m_sim.httpsUrl());
    // Escapes in the address stay as they are in the log lines of the question.
    QUrl page = m_sim.httpsUrl(QStringLiteral("/index.php"));
    page.setQuery(QStringLiteral("from=%2Fmain.php%3Fa%3D1"), QUrl::StrictMode);
    tab.load(page);
    if (acceptedBefore) {
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("page ready /index.php")), 20000);
        QVERIFY(m_prompter.questions.isEmpty());
        return;
    }

    // The test authority is unknown to the engine: the danger question, once.
    QTRY_COMPARE_WITH_TIMEOUT(m_prompter.questions.size(), 1, 10000);
    const WebCertificatePrompter::Question q = m_prompter.questions.first();
    QVERIFY(q.danger);
    QCOMPARE(q.title, QStringLiteral("[DANGER] Connexion non sécurisée"));
    QVERIFY(q.text.endsWith(QStringLiteral("L'autorité de certification n'est pas reconnue.")));
    QCOMPARE(q.acceptText, QStringLiteral("J'accepte le risque (déconseillé)"));
    QCOMPARE(q.rejectText, QStringLiteral("Refuser (recommandé)"));
    for (const QString &who : {QStringLiteral("Web page"), QStringLiteral("Web view")}) {
        const QStringList lines = log.matching(QStringLiteral("[INFO] %1 :: handleCertificateError :: url=").arg(who));
        QVERIFY2(!lines.isEmpty(), qPrintable(who));
        QVERIFY2(lines.first().contains(QStringLiteral("from=%2Fmain.php%3Fa%3D1 :: type=-202 :: desc=")),
                 qPrintable(lines.first()));
    }
    const QString fingerprint = QString::fromLatin1(served.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
    QVERIFY2(q.detailedText.contains(fingerprint), qPrintable(q.detailedText));

    if (accept) {
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("page ready /index.php")), 20000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(tab.eval(QStringLiteral("document.title")).toString(),
                                  QStringLiteral("Connexion bloquée"), 10000);
        const QString body = tab.eval(QStringLiteral("document.body.innerText")).toString();
        QVERIFY(body.contains(QStringLiteral("La connexion à cette ressource a été bloquée.")));
        QVERIFY(body.contains(QStringLiteral("127.0.0.1")));
        QCOMPARE(m_sim.requestCount(QStringLiteral("/index.php")), 0);
    }
    QCOMPARE(m_prompter.questions.size(), 1);
}

void TestWebView::urlChange_data()
{
    QTest::addColumn<QString>("next"); // relative to the page's own address
    QTest::addColumn<bool>("kept");
    QTest::newRow("lone hash") << "#" << true;
    QTest::newRow("fragment") << "#live" << false;
    QTest::newRow("synchronised playback") << "/main.php?section=playback&msync=1" << true;
    QTest::newRow("playback") << "/main.php?section=playback" << false;
    QTest::newRow("other page") << "/index.php" << false;
}

void TestWebView::urlChange()
{
    QFETCH(QString, next);
    QFETCH(bool, kept);
    Tab tab(m_sim.httpsUrl());
    QVERIFY(tab.load(m_sim.httpsUrl(QStringLiteral("/main.php"))));
    auto *overlay = new VideoPlugin(QStringLiteral("h264"), QStringLiteral("127.0.0.1"), QStringLiteral("https"),
                                    QStringLiteral("/video?id=1"), 1, 90, 160, 0, 0, 443);
    overlay->create_and_set_display(nullptr, QRect(0, 0, 800, 600), false);
    tab.view->get_plugin_controller()->add_video_plugin(1, overlay);

    const QString current = tab.view->url().toString();
    const QUrl target = next.startsWith(QLatin1Char('#')) ? QUrl(current + next) : m_sim.httpsUrl(next);
    emit tab.view->urlChanged(target);
    QCOMPARE(tab.view->get_plugin_controller()->video_plugin_count(), kept ? 1 : 0);
}

void TestWebView::login_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("heading");
    QTest::newRow("right password") << "secret" << true << "Administration";
    QTest::newRow("cancelled") << "secret" << false << "401 Authentification requise";
}

void TestWebView::login()
{
    QFETCH(QString, password);
    QFETCH(bool, accept);
    QFETCH(QString, heading);
    Tab tab(m_sim.httpsUrl());
    QString info;
    // Answers the login form as the user would.
    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, this, [&]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("PasswordDialog"))
            return;
        answer.stop();
        info = dialog->findChild<QLabel *>(QStringLiteral("m_infoLabel"))->text();
        dialog->findChild<QLineEdit *>(QStringLiteral("m_userNameLineEdit"))->setText(QStringLiteral("admin"));
        dialog->findChild<QLineEdit *>(QStringLiteral("m_passwordLineEdit"))->setText(password);
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    answer.start();
    QVERIFY(tab.load(m_sim.httpsUrl(QStringLiteral("/auth/index.php"))));
    QTRY_COMPARE_WITH_TIMEOUT(tab.eval(QStringLiteral("document.querySelector('h1') ? document.querySelector('h1').innerText : ''")).toString(),
                              heading, 10000);
    QVERIFY2(info.startsWith(QStringLiteral("Enter username and password for \"Korvane\" at https://127.0.0.1:")),
             qPrintable(info));
}

// The server offers a newer client: the page's own handling goes on before
// the question, and closing the tab while it is open ends nothing badly.
void TestWebView::recorderUpdateOutlivesTab()
{
    QJsonObject entry{{"name", "lumora-3.6.0_22LTS.deb"}, {"arch", "linux/64"}, {"sha256", "ab"},
                      {"download_link", "/files/lumora.deb"}};
    m_apps.setEntries(QJsonObject{{"1", entry}});
    Http_singleton::instance()->set_update_available(false);
    // The recorder's certificate comes from the simulator's authority.
    Http_singleton::set_maker_ca_file(m_sim.pki()->certificatePath(TestPki::Kind::Ca));
    auto tab = std::make_unique<Tab>(m_sim.httpsUrl());
    QSignalSpy ready(tab->view.get(), &WebView::sessionReady);
    TestUpdatePrompter prompter;
    prompter.answerYes = false;
    bool readyBeforeQuestion = false;
    prompter.onAsk = [&] {
        readyBeforeQuestion = ready.count() == 1;
        tab.reset();
    };
    tab->view->load(m_sim.httpsUrl(QStringLiteral("/index.php")));
    QTRY_COMPARE_WITH_TIMEOUT(prompter.questions.size(), 1, 15000);
    QVERIFY(readyBeforeQuestion);
    QVERIFY(!tab);
    QVERIFY(prompter.saves.isEmpty());
    m_apps.reset();
    Http_singleton::set_maker_ca_file(QString());
}

QTEST_MAIN(TestWebView)
#include "tst_webview.moc"
