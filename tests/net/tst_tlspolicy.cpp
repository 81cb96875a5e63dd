// The TLS error policy against the simulated recorder's TLS listener.
#include "../support/logcapture.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "networkaccessmanager.h"
#include "testpki.h"
#include "testprompter.h"

#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using Kind = TestPki::Kind;
using Answer = SslPrompter::Answer;
Q_DECLARE_METATYPE(TestPki::Kind)
Q_DECLARE_METATYPE(SslPrompter::Answer)

namespace {
// One request and what the manager told about it.
struct Outcome
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int sslError = 0;
    int sslFail = 0;
    int stopTimer = 0;
    QStringList registered;
    QStringList order; // signals and the question, in the order they came
};
} // namespace

class TestTlsPolicy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void decisions_data();
    void decisions();
    void registeredCertificate_data();
    void registeredCertificate();
    void acceptedOnlyForItsServer();
    void carriedAcceptance_data();
    void carriedAcceptance();
    void kioskNeverAsks();
    void questionText();
    void noPrompterRefuses();
    void timeOutHeldWhileAsking_data();
    void timeOutHeldWhileAsking();
    void ownerLeavesWhileAsking_data();
    void ownerLeavesWhileAsking();

private:
    Outcome request(NetworkAccessManager &manager, KorvaneSim &sim);
    bool serve(KorvaneSim &sim, Kind kind);

    TestPki m_pki{TestPki::Profile::EmbeddedAuthority};
    std::unique_ptr<KorvaneSim> m_sim;
    std::unique_ptr<TestPrompter> m_prompter;
    TestPrompter *m_current = nullptr;
};

void TestTlsPolicy::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Lumora"));
    QVERIFY2(m_pki.generate(), qPrintable(m_pki.errorString()));
    NetworkAccessManager::setCaCertificateFile(m_pki.certificatePath(Kind::Ca));
}

void TestTlsPolicy::init()
{
    NetworkAccessManager::acceptedFingerprints().clear();
    m_prompter = std::make_unique<TestPrompter>();
    m_current = m_prompter.get();
    m_sim = std::make_unique<KorvaneSim>();
    QVERIFY(serve(*m_sim, Kind::NamedServer));
}

void TestTlsPolicy::cleanup()
{
    m_sim.reset();
    m_prompter.reset();
    Http_singleton::instance()->set_kiosk_mode(false);
}

bool TestTlsPolicy::serve(KorvaneSim &sim, Kind kind)
{
    sim.setCertificate(m_pki.certificate(kind), m_pki.key(kind));
    return sim.isRunning() || sim.start();
}

Outcome TestTlsPolicy::request(NetworkAccessManager &manager, KorvaneSim &sim)
{
    Outcome outcome;
    connect(&manager, &NetworkAccessManager::ssl_error, this, [&] { ++outcome.sslError; outcome.order << "ssl_error"; });
    connect(&manager, &NetworkAccessManager::ssl_fail, this, [&] { ++outcome.sslFail; outcome.order << "ssl_fail"; });
    connect(&manager, &NetworkAccessManager::stop_timer, this, [&] { ++outcome.stopTimer; outcome.order << "stop_timer"; });
    connect(&manager, &NetworkAccessManager::register_ssl_warning, this,
            [&](const QString &text) { outcome.registered << text; });
    m_current->whileAsking = [&] { outcome.order << "question"; };
    QNetworkRequest request(sim.httpsUrl(QStringLiteral("/bin/wzservercheck.php")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = manager.post(request, QByteArray("key=x&wzctrl=apicheck"));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(10000))
        qWarning("no answer");
    outcome.error = reply->error();
    m_current->whileAsking = nullptr;
    manager.disconnect(this);
    return outcome;
}

void TestTlsPolicy::decisions_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("useCa");
    QTest::addColumn<bool>("offerSave");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("remembered");

    // Accepted in silence by the embedded-authority rule, with or without use-CA.
    QTest::newRow("authority's secureserver, use-CA") << Kind::NamedServer << true << false << Answer::Refused
                                                       << true << 0 << QStringList() << true;
    QTest::newRow("authority's secureserver, no use-CA") << Kind::NamedServer << false << false << Answer::Refused
                                                          << true << 0 << QStringList() << true;
    // With an IP name the rule refuses; without use-CA the owner is told to retry.
    QTest::newRow("IP name, no use-CA") << Kind::IpServer << false << false << Answer::Accepted << false << 0
                                        << QStringList{"ssl_error"} << false;
    // With use-CA the authority is trusted and the name matches: no TLS error at all.
    QTest::newRow("IP name, use-CA") << Kind::IpServer << true << false << Answer::Refused << true << 0
                                     << QStringList() << false;
    QTest::newRow("look-alike, no use-CA") << Kind::LookAlike << false << false << Answer::Accepted << false << 0
                                           << QStringList{"ssl_error"} << false;
    QTest::newRow("look-alike, refused") << Kind::LookAlike << true << false << Answer::Refused << false << 1
                                         << QStringList{"stop_timer", "question", "ssl_fail"} << false;
    QTest::newRow("look-alike, accepted") << Kind::LookAlike << true << false << Answer::Accepted << true << 1
                                          << QStringList{"stop_timer", "question"} << true;
    QTest::newRow("expired, accepted and saved") << Kind::Expired << true << true << Answer::AcceptedAndSaved << true
                                                 << 1 << QStringList{"stop_timer", "question"} << true;
}

