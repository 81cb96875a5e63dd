// Peer addresses built from their parts: hosts of every form, refused parts,
// and query values that must never open another field.
#include "httpaddress.h"

#include <QTest>

// Each slot runs once for each row of its _data partner, so a new address rule needs a row, not a
// new slot.
class TestHttpAddress : public QObject
{
    Q_OBJECT
private slots:
    void build_data();
    void build();
    void query_data();
    void query();
    void appendQuery_data();
    void appendQuery();
};

void TestHttpAddress::build_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("address"); // empty: refused

    QTest::newRow("IPv4") << "http" << "192.168.1.64" << "8080" << "/axis-cgi/com/ptz.cgi"
                          << "http://192.168.1.64:8080/axis-cgi/com/ptz.cgi";
    QTest::newRow("name, https") << "https" << "cam-1.example" << "443" << "/x" << "https://cam-1.example:443/x";
    // The scheme is matched without regard to case and written in lower case.
    QTest::newRow("scheme in capitals") << "HTTPS" << "cam" << "8443" << "/x" << "https://cam:8443/x";
    QTest::newRow("no port: the scheme's own") << "http" << "cam" << "" << "/x" << "http://cam/x";
    QTest::newRow("host:port, no port") << "http" << "10.0.0.5:8081" << "" << "/x" << "http://10.0.0.5:8081/x";
    // A port given inside the host is the more specific one: 8081 is used and the separate 80 is
    // dropped.
    QTest::newRow("host:port wins over port") << "http" << "10.0.0.5:8081" << "80" << "/x"
                                              << "http://10.0.0.5:8081/x";
    // The colons of a bare IPv6 literal are not taken for a port separator. Brackets are added,
    // since otherwise nothing would part fe80::1 from 8080.
    QTest::newRow("IPv6 literal") << "http" << "fe80::1" << "8080" << "/onvif/device_service"
                                  << "http://[fe80::1]:8080/onvif/device_service";
    QTest::newRow("IPv6 loopback") << "http" << "::1" << "80" << "/x" << "http://[::1]:80/x";
    QTest::newRow("IPv6 mapped IPv4") << "http" << "::ffff:10.0.0.5" << "80" << "/x"
                                      << "http://[::ffff:10.0.0.5]:80/x";
    QTest::newRow("IPv6 in brackets") << "http" << "[2001:db8::7]" << "8080" << "/x"
                                      << "http://[2001:db8::7]:8080/x";
    QTest::newRow("IPv6 in brackets with port") << "http" << "[2001:db8::7]:9000" << "8080" << "/x"
                                                << "http://[2001:db8::7]:9000/x";
    QTest::newRow("no path") << "http" << "cam" << "81" << "" << "http://cam:81";
    // The path argument carries no query or fragment, so ? becomes %3F and # becomes %23. The
    // percent sign turns into %25 because no two hex digits follow it.
    QTest::newRow("path: blank, % and ? stay in the path")
        << "http" << "cam" << "81" << "/onvif/a b%?c#d" << "http://cam:81/onvif/a%20b%25%3Fc%23d";
    // A percent sign followed by two hex digits counts as already encoded: %20 stays and does not
    // become %2520.
    QTest::newRow("path: encoded stays") << "http" << "cam" << "81" << "/onvif/a%20b" << "http://cam:81/onvif/a%20b";

    // Characters such as @, / and # would move the border between host and the other parts, so the
    // whole address is refused instead of being encoded.
    QTest::newRow("user info in the host") << "http" << "admin:pw@cam" << "80" << "/x" << "";
    QTest::newRow("path in the host") << "http" << "evil.example/x?" << "80" << "/x" << "";
    QTest::newRow("fragment in the host") << "http" << "cam#" << "80" << "/x" << "";
    // Blanks are not trimmed; the caller has to pass a bare host.
    QTest::newRow("blank around the host") << "http" << " cam " << "80" << "/x" << "";
    QTest::newRow("empty host") << "http" << "" << "80" << "/x" << "";
    QTest::newRow("IPv6 with a zone") << "http" << "fe80::1%eth0" << "80" << "/x" << "";
    QTest::newRow("unclosed bracket") << "http" << "[::1" << "80" << "/x" << "";
    // 0 and 65536 lie just outside the valid ports 1 to 65535. The row "80a" shows that the whole
    // text must be a number, not only its leading digits.
    QTest::newRow("port 0") << "http" << "cam" << "0" << "/x" << "";
    QTest::newRow("port 65536") << "http" << "cam" << "65536" << "/x" << "";
    QTest::newRow("port not a number") << "http" << "cam" << "80a" << "/x" << "";
    // The port inside the host is held to the same rule, even with no separate port to fall back
    // on.
    QTest::newRow("port in the host not a number") << "http" << "cam:8o" << "" << "/x" << "";
    QTest::newRow("scheme file") << "file" << "cam" << "80" << "/etc/passwd" << "";
    QTest::newRow("empty scheme") << "" << "cam" << "80" << "/x" << "";
}

void TestHttpAddress::build()
{
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, path);
    QFETCH(QString, address);
    QCOMPARE(HttpAddress::build(scheme, host, port, path), address);
    const QString root = HttpAddress::root(scheme, host, port);
    // root() and build() must refuse the same input, so a caller may test either one. No row is
    // refused because of its path.
    QCOMPARE(root.isEmpty(), address.isEmpty());
    // Holds trivially for refused rows, where both texts are empty.
    QVERIFY(address.startsWith(root));
}

