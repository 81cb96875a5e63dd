/*
 * Exercises the simulated server over real sockets and compares both what clients receive and what
 * the simulator records. One simulator with an http and an https listener serves nearly the whole
 * class; it is started once and reset before each test or data row. A test sets an answer, fault,
 * route or certificate, sends a request through send() for a normal client's view or raw() for the
 * exact bytes, then reads the recorded requests. That simulator is driven by the test's event
 * loop, so its clients must wait in the loop rather than block. Two tests stand apart: one runs a
 * simulator on its own thread, the other starts the standalone program.
 */
#include "korvanesim.h"
#include "simaccesskey.h"

#include "lumora_build_config.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslCertificateExtension>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Has to stay above kCheckBody, which is built from it: constants in one source file are
// initialised in the order they are written.
const QByteArray kApiKey = LUMORA_API_KEY;
const QByteArray kCheckBody = "key=" + kApiKey + "&wzctrl=apicheck";

// What remains of a network reply once the reply object is released. A status of 0 means that no
// HTTP answer arrived.
struct Reply
{
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Kept as plain numbers so that they compare directly with the lists in the data rows.
    QList<int> sslErrors;
    // False when the wait ran out, which tells a hanging request from one that ended in an error.
    bool finished = false;
};

// Raw bytes on one connection, for what a high-level client would hide.
struct Raw
{
    QByteArray bytes;
    // Set when the connection ends before the wait does; a time-out leaves it false.
    bool closed = false;
    // Counted from the established connection to the end of the wait, or -1 if no connection was
    // made.
    qint64 ms = 0;
};

// True once `bytes` hold a whole answer delimited by its Content-Length.
bool wholeAnswer(const QByteArray &bytes)
{
    // The blank line that ends the headers; until it is there, the length may not have arrived
    // either.
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    static const QRegularExpression length(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)"));
    const auto m = length.match(QString::fromLatin1(bytes.left(end + 2)));
    // The body starts 4 bytes after "end". With the blank line at 40 and a length of 5, the answer
    // is whole from 49 bytes on. Without a Content-Length the result stays false, so a stream is
    // read until it closes or the wait runs out.
    return m.hasMatch() && bytes.size() - (end + 4) >= m.captured(1).toLongLong();
}

QByteArray bodyOf(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    // Unfinished headers give an empty body, the same as an answer without one.
    return end < 0 ? QByteArray() : bytes.mid(end + 4);
}

// "extra" is inserted between two headers, so it must be made of whole lines, each with its own
// line end.
QByteArray checkRequest(const QByteArray &path = "/bin/wzservercheck.php", const QByteArray &extra = {})
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n" + extra
           + "Content-Length: " + QByteArray::number(kCheckBody.size()) + "\r\n\r\n" + kCheckBody;
}

} // namespace

// These three types travel through test columns as QVariant, which needs the declaration. It has
// to stand outside the anonymous namespace and before the first use in a column.
Q_DECLARE_METATYPE(SimServerCheck::Answer)
Q_DECLARE_METATYPE(SimFault)
Q_DECLARE_METATYPE(TestPki::Kind)

class TestKorvaneSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void serverCheck_data();
    void serverCheck();
    void rawAnswers_data();
    void rawAnswers();
    void checkPaths_data();
    void checkPaths();
    void apiKey();
    void recording();
    void defaultPassphrase();
    void accessKey_data();
    void accessKey();
    void faults_data();
    void faults();
    void faultScripts();
    void keepAliveAndPipelining();
    void streaming();
    void certificates_data();
    void certificates();
    void lookAlikeCopiesTheAuthority();
    void ownThreadWithBlockingClient();
    void program();

private:
    Reply send(const QUrl &url, const QByteArray &method = "POST", const QByteArray &body = kCheckBody,
               const QByteArray &userAgent = {}, QNetworkAccessManager *nam = nullptr);
    // "done" decides when enough has arrived; an empty function means reading until the server
    // closes or the wait runs out.
    Raw raw(const QByteArray &request, int waitMs = 3000,
            const std::function<bool(const QByteArray &)> &done = wholeAnswer);

    // Declared before the network manager, so the client side is destroyed while the simulator
    // still exists.
    KorvaneSim m_sim;
    QNetworkAccessManager m_nam;
    QSslConfiguration m_trustCa;
};

void TestKorvaneSim::initTestCase()
{
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    QVERIFY(m_sim.httpPort() != 0);
    QVERIFY(m_sim.httpsPort() != 0);
    QVERIFY(m_sim.httpPort() != m_sim.httpsPort());
    QCOMPARE(m_sim.httpUrl().host(), QStringLiteral("127.0.0.1"));
    QVERIFY(m_sim.pki());
    m_trustCa = QSslConfiguration::defaultConfiguration();
    // Replaces the list of authorities instead of adding to it, so certificates are judged by the
    // test authority alone.
    m_trustCa.setCaCertificates({m_sim.pki()->caCertificate()});
}

void TestKorvaneSim::init()
{
    // Puts answers, faults and recordings back before each row, which lets the tests expect exact
    // request counts.
    m_sim.reset();
    // Drops connections kept open by the previous row, which would otherwise be used again,
    // handshake included.
    m_nam.clearConnectionCache();
}