void TestTlsPolicy::decisions()
{
    QFETCH(Kind, kind);
    QFETCH(bool, useCa);
    QFETCH(bool, offerSave);
    QFETCH(Answer, answer);
    QFETCH(bool, connected);
    QFETCH(bool, remembered);
    QVERIFY(serve(*m_sim, kind));
    m_prompter->answer = answer;

    NetworkAccessManager manager;
    manager.setUseCaCertificate(useCa);
    manager.setOfferSave(offerSave);
    const Outcome outcome = request(manager, *m_sim);

    QCOMPARE(outcome.error == QNetworkReply::NoError, connected);
    if (!connected)
        QCOMPARE(outcome.error, QNetworkReply::SslHandshakeFailedError);
    QTEST(int(m_prompter->questions.size()), "questions");
    QTEST(outcome.order, "order");
    const QString fingerprint = NetworkAccessManager::fingerprint(m_pki.certificate(kind));
    QCOMPARE(NetworkAccessManager::acceptedFingerprints().contains(
                 NetworkAccessManager::acceptedKey(m_sim->httpsUrl(), fingerprint)),
             remembered);
    if (!m_prompter->questions.isEmpty()) {
        const SslPrompter::Question &q = m_prompter->questions.first();
        QCOMPARE(q.fingerprint, fingerprint);
        QVERIFY(q.text.contains(QStringLiteral("SHA256 fingerprint: ") + fingerprint));
        QCOMPARE(q.offerSave, offerSave);
        QCOMPARE(manager.sslErrorsAccepted(), connected);
    }
    if (answer == Answer::AcceptedAndSaved)
        QCOMPARE(outcome.registered, QStringList{NetworkAccessManager::registeredText(m_pki.certificate(kind))});
    else
        QVERIFY(outcome.registered.isEmpty());
}

void TestTlsPolicy::registeredCertificate_data()
{
    QTest::addColumn<QString>("registered");
    QTest::addColumn<bool>("connected");
    const QSslCertificate fake = m_pki.certificate(Kind::LookAlike);
    const QString expiry = NetworkAccessManager::expiryText(fake);
    QTest::newRow("same text") << NetworkAccessManager::registeredText(fake) << true;
    QTest::newRow("same expiry, other fingerprint")
        << expiry + QLatin1Char('|') + NetworkAccessManager::fingerprint(m_pki.certificate(Kind::IpServer))
        << false;
    QTest::newRow("older form, expiry alone") << expiry << false;
    QTest::newRow("fingerprint in capitals") << NetworkAccessManager::registeredText(fake).toUpper() << false;
}

void TestTlsPolicy::registeredCertificate()
{
    QFETCH(QString, registered);
    QFETCH(bool, connected);
    QVERIFY(serve(*m_sim, Kind::LookAlike));
    LogCapture log;
    NetworkAccessManager manager;
    manager.setRegisteredExpiry(registered);
    const Outcome outcome = request(manager, *m_sim);
    QCOMPARE(outcome.error == QNetworkReply::NoError, connected);
    QCOMPARE(outcome.sslError, connected ? 0 : 1);
    QVERIFY(m_prompter->questions.isEmpty());
    const QString expiry = NetworkAccessManager::expiryText(m_pki.certificate(Kind::LookAlike));
    const QStringList lines = log.matching(QStringLiteral("Network controller :: ssl errors"));
    QCOMPARE(lines, QStringList({QStringLiteral("[INFO] Network controller :: ssl errors :: certificate expiration date :: ") + expiry,
                                 QStringLiteral("[INFO] Network controller :: ssl errors :: registered  expiration date :: ") + registered}));
}

