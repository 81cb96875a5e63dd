/*
 * Feeds hand-written HTTP/1.x bytes to SimHttpParser and checks the requests, error statuses and
 * form fields that come out. Bytes go in through feed() in pieces of any size; finished requests
 * wait in the parser until takeRequest() removes them, and errorStatus() stays 0 while the input
 * is acceptable. Tests that need a parser build a fresh one, so no state passes between cases. The
 * _data methods fill the tables that the method of the same name runs through row by row.
 */
#include "simhttpparser.h"

#include <QTest>

class TestSimHttpParser : public QObject
{
    Q_OBJECT
private slots:
    void everySplit();
    void errors_data();
    void errors();
    void targets_data();
    void targets();
    void continueRequest();
    void formDecoding();
};

namespace {

// Drains the parser: hasRequest() is asked before each takeRequest(), so an empty parser gives an
// empty list. Requests come out in the order they are taken.
QList<SimRequest> parseAll(SimHttpParser &p)
{
    QList<SimRequest> out;
    while (p.hasRequest())
        out.append(p.takeRequest());
    return out;
}

} // namespace

// Same requests whatever way the bytes are cut.
void TestSimHttpParser::everySplit()
{
    // Two pipelined requests: a form POST, then (after a stray empty line) an HTTP/1.0 GET with bare LFs.
    const QByteArray first = "POST /bin/wzservercheck.php HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: 12\r\n\r\na=1&b=x+y%21";
    const QByteArray second = "\r\nGET /ctrl/cameras?id=3 HTTP/1.0\nUser-Agent:  spaced value  \n\n";
    const QByteArray all = first + second;
    for (int cut1 = 0; cut1 <= all.size(); ++cut1) {
        // Starting at cut1 makes the middle piece empty on the first pass, so every single cut is
        // covered too; steps of 7 keep the number of parses down. A first cut at 10 is paired with
        // second cuts at 10, 17, 24 and so on.
        for (int cut2 = cut1; cut2 <= all.size(); cut2 += 7) {
            SimHttpParser p;
            p.feed(all.left(cut1));
            p.feed(all.mid(cut1, cut2 - cut1));
            p.feed(all.mid(cut2));
            QCOMPARE(p.errorStatus(), 0);
            const QList<SimRequest> got = parseAll(p);
            QCOMPARE(got.size(), 2);
            QCOMPARE(got[0].method, QByteArray("POST"));
            QCOMPARE(got[0].path, QStringLiteral("/bin/wzservercheck.php"));
            // The body stays as sent, 12 bytes as announced; only value() decodes it, turning the
            // plus into a space and %21 into an exclamation mark.
            QCOMPARE(got[0].body, QByteArray("a=1&b=x+y%21"));
            QCOMPARE(got[0].value(QStringLiteral("b")), QStringLiteral("x y!"));
            // Neither request has a Connection header, so the version decides: 1.1 stays open, 1.0
            // closes.
            QVERIFY(got[0].keepAlive());
            QCOMPARE(got[1].method, QByteArray("GET"));
            QCOMPARE(got[1].path, QStringLiteral("/ctrl/cameras"));
            QCOMPARE(got[1].query, QByteArray("id=3"));
            QCOMPARE(got[1].header("user-agent"), QByteArray("spaced value"));
            QVERIFY(got[1].body.isEmpty());
            QVERIFY(!got[1].keepAlive());
        }
    }
}

void TestSimHttpParser::errors_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    // Rows about another fault carry this valid Host line, since a 1.1 request without one is
    // already refused with 400.
    const QByteArray host = "Host: h\r\n";
    QTest::newRow("two spaces") << QByteArray("GET  / HTTP/1.1\r\n" + host + "\r\n") << 400;
    QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << 400;
    QTest::newRow("HTTP/2.0") << QByteArray("GET / HTTP/2.0\r\n" + host + "\r\n") << 505;
    QTest::newRow("missing Host") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("relative target") << QByteArray("GET index HTTP/1.1\r\n" + host + "\r\n") << 400;
    QTest::newRow("space before colon") << QByteArray("GET / HTTP/1.1\r\n" + host + "X-A : 1\r\n\r\n") << 400;
    QTest::newRow("folded line") << QByteArray("GET / HTTP/1.1\r\n" + host + "X-A: 1\r\n  2\r\n\r\n") << 400;
    QTest::newRow("negative length") << QByteArray("POST / HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n") << 400;
    // QByteArray::toInt() would accept a leading plus, so this row holds the parser to digits
    // alone.
    QTest::newRow("length with sign") << QByteArray("POST / HTTP/1.1\r\n" + host + "Content-Length: +5\r\n\r\n") << 400;
    QTest::newRow("two lengths") << QByteArray("POST / HTTP/1.1\r\n" + host
                                               + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n") << 400;
    QTest::newRow("chunked") << QByteArray("POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n") << 501;
    QTest::newRow("body too large") << QByteArray("POST / HTTP/1.1\r\n" + host + "Content-Length: 2000\r\n\r\n") << 413;
    // The head has no closing empty line, so the refusal has to come while it is still incomplete:
    // 630 bytes against a limit of 512.
    QTest::newRow("head too large") << QByteArray("GET / HTTP/1.1\r\n" + host + "X-A: " + QByteArray(600, 'a')) << 431;
}