Reply TestKorvaneSim::send(const QUrl &url, const QByteArray &method, const QByteArray &body,
                           const QByteArray &userAgent, QNetworkAccessManager *nam)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(m_trustCa);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    // Shorter than the 5 seconds waited below, so a silent server ends as an error on a finished
    // reply and not as an unfinished one.
    request.setTransferTimeout(3000);
    if (!userAgent.isEmpty())
        request.setRawHeader("User-Agent", userAgent);
    // Takes the verb as bytes, so PUT and DELETE go the same way as POST.
    QNetworkReply *reply = (nam ? nam : &m_nam)->sendCustomRequest(request, method, body);
    Reply r;
    // The errors are noted but not ignored, so a bad certificate still makes the request fail.
    connect(reply, &QNetworkReply::sslErrors, reply, [&r](const QList<QSslError> &errors) {
        for (const QSslError &e : errors)
            r.sslErrors.append(int(e.error()));
    });
    // Attached before the event loop runs again, so the signal cannot be missed.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    r.finished = finished.wait(5000);
    // The attribute is absent when no HTTP answer came, and an empty QVariant converts to 0.
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    r.error = reply->error();
    reply->deleteLater();
    return r;
}

Raw TestKorvaneSim::raw(const QByteArray &request, int waitMs,
                        const std::function<bool(const QByteArray &)> &done)
{
    Raw r;
    // Declared before the loop and so destroyed after it. The connections below have the loop as
    // their context, so they are already gone if the socket reports its disconnection while being
    // destroyed.
    QTcpSocket socket;
    QEventLoop loop;
    QElapsedTimer clock;
    connect(&socket, &QTcpSocket::connected, &loop, [&] {
        // Started here so that the time to connect does not count towards a measured delay.
        clock.start();
        socket.write(request);
    });
    connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        r.bytes += socket.readAll();
        if (done && done(r.bytes))
            loop.quit();
    });
    connect(&socket, &QTcpSocket::disconnected, &loop, [&] {
        // Takes what is still buffered: the last bytes and the close may arrive together.
        r.bytes += socket.readAll();
        r.closed = true;
        loop.quit();
    });
    // The way out when the server neither completes its answer nor closes; whatever has arrived by
    // then is returned.
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, m_sim.httpPort());
    loop.exec();
    // The clock is invalid if the connected signal never came.
    r.ms = clock.isValid() ? clock.elapsed() : -1;
    return r;
}

// Rows pair an answer with the JSON object it must produce; the common answers are run over both
// listeners.
void TestKorvaneSim::serverCheck_data()
{
    using Answer = SimServerCheck::Answer;
    QTest::addColumn<bool>("https");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QJsonObject>("expected");

    const QJsonObject success{{"korvane_err", ""}};
    const QJsonObject vpn{{"korvane_err", ""}, {"connection_type", "vpn"},
                          {"vpn_domain", "site.vpn.example"}, {"wzappprotection", "1"}};
    // addRow() formats the scheme into the row's name, so the two passes do not produce the same
    // name twice.
    for (bool https : {false, true}) {
        const char *scheme = https ? "https" : "http";
        QTest::addRow("%s success", scheme) << https << Answer::success() << success;
        QTest::addRow("%s vpn", scheme) << https << Answer::vpn("site.vpn.example") << vpn;
    }
    // The second and third arguments are the protection value and the connection type. The pass
    // above leaves them out and gets "1" and "vpn".
    QTest::newRow("vpn, other protection")
        << false << Answer::vpn("d.example", "0", "tunnel")
        << QJsonObject{{"korvane_err", ""}, {"connection_type", "tunnel"}, {"vpn_domain", "d.example"},
                       {"wzappprotection", "0"}};
    // An installation in progress is told by "state" alone: "korvane_err" must be absent, not
    // empty.
    QTest::newRow("installation") << false << Answer::installation("installation en cours")
                                  << QJsonObject{{"state", "installation en cours"}};
    QTest::newRow("failure") << false << Answer::failure() << QJsonObject{{"korvane_err", "apicheck failure"}};
    QTest::newRow("failed text") << false << Answer::failure("login failed")
                                 << QJsonObject{{"korvane_err", "login failed"}};
    QTest::newRow("denied") << false << Answer::denied() << QJsonObject{{"korvane_err", "access denied"}};
    QTest::newRow("other error") << false << Answer::error("maintenance")
                                 << QJsonObject{{"korvane_err", "maintenance"}};
    QTest::newRow("empty object") << false << Answer::json({}) << QJsonObject{};
    // A number and a null must arrive as such; turning them into text would hide the case from a
    // client under test.
    QTest::newRow("wrong kinds") << false
                                 << Answer::json({{"korvane_err", 5}, {"vpn_domain", QJsonValue::Null}})
                                 << QJsonObject{{"korvane_err", 5}, {"vpn_domain", QJsonValue::Null}};
}