void TestTlsPolicy::acceptedOnlyForItsServer()
{
    QVERIFY(serve(*m_sim, Kind::LookAlike));
    KorvaneSim other;
    QVERIFY(serve(other, Kind::LookAlike));
    m_prompter->answer = Answer::Accepted;
    {
        NetworkAccessManager manager;
        manager.setUseCaCertificate(true);
        QCOMPARE(request(manager, *m_sim).error, QNetworkReply::NoError);
    }
    QCOMPARE(m_prompter->questions.size(), 1);

    // The same server, a new manager that carries the accepted flag: no question, no log.
    {
        LogCapture log;
        NetworkAccessManager manager;
        manager.setUseCaCertificate(true);
        manager.setSslErrorsAccepted(true);
        QCOMPARE(request(manager, *m_sim).error, QNetworkReply::NoError);
        QCOMPARE(m_prompter->questions.size(), 1);
        QVERIFY(log.matching(QStringLiteral("Network controller")).isEmpty());
    }
    // Another server showing the same certificate is asked about again.
    {
        m_prompter->answer = Answer::Refused;
        NetworkAccessManager manager;
        manager.setUseCaCertificate(true);
        manager.setSslErrorsAccepted(true);
        const Outcome outcome = request(manager, other);
        QCOMPARE(outcome.error, QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(m_prompter->questions.size(), 2);
        QCOMPARE(m_prompter->questions.last().port, int(other.httpsPort()));
        QCOMPARE(outcome.sslFail, 1);
    }
}

void TestTlsPolicy::carriedAcceptance_data()
{
    QTest::addColumn<QString>("accepted"); // how the operator accepted the certificate: "question", "registered", none
    QTest::addColumn<bool>("sameServer");
    QTest::addColumn<bool>("sameCertificate");
    QTest::addColumn<bool>("passes");
    QTest::newRow("accepted at the question, same server") << "question" << true << true << true;
    QTest::newRow("accepted at the question, another server") << "question" << false << true << false;
    QTest::newRow("accepted at the question, certificate changed") << "question" << true << false << false;
    QTest::newRow("registered with the favourite, same server") << "registered" << true << true << true;
    QTest::newRow("registered with the favourite, another server") << "registered" << false << true << false;
    QTest::newRow("registered, certificate changed") << "registered" << true << false << false;
    QTest::newRow("nothing accepted") << "" << true << true << false;
}

// A manager made later for the server (a workspace save, a registration
// request) carries what the operator accepted for its host and port, and
// nothing more: it never asks, and another server or certificate fails.
void TestTlsPolicy::carriedAcceptance()
{
    QFETCH(QString, accepted);
    QFETCH(bool, sameServer);
    QFETCH(bool, sameCertificate);
    QFETCH(bool, passes);
    QVERIFY(serve(*m_sim, Kind::LookAlike));
    KorvaneSim other;
    QVERIFY(serve(other, Kind::LookAlike));
    const QUrl server = m_sim->httpsUrl();
    NetworkAccessManager::rememberRegisteredText(server, QString());
    if (accepted == QLatin1String("question")) {
        m_prompter->answer = Answer::Accepted;
        NetworkAccessManager first;
        first.setUseCaCertificate(true);
        QCOMPARE(request(first, *m_sim).error, QNetworkReply::NoError);
    } else if (accepted == QLatin1String("registered")) {
        NetworkAccessManager::rememberRegisteredText(
            server, NetworkAccessManager::registeredText(m_pki.certificate(Kind::LookAlike)));
    }
    if (!sameCertificate)
        QVERIFY(serve(*m_sim, Kind::Expired));
    const qsizetype asked = m_prompter->questions.size();

    NetworkAccessManager carried;
    carried.carryAcceptedFor(sameServer ? server : other.httpsUrl());
    const Outcome outcome = request(carried, sameServer ? *m_sim : other);
    NetworkAccessManager::rememberRegisteredText(server, QString());
    QCOMPARE(outcome.error == QNetworkReply::NoError, passes);
    QCOMPARE(m_prompter->questions.size(), asked);
    QCOMPARE(outcome.sslError, passes ? 0 : 1);
}

void TestTlsPolicy::kioskNeverAsks()
{
    QVERIFY(serve(*m_sim, Kind::LookAlike));
    Http_singleton::instance()->set_kiosk_mode(true);
    LogCapture log;
    NetworkAccessManager manager;
    manager.setUseCaCertificate(true);
    const Outcome outcome = request(manager, *m_sim);
    QCOMPARE(outcome.error, QNetworkReply::SslHandshakeFailedError);
    QCOMPARE(outcome.order, QStringList{"ssl_fail"});
    QVERIFY(m_prompter->questions.isEmpty());
    QCOMPARE(log.matching(QStringLiteral("send ssl_fail")).size(), 1);
}

void TestTlsPolicy::questionText()
{
    QVERIFY(serve(*m_sim, Kind::LookAlike));
    LogCapture log;
    NetworkAccessManager manager;
    manager.setUseCaCertificate(true);
    const Outcome outcome = request(manager, *m_sim);
    QCOMPARE(m_prompter->questions.size(), 1);
    const SslPrompter::Question q = m_prompter->questions.first();
    QVERIFY(!q.errorsText.isEmpty());
    QCOMPARE(q.text, QStringLiteral("Erreurs SSL :\n\n") + q.errorsText + QStringLiteral("\n\nSHA256 fingerprint: ")
                         + NetworkAccessManager::fingerprint(m_pki.certificate(Kind::LookAlike))
                         + QStringLiteral("\n\nVoulez vous tout de même vous connecter ?"));
    QCOMPARE(q.title, QStringLiteral("Lumora"));
    QCOMPARE(q.yesText, QStringLiteral("Oui"));
    QCOMPARE(q.noText, QStringLiteral("Non"));
    QCOMPARE(q.saveText, QStringLiteral("Oui et sauvegarder"));
    QCOMPARE(q.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(log.matching(QStringLiteral(":: reply Host ::")),
             QStringList{QStringLiteral("[INFO] Network controller :: ssl errors :: reply Host :: 127.0.0.1:")
                         + QString::number(m_sim->httpsPort())});
    QCOMPARE(log.matching(QStringLiteral(":: text errors ::")),
             QStringList{QStringLiteral("[INFO] Network controller :: ssl errors :: text errors :: ") + q.errorsText});
    QCOMPARE(outcome.sslFail, 1);
}

// Without a prompter nobody is asked: the certificate is refused, and the
// log says why.
void TestTlsPolicy::noPrompterRefuses()
{
    QVERIFY(serve(*m_sim, Kind::LookAlike));
    m_prompter.reset();
    TestPrompter unused; // only to follow the question's place in the order
    NetworkAccessManager::setPrompter(nullptr);
    m_current = &unused;
    LogCapture log;
    NetworkAccessManager manager;
    manager.setUseCaCertificate(true);
    const Outcome outcome = request(manager, *m_sim);
    QCOMPARE(outcome.error, QNetworkReply::SslHandshakeFailedError);
    QCOMPARE(outcome.order, QStringList{"ssl_fail"});
    QVERIFY(unused.questions.isEmpty());
    QCOMPARE(log.matching(QStringLiteral("no prompter")),
             QStringList{QStringLiteral("[WARN] Network controller :: ssl errors :: no prompter installed, certificate refused")});
    QVERIFY(!NetworkAccessManager::isAccepted(m_sim->httpsUrl(QStringLiteral("/")), m_pki.certificate(Kind::LookAlike)));
}

// The question stays open longer than the request's transfer time-out (a
// shortened one: the program's is 15 s): the time-out does not run while it is
// open, starts again in full once it is answered, and still ends a request
// that the server then holds.
void TestTlsPolicy::timeOutHeldWhileAsking_data()
{
    QTest::addColumn<int>("answerMs");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("serverHolds");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::newRow("accepted within the time-out") << 200 << Answer::Accepted << false << QNetworkReply::NoError;
    QTest::newRow("accepted after the time-out") << 2000 << Answer::Accepted << false << QNetworkReply::NoError;
    QTest::newRow("refused after the time-out") << 2000 << Answer::Refused << false
                                                << QNetworkReply::SslHandshakeFailedError;
    QTest::newRow("accepted late, then the server holds the answer")
        << 2000 << Answer::Accepted << true << QNetworkReply::OperationCanceledError;
}

void TestTlsPolicy::timeOutHeldWhileAsking()
{
    QFETCH(int, answerMs);
    QFETCH(Answer, answer);
    QFETCH(bool, serverHolds);
    QVERIFY(serve(*m_sim, Kind::LookAlike));
    const QString path = QStringLiteral("/bin/wzservercheck.php");
    if (serverHolds)
        m_sim->setFault(path, SimFault::stall());
    m_prompter->answer = answer;
    NetworkAccessManager manager;
    manager.setUseCaCertificate(true);
    QStringList order;
    connect(&manager, &NetworkAccessManager::stop_timer, this, [&] { order << "stop_timer"; });
    connect(&manager, &NetworkAccessManager::restart_timer, this, [&] { order << "restart_timer"; });
    QNetworkRequest request(m_sim->httpsUrl(path));
    request.setTransferTimeout(1000);
    QNetworkReply *reply = manager.post(request, QByteArray("key=x&wzctrl=apicheck"));
    bool openWhileAsking = false;
    m_prompter->whileAsking = [&] {
        order << "question";
        QTest::qWait(answerMs);
        openWhileAsking = !reply->isFinished();
    };
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QVERIFY(openWhileAsking);
    QTEST(reply->error(), "error");
    QCOMPARE(order, (QStringList{"stop_timer", "question", "restart_timer"}));
    QCOMPARE(m_prompter->questions.size(), 1);
    QCOMPARE(m_sim->requestCount(path), answer == Answer::Accepted ? 1 : 0);
}

void TestTlsPolicy::ownerLeavesWhileAsking_data()
{
    QTest::addColumn<QString>("leaves");
    QTest::newRow("reply deleted later") << "reply";
    QTest::newRow("manager deleted later") << "manager";
    QTest::newRow("manager released") << "release";
    QTest::newRow("reply aborted") << "abort";
}

// The owner gives up on the request while the question is open (its own
// time-out, a stop): Qt's handler of the reply is still on the stack under the
// question, so the reply and its manager stay until the question returns, and
// the late "Oui" lets nothing through and accepts nothing.
void TestTlsPolicy::ownerLeavesWhileAsking()
{
    QFETCH(QString, leaves);
    QVERIFY(serve(*m_sim, Kind::LookAlike));
    m_prompter->answer = Answer::Accepted;
    LogCapture log;
    QPointer<NetworkAccessManager> manager = new NetworkAccessManager;
    manager->setUseCaCertificate(true);
    QPointer<QNetworkReply> reply = manager->post(QNetworkRequest(m_sim->httpsUrl(QStringLiteral("/bin/wzservercheck.php"))),
                                                  QByteArray("key=x&wzctrl=apicheck"));
    bool keptWhileAsking = false;
    m_prompter->whileAsking = [&] {
        if (leaves == QLatin1String("reply"))
            reply->deleteLater();
        else if (leaves == QLatin1String("manager"))
            manager->deleteLater();
        else if (leaves == QLatin1String("release"))
            manager->release();
        else
            reply->abort();
        // The question's own event loop runs deferred deletes made inside it.
        QTest::qWait(300);
        keptWhileAsking = reply && manager;
    };
    QTRY_COMPARE(m_prompter->questions.size(), 1);
    QVERIFY(keptWhileAsking);
    if (leaves == QLatin1String("abort")) {
        QVERIFY(reply);
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    } else {
        // What the owner deleted goes once the question has returned.
        QTRY_VERIFY(reply.isNull());
        QTRY_COMPARE(manager.isNull(), leaves != QLatin1String("reply"));
    }
    delete manager.data();
    QTest::qWait(200);
    QCOMPARE(m_sim->requestCount(), 0);
    QVERIFY(!NetworkAccessManager::isAccepted(m_sim->httpsUrl(), m_pki.certificate(Kind::LookAlike)));
    if (leaves != QLatin1String("manager") && leaves != QLatin1String("release"))
        QCOMPARE(log.matching(QStringLiteral("answer dropped")).size(), 1);
}

QTEST_GUILESS_MAIN(TestTlsPolicy)
#include "tst_tlspolicy.moc"
