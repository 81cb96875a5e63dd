/*
 * Checks how Connect::makeUrl() turns a typed address, a port and an https flag into a URL of
 * scheme, host and port, and which flag it hands back. What the user typed in the address wins
 * over the separate port and flag.
 */
#include "connect.h"
#include "connectiontest.h"

#include <QSignalSpy>
#include <QTest>

class TestConnect : public QObject
{
    Q_OBJECT
private slots:
    void makeUrl_data();
    void makeUrl();
};

void TestConnect::makeUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("httpsOut");
    QTest::newRow("address and port") << "10.0.0.5" << "443" << true << "https://10.0.0.5:443" << true;
    QTest::newRow("plain http asked") << "10.0.0.5" << "80" << false << "http://10.0.0.5:80" << false;
    // The typed scheme decides both the URL and the returned flag, here turning false into true;
    // the next row does the reverse.
    QTest::newRow("typed https prefix") << "https://10.0.0.5" << "443" << false << "https://10.0.0.5:443" << true;
    QTest::newRow("typed http prefix wins") << "http://10.0.0.5" << "8080" << true << "http://10.0.0.5:8080" << false;
    QTest::newRow("prefix in capitals") << "HTTPS://host" << "443" << false << "https://host:443" << true;
    QTest::newRow("trailing slash") << "10.0.0.5/" << "443" << true << "https://10.0.0.5:443" << true;
    QTest::newRow("path, query and fragment") << "https://host/a/b?c=1#d" << "443" << true << "https://host:443" << true;
    QTest::newRow("port typed in the address") << "https://host:8443/x" << "443" << true << "https://host:8443" << true;
    // A colon with nothing after it does not count as a typed port, so the separate one is used.
    QTest::newRow("empty port after colon") << "host:" << "443" << true << "https://host:443" << true;
    QTest::newRow("user information dropped") << "admin:pw@host" << "443" << true << "https://host:443" << true;
    // Colons inside the brackets belong to the host; only the one after the closing bracket
    // introduces a port.
    QTest::newRow("IPv6 with port") << "[::1]:8443" << "443" << true << "https://[::1]:8443" << true;
    QTest::newRow("IPv6 without port") << "https://[::1]/" << "443" << true << "https://[::1]:443" << true;
    // Missing parts are not rejected: an empty host or port leaves its place empty, and the colon
    // stays.
    QTest::newRow("empty address") << "" << "443" << true << "https://:443" << true;
    QTest::newRow("empty port") << "host" << "" << true << "https://host:" << true;
}

void TestConnect::makeUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(bool, https);
    // Starts as the opposite of the flag passed in, so a row that expects the flag unchanged fails
    // if makeUrl() does not write it.
    bool out = !https;
    QTEST(Connect::makeUrl(address, port, https, &out), "url");
    QTEST(out, "httpsOut");
}

QTEST_GUILESS_MAIN(TestConnect)
#include "tst_connect.moc"
