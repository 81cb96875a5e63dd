#include "safeurl.h"

#include <QTest>

class TestSafeUrl : public QObject
{
    Q_OBJECT
private slots:
    void forLog_data();
    void forLog();
    void urlWithoutUserInfo();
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

QTEST_APPLESS_MAIN(TestSafeUrl)
#include "tst_safeurl.moc"
