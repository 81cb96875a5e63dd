// The web view's rules that need no page: the session redirect address, the
// session read from the page globals, origins, certificate keys and the file filter.
#include "pagesession.h"
#include "sessionredirect.h"
#include "webpage.h"
#include "webview.h"

#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

// Qt Test pairs a slot with the "_data" slot of the same name and runs it once per row. The
// functions under test are static, so no view or page object is built here.
class TestWebViewRules : public QObject
{
    Q_OBJECT
private slots:
    void redirectUrl_data();
    void redirectUrl();
    void pageSession_data();
    void pageSession();
    void sameOrigin_data();
    void sameOrigin();
    void certificateKey_data();
    void certificateKey();
    void blockedPage();
    void nameFilter_data();
    void nameFilter();
};

void TestWebViewRules::redirectUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("server");  // scheme://host:port of the redirect
    QTest::addColumn<QString>("target");  // what REDIRECTION decodes to

    // The expected server keeps the port because authority() writes a port that the address names;
    // the target is the path and query without scheme or host.
    QTest::newRow("explicit port") << QUrl(QStringLiteral("https://srv.example:8443/main.php?a=1"))
                                   << QStringLiteral("abc123") << QStringLiteral("https://srv.example:8443")
                                   << QStringLiteral("/main.php?a=1");
    QTest::newRow("default port") << QUrl(QStringLiteral("http://10.0.0.5/index.php"))
                                  << QStringLiteral("s") << QStringLiteral("http://10.0.0.5")
                                  << QStringLiteral("/index.php");
    // A Base64 "+" and "/", and a session id with "&", "=" and "+": no field is added or changed.
    QTest::newRow("encoded values") << QUrl(QStringLiteral("https://srv.example:8443/main.php?x=~~~&y=??"))
                                    << QStringLiteral("a&REDIRECTION=b+c") << QStringLiteral("https://srv.example:8443")
                                    << QStringLiteral("/main.php?x=~~~&y=??");
    // The target is the decoded text: "%20" has to come back as a blank and "é" as its UTF-8
    // bytes, which is why the check reads the Base64 content as UTF-8.
    QTest::newRow("decoded path") << QUrl(QStringLiteral("https://srv.example:8443/caméra%20nord/v.php"))
                                  << QStringLiteral("s") << QStringLiteral("https://srv.example:8443")
                                  << QStringLiteral("/caméra nord/v.php");
}

void TestWebViewRules::redirectUrl()
{
    // QFETCH finds a column by the variable's name and checks its type, so a column and its
    // variable have to be renamed or retyped together.
    QFETCH(QUrl, url);
    QFETCH(QString, session);
    QFETCH(QString, server);
    QFETCH(QString, target);

    const QUrl r = WebView::redirect_url(url, session);
    QVERIFY(r.isValid());
    QCOMPARE(r.scheme() + QStringLiteral("://") + r.authority(), server);
    QCOMPARE(r.path(), QStringLiteral("/bin/wzredirect.php"));
    // Read as a server reads a form-encoded query: "+" is a blank there.
    const QString query = r.query(QUrl::FullyEncoded);
    // Split while still encoded, so that a separator left bare in a value shows. With the session
    // "a&REDIRECTION=b+c" unescaped there would be three fields, PHPSESSID and two REDIRECTION,
    // instead of two.
    const QStringList fields = query.split(QLatin1Char('&'));
    QCOMPARE(fields.size(), 2);
    // QUrlQuery leaves "+" as it is, so the comparisons below would pass with a bare one; this
    // line is what demands "%2B".
    QVERIFY(!query.contains(QLatin1Char('+')));
    const QUrlQuery items(r);
    QCOMPARE(items.queryItemValue(QStringLiteral("PHPSESSID"), QUrl::FullyDecoded), session);
    // FullyDecoded turns "%2B", "%2F" and "%3D" back into Base64 characters before the decoding
    // below.
    const QString base64 = items.queryItemValue(QStringLiteral("REDIRECTION"), QUrl::FullyDecoded);
    // Without the abort flag, characters outside the Base64 alphabet would be skipped and a
    // damaged value could still compare equal.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors)),
             target);
}