// The check over both listeners, with every kind of answer, and what was recorded.
void TestKorvaneSim::serverCheck()
{
    QFETCH(bool, https);
    QFETCH(SimServerCheck::Answer, answer);
    QFETCH(QJsonObject, expected);
    m_sim.serverCheck().setAnswer(answer);

    const QString path = SimServerCheck::primaryPath();
    const Reply r = send(https ? m_sim.httpsUrl(path) : m_sim.httpUrl(path));
    QVERIFY(r.finished);
    QCOMPARE(r.error, QNetworkReply::NoError);
    QCOMPARE(r.status, 200);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
    // Checked apart from the content, because a body that does not parse would also look like an
    // empty object, which one row expects.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(doc.isObject());
    QCOMPARE(doc.object(), expected);

    // One request sent, one recorded. It also ensures that there is a last request before the next
    // line dereferences it.
    QCOMPARE(m_sim.requestCount(), 1);
    const SimRequest rec = *m_sim.lastRequest();
    QCOMPARE(rec.tls, https);
    QCOMPARE(rec.localPort, https ? m_sim.httpsPort() : m_sim.httpPort());
    QCOMPARE(rec.method, QByteArray("POST"));
    QCOMPARE(rec.path, path);
    QCOMPARE(rec.body, kCheckBody);
    // The lookup ignores case: the lower-case name has to find the header however the client wrote
    // it.
    QCOMPARE(rec.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // Read from the form body, since the request has no query string.
    QCOMPARE(rec.value("wzctrl"), QStringLiteral("apicheck"));
    QCOMPARE(rec.notes.value("api_key_valid").toBool(), true);
}

void TestKorvaneSim::rawAnswers_data()
{
    using Answer = SimServerCheck::Answer;
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The length is given because the text holds a zero byte, at which the one-argument
    // constructor would stop: 18 bytes before it, the zero, and 17 after make 36.
    QTest::newRow("zero byte") << Answer::zeroByte() << 200
                               << QByteArray("{\"korvane_err\":\"\",\0\"vpn_domain\":\"x\"}", 36);
    QTest::newRow("not JSON") << Answer::rawBody("<html>Erreur</html>") << 200 << QByteArray("<html>Erreur</html>");
    QTest::newRow("JSON array") << Answer::rawBody("[]") << 200 << QByteArray("[]");
    // A body that would be valid on its own, under status 500: neither may alter the other.
    QTest::newRow("error status, JSON body")
        << Answer::json({{"korvane_err", ""}, {"vpn_domain", "v.example"}}, 500) << 500
        << QByteArray(R"({"korvane_err":"","vpn_domain":"v.example"})");
}

// Answers sent byte for byte, whatever status they carry.
void TestKorvaneSim::rawAnswers()
{
    QFETCH(SimServerCheck::Answer, answer);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_sim.serverCheck().setAnswer(answer);
    const Raw r = raw(checkRequest());
    // The blank after the number makes the status match as a whole.
    QVERIFY(r.bytes.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '));
    QCOMPARE(bodyOf(r.bytes), body);
}

void TestKorvaneSim::checkPaths_data()
{
    // The selection is carried as a number, which spares it a metatype declaration.
    QTest::addColumn<int>("answering");
    QTest::addColumn<bool>("primary");
    QTest::addColumn<bool>("fallback");
    QTest::newRow("both") << int(SimServerCheck::Both) << true << true;
    QTest::newRow("fallback only") << int(SimServerCheck::Fallback) << false << true;
    QTest::newRow("primary only") << int(SimServerCheck::Primary) << true << false;
    QTest::newRow("none") << int(SimServerCheck::None) << false << false;
}

// A path that does not answer gives a 404 page that is not JSON.
void TestKorvaneSim::checkPaths()
{
    QFETCH(int, answering);
    QFETCH(bool, primary);
    QFETCH(bool, fallback);
    m_sim.serverCheck().setAnswering(answering);
    // Only the fallback path gets this answer, so the content shows which of the two replied; the
    // primary path keeps the default success.
    m_sim.serverCheck().setAnswer(SimServerCheck::fallbackPath(), SimServerCheck::Answer::vpn("f.example"));

    const Reply p = send(m_sim.httpUrl(SimServerCheck::primaryPath()));
    const Reply f = send(m_sim.httpUrl(SimServerCheck::fallbackPath()));
    QCOMPARE(p.status, primary ? 200 : 404);
    QCOMPARE(f.status, fallback ? 200 : 404);
    QCOMPARE(QJsonDocument::fromJson(p.body).isObject(), primary);
    QCOMPARE(QJsonDocument::fromJson(f.body).isObject(), fallback);
    if (primary)
        QCOMPARE(QJsonDocument::fromJson(p.body).object(), QJsonObject({{"korvane_err", ""}}));
    if (fallback)
        QCOMPARE(QJsonDocument::fromJson(f.body).object().value("vpn_domain").toString(), QStringLiteral("f.example"));
    // Requests answered with 404 are recorded too, so these counts hold in each row.
    QCOMPARE(m_sim.requestCount(SimServerCheck::primaryPath()), 1);
    QCOMPARE(m_sim.requestCount(SimServerCheck::fallbackPath()), 1);

    // Other operations of the CGI path are not the check's.
    const Reply other = send(m_sim.httpUrl(SimServerCheck::fallbackPath()), "POST", "wzctrl=nothing");
    QCOMPARE(other.status, 400);
}

void TestKorvaneSim::apiKey()
{
    SimServerCheck &check = m_sim.serverCheck();
    const QUrl url = m_sim.httpUrl(SimServerCheck::primaryPath());

    // Any 32 lower-case hexadecimal digits by default, unless the build names the key.
    if (SimServerCheck::defaultApiKey().isEmpty()) {
        // The key in the standard body must match the default pattern.
        send(url);
        QCOMPARE(m_sim.lastRequest()->notes.value("api_key_valid").toBool(), true);
        // Of the right length but in upper case, so the note says invalid.
        send(url, "POST", "key=0123456789ABCDEF0123456789ABCDEF&wzctrl=apicheck");
        QCOMPARE(m_sim.lastRequest()->notes.value("api_key_valid").toBool(), false);
    }

    // With a key set, another one is only noted as invalid: the normal success is still sent until
    // a wrong-key answer is given.
    check.setApiKey("ffffffffffffffffffffffffffffffff");
    Reply r = send(url);
    QCOMPARE(m_sim.lastRequest()->notes.value("api_key_valid").toBool(), false);
    QCOMPARE(QJsonDocument::fromJson(r.body).object(), QJsonObject({{"korvane_err", ""}}));

    check.setWrongKeyAnswer(SimServerCheck::Answer::denied());
    r = send(url);
    QCOMPARE(QJsonDocument::fromJson(r.body).object(), QJsonObject({{"korvane_err", "access denied"}}));
    // The configured key gets the success back, so the denial applies to wrong keys and not to the
    // whole check.
    r = send(url, "POST", "key=ffffffffffffffffffffffffffffffff&wzctrl=apicheck");
    QCOMPARE(QJsonDocument::fromJson(r.body).object(), QJsonObject({{"korvane_err", ""}}));
    QCOMPARE(m_sim.lastRequest()->notes.value("api_key_valid").toBool(), true);
}

void TestKorvaneSim::recording()
{
    // Returns the query as received and one header, so the answer itself shows what the handler
    // was given.
    m_sim.addRoute("GET", "/ctrl/echo", [](const SimRequest &r) {
        return SimResponse::text(r.query + '|' + r.header("X-Test"));
    });
    // One millisecond of slack, so that clock rounding cannot put the reception before this
    // moment.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    QNetworkRequest request(m_sim.httpUrl("/ctrl/echo?camera=3&name=a%20b"));
    request.setRawHeader("X-Test", "yes");
    QNetworkReply *reply = m_nam.get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    // Returns when the request has been recorded, which may be before the client has its answer;
    // hence the separate wait for the reply.
    QVERIFY(m_sim.waitForRequest("/ctrl/echo", 3000));
    QTRY_COMPARE(done.count(), 1);
    // The handler sees the query still encoded, "a%20b", while queryItems() below gives "a b".
    QCOMPARE(reply->readAll(), QByteArray("camera=3&name=a%20b|yes"));
    reply->deleteLater();

    const Reply posted = send(m_sim.httpUrl("/nowhere"), "PUT", "payload");
    QCOMPARE(posted.status, 404);
    // A known path with another method gives 405, unlike the unknown path above with its 404.
    const Reply wrongMethod = send(m_sim.httpUrl("/ctrl/echo"), "DELETE", {});
    QCOMPARE(wrongMethod.status, 405);
    // Served by the GET route. It stops at the blank line, because waiting for the announced
    // length would run out: a HEAD answer has no body.
    const Raw head = raw("HEAD /ctrl/echo?q HTTP/1.1\r\nHost: h\r\nX-Test: 1\r\n\r\n", 3000,
                         [](const QByteArray &b) { return b.contains("\r\n\r\n"); });
    QVERIFY(head.bytes.startsWith("HTTP/1.1 200 OK\r\n"));
    // The length GET would have had: "q", "|" and "1" make 3 bytes.
    QVERIFY(head.bytes.contains("Content-Length: 3\r\n"));
    QVERIFY(head.bytes.endsWith("\r\n\r\n"));

    const QList<SimRequest> all = m_sim.requests();
    // GET, PUT, DELETE and HEAD: refused requests are recorded as well.
    QCOMPARE(all.size(), 4);
    QCOMPARE(all[0].id + 1, all[1].id);
    QCOMPARE(all[0].method, QByteArray("GET"));
    QCOMPARE(all[0].path, QStringLiteral("/ctrl/echo"));
    QCOMPARE(all[0].queryItems().value("name"), QStringLiteral("a b"));
    QCOMPARE(all[0].header("x-test"), QByteArray("yes"));
    QCOMPARE(all[0].version, QByteArray("HTTP/1.1"));
    QVERIFY(all[0].received >= before && all[0].received <= QDateTime::currentDateTime());
    QVERIFY(!all[0].tls);
    QCOMPARE(all[1].method, QByteArray("PUT"));
    QCOMPARE(all[1].body, QByteArray("payload"));
    // The client kept its connection open between the requests.
    QCOMPARE(all[1].connectionId, all[0].connectionId);
    QCOMPARE(all[3].method, QByteArray("HEAD"));
    // GET, DELETE and HEAD went to this path; the PUT went elsewhere.
    QCOMPARE(m_sim.requests("/ctrl/echo").size(), 3);
    // The last argument is the number of requests to wait for. Three have come, so waiting for a
    // fourth runs out after 50 ms.
    QVERIFY(!m_sim.waitForRequest("/ctrl/echo", 50, 4));

    m_sim.clearRequests();
    QCOMPARE(m_sim.requestCount(), 0);
    QVERIFY(!m_sim.lastRequest().has_value());
    m_sim.removeRoute("GET", "/ctrl/echo");
    // Without its route the path is unknown again: 404, not 405.
    QCOMPARE(send(m_sim.httpUrl("/ctrl/echo"), "GET", {}).status, 404);
}

// Without a setting the key is checked with the build's pass phrase, and reset() goes back to it.
void TestKorvaneSim::defaultPassphrase()
{
    QCOMPARE(KorvaneSim::defaultPassphrase(), QStringLiteral(LUMORA_UA_PASSPHRASE));
    // A different pass phrase is set first; otherwise a reset that leaves it alone would go
    // unnoticed.
    m_sim.setUserAgentPassphrase("something else");
    m_sim.reset();
    const QByteArray ua = SimAccessKey::userAgent(LUMORA_APP_VERSION, "20261221090000", "0123456789",
                                                  LUMORA_UA_PASSPHRASE);
    const Reply r = send(m_sim.httpUrl(SimServerCheck::primaryPath()), "POST", kCheckBody, ua);
    QCOMPARE(r.status, 200);
    QCOMPARE(m_sim.lastRequest()->header("User-Agent"), ua);
    QCOMPARE(m_sim.lastRequest()->accessKey, SimRequest::AccessKey::Valid);
}

void TestKorvaneSim::accessKey_data()
{
    QTest::addColumn<QByteArray>("userAgent");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("domain");
    using K = SimRequest::AccessKey;
    // Stops just before the key, so a row can vary the key and the closing parenthesis without
    // touching the rest.
    const QByteArray head = "LUMORA-1.0.0_1.RELEASE (OS debian_6.1.0-13-amd64_x86_64; access_time 20261221081500; "
                            "nonce a1b2c3d4e5; access_key ";
    // SHA-256 of "LUMORA20261221081500a1b2c3d4e5Pass-Phrase1", then with "site.vpn.example" appended.
    const QByteArray key = "b9908624c2fbfafbfc72bb9353a0ec08ee4aaa43cd5fc15898b0e4a24c7b9a2b";
    const QByteArray vpnKey = "59b9d9d36de98295753cea39e701c6ba1ae97ff377212eb641eb4ed371842bda";
    QTest::newRow("absent") << QByteArray() << int(K::Absent) << QString();
    QTest::newRow("valid") << QByteArray(head + key + ")") << int(K::Valid) << QString();
    QTest::newRow("valid with domain") << QByteArray(head + vpnKey + ")") << int(K::Valid)
                                       << QStringLiteral("site.vpn.example");
    // Swapping one letter for another keeps the key well formed, so the result is Invalid and not
    // Malformed.
    QTest::newRow("wrong key") << QByteArray(head + QByteArray(key).replace('b', 'c') + ")") << int(K::Invalid)
                               << QString();
    // Upper-case digits break the expected form, so this is Malformed even though the value is the
    // same.
    QTest::newRow("upper-case key") << QByteArray(head + key.toUpper() + ")") << int(K::Malformed) << QString();
    QTest::newRow("no parenthesis") << QByteArray(head + key) << int(K::Malformed) << QString();
    QTest::newRow("other product") << QByteArray("Mozilla/5.0") << int(K::Malformed) << QString();
}

void TestKorvaneSim::accessKey()
{
    QFETCH(QByteArray, userAgent);
    QFETCH(int, expected);
    QFETCH(QString, domain);
    m_sim.setUserAgentPassphrase("Pass-Phrase1");
    // The matching domain comes second, so trying the first one alone is not enough.
    m_sim.setUserAgentDomains({"other.example", "site.vpn.example"});
    // An empty row sends no header line at all, which is a different request from one with an
    // empty value.
    const QByteArray ua = userAgent.isEmpty() ? QByteArray() : "User-Agent: " + userAgent + "\r\n";
    const Raw r = raw("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + ua + "\r\n");
    // No route serves "/", yet the key has to be examined: the check does not depend on the
    // request being answered.
    QVERIFY(r.bytes.startsWith("HTTP/1.1 404"));
    QCOMPARE(int(m_sim.lastRequest()->accessKey), expected);
    // Names the domain that made the key match; empty when it matched without one or did not
    // match.
    QCOMPARE(m_sim.lastRequest()->accessKeyDomain, domain);
}

void TestKorvaneSim::faults_data()
{
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<QString>("name");
    QTest::newRow("status") << SimFault::wrongStatus(503) << "status 503";
    QTest::newRow("delay") << SimFault::delay(150) << "delay";
    QTest::newRow("stall") << SimFault::stall() << "stall";
    QTest::newRow("close") << SimFault::close() << "close";
    // Without an argument the cut falls at half the body; the next row gives the position in
    // bytes.
    QTest::newRow("close mid-body") << SimFault::closeMidBody() << "close-mid-body";
    QTest::newRow("close after 3 bytes") << SimFault::closeMidBody(3) << "close-mid-body";
    // 3145735 bytes, an odd size that an implementation filling up whole blocks would miss.
    QTest::newRow("oversize") << SimFault::oversize(3 * 1024 * 1024 + 7) << "oversize";
    QTest::newRow("garbage") << SimFault::garbage() << "garbage";
    QTest::newRow("garbage body") << SimFault::garbageBody() << "garbage-body";
    // A delay added to another fault shows in the recorded name, with its milliseconds.
    QTest::newRow("status after delay") << SimFault::wrongStatus(500).after(100) << "status 500 after 100 ms";
    QTest::newRow("trickle") << SimFault::trickle(5) << "trickle";
}

// Each fault as the bytes on the wire show it.
void TestKorvaneSim::faults()
{
    QFETCH(SimFault, fault);
    QFETCH(QString, name);
    m_sim.serverCheck().setAnswer(SimServerCheck::Answer::vpn("site.vpn.example"));
    // The unharmed body, against which the damaged ones are measured.
    const QByteArray answer = SimServerCheck::Answer::vpn("site.vpn.example").body();
    m_sim.setFault(SimServerCheck::primaryPath(), fault);

    const bool waitsLong = fault.kind == SimFault::Kind::Stall;
    // A stall sends nothing, so waiting longer would only slow the test; the other faults finish
    // or close by themselves well before 5 seconds.
    const Raw r = raw(checkRequest(), waitsLong ? 300 : 5000);
    QCOMPARE(m_sim.requestCount(), 1);
    QCOMPARE(m_sim.lastRequest()->fault, name);
    const QByteArray body = bodyOf(r.bytes);

    switch (fault.kind) {
    // A pure delay has this kind: a normal answer that comes no earlier than asked.
    case SimFault::Kind::None:
        QVERIFY(wholeAnswer(r.bytes));
        QCOMPARE(body, answer);
        QVERIFY2(r.ms >= fault.delayMs, qPrintable(QString::number(r.ms)));
        break;
    case SimFault::Kind::Status:
        QVERIFY(r.bytes.startsWith("HTTP/1.1 " + QByteArray::number(fault.status) + ' '));
        QCOMPARE(body, answer);  // the body stays
        QVERIFY(r.ms >= fault.delayMs);
        break;
    case SimFault::Kind::Stall:
        // Both checks are needed: the close fault is silent too, and what sets a stall apart is
        // the open connection.
        QVERIFY(r.bytes.isEmpty());
        QVERIFY(!r.closed);
        break;
    case SimFault::Kind::Close:
        QVERIFY(r.bytes.isEmpty());
        QVERIFY(r.closed);
        break;
    case SimFault::Kind::CloseMidBody:
        QVERIFY(r.closed);
        // The head still announces the full length, which is how a client can tell that the body
        // was cut.
        QVERIFY(r.bytes.contains("Content-Length: " + QByteArray::number(answer.size()) + "\r\n"));
        // A negative count stands for half the body, rounded down: 81 bytes would be cut after 40.
        QCOMPARE(body, answer.left(fault.bytes >= 0 ? fault.bytes : answer.size() / 2));
        break;
    case SimFault::Kind::Oversize: {
        QVERIFY(wholeAnswer(r.bytes));
        // The size is that of the body alone, headers not included.
        QCOMPARE(body.size(), fault.bytes);
        QJsonParseError error;
        // The padding must leave the JSON readable, so that a client fails on size and not on
        // syntax.
        QCOMPARE(QJsonDocument::fromJson(body, &error).object().value("vpn_domain").toString(),
                 QStringLiteral("site.vpn.example"));
        break;
    }
    case SimFault::Kind::Garbage:
        QVERIFY(r.closed);
        // No status line or headers at all, unlike the next case, where a proper head precedes the
        // same bytes.
        QCOMPARE(r.bytes, SimFault::defaultGarbage());
        QVERIFY(!r.bytes.startsWith("HTTP/"));
        break;
    case SimFault::Kind::GarbageBody:
        QVERIFY(r.bytes.startsWith("HTTP/1.1 200 OK\r\n"));
        QCOMPARE(body, SimFault::defaultGarbage());
        QVERIFY(QJsonDocument::fromJson(body).isNull());
        break;
    case SimFault::Kind::Trickle:
        // The whole answer, its body one byte per interval.
        QVERIFY(wholeAnswer(r.bytes));
        QCOMPARE(body, answer);
        // The first byte needs no wait, so n bytes take n - 1 intervals: 101 bytes at 5 ms need at
        // least 500 ms.
        QVERIFY2(r.ms >= (answer.size() - 1) * fault.intervalMs, qPrintable(QString::number(r.ms)));
        break;
    }

    // The same through a high-level client: a stall runs into its time-out, a cut body is an error.
    if (fault.kind == SimFault::Kind::Stall || fault.kind == SimFault::Kind::CloseMidBody) {
        QNetworkRequest request(m_sim.httpUrl(SimServerCheck::primaryPath()));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        // Well below the 3 seconds waited for the signal, so a stall ends through the client's own
        // time-out.
        request.setTransferTimeout(200);
        QNetworkReply *reply = m_nam.post(request, kCheckBody);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(3000));
        QVERIFY(reply->error() != QNetworkReply::NoError);
        reply->deleteLater();
    }
}

void TestKorvaneSim::faultScripts()
{
    const QString path = SimServerCheck::primaryPath();
    const QString fallback = SimServerCheck::fallbackPath();

    // A route's script runs in order; after it, that route answers normally.
    m_sim.setFaultScript(path, {SimFault::wrongStatus(500).once(), SimFault::none().once(),
                                SimFault::wrongStatus(502).count(2)});
    QList<int> statuses;
    for (int i = 0; i < 5; ++i)
        statuses << send(m_sim.httpUrl(path)).status;
    QCOMPARE(statuses, QList<int>({500, 200, 502, 502, 200}));

    // A global fault covers the paths without a script of their own.
    m_sim.setGlobalFault(SimFault::wrongStatus(503));
    m_sim.setFault(path, SimFault::wrongStatus(501));
    // The path's own fault wins over the global one.
    QCOMPARE(send(m_sim.httpUrl(path)).status, 501);
    QCOMPARE(send(m_sim.httpUrl(fallback)).status, 503);
    // Faults belong to the path, not to the listener: https gets the same 503.
    QCOMPARE(send(m_sim.httpsUrl(fallback)).status, 503);
    // Removes the global fault along with those of single paths.
    m_sim.clearFaults();
    QCOMPARE(send(m_sim.httpUrl(fallback)).status, 200);
}

void TestKorvaneSim::keepAliveAndPipelining()
{
    // Two requests in one write: two answers in order on the same connection; then
    // "Connection: close" is honoured.
    const QByteArray two = checkRequest() + checkRequest("/cgi-bin/wzapictrl", "Connection: close\r\n");
    // Without a stop condition the read goes on until the close; wholeAnswer() would be satisfied
    // by the first answer.
    const Raw r = raw(two, 3000, {});
    QVERIFY(r.closed);
    QCOMPARE(r.bytes.count("HTTP/1.1 200 OK"), 2);
    QVERIFY(r.bytes.indexOf("Connection: keep-alive") < r.bytes.indexOf("Connection: close"));
    const auto list = m_sim.requests();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].connectionId, list[1].connectionId);
    QCOMPARE(list[1].path, QStringLiteral("/cgi-bin/wzapictrl"));

    // A malformed request gets its 400 and the connection closes.
    const Raw bad = raw("GET  / HTTP/1.1\r\n\r\n", 3000, {});
    QVERIFY(bad.bytes.startsWith("HTTP/1.1 400 "));
    QVERIFY(bad.closed);

    // Expect: 100-continue gets its interim answer before the body is sent.
    QByteArray upload = "POST /bin/wzservercheck.php HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                        + QByteArray::number(kCheckBody.size()) + "\r\n\r\n";
    // Only the head is sent, with the body held back as such a client would, so the interim answer
    // is all there is to read.
    const Raw interim = raw(upload, 3000, [](const QByteArray &b) { return b.contains("\r\n\r\n"); });
    QVERIFY(interim.bytes.startsWith("HTTP/1.1 100 Continue\r\n\r\n"));
}

