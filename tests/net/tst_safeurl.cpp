#include "safeurl.h"

#include <QTest>

class TestSafeUrl : public QObject
{
    Q_OBJECT
private slots:
    void forLog_data();
    void forLog();
    void urlWithoutUserInfo();
    void oneUserInfoRule_data();
    void oneUserInfoRule();
    void serverRootOfParts_data();
    void serverRootOfParts();
    void serverRootOfUrl_data();
    void serverRootOfUrl();
    void query_data();
    void query();
};

void TestSafeUrl::forLog_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("logged");
    QTest::newRow("plain") << "https://10.0.0.5:443/bin/wzservercheck.php"
                           << "https://10.0.0.5:443/bin/wzservercheck.php";
    QTest::newRow("user and password") << "https://admin:s3cr3t@10.0.0.5:443/x"
                                       << "https://10.0.0.5:443/x";
    QTest::newRow("user only") << "http://admin@host/" << "http://host/";
    QTest::newRow("at sign inside the password") << "https://admin:p@ss@10.0.0.5:443/x?q=a@b"
                                                 << "https://10.0.0.5:443/x?q=a@b";
    QTest::newRow("inside an error text")
        << "Error transferring https://u:p@host/cgi-bin/x - server replied: Not Found"
        << "Error transferring https://host/cgi-bin/x - server replied: Not Found";
    QTest::newRow("key in the query") << "https://h/cgi-bin/wzapictrl?key=0123abcd&wzctrl=apicheck"
                                      << "https://h/cgi-bin/wzapictrl?key=***&wzctrl=apicheck";
    QTest::newRow("session id") << "https://h/bin/wzredirect.php?PHPSESSID=abc123"
                                << "https://h/bin/wzredirect.php?PHPSESSID=***";
    QTest::newRow("login token of a manual favourite")
        << "https://h/index.php?wzaccount64=bm9uY2U9MTIzNHx1c2VyX2xvZ2luPWE=&x=1"
        << "https://h/index.php?wzaccount64=***&x=1";
    QTest::newRow("user key") << "https://h/x?userkey=UK42" << "https://h/x?userkey=***";
    QTest::newRow("address after another's user information")
        << "proxy http://a:b@http://c:d@host/ ftp://u@x://v:w@y/" << "proxy http://http://host/ ftp://x://y/";
    QTest::newRow("at sign in the path stays") << "https://h/a@b" << "https://h/a@b";
    QTest::newRow("not a url") << "Connection refused" << "Connection refused";
}

void TestSafeUrl::forLog()
{
    QFETCH(QString, input);
    QTEST(SafeUrl::forLog(input), "logged");
}

void TestSafeUrl::urlWithoutUserInfo()
{
    const QUrl url(QStringLiteral("https://admin:pw@10.0.0.5:8443/path?q=1"));
    QCOMPARE(SafeUrl::withoutUserInfo(url).toString(), QStringLiteral("https://10.0.0.5:8443/path?q=1"));
    QVERIFY(!SafeUrl::forLog(url).contains(QLatin1String("pw")));
}

// The server root of the check and the handed-on address end the user
// information at the same "@": the last one before the path.
void TestSafeUrl::oneUserInfoRule_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("handedOn");
    QTest::newRow("plain") << "http://127.0.0.1:8080/" << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/";
    QTest::newRow("at sign in the password") << "http://op:s3cr@t@127.0.0.1:8080/"
                                             << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/";
    QTest::newRow("at signs after the authority") << "https://op:p@ss@host:8443/a@b?c=d@e#f@g"
                                                  << "https://host:8443" << "https://host:8443/a@b?c=d@e#f@g";
    QTest::newRow("at sign in the query only") << "http://host/x?next=a@b" << "http://host" << "http://host/x?next=a@b";
    QTest::newRow("no path") << "https://u:v@w@host" << "https://host" << "https://host";
    QTest::newRow("IPv6") << "https://op:a@b@[fe80::1]:443/" << "https://[fe80::1]:443" << "https://[fe80::1]:443/";
    QTest::newRow("scheme in capitals") << "HTTP://op@Host:80/" << "http://Host:80" << "HTTP://Host:80/";
}