void TestWebViewRules::pageSession_data()
{
    QTest::addColumn<QByteArray>("global");
    QTest::addColumn<QUrl>("page");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("proto");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("session");

    // Three pages to fall back on: a port written out, and the default ports of https (443) and
    // http (80).
    const QUrl https8443(QStringLiteral("https://srv.example:8443/index.php"));
    const QUrl httpsBare(QStringLiteral("https://srv.example/index.php"));
    const QUrl httpBare(QStringLiteral("http://srv.example/index.php"));
    // A bare literal goes into a QString column through the overload for const char *; the
    // QByteArray and QUrl values must be built explicitly to match their columns.
    QTest::newRow("all given") << QByteArray(R"({"sessionid":"S1","server_address":"srv.example","server_proto":"https","server_port":"8443"})")
                               << https8443 << "srv.example" << "https" << "8443" << "S1";
    // 80 does not fit an https page, so the page's own port, 8443, is expected.
    QTest::newRow("https with 80, explicit port") << QByteArray(R"({"server_address":"srv.example","server_port":"80"})")
                                                  << https8443 << "srv.example" << "https" << "8443" << "";
    // The same mismatch on a page without a port ends at the scheme's default: 80 is dropped and
    // 443 taken.
    QTest::newRow("https with 80, no port") << QByteArray(R"({"server_port":"80"})")
                                            << httpsBare << "srv.example" << "https" << "443" << "";
    // The mirror case: 443 on an http page gives 80.
    QTest::newRow("http with 443") << QByteArray(R"({"server_port":"443"})")
                                   << httpBare << "srv.example" << "http" << "80" << "";
    // The address is joined to ":" and the port: never the page's port in it.
    QTest::newRow("another host keeps the page's host") << QByteArray(R"({"server_address":"10.1.1.1"})")
                                                        << https8443 << "srv.example" << "https" << "8443" << "";
    // The brackets must stay in the address. Joined to the port it reads "[fd00::20]:8080";
    // without them "fd00::20:8080" could not be split into host and port.
    QTest::newRow("IPv6 page naming its own host") << QByteArray(R"({"server_address":"fd00::20","server_port":"8080"})")
                                                   << QUrl(QStringLiteral("http://[fd00::20]:8080/index.php"))
                                                   << "[fd00::20]" << "http" << "8080" << "";
    // The address taken from the page keeps the user part "op@" but loses ":8443", which goes into
    // the port field alone.
    QTest::newRow("no address: host without port") << QByteArray(R"({"sessionid":"S2"})")
                                                   << QUrl(QStringLiteral("https://op@srv.example:8443/x.php"))
                                                   << "op@srv.example" << "https" << "8443" << "S2";
    QTest::newRow("proto from the page, not the global") << QByteArray(R"({"server_proto":"ftp"})")
                                                         << httpBare << "srv.example" << "http" << "80" << "";
    // The number 8443 is not converted to text: the port falls back to the page's 443, and the
    // session stays empty.
    QTest::newRow("non-string values are empty") << QByteArray(R"({"sessionid":12,"server_port":8443})")
                                                 << httpsBare << "srv.example" << "https" << "443" << "";
    // Text that does not parse gives a null document, whose object() is empty, so the page
    // supplies the values and the session is empty.
    QTest::newRow("not JSON") << QByteArray("undefined") << https8443 << "srv.example" << "https" << "8443" << "";
    // The port goes into the server's address: only a port number is taken.
    QTest::newRow("port naming another host") << QByteArray(R"({"server_address":"srv.example","server_port":"443@evil.example"})")
                                              << https8443 << "srv.example" << "https" << "8443" << "";
    QTest::newRow("port with a path") << QByteArray(R"({"server_port":"8443/x"})")
                                      << httpsBare << "srv.example" << "https" << "443" << "";
    // 65536 is one above the highest port number.
    QTest::newRow("port out of range") << QByteArray(R"({"server_port":"65536"})")
                                       << httpBare << "srv.example" << "http" << "80" << "";
    // 0 is a number but not accepted as a port, so the default 80 is used.
    QTest::newRow("port zero") << QByteArray(R"({"server_port":"0"})") << httpBare << "srv.example" << "http" << "80" << "";
}

void TestWebViewRules::pageSession()
{
    QFETCH(QByteArray, global);
    QFETCH(QUrl, page);
    QFETCH(QString, address);
    QFETCH(QString, proto);
    QFETCH(QString, port);
    QFETCH(QString, session);

    const PageSession s = PageSession::read(QJsonDocument::fromJson(global).object(), page);
    QCOMPARE(s.server_address, address);
    QCOMPARE(s.server_proto, proto);
    QCOMPARE(s.server_port, port);
    QCOMPARE(s.session_id, session);
    // The server that the tabs, the update check and the favourite registration reach.
    const QUrl server = QUrl::fromUserInput(SessionRedirect::server_of(s.server_proto, s.server_address, s.server_port)
                                            + QStringLiteral("/cgi-bin/dadaz"));
    QCOMPARE(server.host(), page.host());
    // port() gives -1 for an address without one, so the joined address has to spell out default
    // ports too, such as ":443".
    QCOMPARE(server.port(), port.toInt());
}

