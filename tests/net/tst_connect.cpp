#include "connect.h"
#include "connectiontest.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "networkaccessmanager.h"
#include "testpki.h"
#include "testprompter.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using Answer = SimServerCheck::Answer;
using Kind = TestPki::Kind;

namespace {
// The outcomes of a driver, as "server_connection(args)" or "error(text)".
class Outcomes : public QObject
{
public:
    // Outcomes is the context object of each connection, so they end with it. Create it after the
    // driver, which it refers to, and before goConnect, so that no signal is missed.
    explicit Outcomes(Connect &driver) : m_driver(driver)
    {
        connect(&driver, qOverload<QString, QString, bool>(&Connect::server_connection), this,
                [this](QString s, QString c, bool v) { list << QStringList{"server_connection", s, c, flag(v)}; });
        connect(&driver, qOverload<QString, QString, bool, QString, bool>(&Connect::server_connection), this,
                [this](QString s, QString c, bool v, QString d, bool p) {
                    // The name gets a 5 so that a test can tell the signal with five arguments
                    // from the one with three.
                    list << QStringList{"server_connection5", s, c, flag(v), d, flag(p)};
                });
        // The text is read from the driver while the signal is handled, before a later check can
        // change it.
        connect(&driver, &Connect::error, this, [this] { list << QStringList{"error", m_driver.getError()}; });
    }
    // Runs the event loop in steps of 10 ms, without which no reply would be handled. The count is
    // the total since construction, not the number of new outcomes, so a second check on the same
    // driver waits for 2. Returns false if the time runs out first.
    bool wait(int count = 1, int ms = 8000)
    {
        QDeadlineTimer deadline(ms);
        while (list.size() < count && !deadline.hasExpired())
            QTest::qWait(10);
        return list.size() >= count;
    }
    // One entry per signal in order of arrival: its name, then its arguments as text.
    QList<QStringList> list;

private:
    static QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
    Connect &m_driver;
};
} // namespace

class TestConnect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void makeUrl_data();
    void makeUrl();
    void fallbackSuccess();
    void failedFallback();
    void timeoutEndsAtOnce();
    void silentCaRetry();
    void heldAfterTheQuestion();
    void selfSignedQuestion_data();
    void selfSignedQuestion();
    void notJson_data();
    void notJson();
    void vpnDomain();
    void secondCheckFallsBackAgain();
    void typedPrefix();

private:
    // The ports belong to the running simulator, so these helpers work only between init and
    // cleanup, not in a _data function.
    QString port() const { return QString::number(m_sim->httpPort()); }
    QString tlsPort() const { return QString::number(m_sim->httpsPort()); }
    QString httpUrl() const { return QStringLiteral("http://127.0.0.1:") + port(); }
    QString httpsUrl() const { return QStringLiteral("https://127.0.0.1:") + tlsPort(); }
    // The counts start at 0 in each test because the simulator is new.
    int primary() const { return m_sim->requestCount(SimServerCheck::primaryPath()); }
    int fallback() const { return m_sim->requestCount(SimServerCheck::fallbackPath()); }

    TestPki m_pki{TestPki::Profile::EmbeddedAuthority};
    std::unique_ptr<KorvaneSim> m_sim;
};

void TestConnect::initTestCase()
{
    Http_singleton::instance()->generate_nonce(10);
    QVERIFY2(m_pki.generate(), qPrintable(m_pki.errorString()));
    // Makes the generated authority the one Connect can fall back on when the system does not know
    // the issuer.
    NetworkAccessManager::setCaCertificateFile(m_pki.certificatePath(Kind::Ca));
}

void TestConnect::init()
{
    // This list is shared by the whole process. A certificate accepted in one test would otherwise
    // be let through in a later one without the question that test expects.
    NetworkAccessManager::acceptedFingerprints().clear();
    m_sim = std::make_unique<KorvaneSim>();
    m_sim->setCertificate(m_pki.certificate(Kind::IpServer), m_pki.key(Kind::IpServer));
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
}

void TestConnect::cleanup()
{
    m_sim.reset();
}

