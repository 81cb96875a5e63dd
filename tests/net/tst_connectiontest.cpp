// The server check against the simulated recorder.
#include "../support/logcapture.h"
#include "connectiontest.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "networkaccessmanager.h"
#include "safeurl.h"
#include "testpki.h"
#include "testprompter.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using Answer = SimServerCheck::Answer;
using Kind = TestPki::Kind;
// Lets an Answer travel inside a QVariant, which is how addColumn and QFETCH carry a table cell to
// the test function.
Q_DECLARE_METATYPE(SimServerCheck::Answer)

namespace {
// Every signal of a test, in the order it came, as "name(args)".
class Recorder : public QObject
{
public:
    // Turns each signal into strings as it arrives, so that a whole event can be compared with one
    // QStringList. The tests create the Recorder after the ConnectionTest it watches, so it goes
    // first. The overloaded signals need qOverload to pick one signature.
    explicit Recorder(ConnectionTest &test)
    {
        connect(&test, qOverload<QString, QString, bool>(&ConnectionTest::isConnected), this,
                [this](QString s, QString c, bool v) { add(QStringLiteral("isConnected"), {s, c, flag(v)}); });
        // The overload with five arguments gets a name of its own, so a test can tell which of the
        // two was emitted: {"isConnected5", server, page, "true", "d.example", "false"}.
        connect(&test, qOverload<QString, QString, bool, QString, bool>(&ConnectionTest::isConnected), this,
                [this](QString s, QString c, bool v, QString d, bool p) {
                    add(QStringLiteral("isConnected5"), {s, c, flag(v), d, flag(p)});
                });
        connect(&test, qOverload<QString, QString, bool>(&ConnectionTest::connectError), this,
                [this](QString s, QString c, bool h) { add(QStringLiteral("connectError"), {s, c, flag(h)}); });
        connect(&test, qOverload<QString>(&ConnectionTest::connectError), this,
                [this](QString m) { add(QStringLiteral("message"), {m}); });
        connect(&test, &ConnectionTest::connectTimeout, this,
                [this](QString s, QString c, bool h) { add(QStringLiteral("connectTimeout"), {s, c, flag(h)}); });
        connect(&test, &ConnectionTest::ssl_error, this,
                [this](QString c, bool h) { add(QStringLiteral("ssl_error"), {c, flag(h)}); });
        connect(&test, &ConnectionTest::register_ssl_warning, this,
                [this](QString t) { add(QStringLiteral("register"), {t}); });
    }
    // Runs the event loop in steps of 10 ms until enough events are there or the time is up. The
    // count is the total since construction, not the number of new events: wait(2) after one
    // recorded event waits for one more, and returns at once if both are there.
    bool wait(int count = 1, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (events.size() < count && !deadline.hasExpired())
            QTest::qWait(10);
        // Compares the size again instead of asking the deadline, so an event that came during the
        // last step still counts.
        return events.size() >= count;
    }
    QStringList names() const
    {
        QStringList n;
        for (const QStringList &e : events)
            n << e.first();
        return n;
    }
    QList<QStringList> events;

private:
    static QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
    // Puts the name in front: first() is the signal, and its arguments start at index 1.
    void add(const QString &name, QStringList args)
    {
        args.prepend(name);
        events << args;
    }
};
} // namespace

// Qt Test runs the private slots in the order they are declared. init() and cleanup() surround
// every test and every row of its table, and a slot ending in _data fills the table of the test
// whose name it extends.
class TestConnectionTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void notJsonOnTheLastPath();
    void requestAndSecrets();
    void timeout();
    void noTimeout();
    void lateReplyIgnored();
    void tlsRetryOnce();
    void refusedCertificate();
    void questionStopsTimer();
    void timeoutAgainAfterTheQuestion_data();
    void timeoutAgainAfterTheQuestion();
    void atSignInThePassword();
    void savedCertificateAndAcceptedFlag();
    void destroyedWhileAsking();