// A handler that writes progressively, and a fault that cuts the stream.
void TestKorvaneSim::streaming()
{
    m_sim.addStreamRoute("GET", "/stream", [](const SimRequest &, SimResponder *responder) {
        // No Content-Length is given, so the client learns the end from the close.
        responder->sendHead(200, {{"Content-Type", "multipart/x-mixed-replace; boundary=frame"}});
        // A child of the responder, so the timer goes with it and cannot fire for a stream that
        // has ended.
        auto *timer = new QTimer(responder);
        // Shared because the lambda holds its captures as constants; the count lives behind the
        // pointer.
        auto left = std::make_shared<int>(3);
        QPointer<SimResponder> out(responder);
        QObject::connect(timer, &QTimer::timeout, responder, [out, timer, left] {
            if (!out)
                return;
            out->write("--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 4\r\n\r\nJPEG\r\n");
            if (--*left == 0) {
                timer->stop();
                out->finish();
            }
        });
        timer->start(10);
    });
    const QByteArray get = "GET /stream HTTP/1.1\r\nHost: h\r\n\r\n";
    Raw r = raw(get, 3000, {});
    QVERIFY(r.closed);  // no length: the end of the stream closes the connection
    QVERIFY(r.bytes.contains("Connection: close"));
    QCOMPARE(bodyOf(r.bytes).count("--frame\r\n"), 3);

    // Cut in the middle of the second part.
    m_sim.setFault("/stream", SimFault::closeMidBody(80));
    // A part is 62 bytes long, so the cut at 80 leaves the first part and 18 bytes of the second.
    // Its boundary line takes 9 of them, hence two boundaries in what arrives.
    r = raw(get, 3000, {});
    QVERIFY(r.closed);
    QCOMPARE(bodyOf(r.bytes).size(), 80);
    QCOMPARE(bodyOf(r.bytes).count("--frame\r\n"), 2);
}