void TestConnect::makeUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("httpsOut");
    QTest::newRow("address and port") << "10.0.0.5" << "443" << true << "https://10.0.0.5:443" << true;
    QTest::newRow("plain http asked") << "10.0.0.5" << "80" << false << "http://10.0.0.5:80" << false;
    QTest::newRow("typed https prefix") << "https://10.0.0.5" << "443" << false << "https://10.0.0.5:443" << true;
    // A typed scheme beats the https argument in both directions, and httpsOut reports the scheme
    // really used.
    QTest::newRow("typed http prefix wins") << "http://10.0.0.5" << "8080" << true << "http://10.0.0.5:8080" << false;
    QTest::newRow("prefix in capitals") << "HTTPS://host" << "443" << false << "https://host:443" << true;
    QTest::newRow("trailing slash") << "10.0.0.5/" << "443" << true << "https://10.0.0.5:443" << true;
    QTest::newRow("path, query and fragment") << "https://host/a/b?c=1#d" << "443" << true << "https://host:443" << true;
    // A port typed in the address beats the port argument; with nothing after the colon, as in the
    // next row, the argument is used.
    QTest::newRow("port typed in the address") << "https://host:8443/x" << "443" << true << "https://host:8443" << true;
    QTest::newRow("empty port after colon") << "host:" << "443" << true << "https://host:443" << true;
    QTest::newRow("user information dropped") << "admin:pw@host" << "443" << true << "https://host:443" << true;
    QTest::newRow("at sign in the password") << "http://op:s3cr@t@127.0.0.1/" << "80" << true
                                             << "http://127.0.0.1:80" << false;
    QTest::newRow("IPv6 with port") << "[::1]:8443" << "443" << true << "https://[::1]:8443" << true;
    QTest::newRow("IPv6 without port") << "https://[::1]/" << "443" << true << "https://[::1]:443" << true;
    // Several colons without brackets mean an IPv6 address, so the final "1" is not read as a
    // port. Brackets are added to set the address apart from the port.
    QTest::newRow("bare IPv6 loopback") << "::1" << "8443" << true << "https://[::1]:8443" << true;
    QTest::newRow("bare IPv6 typed with scheme") << "http://fe80::1" << "80" << true << "http://[fe80::1]:80" << false;
    // Empty parts are not refused or replaced here; the text is put together with the gap in it.
    QTest::newRow("empty address") << "" << "443" << true << "https://:443" << true;
    QTest::newRow("empty port") << "host" << "" << true << "https://host:" << true;
}

void TestConnect::makeUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(bool, https);
    // Starts as the opposite of the argument, so a makeUrl that leaves it unwritten fails in the
    // rows where the scheme stays as asked.
    bool out = !https;
    QTEST(Connect::makeUrl(address, port, https, &out), "url");
    QTEST(out, "httpsOut");
}

void TestConnect::fallbackSuccess()
{
    m_sim->serverCheck().setAnswering(SimServerCheck::Fallback);
    Connect driver;
    Outcomes out(driver);
    driver.goConnect(QStringLiteral("127.0.0.1"), port(), QString(), QString(), false);
    // goConnect only starts the check; the outcome comes later through the event loop.
    QVERIFY(driver.getError().isEmpty());
    QVERIFY(out.wait());
    QCOMPARE(out.list, (QList<QStringList>{{"server_connection", httpUrl(), httpUrl(), "false"}}));
    QCOMPARE(primary(), 1);
    QCOMPARE(fallback(), 1);
    // With one request on each path, the last one being the fallback shows that the primary was
    // asked first.
    QCOMPARE(m_sim->lastRequest()->target, QByteArray("/cgi-bin/wzapictrl"));
}

void TestConnect::failedFallback()
{
    m_sim->serverCheck().setAnswering(SimServerCheck::None);
    Connect driver;
    Outcomes out(driver);
    driver.goConnect(QStringLiteral("127.0.0.1"), port(), QString(), QString(), false);
    QVERIFY(out.wait());
    // Leaves time for a second signal, so that the exact comparison below also proves the error is
    // reported only once.
    QTest::qWait(200);
    QCOMPARE(out.list, (QList<QStringList>{{"error", "Serveur injoignable, connexion impossible."}}));
    QCOMPARE(primary(), 1);
    QCOMPARE(fallback(), 1);
}