private:
    // Without the trailing slash the tests can append "/page" and compare the result with the
    // emitted text character by character.
    QString http() const { return m_sim->httpUrl().toString(QUrl::StripTrailingSlash); }
    QString https() const { return m_sim->httpsUrl().toString(QUrl::StripTrailingSlash); }

    // Generated once in initTestCase() and shared by the tests, while the simulator below is
    // replaced for each of them.
    TestPki m_pki{TestPki::Profile::EmbeddedAuthority};
    std::unique_ptr<KorvaneSim> m_sim;
};

void TestConnectionTest::initTestCase()
{
    Http_singleton::instance()->generate_nonce(10);
    QVERIFY2(m_pki.generate(), qPrintable(m_pki.errorString()));
    // A static setting, so this one call covers the managers that the ConnectionTest objects
    // create for themselves later.
    NetworkAccessManager::setCaCertificateFile(m_pki.certificatePath(Kind::Ca));
}

void TestConnectionTest::init()
{
    // The accepted fingerprints and the VPN state belong to the process, not to one
    // ConnectionTest. Several tests accept the same certificate; an acceptance left over from one
    // could spare the next the question it counts on.
    NetworkAccessManager::acceptedFingerprints().clear();
    Http_singleton::instance()->set_vpn(false, false);
    // A new simulator for each test, so that answers, faults and certificates set by one test end
    // with it. The certificate is set before start().
    m_sim = std::make_unique<KorvaneSim>();
    m_sim->setCertificate(m_pki.certificate(Kind::IpServer), m_pki.key(Kind::IpServer));
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
}

void TestConnectionTest::cleanup()
{
    // Runs after the test function has returned, so its local ConnectionTest is already gone when
    // the simulator stops.
    m_sim.reset();
}

void TestConnectionTest::answers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("signal"); // name and arguments after the two URLs
    // What is_vpn() of the shared context must say after the answer; init() has set it to false.
    QTest::addColumn<bool>("contextVpn");

    QTest::newRow("success") << Answer::success() << QStringList{"isConnected", "false"} << false;
    QTest::newRow("VPN domain, protected") << Answer::vpn(QStringLiteral("site.vpn.example"))
                                           << QStringList{"isConnected5", "true", "site.vpn.example", "true"} << true;
    // With the protection value "0" the domain is still reported and the context still turns to
    // VPN; just the last argument becomes false. The next row shows the text "yes" being handled
    // the same way.
    QTest::newRow("VPN domain, protection 0") << Answer::vpn(QStringLiteral("d.example"), QStringLiteral("0"))
                                              << QStringList{"isConnected5", "true", "d.example", "false"} << true;
    QTest::newRow("VPN domain, protection text") << Answer::vpn(QStringLiteral("d.example"), QStringLiteral("yes"))
                                                 << QStringList{"isConnected5", "true", "d.example", "false"} << true;
    // No domain is given, so the signal with three arguments is expected, yet its flag and the
    // context say VPN. The connection type in the next row has the same effect.
    QTest::newRow("installation state only") << Answer::installation()
                                             << QStringList{"isConnected", "true"} << true;
    QTest::newRow("connection type only")
        << Answer::json({{"korvane_err", ""}, {"connection_type", "relay"}}) << QStringList{"isConnected", "true"} << true;
    // An error text in korvane_err outweighs the connection type: the server counts as reached,
    // but not as VPN.
    QTest::newRow("failure with a connection type")
        << Answer::json({{"korvane_err", "apicheck failure"}, {"connection_type", "vpn"}})
        << QStringList{"isConnected", "false"} << false;
    // The error text decides the outcome. "check failed" still counts as connected, like "apicheck
    // failure" above, while "maintenance" two rows down ends in connectError.
    QTest::newRow("failed") << Answer::error(QStringLiteral("check failed")) << QStringList{"isConnected", "false"} << false;
    QTest::newRow("denied") << Answer::denied() << QStringList{"connectError", "false"} << false;
    QTest::newRow("unknown error text") << Answer::error(QStringLiteral("maintenance"))
                                        << QStringList{"connectError", "false"} << false;
    // Values of the wrong type: neither the number 3 is taken as an error text nor the number 7 as
    // a domain, so a plain connection without VPN is reported.
    QTest::newRow("number as korvane_err") << Answer::json({{"korvane_err", 3}, {"vpn_domain", 7}})
                                           << QStringList{"isConnected", "false"} << false;
    QTest::newRow("not JSON") << Answer::rawBody("<html>ok</html>") << QStringList{"connectError", "false"} << false;
    // Valid JSON, but an array and not an object, so it is treated like a body that cannot be
    // parsed.
    QTest::newRow("JSON array") << Answer::rawBody("[1,2]") << QStringList{"connectError", "false"} << false;
    QTest::newRow("zero byte inside") << Answer::zeroByte() << QStringList{"connectError", "false"} << false;
    // The same facts would mean VPN with status 200. The status 500 outweighs the body, and the
    // context must stay untouched.
    QTest::newRow("HTTP error with VPN facts")
        << Answer::json({{"korvane_err", ""}, {"vpn_domain", "d.example"}, {"state", "installation"}}, 500)
        << QStringList{"connectError", "false"} << false;
    QTest::newRow("not found") << Answer::rawBody("<h1>404</h1>", 404) << QStringList{"connectError", "false"} << false;
}