void TestKorvaneSim::certificates_data()
{
    QTest::addColumn<TestPki::Kind>("kind");
    QTest::addColumn<QList<int>>("errors");
    QTest::newRow("IP address") << TestPki::Kind::IpServer << QList<int>{};
    // Signed by the test authority but issued to a name, while the client connects to 127.0.0.1.
    QTest::newRow("name only") << TestPki::Kind::NamedServer
                               << QList<int>{QSslError::HostNameMismatch};
    QTest::newRow("expired") << TestPki::Kind::Expired << QList<int>{QSslError::CertificateExpired};
    // It carries the authority's names but its own key, so the client sees a self-signed
    // certificate it does not trust.
    QTest::newRow("look-alike") << TestPki::Kind::LookAlike << QList<int>{QSslError::SelfSignedCertificate};
}

// A client that trusts the test authority sees each certificate for what it is.
void TestKorvaneSim::certificates()
{
    QFETCH(TestPki::Kind, kind);
    QFETCH(QList<int>, errors);
    QVERIFY(m_sim.setCertificate(kind));
    QNetworkAccessManager nam;  // no connection kept from another row
    // Compared by its growth, so failures counted earlier do not matter.
    const int failures = m_sim.tlsFailures();
    const Reply r = send(m_sim.httpsUrl(SimServerCheck::primaryPath()), "POST", kCheckBody, {}, &nam);
    QVERIFY(r.finished);
    if (kind == TestPki::Kind::IpServer) {
        QCOMPARE(r.error, QNetworkReply::NoError);
        QCOMPARE(r.status, 200);
        QCOMPARE(m_sim.lastRequest()->tls, true);
        return;
    }
    QCOMPARE(r.error, QNetworkReply::SslHandshakeFailedError);
    QCOMPARE(r.sslErrors, errors);
    // The handshake fails before any HTTP is sent, so nothing can be recorded.
    QCOMPARE(m_sim.requestCount(), 0);
    // The server's side may notice the broken handshake later than the client does, hence the
    // wait.
    QTRY_COMPARE(m_sim.tlsFailures(), failures + 1);
}

