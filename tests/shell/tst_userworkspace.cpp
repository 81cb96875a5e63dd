/*
 * Checks how a workspace is turned into records, JSON and a form body, and how the worker that
 * posts it reports the outcome. The first tests call the static helpers with fixed addresses and
 * need no server: they decide which tabs belong to a server, shorten their addresses and build the
 * window records. The later ones start a simulated recorder on a local port, send a save request
 * and wait for the single notice that ends it. The prompter is never handed to the worker, yet
 * receives its notices, so it is created before the request is sent. Requests and replies travel
 * through the event loop, which is why results are awaited rather than read at once.
 */
#include "jsonparser.h"
#include "korvanesim.h"
#include "simworkspace.h"
#include "testworkspaceprompter.h"
#include "userworkspace.h"
#include "userworkspace_tab.h"
#include "userworkspace_utility.h"
#include "userworkspace_window.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

// What a workspace save puts on the wire and how its reply is shown, against
// the simulated recorder's workspace store.
class TestUserWorkspace : public QObject
{
    Q_OBJECT
private slots:
    void belongs_data();
    void belongs();
    void tabUrl_data();
    void tabUrl();
    void windowRecord();
    void body();
    void save_data();
    void save();
    void unreachableServer();
    void replacedWorkerShowsNothing();
};

void TestUserWorkspace::belongs_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("expected");
    QTest::newRow("same port") << "https://h:8443" << "https://h:8443/index.php" << true;
    QTest::newRow("other port") << "https://h:8443" << "https://h:9443/index.php" << false;
    QTest::newRow("other scheme") << "https://h:8443" << "http://h:8443/index.php" << false;
    QTest::newRow("other host") << "https://h:8443" << "https://g:8443/index.php" << false;
    // A server on its scheme's default port is matched more loosely: 8443 against 9443 fails
    // above, but 443 against 9443 on the same host passes.
    QTest::newRow("server on 443, any port") << "https://h:443" << "https://h:9443/x" << true;
    // QUrl reports port -1 for an address without one, so a strict comparison of 80 with the tab's
    // port would fail here.
    QTest::newRow("server on 80, no port") << "http://h:80" << "http://h/x" << true;
    QTest::newRow("no server") << "" << "https://h:8443/x" << false;
    // Two empty addresses are equal, yet the answer must be false; otherwise start pages would be
    // saved as tabs when no server is set.
    QTest::newRow("no server, empty tab") << "" << "" << false;
}

void TestUserWorkspace::belongs()
{
    QFETCH(QString, server);
    QFETCH(QString, tab);
    QFETCH(bool, expected);
    QCOMPARE(UserWorkspace_utility::tab_belongs(QUrl(server), QUrl(tab)), expected);
}

void TestUserWorkspace::tabUrl_data()
{
    QTest::addColumn<QUrl>("tab");
    QTest::addColumn<QString>("expected");
    // The result is percent-encoded while the separators ? = & keep their meaning, as the rows
    // below show: the blank becomes %20, and the letter é its two UTF-8 bytes, %C3%A9.
    QTest::newRow("query with a blank") << QUrl("https://h:8443/index.php?a=b c") << "/index.php?a=b%20c";
    QTest::newRow("path only") << QUrl("https://h:8443/main.php") << "/main.php";
    QTest::newRow("fields stay fields")
        << QUrl("https://h:8443/main.php?section=live&cam=2") << "/main.php?section=live&cam=2";
    QTest::newRow("non-ASCII") << QUrl("https://h:8443/caméra.php") << "/cam%C3%A9ra.php";
    // A fragment changes the form of the result: scheme, host and port stay, and the # is written
    // as %23.
    QTest::newRow("fragment keeps the whole address")
        << QUrl("https://h:8443/main.php?a=1#top") << "https://h:8443/main.php?a=1%23top";
}

void TestUserWorkspace::tabUrl()
{
    QFETCH(QUrl, tab);
    QFETCH(QString, expected);
    QCOMPARE(UserWorkspace_utility::relative_tab_url(tab), expected);
}