void TestConnect::timeoutEndsAtOnce()
{
    m_sim->setFault(SimServerCheck::primaryPath(), SimFault::stall());
    Connect driver;
    driver.setTimeout(200);
    Outcomes out(driver);
    QElapsedTimer clock;
    clock.start();
    driver.goConnect(QStringLiteral("127.0.0.1"), port(), QString(), QString(), false);
    QVERIFY(out.wait());
    // Well above the 200 ms time-out to allow for a slow machine, but far below the 8 s that wait
    // would permit.
    QVERIFY(clock.elapsed() < 3000);
    QTest::qWait(200);
    QCOMPARE(out.list, (QList<QStringList>{{"error", "Serveur injoignable, connexion impossible."}}));
    // A server that does not answer in time is not asked again on the other path, which would make
    // the user wait twice.
    QCOMPARE(fallback(), 0);
}

void TestConnect::silentCaRetry()
{
    // The authority's certificate with an IP name: the first handshake fails,
    // the retry trusts the embedded authority and needs no question.
    TestPrompter prompter;
    Connect driver;
    Outcomes out(driver);
    driver.goConnect(QStringLiteral("127.0.0.1"), tlsPort(), QString(), QString(), true);
    QVERIFY(out.wait());
    QCOMPARE(out.list, (QList<QStringList>{{"server_connection", httpsUrl(), httpsUrl(), "false"}}));
    QVERIFY(m_sim->tlsFailures() >= 1);
    // The failed handshake carried no HTTP request, so only the retry is counted.
    QCOMPARE(primary(), 1);
    QCOMPARE(fallback(), 0);
    // The prompter refuses by default, so an unexpected question would also have turned the
    // outcome into an error.
    QVERIFY(prompter.questions.isEmpty());
    QVERIFY(driver.test()->use_ca_certificate());
}