void TestKorvaneSim::lookAlikeCopiesTheAuthority()
{
    const TestPki &pki = *m_sim.pki();
    const QSslCertificate ca = pki.caCertificate();
    const QSslCertificate fake = pki.certificate(TestPki::Kind::LookAlike);
    // Subject and authority key identifiers, as lower-case hexadecimal.
    auto keyIds = [](const QSslCertificate &c) {
        // Two fixed places, subject first and authority second; a missing extension leaves its
        // place empty.
        QStringList ids(2);
        for (const QSslCertificateExtension &e : c.extensions()) {
            if (e.oid() == QLatin1String("2.5.29.14"))
                ids[0] = e.value().toString().remove(':').toLower();
            else if (e.oid() == QLatin1String("2.5.29.35"))
                ids[1] = QString::fromLatin1(e.value().toMap().value("keyid").toByteArray());
        }
        return ids;
    };
    QCOMPARE(fake.subjectDisplayName(), ca.subjectDisplayName());
    QCOMPARE(fake.subjectInfo(QSslCertificate::Organization), ca.subjectInfo(QSslCertificate::Organization));
    QCOMPARE(fake.issuerInfo(QSslCertificate::CommonName), ca.issuerInfo(QSslCertificate::CommonName));
    QCOMPARE(fake.serialNumber(), ca.serialNumber());
    QCOMPARE(keyIds(ca).at(0).size(), 40);
    // The authority signed itself, so both identifiers name the same key.
    QCOMPARE(keyIds(ca).at(1), keyIds(ca).at(0));
    QCOMPARE(keyIds(fake), keyIds(ca));
    // The difference that counts: the copied names and identifiers point to the authority, but its
    // key does not verify this certificate.
    QVERIFY(fake.publicKey() != ca.publicKey());
    QVERIFY(fake.digest() != ca.digest());

    // The named certificate has no IP address; the IP one has 127.0.0.1.
    const auto named = pki.certificate(TestPki::Kind::NamedServer).subjectAlternativeNames();
    QVERIFY(!named.contains(QSsl::IpAddressEntry));
    QCOMPARE(pki.certificate(TestPki::Kind::NamedServer).subjectInfo(QSslCertificate::CommonName),
             QStringList{"secureserver"});
    QCOMPARE(pki.certificate(TestPki::Kind::IpServer).subjectAlternativeNames().values(QSsl::IpAddressEntry),
             QList<QString>{"127.0.0.1"});
    QVERIFY(pki.certificate(TestPki::Kind::Expired).expiryDate() < QDateTime::currentDateTime());
    // The three are issued by the test authority, so a refusal comes from the name or the date and
    // not from the issuer.
    for (TestPki::Kind k : {TestPki::Kind::NamedServer, TestPki::Kind::IpServer, TestPki::Kind::Expired})
        QCOMPARE(pki.certificate(k).issuerDisplayName(), ca.subjectDisplayName());
}