void TestConnectionTest::answers()
{
    QFETCH(Answer, answer);
    QFETCH(QStringList, signal);
    m_sim->serverCheck().setAnswer(answer);
    ConnectionTest test;
    Recorder record(test);
    test.setUrls(http(), http() + QStringLiteral("/page"));
    // The last argument comes back as the last argument of connectError, which is why the failing
    // rows expect "false" there. For isConnected the value in that place tells VPN or not.
    test.urlExists(http(), ConnectionTest::primaryPath(), 5000, false);
    QVERIFY(record.wait());
    // Gives a second signal time to arrive; without the pause the size of 1 would say little.
    QTest::qWait(50);
    QCOMPARE(record.events.size(), 1);
    QStringList expected = signal;
    // Puts the two URLs behind the name: {"isConnected", "false"} becomes {"isConnected", server,
    // server + "/page", "false"}. The server must be inserted first, because the page takes the
    // index after it.
    expected.insert(1, http());
    expected.insert(2, http() + QStringLiteral("/page"));
    QCOMPARE(record.events.first(), expected);
    QTEST(Http_singleton::instance()->is_vpn(), "contextVpn");
}

void TestConnectionTest::notJsonOnTheLastPath()
{
    m_sim->serverCheck().setAnswer(Answer::rawBody("not json"));
    ConnectionTest test;
    Recorder record(test);
    test.setUrls(http(), http());
    // On the primary path a body that is not JSON gives connectError alone, as the "not JSON" row
    // shows. On the fallback path a message comes first and connectError follows, in that order.
    test.urlExists(http(), ConnectionTest::fallbackPath(), 5000, true);
    QVERIFY(record.wait(2));
    QCOMPARE(record.events.at(0), (QStringList{"message", "Connexion impossible"}));
    QCOMPARE(record.events.at(1), (QStringList{"connectError", http(), http(), "true"}));
}