void TestUserWorkspace::windowRecord()
{
    const QUrl server("https://h:8443");
    // A window whose only tab is the start page carries no tab.
    std::unique_ptr<UserWorkspace_Window> alone(
        UserWorkspace_utility::window_record(0, QRect(10, 20, 800, 600), false, {QUrl()}, server));
    QCOMPARE(alone->get_tabs().size(), 0);

    // Every tab of the server, in tab order; panels and other servers left out.
    const QList<QUrl> tabs{QUrl(), QUrl("https://h:8443/index.php"), QUrl("https://g:8443/x.php"), QUrl(),
                           QUrl("https://h:8443/main.php?section=live")};
    auto *window = UserWorkspace_utility::window_record(1, QRect(-5, 0, 1920, 1040), true, tabs, server);
    QStringList kept;
    for (const UserWorkspace_Tab *tab : window->get_tabs())
        kept << QString::number(tab->get_tab_id()) + QLatin1Char(' ') + tab->get_tab_url();
    // The tab id is the position in the full list, not among the kept tabs, so the second kept tab
    // has id 4 rather than 2.
    QCOMPARE(kept, (QStringList{"1 /index.php", "4 /main.php?section=live"}));

    UserWorkspace workspace(QString(), QString(), 2);
    // release() ends the unique_ptr's ownership, so the record is not deleted a second time by it.
    // The other window is passed as a plain pointer.
    workspace.add_window(alone.release());
    workspace.add_window(window);
    JSONparser parser;
    // The comparison is on the exact text, so key order counts: keys are in alphabetical order.
    // The window without tabs has a tab_count of 0 and no "tabs" key, and the tab ids are not
    // written.
    QCOMPARE(parser.create_user_workspace_json(&workspace),
             QStringLiteral("{\"app_id\":\"\",\"user_name\":\"\",\"window_count\":2,\"windows\":["
                            "{\"maximized\":0,\"position\":[10,20,800,600],\"tab_count\":0,\"window_id\":0},"
                            "{\"maximized\":1,\"position\":[-5,0,1920,1040],\"tab_count\":2,\"tabs\":["
                            "{\"tab_url\":\"/index.php\"},{\"tab_url\":\"/main.php?section=live\"}],"
                            "\"window_id\":1}]}"));
}

void TestUserWorkspace::body()
{
    // Outside texts stay inside their field.
    const QString position = QStringLiteral("{\"a\":\"é?\"}");
    const QByteArray body = UserWorkspace_utility::save_body(
        QStringLiteral("s&wzctrl=delete"), QStringLiteral("0123abcd"), QStringLiteral("Debian 12 - poste+1"),
        position, QStringLiteral("site.vpn"));
    const QMap<QString, QString> form = SimRequest::decodeForm(body);
    // QMap returns its keys sorted, so this checks which fields exist and not their order on the
    // wire; the startsWith check below covers the order.
    QCOMPARE(form.keys(), (QStringList{"app_position", "app_terminal", "app_uuid", "key", "wzctrl", "wzvpndomain"}));
    QCOMPARE(form.value("key"), QStringLiteral("s&wzctrl=delete"));
    QCOMPARE(form.value("wzctrl"), QStringLiteral("save"));
    QCOMPARE(form.value("app_terminal"), QStringLiteral("Debian 12 - poste+1"));
    QCOMPARE(form.value("app_position"), QString::fromLatin1(position.toUtf8().toBase64(QByteArray::Base64UrlEncoding)));
    QVERIFY(form.value("app_position").endsWith(QLatin1Char('=')));
    QVERIFY(body.startsWith("key=s%26wzctrl%3Ddelete&wzctrl=save&app_uuid=0123abcd&app_terminal="));
    // Without a domain the field is left out altogether rather than sent empty.
    QVERIFY(!UserWorkspace_utility::save_body("k", "u", "t", "{}", QString()).contains("wzvpndomain"));
}