void TestSimHttpParser::errors()
{
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    // A body limit of 1000 bytes and a head limit of 512, which the last two rows exceed.
    SimHttpParser p(1000, 512);
    p.feed(input);
    QCOMPARE(p.errorStatus(), status);
    QVERIFY(!p.hasRequest());
    p.feed("GET / HTTP/1.1\r\nHost: h\r\n\r\n");  // nothing more after an error
    QVERIFY(!p.hasRequest());
}

void TestSimHttpParser::targets_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("plain") << QByteArray("/cgi-bin/wzapictrl") << QStringLiteral("/cgi-bin/wzapictrl") << QByteArray();
    QTest::newRow("query") << QByteArray("/a?x=1&y=%20") << QStringLiteral("/a") << QByteArray("x=1&y=%20");
    // %C3%A9 is one character in two UTF-8 bytes, so percent decoding comes before the conversion
    // to text. The query in the row above stays encoded.
    QTest::newRow("encoded path") << QByteArray("/a%20b/%C3%A9") << QStringLiteral("/a b/é") << QByteArray();
    QTest::newRow("absolute form") << QByteArray("http://127.0.0.1:8080/x?q") << QStringLiteral("/x") << QByteArray("q");
    QTest::newRow("absolute, no path") << QByteArray("http://h") << QStringLiteral("/") << QByteArray();
    QTest::newRow("fragment") << QByteArray("/p#frag") << QStringLiteral("/p") << QByteArray();
}

void TestSimHttpParser::targets()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, path);
    QFETCH(QByteArray, query);
    SimHttpParser p;
    p.feed("GET " + target + " HTTP/1.1\r\nHost: h\r\n\r\n");
    QVERIFY(p.hasRequest());
    const SimRequest r = p.takeRequest();
    QCOMPARE(r.target, target);
    QCOMPARE(r.path, path);
    QCOMPARE(r.query, query);
}

void TestSimHttpParser::continueRequest()
{
    SimHttpParser p;
    p.feed("POST /up HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n");
    QVERIFY(!p.hasRequest());
    // Taking the notice clears it, so 100 Continue is sent once per request.
    QVERIFY(p.takeContinueRequest());
    QVERIFY(!p.takeContinueRequest());
    p.feed("abc");
    QVERIFY(p.hasRequest());
    QCOMPARE(p.takeRequest().body, QByteArray("abc"));
}

void TestSimHttpParser::formDecoding()
{
    // Plus signs must become spaces before the percent codes are decoded; the other way round,
    // 0a%2B1 would end as "0a 1".
    const auto form = SimRequest::decodeForm("key=0a%2B1&wzctrl=apicheck&empty=&flag&k%C3%A9=v+w");
    QCOMPARE(form.value(QStringLiteral("key")), QStringLiteral("0a+1"));
    QCOMPARE(form.value(QStringLiteral("wzctrl")), QStringLiteral("apicheck"));
    QVERIFY(form.contains(QStringLiteral("empty")));
    QVERIFY(form.contains(QStringLiteral("flag")));
    QCOMPARE(form.value(QStringLiteral("ké")), QStringLiteral("v w"));

    SimRequest r;
    r.body = "wzctrl=apicheck";
    QVERIFY(r.formItems().isEmpty());  // not a form without its content type
    // The charset parameter must not stop the body from counting as a form.
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8")));
    r.query = "wzctrl=other&only=q";
    // A field in the body wins over the same name in the query, which serves as the fallback.
    QCOMPARE(r.value(QStringLiteral("wzctrl")), QStringLiteral("apicheck"));
    QCOMPARE(r.value(QStringLiteral("only")), QStringLiteral("q"));
}

// No application object is created: the parser is called directly and needs no event loop.
QTEST_APPLESS_MAIN(TestSimHttpParser)
#include "tst_sim_http_parser.moc"