void TestConnectionTest::requestAndSecrets()
{
    LogCapture log;
    ConnectionTest test;
    Recorder record(test);
    // The address carries everything that a request could wrongly take along: a page path, a
    // query, a fragment, a user name and a password.
    QUrl url = m_sim->httpUrl(QStringLiteral("/some/page"));
    url.setQuery(QStringLiteral("a=1"));
    url.setFragment(QStringLiteral("top"));
    url.setUserName(QStringLiteral("admin"));
    url.setPassword(QStringLiteral("pa55word"));
    test.setUrls(url.toString(), url.toString());
    test.urlExists(url.toString(), ConnectionTest::primaryPath(), 5000, false);
    QVERIFY(record.wait());
    QCOMPARE(record.names(), QStringList{"isConnected"});
    // Only the user information is taken out of the URLs handed on by the signal.
    const QString handedOn = SafeUrl::withoutUserInfo(url).toString();
    QCOMPARE(record.events.first().mid(1, 2), (QStringList{handedOn, handedOn}));

    // Read after the signal has arrived, since the pointer is followed without a test and needs a
    // request that has reached the simulator.
    const SimRequest r = *m_sim->lastRequest();
    QCOMPARE(r.method, QByteArray("POST"));
    // Path and query of the address are replaced: the check goes to its own path on the same host
    // and port, without "a=1".
    QCOMPARE(r.target, QByteArray("/bin/wzservercheck.php"));
    QCOMPARE(r.body, (QStringLiteral("key=") + ConnectionTest::api_key() + QStringLiteral("&wzctrl=apicheck")).toUtf8());
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(ConnectionTest::api_key()).hasMatch());
    QCOMPARE(r.notes.value(QStringLiteral("api_key_valid")).toBool(), true);
    QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(r.header("Connection").toLower(), QByteArray("keep-alive"));
    QVERIFY(r.header("User-Agent").startsWith("LUMORA-" + Http_singleton::app_version().toLatin1()));
    // The user name and password of the address must not turn into a header either.
    QVERIFY(!r.hasHeader("Authorization"));
    QCOMPARE(int(r.accessKey), int(SimRequest::AccessKey::Valid));

    // Neither the check's key, the access key nor the user information reaches the log.
    const QString logged = log.text();
    QVERIFY(logged.contains(QLatin1String("[INFO] Test connection :: url_send :: ") + http()
                            + QLatin1String("/bin/wzservercheck.php")));
    QVERIFY(!logged.contains(ConnectionTest::api_key()));
    QVERIFY(!logged.contains(QLatin1String("pa55word")));
    QVERIFY(!logged.contains(QLatin1String("admin")));
    const QRegularExpressionMatch key =
        QRegularExpression(QStringLiteral("access_key ([0-9a-f]{64})")).match(QString::fromLatin1(r.header("User-Agent")));
    // The key is read from the header that was really sent. This check comes first because a
    // failed match captures an empty text, which every log contains, and the next line would then
    // fail for a misleading reason.
    QVERIFY(key.hasMatch());
    QVERIFY(!logged.contains(key.captured(1)));
}

void TestConnectionTest::timeout()
{
    m_sim->setFault(SimServerCheck::primaryPath(), SimFault::stall());
    ConnectionTest test;
    Recorder record(test);
    test.setUrls(http(), http());
    QElapsedTimer clock;
    clock.start();
    test.urlExists(http(), ConnectionTest::primaryPath(), 200, true);
    QVERIFY(record.wait(1, 3000));
    // Ten times the time-out of 200 ms, as leeway for a slow machine, but still below the 3000 ms
    // that wait() allows.
    QVERIFY(clock.elapsed() < 2000);
    QCOMPARE(record.events.first(), (QStringList{"connectTimeout", http(), http(), "true"}));
    // The test has let go of its manager by the time the signal is out. The pause that follows
    // shows that ending the stalled request does not add a connectError.
    QVERIFY(!test.networkManager());
    QTest::qWait(100);
    QCOMPARE(record.events.size(), 1);
}

void TestConnectionTest::noTimeout()
{
    m_sim->setFault(SimServerCheck::primaryPath(), SimFault::delay(700).once());
    ConnectionTest test;
    Recorder record(test);
    test.setUrls(http(), http());
    // A time-out of -1 means none. The answer is held back for 700 ms: after 400 ms nothing may
    // have been reported, and the later answer still counts as a connection.
    test.urlExists(http(), ConnectionTest::primaryPath(), -1, true);
    QTest::qWait(400);
    QVERIFY(record.events.isEmpty());
    QVERIFY(record.wait());
    QCOMPARE(record.names(), QStringList{"isConnected"});
}

