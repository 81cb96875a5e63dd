/*
 * Runs the four PageInput checks over tables of rows, each row one input and the exact result
 * expected. Every check is a pair of slots: the data slot fills a table, then QtTest calls the
 * matching test slot once per row, which fetches its values by column name. Refusals look
 * different per check: an empty address, false with a null rectangle, or a reason text, where an
 * empty reason means accepted. Log text is not refused but masked and cut. The rows share no
 * state, so their order does not matter.
 */
#include "pageinput.h"

#include <QTest>

#include <cmath>
#include <limits>

// Page values checked before they become addresses, pixels or log text.
class TestPageInput : public QObject
{
    Q_OBJECT
private slots:
    void serverUrl_data();
    void serverUrl();
    void pageRect_data();
    void pageRect();
    void streamRefusal_data();
    void streamRefusal();
    void logText_data();
    void logText();
};

void TestPageInput::serverUrl_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // The server address is repeated as a literal in serverUrl(); both must stay equal, because
    // accepted rows expect base with the path appended unchanged.
    const QString base = QStringLiteral("https://10.0.0.5:8443");
    QTest::newRow("path and query") << "/cgi-bin/upload?id=3" << base + "/cgi-bin/upload?id=3";
    QTest::newRow("root") << "/" << base + "/";
    // Appended as it stands, this path would turn the server's host and port into user info in
    // front of the @, and the name after it would become the host.
    QTest::newRow("user info to another host") << "@evil.example/x" << QString();
    QTest::newRow("scheme-relative host") << "//evil.example/x" << QString();
    QTest::newRow("backslash host") << "/\\evil.example/x" << QString();
    QTest::newRow("relative") << "upload.php" << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("other port") << ":9999/x" << QString();
    QTest::newRow("absolute url") << "https://evil.example/x" << QString();
    QTest::newRow("control character") << "/a\nHost: x" << QString();
}

void TestPageInput::serverUrl()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(PageInput::server_url(QStringLiteral("https://10.0.0.5:8443"), path), expected);
}