// On its own thread the simulator answers a client that blocks the test's thread.
void TestKorvaneSim::ownThreadWithBlockingClient()
{
    KorvaneSim::Options options;
    options.https = false;
    // The socket calls below block this thread without running its event loop, so a simulator
    // living here could not answer.
    options.ownThread = true;
    KorvaneSim sim(options);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // Without https no certificates are made and the port stays 0.
    QVERIFY(!sim.pki());
    QCOMPARE(sim.httpsPort(), quint16(0));
    sim.serverCheck().setAnswer(SimServerCheck::Answer::denied("denied here"));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sim.httpPort());
    QVERIFY(socket.waitForConnected(3000));
    socket.write(checkRequest());
    QByteArray bytes;
    // Ends with a whole answer or after 3 seconds without new data; in the second case the
    // comparison below fails.
    while (!wholeAnswer(bytes) && socket.waitForReadyRead(3000))
        bytes += socket.readAll();
    QCOMPARE(bodyOf(bytes), QByteArray(R"({"korvane_err":"denied here"})"));
    QCOMPARE(sim.requestCount(), 1);
    // The request did not ask for a close, so the connection is still open after the answer.
    QCOMPARE(sim.openConnections(), 1);
    QVERIFY(sim.waitForRequest(SimServerCheck::primaryPath(), 100));
    sim.stop();
    // The state is tested first because waitForDisconnected() returns false on a socket that is
    // already disconnected.
    QVERIFY(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(3000));
}