void TestConnectionTest::lateReplyIgnored()
{
    // Only the primary path answers with VPN facts. If the stale reply were used, it would show as
    // isConnected5 and as a context switched to VPN.
    m_sim->serverCheck().setAnswer(SimServerCheck::primaryPath(), Answer::vpn(QStringLiteral("late.example")));
    m_sim->setFault(SimServerCheck::primaryPath(), SimFault::delay(300));
    ConnectionTest test;
    Recorder record(test);
    test.setUrls(http(), http());
    test.urlExists(http(), ConnectionTest::primaryPath(), 5000, false);
    // The second check must start while the first is under way, so the test waits until the
    // request has reached the simulator. The answer then takes another 300 ms.
    QVERIFY(m_sim->waitForRequest(SimServerCheck::primaryPath()));
    QPointer<NetworkAccessManager> replaced = test.networkManager();
    QNetworkReply *stale = replaced->findChild<QNetworkReply *>();
    QVERIFY(stale);
    // A new call on the same object replaces the manager, and with it the request still in flight.
    test.urlExists(http(), ConnectionTest::fallbackPath(), 5000, false);
    // The replaced manager is released later and may still report its reply.
    QVERIFY(replaced);
    // Emits the signal by hand, so the case is met on every run and does not depend on timing. The
    // pause of 600 ms below also covers the real answer, due after 300 ms.
    emit replaced->finished(stale);
    QVERIFY(record.wait());
    QTest::qWait(600);
    QCOMPARE(record.names(), QStringList{"isConnected"});
    QVERIFY(!Http_singleton::instance()->is_vpn());
}

void TestConnectionTest::tlsRetryOnce()
{
    // The authority's certificate with the IP name: refused without the
    // embedded authority, trusted with it.
    ConnectionTest test;
    Recorder record(test);
    // Starts without the embedded authority to force the first failure.
    test.set_use_ca_certificate(false);
    test.setUrls(https(), https() + QStringLiteral("/x"));
    test.urlExists(https(), ConnectionTest::primaryPath(), 5000, true);
    QVERIFY(record.wait());
    QCOMPARE(record.events.first(), (QStringList{"ssl_error", https() + QStringLiteral("/x"), "true"}));
    // The test has switched the authority on by itself after the failed handshake. It does not
    // repeat the request: the caller does, by calling urlExists() again.
    QVERIFY(test.use_ca_certificate());
    test.urlExists(https(), ConnectionTest::primaryPath(), 5000, true);
    QVERIFY(record.wait(2));
    QCOMPARE(record.names(), (QStringList{"ssl_error", "isConnected"}));

    // A handshake that fails again after the retry ends the attempt: a
    // listener that answers TLS with plain text.
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost));
    connect(&plain, &QTcpServer::newConnection, this, [&plain] {
        while (QTcpSocket *socket = plain.nextPendingConnection()) {
            // Plain text is no TLS record, so the handshake fails whichever authorities are
            // trusted, and the second attempt cannot succeed.
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
        }
    });
    const QString wrong = QStringLiteral("https://127.0.0.1:") + QString::number(plain.serverPort());
    ConnectionTest second;
    Recorder again(second);
    second.setUrls(wrong, wrong);
    second.urlExists(wrong, ConnectionTest::primaryPath(), 5000, true);
    QVERIFY(again.wait());
    second.urlExists(wrong, ConnectionTest::primaryPath(), 5000, true);
    QVERIFY(again.wait(2));
    // The second failure is reported as connectError, not as another ssl_error, so a caller that
    // retries on ssl_error does not go round for ever.
    QCOMPARE(again.names(), (QStringList{"ssl_error", "connectError"}));
}