void TestHttpAddress::query_data()
{
    QTest::addColumn<HttpAddress::Items>("items");
    QTest::addColumn<QByteArray>("keep");
    QTest::addColumn<QString>("query");

    // Fields come out in list order, not sorted by name, so a device that expects a fixed order
    // gets it.
    QTest::newRow("order kept") << HttpAddress::Items{{"msubmenu", "stop"}, {"action", "control"}, {"Channel", "0"}}
                                << QByteArray() << "msubmenu=stop&action=control&Channel=0";
    // A blank becomes %20, not +, and a real + becomes %2B, so the two cannot be confused when
    // decoded.
    QTest::newRow("reserved characters") << HttpAddress::Items{{"PHPSESSID", "a&b=c#d %/:@?+;,"}} << QByteArray()
                                         << "PHPSESSID=a%26b%3Dc%23d%20%25%2F%3A%40%3F%2B%3B%2C";
    // Unlike in a path, a percent sign in a value is always encoded: %41 becomes %2541. Values
    // must therefore be passed unencoded, or they end up encoded twice.
    QTest::newRow("percent is data") << HttpAddress::Items{{"token", "%41%2"}} << QByteArray() << "token=%2541%252";
    QTest::newRow("unreserved stay") << HttpAddress::Items{{"n", "Door_1.a~b-2"}} << QByteArray()
                                     << "n=Door_1.a~b-2";
    QTest::newRow("UTF-8") << HttpAddress::Items{{"n", QStringLiteral("Entrée nord")}} << QByteArray()
                           << "n=Entr%C3%A9e%20nord";
    // An empty value keeps its name and equals sign; the field is not dropped.
    QTest::newRow("empty value") << HttpAddress::Items{{"PHPSESSID", ""}, {"x", "1"}} << QByteArray()
                                 << "PHPSESSID=&x=1";
    // The keep bytes apply to the values of all items: both commas stay, while the & in the second
    // value still becomes %26.
    QTest::newRow("kept commas, the rest encoded")
        << HttpAddress::Items{{"center", "640,360"}, {"s", "a,b&c"}} << QByteArray(",") << "center=640,360&s=a,b%26c";
    QTest::newRow("kept quotes") << HttpAddress::Items{{"cmd", "\"SetZoomControl\""}, {"arg", "\"10 0\""}}
                                 << QByteArray("\"") << "cmd=\"SetZoomControl\"&arg=\"10%200\"";
    // Names ignore the keep bytes: & is listed there and is still encoded as %26.
    QTest::newRow("a name is encoded too") << HttpAddress::Items{{"a&b", "1"}} << QByteArray("&") << "a%26b=1";
}

void TestHttpAddress::query()
{
    QFETCH(HttpAddress::Items, items);
    QFETCH(QByteArray, keep);
    QFETCH(QString, query);
    QCOMPARE(HttpAddress::query(items, keep), query);
    QCOMPARE(HttpAddress::withQuery(QStringLiteral("http://cam:81/x"), items, keep),
             QStringLiteral("http://cam:81/x?") + query);
    // An empty address stays empty instead of becoming "?...", so the refusal of build() survives
    // when its result is passed straight on.
    QCOMPARE(HttpAddress::withQuery(QString(), items, keep), QString());
}

void TestHttpAddress::appendQuery_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("after the address's own query")
        << "http://127.0.0.1:8080/ptz?cam=1" << "k" << QByteArray("http://127.0.0.1:8080/ptz?cam=1&clic=1,2&s=k");
    QTest::newRow("opens a query") << "http://127.0.0.1:8080/ptz" << "k"
                                   << QByteArray("http://127.0.0.1:8080/ptz?clic=1,2&s=k");
    // A bare ? counts as an existing query, so the new fields follow it with & and the result
    // holds "?&".
    QTest::newRow("after an empty query") << "http://127.0.0.1:8080/ptz?" << "k"
                                          << QByteArray("http://127.0.0.1:8080/ptz?&clic=1,2&s=k");
    // New fields go in front of the fragment; placed after #top they would belong to the fragment
    // and not be sent.
    QTest::newRow("before the fragment") << "http://h/ptz?cam=1#top" << "k"
                                         << QByteArray("http://h/ptz?cam=1&clic=1,2&s=k#top");
    QTest::newRow("IPv6 host") << "http://[::1]:8080/ptz?cam=1" << "k"
                               << QByteArray("http://[::1]:8080/ptz?cam=1&clic=1,2&s=k");
    QTest::newRow("reserved value") << "http://h/ptz?cam=1" << "a&b=c#d %"
                                    << QByteArray("http://h/ptz?cam=1&clic=1,2&s=a%26b%3Dc%23d%20%25");
}

void TestHttpAddress::appendQuery()
{
    QFETCH(QString, address);
    QFETCH(QString, value);
    QFETCH(QByteArray, encoded);
    // The comma is kept for both items, which is why 1,2 stays readable while the value in s is
    // encoded.
    const QUrl url = HttpAddress::appendQuery(QUrl(address), {{"clic", "1,2"}, {"s", value}}, ",");
    QVERIFY(url.isValid());
    // Compares the encoded form, because the default text form of QUrl may show some escapes
    // decoded.
    QCOMPARE(url.toEncoded(), encoded);
}

QTEST_APPLESS_MAIN(TestHttpAddress)
#include "tst_httpaddress.moc"