void TestPageInput::pageRect_data()
{
    // NaN is neither below nor above any limit, so a check that only asks whether a value is out
    // of range would let it through; infinity is caught by an ordinary limit.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<QRect>("origin");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("fractions truncated") << QRect(0, 0, 10, 10) << 10.9 << 20.2 << 100.9 << 50.5 << true
                                         << QRect(10, 20, 100, 50);
    // Origin and offset are added before truncation: 40 + -0.5 = 39.5 becomes 39, whereas
    // truncating the offset first would give 40. Only the origin's position counts; its 10 by 10
    // size does not reach the result.
    QTest::newRow("origin added as reals") << QRect(100, 40, 10, 10) << 10.7 << -0.5 << 320.0 << 240.0
                                           << true << QRect(110, 39, 320, 240);
    QTest::newRow("negative truncated toward zero") << QRect(0, 0, 1, 1) << -10.9 << 0.0 << 5.0 << 5.0
                                                    << true << QRect(-10, 0, 5, 5);
    QTest::newRow("not a number") << QRect() << nan << 0.0 << 5.0 << 5.0 << false << QRect();
    QTest::newRow("infinite width") << QRect() << 0.0 << 0.0 << inf << 5.0 << false << QRect();
    QTest::newRow("height beyond int") << QRect() << 0.0 << 0.0 << 5.0 << 3e9 << false << QRect();
    // Each value fits an int, but 2000000000 + 2000000000 is past 2147483647, so the limit has to
    // be tested on the sum.
    QTest::newRow("sum beyond int") << QRect(2000000000, 0, 1, 1) << 2e9 << 0.0 << 5.0 << 5.0 << false
                                    << QRect();
    // The far edge is x + width - 1: it has to fit too.
    QTest::newRow("left plus width beyond int") << QRect() << 2147483000.0 << 0.0 << 1000.0 << 5.0 << false
                                                << QRect();
    QTest::newRow("top plus height beyond int") << QRect(0, 2147483000, 1, 1) << 0.0 << 600.0 << 5.0 << 100.0
                                                << false << QRect();
    // QRect adds x + width before it takes 1 away: that sum has to fit.
    QTest::newRow("left plus width exactly int max") << QRect() << 2147483000.0 << 0.0 << 647.0 << 5.0 << true
                                                     << QRect(2147483000, 0, 647, 5);
    QTest::newRow("left plus width one beyond") << QRect() << 2147483000.0 << 0.0 << 648.0 << 5.0 << false
                                                << QRect();
    QTest::newRow("negative width below int min") << QRect() << -2147483000.0 << 0.0 << -1000.0 << 5.0 << false
                                                  << QRect();
    // Sizes are bounded by the desktop (1920x1080 here).
    QTest::newRow("desktop size") << QRect(0, 0, 1, 1) << 0.0 << 0.0 << 1920.0 << 1080.0 << true
                                  << QRect(0, 0, 1920, 1080);
    QTest::newRow("wider than the desktop") << QRect() << 0.0 << 0.0 << 1921.0 << 10.0 << false << QRect();
    QTest::newRow("taller than the desktop") << QRect() << 0.0 << 0.0 << 10.0 << 20000.0 << false << QRect();
    // A negative size is refused, however far below zero; one that truncates to 0 is not negative.
    QTest::newRow("negative size") << QRect(100, 50, 1, 1) << 10.0 << 10.0 << -320.0 << -180.0 << false << QRect();
    QTest::newRow("negative width") << QRect() << 0.0 << 0.0 << -1.0 << 10.0 << false << QRect();
    QTest::newRow("negative height") << QRect() << 0.0 << 0.0 << 10.0 << -1.0 << false << QRect();
    // -2147483648 is still a valid int, so a range test alone accepts it; the rule against
    // negative sizes has to refuse it.
    QTest::newRow("int min size") << QRect(100, 50, 1, 1) << 0.0 << 0.0 << -2147483648.0 << -2147483648.0 << false
                                  << QRect();
    QTest::newRow("int min size far right") << QRect() << 2147483000.0 << 2147483000.0 << -2147483648.0
                                            << -2147483648.0 << false << QRect();
    QTest::newRow("fraction below zero") << QRect() << 0.0 << 0.0 << -0.5 << 10.0 << true << QRect(0, 0, 0, 10);
}

void TestPageInput::pageRect()
{
    QFETCH(QRect, origin);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, ok);
    QFETCH(QRect, rect);
    QRect out;
    // The QSize is the desktop limit that the 1920, 1921 and 20000 rows are built around; change
    // them together.
    QCOMPARE(PageInput::page_rect(origin, left, top, width, height, QSize(1920, 1080), &out), ok);
    // Compared for refused rows too: out starts as a null rectangle and has to be null afterwards,
    // so a refusal that leaves half a result behind fails.
    QCOMPARE(out, rect);
}