// Once the certificate question is answered the check has its time-out again:
// a server that then holds the request ends the check with the form's error.
void TestConnect::heldAfterTheQuestion()
{
    // This certificate only names the authority and is not signed by it, so trusting the authority
    // does not settle the matter and the question is asked.
    m_sim->setCertificate(m_pki.certificate(Kind::LookAlike), m_pki.key(Kind::LookAlike));
    m_sim->setFault(SimServerCheck::primaryPath(), SimFault::stall());
    TestPrompter prompter;
    prompter.answer = SslPrompter::Answer::Accepted;
    // The answer takes 500 ms, longer than the whole time-out of 400 ms, so a clock left running
    // during the question would already have expired.
    prompter.whileAsking = [] { QTest::qWait(500); };
    Connect driver;
    driver.setTimeout(400);
    Outcomes out(driver);
    QElapsedTimer clock;
    clock.start();
    driver.goConnect(QStringLiteral("127.0.0.1"), tlsPort(), QString(), QString(), true);
    QVERIFY(out.wait(1, 5000));
    // 500 ms for the question plus a new 400 ms make 900, less 50 for timer tolerance. A time-out
    // that was not started again would end well before 850.
    QVERIFY2(clock.elapsed() >= 850, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(200);
    QCOMPARE(out.list, (QList<QStringList>{{"error", "Serveur injoignable, connexion impossible."}}));
    QCOMPARE(prompter.questions.size(), 1);
    QCOMPARE(fallback(), 0);
}

void TestConnect::selfSignedQuestion_data()
{
    QTest::addColumn<SslPrompter::Answer>("answer");
    QTest::addColumn<QStringList>("outcome");
    // Only the signal's name is listed, and the test compares just as many items as the row gives,
    // so the URLs are left open here.
    QTest::newRow("accepted") << SslPrompter::Answer::Accepted << QStringList{"server_connection"};
    QTest::newRow("refused") << SslPrompter::Answer::Refused << QStringList{"error", "Echec de connexion sécurisée"};
}

void TestConnect::selfSignedQuestion()
{
    QFETCH(SslPrompter::Answer, answer);
    QFETCH(QStringList, outcome);
    m_sim->setCertificate(m_pki.certificate(Kind::LookAlike), m_pki.key(Kind::LookAlike));
    TestPrompter prompter;
    prompter.answer = answer;
    Connect driver;
    Outcomes out(driver);
    driver.goConnect(QStringLiteral("127.0.0.1"), tlsPort(), QString(), QString(), true);
    QVERIFY(out.wait());
    QTest::qWait(200);
    QCOMPARE(out.list.size(), 1);
    QCOMPARE(out.list.first().mid(0, outcome.size()), outcome);
    // One question per check, whatever the answer; the driver does not ask again after a refusal.
    QCOMPARE(prompter.questions.size(), 1);
    const SslPrompter::Question q = prompter.questions.first();
    QCOMPARE(q.fingerprint, NetworkAccessManager::fingerprint(m_pki.certificate(Kind::LookAlike)));
    QVERIFY(q.text.contains(QStringLiteral("SHA256 fingerprint: ") + q.fingerprint));
    QVERIFY(!q.offerSave);
    QCOMPARE(fallback(), 0);
}

void TestConnect::notJson_data()
{
    QTest::addColumn<bool>("fallbackAnswers");
    QTest::addColumn<QList<QStringList>>("outcome");
    // PORT is a placeholder: Qt Test calls this function before init, when no simulator is running
    // and the port is not known. The test fills it in.
    QTest::newRow("fallback answers")
        << true << QList<QStringList>{{"server_connection", "http://127.0.0.1:PORT", "http://127.0.0.1:PORT", "false"}};
    // Another text than for an unreachable server, since here both paths did reply, only not with
    // JSON.
    QTest::newRow("neither path answers JSON") << false << QList<QStringList>{{"error", "Connexion impossible"}};
}

void TestConnect::notJson()
{
    QFETCH(bool, fallbackAnswers);
    QFETCH(QList<QStringList>, outcome);
    // Sets the answer for both paths, so the one for the fallback must be replaced after it and
    // not before.
    m_sim->serverCheck().setAnswer(Answer::rawBody("<html>portail</html>"));
    if (fallbackAnswers)
        m_sim->serverCheck().setAnswer(SimServerCheck::fallbackPath(), Answer::success());
    Connect driver;
    Outcomes out(driver);
    driver.goConnect(QStringLiteral("127.0.0.1"), port(), QString(), QString(), false);
    QVERIFY(out.wait());
    QTest::qWait(200);
    for (QStringList &o : outcome)
        o.replaceInStrings(QStringLiteral("PORT"), port());
    QCOMPARE(out.list, outcome);
    QCOMPARE(fallback(), 1);
}

void TestConnect::vpnDomain()
{
    m_sim->serverCheck().setAnswer(Answer::vpn(QStringLiteral("site.vpn.example"), QStringLiteral("0")));
    Connect driver;
    Outcomes out(driver);
    driver.goConnect(QStringLiteral("127.0.0.1"), port(), QString(), QString(), false);
    QVERIFY(out.wait());
    // The domain comes as the fourth argument and the "0" of the answer as false in the fifth. The
    // list holds nothing else, so the signal with three arguments is not sent as well.
    QCOMPARE(out.list,
             (QList<QStringList>{{"server_connection5", httpUrl(), httpUrl(), "true", "site.vpn.example", "false"}}));
}

void TestConnect::secondCheckFallsBackAgain()
{
    m_sim->serverCheck().setAnswering(SimServerCheck::Fallback);
    Connect driver;
    Outcomes out(driver);
    driver.goConnect(QStringLiteral("127.0.0.1"), port(), QString(), QString(), false);
    QVERIFY(out.wait());
    // The same driver is used again: it starts over at the primary path and does not remember that
    // only the fallback answered, hence two requests on each.
    driver.goConnect(QStringLiteral("127.0.0.1"), port(), QString(), QString(), false);
    QVERIFY(out.wait(2));
    QCOMPARE(out.list.at(1).first(), QStringLiteral("server_connection"));
    QCOMPARE(primary(), 2);
    QCOMPARE(fallback(), 2);
}

void TestConnect::typedPrefix()
{
    Connect driver;
    Outcomes out(driver);
    // The typed http wins over the true passed for https, and the page path is dropped. The
    // address has no port of its own, so the argument supplies it.
    driver.goConnect(QStringLiteral("http://127.0.0.1/accueil/index.html"), port(), QString(), QString(), true);
    QVERIFY(out.wait());
    QCOMPARE(out.list, (QList<QStringList>{{"server_connection", httpUrl(), httpUrl(), "false"}}));
    QCOMPARE(m_sim->lastRequest()->tls, false);
    // The request goes to the path of the check and not to the page that was typed.
    QCOMPARE(m_sim->lastRequest()->target, QByteArray("/bin/wzservercheck.php"));
}

QTEST_GUILESS_MAIN(TestConnect)
#include "tst_connect.moc"