void TestConnectionTest::refusedCertificate()
{
    m_sim->setCertificate(m_pki.certificate(Kind::LookAlike), m_pki.key(Kind::LookAlike));
    TestPrompter prompter;
    ConnectionTest test;
    Recorder record(test);
    // With the authority already in use there is no retry left to offer, so the certificate leads
    // straight to the question.
    test.set_use_ca_certificate(true);
    test.setUrls(https(), https());
    test.urlExists(https(), ConnectionTest::primaryPath(), 5000, true);
    QVERIFY(record.wait());
    QTest::qWait(50);
    // Compares the whole list: a refused certificate gives the message alone, with neither
    // ssl_error nor connectError beside it.
    QCOMPARE(record.events, (QList<QStringList>{{"message", "Echec de connexion sécurisée"}}));
    QCOMPARE(prompter.questions.size(), 1);
}

void TestConnectionTest::questionStopsTimer()
{
    m_sim->setCertificate(m_pki.certificate(Kind::LookAlike), m_pki.key(Kind::LookAlike));
    TestPrompter prompter;
    prompter.answer = SslPrompter::Answer::Accepted;
    // qWait runs the event loop inside the question, so a timer that was still running could fire.
    // With 2500 ms of asking against a time-out of 1500 ms, connectTimeout would then be the first
    // event.
    prompter.whileAsking = [] { QTest::qWait(2500); };
    ConnectionTest test;
    Recorder record(test);
    test.set_use_ca_certificate(true);
    test.setUrls(https(), https());
    // The question stays open longer than the time-out.
    test.urlExists(https(), ConnectionTest::primaryPath(), 1500, true);
    QVERIFY(record.wait());
    QCOMPARE(record.names(), QStringList{"isConnected"});
}

void TestConnectionTest::timeoutAgainAfterTheQuestion_data()
{
    QTest::addColumn<SslPrompter::Answer>("answer");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("accepted") << SslPrompter::Answer::Accepted << QStringList{"connectTimeout"};
    // Saving adds the register signal, which must come before the time-out.
    QTest::newRow("accepted and saved") << SslPrompter::Answer::AcceptedAndSaved
                                        << QStringList{"register", "connectTimeout"};
}

// The answered question gives the request the whole time-out again: a server
// that holds the connection afterwards ends in connectTimeout, not in silence.
void TestConnectionTest::timeoutAgainAfterTheQuestion()
{
    QFETCH(SslPrompter::Answer, answer);
    QFETCH(QStringList, names);
    m_sim->setCertificate(m_pki.certificate(Kind::LookAlike), m_pki.key(Kind::LookAlike));
    m_sim->setFault(SimServerCheck::primaryPath(), SimFault::stall());
    TestPrompter prompter;
    prompter.answer = answer;
    prompter.whileAsking = [] { QTest::qWait(700); };
    ConnectionTest test;
    Recorder record(test);
    test.set_use_ca_certificate(true);
    test.setUrls(https(), https());
    QElapsedTimer clock;
    clock.start();
    test.urlExists(https(), ConnectionTest::primaryPath(), 500, true);
    QVERIFY(record.wait(names.size(), 5000));
    const qint64 elapsed = clock.elapsed();
    // The question takes 700 ms and the time-out after it 500 ms, about 1200 ms together; 1150
    // leaves room for timers that fire a little early. A time-out that ran on during the question
    // would end the test near 700 ms.
    QVERIFY2(elapsed >= 1150 && elapsed < 4000, qPrintable(QString::number(elapsed)));
    QCOMPARE(record.names(), names);
    QCOMPARE(record.events.last(), (QStringList{"connectTimeout", https(), https(), "true"}));
    // The request did reach the simulator, so the time-out fell after the accepted handshake and
    // not during it.
    QVERIFY(m_sim->waitForRequest(SimServerCheck::primaryPath()));
    QCOMPARE(prompter.questions.size(), 1);
    QVERIFY(!test.networkManager());
}