// The program prints its addresses and serves the check.
void TestKorvaneSim::program()
{
    QProcess p;
    // Port 0 lets the system pick free ports, so the real ones have to be read from the program's
    // output.
    p.start(KORVANE_SIM_PROGRAM, {"--port", "0", "--http-port", "0"});
    QVERIFY(p.waitForStarted(5000));
    QByteArray out;
    // It writes its recordings and certificates first.
    while (!out.contains("korvane-sim: prêt\n") && p.waitForReadyRead(60000))
        out += p.readAllStandardOutput();
    // The https port is the first capture and the http port the second; on a mismatch the next
    // line shows the whole output.
    const auto m = QRegularExpression("https://127\\.0\\.0\\.1:(\\d+) et http://127\\.0\\.0\\.1:(\\d+)")
                       .match(QString::fromUtf8(out));
    QVERIFY2(m.hasMatch(), out.constData());
    const QString caPath =
        QRegularExpression("korvane-sim: autorité de test (\\S+)\n").match(QString::fromUtf8(out)).captured(1);
    QVERIFY(QFile::exists(caPath));
    QFile caFile(caPath);
    QVERIFY(caFile.open(QIODevice::ReadOnly));
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    // Trusts just the authority the program wrote out, so the https request below also proves that
    // this file belongs to the served certificate.
    trust.setCaCertificates(QSslCertificate::fromData(caFile.readAll()));

    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl("https://127.0.0.1:" + m.captured(1) + "/bin/wzservercheck.php"));
    request.setSslConfiguration(trust);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply *reply = nam.post(request, kCheckBody);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray(R"({"korvane_err":""})"));
    reply->deleteLater();
    // The output is accumulated, since the log line can arrive in pieces and later than the
    // answer.
    QTRY_VERIFY((out += p.readAllStandardOutput()).contains("https POST /bin/wzservercheck.php"));

    // Asks the program to end instead of killing it: it must still exit normally and remove its
    // files.
    p.terminate();
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY(!QFile::exists(caPath));  // its certificates go with it
}

// Creates an application without a user interface: sockets and timers need its event loop, but no
// display is required.
QTEST_GUILESS_MAIN(TestKorvaneSim)
#include "tst_korvane_sim.moc"