void TestPageInput::streamRefusal_data()
{
    QTest::addColumn<QString>("proto");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("refusal");
    const QString path = QStringLiteral("/wzstream?codec=h264&id=3");
    QTest::newRow("http") << "http" << "127.0.0.1" << 8080 << path << "";
    QTest::newRow("https name") << "https" << "nvr-01.site.example" << 443 << path << "";
    QTest::newRow("host with its own port") << "http" << "10.0.0.5:8081" << 80 << path << "";
    QTest::newRow("bracketed IPv6") << "https" << "[fe80::1]" << 443 << path << "";
    // The match is exact and in lower case, so HTTP is refused, as is the empty scheme when an
    // address comes with it.
    for (const char *scheme : {"gopher", "dict", "ftp", "telnet", "smtp", "file", "HTTP", ""})
        QTest::newRow(qPrintable(QStringLiteral("scheme %1").arg(QLatin1String(scheme))))
            << scheme << "127.0.0.1" << 80 << path << "scheme refused";
    // The # would turn the port and stream path put after it into a fragment, leaving the path
    // inside ip as the one requested.
    QTest::newRow("file path in ip") << "http" << "localhost/etc/hostname#" << 80 << path << "ip refused";
    QTest::newRow("device in ip") << "http" << "localhost/dev/zero#" << 80 << path << "ip refused";
    QTest::newRow("user part in ip") << "http" << "u@127.0.0.2" << 80 << path << "ip refused";
    QTest::newRow("space in ip") << "http" << "127.0.0.1 x" << 80 << path << "ip refused";
    QTest::newRow("empty ip") << "http" << "" << 80 << path << "ip refused";
    // With scheme and address both empty and port -1 nothing is refused, not even a url that a
    // later row rejects. The next row adds an address and is refused for its scheme, not for its
    // port of -1.
    QTest::newRow("no address at all") << "" << "" << -1 << "@127.0.0.2/x" << "";
    QTest::newRow("ip without scheme") << "" << "127.0.0.2" << -1 << path << "scheme refused";
    QTest::newRow("bare IPv6") << "http" << "fe80::1" << 80 << path << "ip refused";
    QTest::newRow("port zero in ip") << "http" << "127.0.0.1:0" << 80 << path << "ip refused";
    QTest::newRow("port beyond range") << "http" << "127.0.0.1" << 70000 << path << "port refused";
    QTest::newRow("@host in url") << "http" << "127.0.0.1" << 80 << "@127.0.0.2:8080/x" << "url refused";
    QTest::newRow("//host in url") << "http" << "127.0.0.1" << 80 << "//127.0.0.2:8080/x" << "url refused";
    QTest::newRow("port in url") << "http" << "127.0.0.1" << 80 << ":8080/x" << "url refused";
    QTest::newRow("empty url") << "http" << "127.0.0.1" << 80 << "" << "url refused";
}

void TestPageInput::streamRefusal()
{
    QFETCH(QString, proto);
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(QString, url);
    QFETCH(QString, refusal);
    QCOMPARE(PageInput::stream_refusal(proto, ip, port, url), refusal);
}

void TestPageInput::logText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "page ready" << "page ready";
    // Each control character becomes one space. Without its escape byte the rest, [2J, is plain
    // text and stays.
    QTest::newRow("control characters") << "a\nb\rc\td\x1b[2J" << "a b c d [2J";
    // The password holds an escaped quote: a mask that stopped at the first quote would leave the
    // letters after it in the log. The user name and the key names stay readable.
    QTest::newRow("json password")
        << R"({"onvif_user":"admin","onvif_password":"s3cr\"et","ip":"1.2.3.4"})"
        << R"({"onvif_user":"admin","onvif_password":"****","ip":"1.2.3.4"})";
    QTest::newRow("json password with spaces") << R"({ "direct_ptz_password" : "hunter2" })"
                                               << R"({ "direct_ptz_password" : "****" })";
    QTest::newRow("text password") << "login admin password=hunter2 done"
                                   << "login admin password=**** done";
    QTest::newRow("text pwd colon") << "cam pwd: hunter2" << "cam pwd: ****";
    QTest::newRow("query passwd") << "/cgi?user=a&passwd=hunter2&x=1" << "/cgi?user=a&passwd=****&x=1";
    QTest::newRow("cut json keeps mask")
        << QString(R"({"onvif_password":"hunter2)") << QString(R"({"onvif_password":"****)");
    QTest::newRow("capped") << QString(PageInput::log_cap + 50, QLatin1Char('x'))
                            << QString(PageInput::log_cap, QLatin1Char('x')) + QStringLiteral(" [...]");
    // password= is nine characters, so filler and key together are exactly log_cap long and the
    // value begins right at the cut. Nothing of it remains, not even a mask.
    QTest::newRow("one megabyte, password at the cut")
        << QString(PageInput::log_cap - 9, QLatin1Char('x')) + QStringLiteral("password=") + QString(1 << 20, QLatin1Char('s'))
        << QString(PageInput::log_cap - 9, QLatin1Char('x')) + QStringLiteral("password=") + QStringLiteral(" [...]");
}

void TestPageInput::logText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PageInput::log_text(text), expected);
}

// No application object is created, so the PageInput functions tested here must work without one.
QTEST_APPLESS_MAIN(TestPageInput)
#include "tst_pageinput.moc"