void TestWebViewRules::sameOrigin_data()
{
    QTest::addColumn<QUrl>("server");
    QTest::addColumn<QUrl>("page");
    QTest::addColumn<bool>("same");
    // The capitals are deliberate test data: host names compare without regard to case, and QUrl
    // lower-cases them when it parses.
    const QUrl server(QStringLiteral("https://Srv.Example:8443"));
    QTest::newRow("page of the server") << server << QUrl(QStringLiteral("https://srv.example:8443/a?b#c")) << true;
    QTest::newRow("other port") << server << QUrl(QStringLiteral("https://srv.example:8444/")) << false;
    QTest::newRow("other scheme") << server << QUrl(QStringLiteral("http://srv.example:8443/")) << false;
    // The page's host begins with the server's whole name, so a comparison by prefix would wrongly
    // accept it.
    QTest::newRow("other host") << server << QUrl(QStringLiteral("https://srv.example.evil:8443/")) << false;
    // An omitted port and the scheme's written default count as the same origin.
    QTest::newRow("default port") << QUrl(QStringLiteral("https://srv.example")) << QUrl(QStringLiteral("https://srv.example:443/x")) << true;
    // An empty server address matches no page, so a view without a server has no origin in common
    // with this one.
    QTest::newRow("no server") << QUrl() << QUrl(QStringLiteral("https://srv.example/")) << false;
    QTest::newRow("local page") << server << QUrl(QStringLiteral("about:blank")) << false;
    // The server's name stands in the path here; the host of this address is empty.
    QTest::newRow("file page") << server << QUrl(QStringLiteral("file:///srv.example/index.html")) << false;
}

void TestWebViewRules::sameOrigin()
{
    QFETCH(QUrl, server);
    QFETCH(QUrl, page);
    QFETCH(bool, same);
    QCOMPARE(WebView::same_origin(server, page), same);
}

void TestWebViewRules::certificateKey_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("key");
    QTest::newRow("explicit port") << QUrl(QStringLiteral("https://srv.example:8443/x")) << "srv.example:8443";
    QTest::newRow("no port") << QUrl(QStringLiteral("https://srv.example/x")) << "srv.example:443";
    // The fallback is 443 whatever the scheme: this http address gives ":443", not ":80".
    QTest::newRow("unencrypted without port") << QUrl(QStringLiteral("http://srv.example/x")) << "srv.example:443";
}

void TestWebViewRules::certificateKey()
{
    QFETCH(QUrl, url);
    QFETCH(QString, key);
    QCOMPARE(WebView::certificate_key(url), key);
}

void TestWebViewRules::blockedPage()
{
    // Both texts must come out escaped for HTML, and a count of 1 selects the singular sentence.
    const QString one = WebView::blocked_page(QStringLiteral("<srv>"), QStringLiteral("a & b"), 1);
    QVERIFY(one.contains(QStringLiteral("<code>&lt;srv&gt;</code>")));
    QVERIFY(one.contains(QStringLiteral("a &amp; b")));
    QVERIFY(one.contains(QStringLiteral("La connexion à cette ressource a été bloquée.")));
    QVERIFY(WebView::blocked_page(QStringLiteral("srv"), QStringLiteral("r"), 3)
                .contains(QStringLiteral("3 ressources ont été bloquées sur cette page.")));
    // Values that look like place markers must stay as they are. The page is 810 fixed characters,
    // 2 for each value and the sentence; filling "%1" or "%2" a second time would change that
    // length.
    QCOMPARE(WebView::blocked_page(QStringLiteral("%1"), QStringLiteral("%2"), 1).size(),
             816 - 6 + 2 + 2 + QStringLiteral("La connexion à cette ressource a été bloquée.").size());
}

void TestWebViewRules::nameFilter_data()
{
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<QString>("filter");
    // One type can give several patterns: "image/jpeg" becomes "*.jpg *.jpeg", while an extension
    // just gets a "*" in front. The order of the list is kept.
    QTest::newRow("jpeg then extension") << QStringList{"image/jpeg", ".wzvideo"}
                                         << "Fichiers acceptés (*.jpg *.jpeg *.wzvideo)";
    QTest::newRow("listed types") << QStringList{"image/png", "image/gif", "image/bmp", "application/pdf"}
                                  << "Fichiers acceptés (*.png *.gif *.bmp *.pdf)";
    // With no recognised entry the filter opens to every file instead of being empty.
    QTest::newRow("unlisted type") << QStringList{"image/webp"} << "Tous les fichiers (*)";
    // Types are matched with their case, so "IMAGE/PNG" counts as unlisted.
    QTest::newRow("other letter case") << QStringList{"IMAGE/PNG"} << "Tous les fichiers (*)";
    QTest::newRow("nothing") << QStringList{} << "Tous les fichiers (*)";
}

void TestWebViewRules::nameFilter()
{
    QFETCH(QStringList, accepted);
    QFETCH(QString, filter);
    QCOMPARE(WebPage::name_filter(accepted), filter);
}

// No application object is created, so a test added here cannot rely on an event loop or on
// widgets.
QTEST_APPLESS_MAIN(TestWebViewRules)
#include "tst_webview_rules.moc"
