// The addresses the shell builds for the servers, compared byte for byte with
// what a server reads: the server text of a session, the session-reuse
// address, the workspace form and the server a start address is checked on.
#include "browserapplication.h"
#include "pagesession.h"
#include "sessionredirect.h"
#include "userworkspace_utility.h"
#include "webview.h"

#include <QTest>

// Qt Test runs each test slot once per row of the slot that bears its name plus _data. The two
// names and the column names read by QFETCH must therefore change together.
class TestAddresses : public QObject
{
    Q_OBJECT
private slots:
    void sessionServer_data();
    void sessionServer();
    void sessionReuse_data();
    void sessionReuse();
    void workspaceForm_data();
    void workspaceForm();
    void startAddress_data();
    void startAddress();
};

// The port is written out even when it is the default of the scheme, as in the first row with
// https and 443.
void TestAddresses::sessionServer_data()
{
    QTest::addColumn<QString>("proto");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("base");
    QTest::newRow("IPv4") << "https" << "192.168.1.10" << "443" << "https://192.168.1.10:443";
    QTest::newRow("name and port") << "http" << "srv.example" << "8080" << "http://srv.example:8080";
    QTest::newRow("IPv6 as a page names it") << "https" << "[fe80::1]" << "8443" << "https://[fe80::1]:8443";
    // Both spellings of the address must give the same text. Without brackets, the colon before
    // the port could not be told from those of the address.
    QTest::newRow("IPv6 without brackets") << "https" << "fe80::1" << "8443" << "https://[fe80::1]:8443";
}

// One server text for the redirect, the per-server settings and the workspace endpoint.
void TestAddresses::sessionServer()
{
    QFETCH(QString, proto);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, base);
    QCOMPARE(SessionRedirect::server_of(proto, address, port), base);
    // The session gets the same three parts through its fields, so all three builders are held to
    // one expected text.
    PageSession session;
    session.server_proto = proto;
    session.server_address = address;
    session.server_port = port;
    session.user_login = QStringLiteral("admin");
    QCOMPARE(session.base_address(), base);
    QCOMPARE(session.server_scope(), base + QStringLiteral("-admin"));
    const UserWorkspace_utility worker(proto, address, port);
    QCOMPARE(worker.server_url(), base);
}

// The page travels as an encoded value in REDIRECTION. Its closing equals signs must be escaped
// too, hence the %3D%3D at the end of each address.
void TestAddresses::sessionReuse_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("IPv4") << "https://192.168.1.10:443" << "0123abcd" << "/main.php?section=live"
                          << QByteArray("https://192.168.1.10:443/bin/wzredirect.php?PHPSESSID=0123abcd"
                                        "&REDIRECTION=L21haW4ucGhwP3NlY3Rpb249bGl2ZQ%3D%3D");
    QTest::newRow("IPv6") << "https://[fe80::1]:8443" << "0123abcd" << "/index.php"
                          << QByteArray("https://[fe80::1]:8443/bin/wzredirect.php?PHPSESSID=0123abcd"
                                        "&REDIRECTION=L2luZGV4LnBocA%3D%3D");
    // Each of these characters would change the query if left raw: & would start a new parameter
    // and # would end the query. So a&b=c+d #e must arrive as a%26b%3Dc%2Bd%20%23e.
    QTest::newRow("reserved characters in the session")
        << "http://srv.example:8080" << "a&b=c+d #e" << "/index.php"
        << QByteArray("http://srv.example:8080/bin/wzredirect.php?PHPSESSID=a%26b%3Dc%2Bd%20%23e"
                      "&REDIRECTION=L2luZGV4LnBocA%3D%3D");
}

// The tabs build it from a server text, the view from the page it redirects.
void TestAddresses::sessionReuse()
{
    QFETCH(QString, server);
    QFETCH(QString, session);
    QFETCH(QString, page);
    QFETCH(QByteArray, bytes);
    QCOMPARE(SessionRedirect::address(server, session, page).toLatin1(), bytes);
    // Here server and page are first joined and parsed as one URL. The bytes are the same only if
    // the view keeps the explicit port and carries the page's query, such as ?section=live, into
    // the redirection.
    QCOMPARE(WebView::redirect_url(QUrl(server + page), session).toEncoded(), bytes);
}

void TestAddresses::workspaceForm_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<QString>("vpn");
    QTest::addColumn<QByteArray>("bytes");
    // These two pieces belong to the identifier and the JSON text that workspaceForm() passes to
    // save_body(); change them on both sides together.
    const QByteArray uuid = "&app_uuid=d41d8cd98f00b204e9800998ecf8427e";
    const QByteArray position = "&app_position=eyJhIjoxfQ%3D%3D";
    QTest::newRow("plain values") << "0123abcd" << "Debian - poste1" << ""
                                  << "key=0123abcd&wzctrl=save" + uuid + "&app_terminal=Debian%20-%20poste1" + position;
    // The domain goes last, after app_position. The comparison is on bytes, so the order of the
    // fields counts.
    QTest::newRow("VPN domain") << "0123abcd" << "poste1" << "site.vpn"
                                << "key=0123abcd&wzctrl=save" + uuid + "&app_terminal=poste1" + position
                                       + "&wzvpndomain=site.vpn";
    // The key tries to bring in a second wzctrl field. Escaped as s%26wzctrl%3Ddelete it stays one
    // value, and the only action in the form is save. Spaces must become %20, and the plus sign
    // %2B.
    QTest::newRow("reserved characters")
        << "s&wzctrl=delete" << "GNU/Linux 12 (bookworm) - poste+1" << ""
        << "key=s%26wzctrl%3Ddelete&wzctrl=save" + uuid
               + "&app_terminal=GNU%2FLinux%2012%20%28bookworm%29%20-%20poste%2B1" + position;
}

void TestAddresses::workspaceForm()
{
    QFETCH(QString, key);
    QFETCH(QString, terminal);
    QFETCH(QString, vpn);
    // QTEST compares with the column of that name in the current row, so the result type has to
    // match the column type, QByteArray.
    QTEST(UserWorkspace_utility::save_body(key, QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"), terminal,
                                           QStringLiteral("{\"a\":1}"), vpn),
          "bytes");
}

void TestAddresses::startAddress_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("server");
    QTest::newRow("IPv4 and port") << QUrl("https://192.168.1.10:8443/index.php") << "https://192.168.1.10:8443";
    // With no port in the address, the scheme decides: 443 for https here, 80 for http in the next
    // row. Path and query are dropped.
    QTest::newRow("https, no port") << QUrl("https://srv.example/") << "https://srv.example:443";
    QTest::newRow("http, no port") << QUrl("http://srv.example/x?y=1") << "http://srv.example:80";
    QTest::newRow("IPv6") << QUrl("https://[fe80::1]:8443/") << "https://[fe80::1]:8443";
    QTest::newRow("IPv6, no port") << QUrl("https://[2001:db8::5]/") << "https://[2001:db8::5]:443";
    // Login and password must not remain in the server text: op:pw@ disappears, host and port
    // stay.
    QTest::newRow("user information") << QUrl("https://op:pw@srv.example:8443/") << "https://srv.example:8443";
}

void TestAddresses::startAddress()
{
    QFETCH(QUrl, url);
    QTEST(BrowserApplication::server_address(url), "server");
}

// Only static functions, a session object and a utility object are used, so a core application
// without a GUI is enough and no display is needed.
QTEST_GUILESS_MAIN(TestAddresses)
#include "tst_addresses.moc"