// A password holding "@": the request goes to the host after the last "@",
// and neither the password nor any part of it is handed on or logged.
void TestConnectionTest::atSignInThePassword()
{
    const QString port = QString::number(m_sim->httpPort());
    // Put together as text, because the raw "@" in the password is the point of the test.
    const QString url = QStringLiteral("http://op:s3cr@t@127.0.0.1:") + port + QStringLiteral("/");
    LogCapture log;
    ConnectionTest test;
    Recorder record(test);
    test.setUrls(url, url);
    test.urlExists(url, ConnectionTest::primaryPath(), 5000, false);
    QVERIFY(record.wait());
    const QString handedOn = QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/");
    QCOMPARE(record.events.first(), (QStringList{"isConnected", handedOn, handedOn, "false"}));
    QCOMPARE(m_sim->lastRequest()->target, QByteArray("/bin/wzservercheck.php"));
    QVERIFY(log.has(QStringLiteral("[INFO] Test connection :: urlExists :: url server :: http://127.0.0.1:") + port));
    QVERIFY(!log.text().contains(QLatin1String("s3cr")));
    QVERIFY(!log.text().contains(QLatin1String("t@127")));
}

void TestConnectionTest::savedCertificateAndAcceptedFlag()
{
    m_sim->setCertificate(m_pki.certificate(Kind::Expired), m_pki.key(Kind::Expired));
    TestPrompter prompter;
    prompter.answer = SslPrompter::Answer::AcceptedAndSaved;
    ConnectionTest test;
    Recorder record(test);
    test.set_use_ca_certificate(true);
    test.set_offer_save_certificate(true);
    test.setUrls(https(), https());
    test.urlExists(https(), ConnectionTest::primaryPath(), 5000, true);
    // Two events for one request: the text for the saved certificate first, then the result of the
    // check.
    QVERIFY(record.wait(2));
    QCOMPARE(record.events.at(0),
             (QStringList{"register", NetworkAccessManager::registeredText(m_pki.certificate(Kind::Expired))}));
    QCOMPARE(record.events.at(1).first(), QStringLiteral("isConnected"));
    // The offer set on the ConnectionTest has to reach the question itself.
    QVERIFY(prompter.questions.first().offerSave);
    // The next request of the test carries the accepted flag: no second question.
    test.urlExists(https(), ConnectionTest::fallbackPath(), 5000, true);
    QVERIFY(record.wait(3));
    QCOMPARE(record.events.at(2).first(), QStringLiteral("isConnected"));
    QCOMPARE(prompter.questions.size(), 1);
}

void TestConnectionTest::destroyedWhileAsking()
{
    // The owner goes while the question is open: the manager and its reply,
    // still inside Qt's handler, outlive the question and go after it.
    m_sim->setCertificate(m_pki.certificate(Kind::LookAlike), m_pki.key(Kind::LookAlike));
    TestPrompter prompter;
    prompter.answer = SslPrompter::Answer::Accepted;
    // On the heap, because the question deletes it. After that the pointer must not be used again.
    auto *test = new ConnectionTest;
    test->set_use_ca_certificate(true);
    test->setUrls(https(), https());
    test->urlExists(https(), ConnectionTest::primaryPath(), -1, true);
    // Fetched while the ConnectionTest still exists. The QPointer turns null when the manager is
    // destroyed, which lets the test follow it beyond the life of its owner.
    QPointer<NetworkAccessManager> manager = test->networkManager();
    bool survived = false;
    // Runs inside the question, below the manager's own handler on the call stack. A manager
    // destroyed together with its owner would be gone when that handler goes on. The captured
    // locals stay valid, since the event loop runs within this function.
    prompter.whileAsking = [&] {
        delete test;
        QTest::qWait(100);
        survived = !manager.isNull();
    };
    QTRY_COMPARE(prompter.questions.size(), 1);
    QVERIFY(survived);
    // Once the question has returned, the manager must go as well, or it would leak. Its deletion
    // needs the event loop, so the macro keeps that running while it checks.
    QTRY_VERIFY(manager.isNull());
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestConnectionTest)
#include "tst_connectiontest.moc"