void TestSafeUrl::oneUserInfoRule()
{
    QFETCH(QString, url);
    QTEST(SafeUrl::serverRoot(url), "root");
    QTEST(SafeUrl::withoutUserInfo(url), "handedOn");
    QCOMPARE(SafeUrl::hostAndPort(url.mid(url.indexOf(QLatin1String("://")) + 3)),
             SafeUrl::serverRoot(url).section(QLatin1String("://"), 1));
}

void TestSafeUrl::serverRootOfParts_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("root");
    QTest::newRow("IPv4") << "https" << "192.168.1.10" << "8443" << "https://192.168.1.10:8443";
    QTest::newRow("name, no port") << "http" << "srv.example" << "" << "http://srv.example";
    QTest::newRow("IPv6") << "https" << "fe80::1" << "443" << "https://[fe80::1]:443";
    QTest::newRow("IPv6 already bracketed") << "https" << "[fe80::1]" << "443" << "https://[fe80::1]:443";
    QTest::newRow("IPv6, no port") << "https" << "2001:db8::5" << "" << "https://[2001:db8::5]";
}

void TestSafeUrl::serverRootOfParts()
{
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, root);
    QCOMPARE(SafeUrl::serverRoot(scheme, host, port), root);
    // What is built reads back as the same server.
    const QUrl parsed(root, QUrl::StrictMode);
    QVERIFY(parsed.isValid());
    QCOMPARE(parsed.host(), QString(host).remove(QLatin1Char('[')).remove(QLatin1Char(']')));
}

void TestSafeUrl::serverRootOfUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("root");
    QTest::newRow("IPv4, port, user information") << QUrl("https://op:pw@192.168.1.10:8443/a?b=1#c")
                                                  << "https://192.168.1.10:8443";
    QTest::newRow("name, no port") << QUrl("http://srv.example/x") << "http://srv.example";
    QTest::newRow("IPv6") << QUrl("https://[fe80::1]:8443/main.php") << "https://[fe80::1]:8443";
}

void TestSafeUrl::serverRootOfUrl()
{
    QFETCH(QUrl, url);
    QTEST(SafeUrl::serverRoot(url), "root");
}

void TestSafeUrl::query_data()
{
    QTest::addColumn<QStringList>("items"); // name, value, name, value...
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain values, in order") << QStringList{"key", "0123abcd", "wzctrl", "apicheck"}
                                            << QByteArray("key=0123abcd&wzctrl=apicheck");
    QTest::newRow("reserved characters") << QStringList{"key", "a&b=c+d #e/?", "x", "1"}
                                         << QByteArray("key=a%26b%3Dc%2Bd%20%23e%2F%3F&x=1");
    QTest::newRow("unreserved characters stay") << QStringList{"d", "site-1.vpn_a~b"}
                                                << QByteArray("d=site-1.vpn_a~b");
    QTest::newRow("IPv6 and non-ASCII") << QStringList{"to", "[fe80::1]:443", "n", "caméra"}
                                        << QByteArray("to=%5Bfe80%3A%3A1%5D%3A443&n=cam%C3%A9ra");
    QTest::newRow("empty value") << QStringList{"a", ""} << QByteArray("a=");
}

void TestSafeUrl::query()
{
    QFETCH(QStringList, items);
    QFETCH(QByteArray, bytes);
    SafeUrl::Items pairs;
    for (int i = 0; i + 1 < items.size(); i += 2)
        pairs.append({items.at(i), items.at(i + 1)});
    QCOMPARE(SafeUrl::query(pairs), bytes);
    QCOMPARE(SafeUrl::withQuery(QStringLiteral("https://[fe80::1]:443/cgi-bin/wzapictrl"), pairs),
             QStringLiteral("https://[fe80::1]:443/cgi-bin/wzapictrl?") + QString::fromLatin1(bytes));
}

QTEST_APPLESS_MAIN(TestSafeUrl)
#include "tst_safeurl.moc"