void TestUserWorkspace::save_data()
{
    QTest::addColumn<int>("returnCode");
    QTest::addColumn<QString>("message");
    // When not empty, these bytes replace the simulated store's answer. The return code and
    // message then play no part, and nothing can be stored.
    QTest::addColumn<QByteArray>("rawReply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("informative");
    QTest::addColumn<int>("stored");
    QTest::newRow("saved") << 0 << QString() << QByteArray() << QString() << "Espace de travail enregistré." << 1;
    // The number is shown only when the reply has no message; the next row has the same code 3 and
    // shows the message instead.
    QTest::newRow("refused, no message")
        << 3 << QString() << QByteArray() << "Attention" << "Erreur numéro : 3" << 0;
    QTest::newRow("refused with a message")
        << 3 << "Accès refusé" << QByteArray() << "Attention" << "Erreur : Accès refusé" << 0;
    QTest::newRow("an HTML error page")
        << 0 << QString() << QByteArray("<html><body>500</body></html>") << "Attention"
        << "Erreur lors de l'enregistrement de l'espace de travail" << 0;
    // The length is explicit because the literal contains a zero byte: 18 bytes of JSON, the zero
    // and 7 bytes of "garbage" make 26. The reply must be read up to the zero, so it counts as a
    // success although no store received it.
    QTest::newRow("cut by a zero byte")
        << 0 << QString() << QByteArray("{\"wzreturncode\":0}\0garbage", 26) << QString()
        << "Espace de travail enregistré." << 0;
}

void TestUserWorkspace::save()
{
    QFETCH(int, returnCode);
    QFETCH(QString, message);
    QFETCH(QByteArray, rawReply);
    QFETCH(QString, text);
    QFETCH(QString, informative);
    QFETCH(int, stored);

    KorvaneSim sim;
    SimWorkspace store;
    // The id has characters that mean something in a form or in Base64, so it only matches the
    // store's if it was escaped correctly on the way.
    store.setSessionId(QStringLiteral("sid+/=1"));
    store.setAnswer(returnCode, message);
    if (rawReply.isEmpty())
        store.install(sim);
    else
        sim.addRoute("POST", SimWorkspace::path(), [rawReply](const SimRequest &) {
            return SimResponse::text(rawReply, 200, "text/html");
        });
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));

    TestWorkspacePrompter prompter;
    UserWorkspace_utility worker(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                 QString::number(sim.httpPort()));
    const QString position = QStringLiteral("{\"app_id\":\"\",\"windows\":[]}");
    worker.send_save_request(QStringLiteral("sid+/=1"), QStringLiteral("f00d"), QStringLiteral("Poste - hôte"),
                             position);
    QTRY_COMPARE(prompter.notices.size(), 1);
    QCOMPARE(prompter.notices.first().text, text);
    QCOMPARE(prompter.notices.first().informativeText, informative);
    // An empty main text marks success in the data, so the expected icon is derived from it and
    // has no column of its own.
    QCOMPARE(prompter.notices.first().icon, text.isEmpty() ? UserWorkspacePrompter::Icon::Information
                                                           : UserWorkspacePrompter::Icon::Warning);

    // The dereference relies on a request having arrived, which the awaited notice and its checked
    // text have established.
    const SimRequest request = *sim.lastRequest(SimWorkspace::path());
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.value("key"), QStringLiteral("sid+/=1"));
    QCOMPARE(request.value("app_terminal"), QStringLiteral("Poste - hôte"));
    QCOMPARE(store.saved().size(), stored);
    if (stored) {
        QCOMPARE(store.saved().first().appUuid, QStringLiteral("f00d"));
        // The store hands back the decoded position, so this covers the whole way: encoded by the
        // worker, sent, decoded and unchanged.
        QCOMPARE(QString::fromUtf8(store.saved().first().positionText), position);
    }
}

void TestUserWorkspace::unreachableServer()
{
    TestWorkspacePrompter prompter;
    // A port nothing listens on (the server is gone at once).
    quint16 port = 0;
    {
        KorvaneSim sim;
        QVERIFY(sim.start());
        port = sim.httpPort();
    }
    UserWorkspace_utility worker(QStringLiteral("http"), QStringLiteral("127.0.0.1"), QString::number(port));
    worker.send_save_request(QStringLiteral("sid"), QStringLiteral("f00d"), QStringLiteral("t"), QStringLiteral("{}"));
    QTRY_COMPARE(prompter.notices.size(), 1);
    QCOMPARE(prompter.notices.first().informativeText,
             QStringLiteral("Erreur lors de l'enregistrement de l'espace de travail"));

    // Without a server address the worker posts to a bare path and ends the same way.
    UserWorkspace_utility empty(QString(), QStringLiteral("127.0.0.1"), QString::number(port));
    QVERIFY(empty.server_url().isEmpty());
    empty.send_save_request(QStringLiteral("sid"), QStringLiteral("f00d"), QStringLiteral("t"), QStringLiteral("{}"));
    QTRY_COMPARE(prompter.notices.size(), 2);
    // The count of 2 shows that the second worker gave one notice of its own; its text must equal
    // the first one's.
    QCOMPARE(prompter.notices.last().informativeText, prompter.notices.first().informativeText);
}

void TestUserWorkspace::replacedWorkerShowsNothing()
{
    KorvaneSim sim;
    SimWorkspace store;
    store.install(sim);
    // The reply is held back for 300 ms, which leaves time to remove the worker while its request
    // is still open.
    sim.setFault(SimWorkspace::path(), SimFault::delay(300));
    QVERIFY(sim.start());
    TestWorkspacePrompter prompter;
    auto *old = new UserWorkspace_utility(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                          QString::number(sim.httpPort()));
    old->send_save_request(QStringLiteral("sid"), QStringLiteral("f00d"), QStringLiteral("t"), QStringLiteral("{}"));
    // Makes sure the request has reached the server before the worker goes; otherwise the test
    // might only show that nothing was sent.
    QVERIFY(sim.waitForRequest(SimWorkspace::path(), 2000));
    old->deleteLater();
    // The deferred deletion happens inside this wait. At 800 ms it lasts well beyond the 300 ms
    // delay, so a reply that could still cause a notice would have done so by the check.
    QTest::qWait(800);
    QVERIFY(prompter.notices.isEmpty());
}

QTEST_MAIN(TestUserWorkspace)
#include "tst_userworkspace.moc"
