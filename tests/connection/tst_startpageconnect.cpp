// From a card to a checked server: the start page against the simulated recorder.
#include "../support/logcapture.h"
#include "connectiontest.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "networkaccessmanager.h"
#include "startpagefixture.h"
#include "../net/testprompter.h"

#include <QLabel>
#include <QSignalSpy>

using Answer = SimServerCheck::Answer;
// cardClick stores Answer in a test data column, which goes through QVariant and so needs the
// metatype. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(SimServerCheck::Answer)

namespace {

// The page's signals, in order, as text lines.
class PageRecorder : public QObject
{
public:
    // The signal is overloaded, so qOverload has to pick each form. The five-argument form gets
    // its own tag, "connection5", which lets a test tell a VPN connection from a plain one.
    explicit PageRecorder(MainConnectionWidget *page)
    {
        connect(page, qOverload<QString, QString, bool>(&MainConnectionWidget::connection), this,
                [this](QString s, QString c, bool v) { lines << QStringList{"connection", s, c, flag(v)}.join(' '); });
        connect(page, qOverload<QString, QString, bool, QString, bool>(&MainConnectionWidget::connection), this,
                [this](QString s, QString c, bool v, QString d, bool p) {
                    lines << QStringList{"connection5", s, c, flag(v), d, flag(p)}.join(' ');
                });
        connect(page, &MainConnectionWidget::stopConnect, this, [this] { lines << QStringLiteral("stopConnect"); });
    }
    // Looks for a line that starts with the text and runs the event loop between looks, so the
    // page's timers and network replies go on. Lines recorded before the call count too.
    // "connection" also matches "connection5 ...".
    bool waitFor(const QString &start, int ms = 8000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            for (const QString &l : lines)
                if (l.startsWith(start))
                    return true;
            QTest::qWait(10);
        }
        return false;
    }
    QStringList lines;

private:
    static QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
};

// What the manual form's status line shows.
QString status(MainConnectionWidget *page)
{
    // Joins the enabled labels that hold more than one character. An idle form gives an empty
    // string, and two messages shown at once give "a|b", which fails a compare with either one.
    QStringList texts;
    for (QLabel *label : page->serveur_widget()->findChildren<QLabel *>())
        if (label->text().size() > 1 && label->isEnabled())
            texts << label->text();
    return texts.join(QLatin1Char('|'));
}

} // namespace

// Drives the page the way a user does: a favourite is stored, the page is shown, its card is
// clicked, and the signals, the status line and the simulator's request counts tell what happened.
// The recorder has to be attached between showing the page and the click, or early signals would
// be missed.
class TestStartPageConnect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cardClick_data();
    void cardClick();
    void hangShowsTimeout();
    void favouriteWithoutAddress();
    void savedCertificate_data();
    void savedCertificate();
    void autoConnect();

private:
    void clickCard(const QString &label);
    std::unique_ptr<KorvaneSim> m_sim;
    std::unique_ptr<StartPageFixture> m_f;
};

void TestStartPageConnect::initTestCase()
{
    Http_singleton::instance()->generate_nonce(10);
}

void TestStartPageConnect::init()
{
    // The accepted fingerprints are static and outlive a test. Left in place, a certificate
    // accepted in one row would silence the question that the next row of savedCertificate counts.
    NetworkAccessManager::acceptedFingerprints().clear();
    Http_singleton::instance()->set_vpn(false, false);
    // A new simulator for each row, so the request counts start afresh and no fault or answer is
    // carried over.
    m_sim = std::make_unique<KorvaneSim>();
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_f = std::make_unique<StartPageFixture>();
}

void TestStartPageConnect::cleanup()
{
    // Reverse order of init(): the page goes first, while the server it may still be talking to
    // exists.
    m_f.reset();
    m_sim.reset();
}

void TestStartPageConnect::clickCard(const QString &label)
{
    // The empty name stands for the unnamed list, where favourites added without a list end up.
    FavorisTableView *table = m_f->table(QString());
    QVERIFY(table);
    const QModelIndex cell = StartPageFixture::find(table, label);
    QVERIFY(cell.isValid());
    const QRect rect = table->visualRect(cell);
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // table. Rows are 100 pixels high, which puts y = 50 at mid-height.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.topLeft() + QPoint(40, 50));
}

void TestStartPageConnect::cardClick_data()
{
    QTest::addColumn<int>("answering");
    QTest::addColumn<Answer>("answer");
    // "%1" stands for the simulator's address. Qt Test calls this function before init(), so the
    // address is not known yet; cardClick() fills it in.
    QTest::addColumn<QString>("outcome"); // first line of the page's signals
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("fallbackRequests");
    QTest::newRow("server check answers") << int(SimServerCheck::Both) << Answer::success()
                                          << "connection %1 %1/index.php?key=k false" << "" << 0;
    // The first path is still asked once; its failure leads to one request on the fallback path,
    // and the outcome is the same as in the row above.
    QTest::newRow("only the CGI path answers") << int(SimServerCheck::Fallback) << Answer::success()
                                               << "connection %1 %1/index.php?key=k false" << "" << 1;
    QTest::newRow("through a VPN domain") << int(SimServerCheck::Both) << Answer::vpn(QStringLiteral("d.vpn.example"))
                                          << "connection5 %1 %1/index.php?key=k true d.vpn.example true" << "" << 0;
    // A refusal does not end the check at the first path: the fallback is asked as well before the
    // page gives up.
    QTest::newRow("refused on both paths") << int(SimServerCheck::Both) << Answer::denied() << "stopConnect"
                                           << "Connexion impossible." << 1;
    QTest::newRow("neither path") << int(SimServerCheck::None) << Answer::success() << "stopConnect"
                                  << "Connexion impossible." << 1;
}

void TestStartPageConnect::cardClick()
{
    QFETCH(int, answering);
    QFETCH(Answer, answer);
    m_sim->serverCheck().setAnswering(answering);
    m_sim->serverCheck().setAnswer(answer);
    // Without the trailing slash, appending "/index.php?key=k" gives a single slash, and the same
    // text serves as the first argument expected from the signal.
    const QString server = m_sim->httpUrl().toString(QUrl::StripTrailingSlash);
    StartPageFixture::add(QStringLiteral("Enregistreur"), QStringLiteral("127.0.0.1"), QString(),
                          server + QStringLiteral("/index.php?key=k"));
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    PageRecorder record(page);
    LogCapture log;
    clickCard(QStringLiteral("Enregistreur"));
    // Read before the event loop runs again, so the click itself has to set this text.
    QCOMPARE(status(page), QStringLiteral("Connexion en cours ..."));
    QFETCH(QString, outcome);
    // "stopConnect" has no placeholder, and QString::arg() prints a warning when there is nothing
    // to replace.
    const QString expected = outcome.contains(QLatin1String("%1")) ? outcome.arg(server) : outcome;
    // Waits for the first word only, "connection5" for the VPN row. The full line is compared
    // below, so a wrong address shows up as a difference and not as a time-out.
    QVERIFY2(record.waitFor(expected.section(QLatin1Char(' '), 0, 0)), qPrintable(record.lines.join('\n')));
    QTest::qWait(50);
    QCOMPARE(record.lines.first(), expected);
    QTEST(status(page), "shown");
    // One request in every row, also where the path is refused or silent: the first path is not
    // retried.
    QCOMPARE(m_sim->requestCount(SimServerCheck::primaryPath()), 1);
    QTEST(m_sim->requestCount(SimServerCheck::fallbackPath()), "fallbackRequests");
    // The user key of the address never reaches the log.
    QVERIFY(!log.text().contains(QLatin1String("key=k")));
    QCOMPARE(page->selected_key(), StartPageFixture::key_of(QStringLiteral("Enregistreur")));
}

void TestStartPageConnect::hangShowsTimeout()
{
    // With the first path stalled, the page's own time-out has to end the check.
    m_sim->setFault(SimServerCheck::primaryPath(), SimFault::stall());
    const QString server = m_sim->httpUrl().toString(QUrl::StripTrailingSlash);
    StartPageFixture::add(QStringLiteral("Muet"), QStringLiteral("127.0.0.1"), QString(), server);
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    // Set before the click so that the check starts with it. 300 ms is far below the 8 seconds
    // waitFor() allows.
    page->set_check_timeout(300);
    PageRecorder record(page);
    clickCard(QStringLiteral("Muet"));
    // A layout pass while the check runs leaves the status as it was.
    page->ensureUiBuilt(-1, -1, true);
    QCOMPARE(status(page), QStringLiteral("Connexion en cours ..."));
    QVERIFY(record.waitFor(QStringLiteral("stopConnect")));
    // Leaves time for a second signal or a late fallback request; the next line then compares the
    // whole list, not just its first entry.
    QTest::qWait(100);
    QCOMPARE(record.lines, QStringList{"stopConnect"});
    QCOMPARE(status(page), QStringLiteral("Connexion impossible."));
    // A time-out does not try the other path.
    QCOMPARE(m_sim->requestCount(SimServerCheck::fallbackPath()), 0);
}

void TestStartPageConnect::favouriteWithoutAddress()
{
    StartPageFixture::add(QStringLiteral("Vide"), QStringLiteral("127.0.0.1"));
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    LogCapture log;
    FavorisModel *model = StartPageFixture::model(m_f->table(QString()));
    // Called directly, without a click, so the warning can be read as soon as the call returns.
    // The empty status and the zero requests show that no check was started.
    page->connectFavoris(model->index(0, 2), model);
    QVERIFY(log.has(QStringLiteral("[WARN] Main connection page :: connect favoris :: favoris url is null")));
    QCOMPARE(status(page), QString());
    QCOMPARE(m_sim->requestCount(), 0);
}

void TestStartPageConnect::savedCertificate_data()
{
    QTest::addColumn<QString>("saved"); // %1: the recorder certificate's expiry, %2: its fingerprint
    QTest::addColumn<int>("questions");
    QTest::newRow("nothing saved") << "" << 1;
    // This is the one row without a question: expiry and fingerprint both have to match. The rows
    // below show that a matching expiry is not enough.
    QTest::newRow("expiry and fingerprint") << "%1|%2" << 0;
    QTest::newRow("expiry alone") << "%1" << 1;
    QTest::newRow("expiry with another fingerprint") << "%1|0000000000000000000000000000000000000000000000000000000000000000" << 1;
}

void TestStartPageConnect::savedCertificate()
{
    const QSslCertificate certificate = m_sim->pki()->certificate(TestPki::Kind::IpServer);
    QFETCH(QString, saved);
    const QString text = saved.arg(NetworkAccessManager::expiryText(certificate),
                                   NetworkAccessManager::fingerprint(certificate));
    const QString server = m_sim->httpsUrl().toString(QUrl::StripTrailingSlash);
    const QString key = StartPageFixture::add(QStringLiteral("Sécurisé"), QStringLiteral("127.0.0.1"), QString(),
                                              server + QStringLiteral("/index.php"));
    // Written before the page is shown. The "nothing saved" row leaves the store untouched.
    if (!text.isEmpty())
        Settings().set_favoris_ssl_expiration_date(key, text);
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    TestPrompter prompter;
    prompter.answer = SslPrompter::Answer::AcceptedAndSaved;
    PageRecorder record(page);
    clickCard(QStringLiteral("Sécurisé"));
    // The connection comes after the certificate question has been answered, so the number of
    // questions is final here.
    QVERIFY2(record.waitFor(QStringLiteral("connection")), qPrintable(record.lines.join('\n')));
    QTEST(int(prompter.questions.size()), "questions");
    // The question's "save" choice keeps expiry and fingerprint with the favourite.
    QCOMPARE(Settings().get_favoris(key).ssl_expiration_date,
             NetworkAccessManager::registeredText(certificate));
    if (prompter.questions.isEmpty())
        return;
    QVERIFY(prompter.questions.first().offerSave);
    // Next time, in a new run: no question.
    NetworkAccessManager::acceptedFingerprints().clear();
    // Otherwise waitFor() would find the first run's line and return at once, before the second
    // check has finished.
    record.lines.clear();
    clickCard(QStringLiteral("Sécurisé"));
    QVERIFY(record.waitFor(QStringLiteral("connection")));
    // Still one in total: the second click added none.
    QCOMPARE(prompter.questions.size(), 1);
}

void TestStartPageConnect::autoConnect()
{
    const QString server = m_sim->httpUrl().toString(QUrl::StripTrailingSlash);
    StartPageFixture::add(QStringLiteral("Un"), QStringLiteral("127.0.0.1"), QString(), server + QStringLiteral("/un"));
    // The marked favourite is the second one, so taking the first would be noticed. The blanks
    // around its address must be gone from the signal.
    const QString second = StartPageFixture::add(QStringLiteral("Deux"), QStringLiteral("127.0.0.2"), QString(),
                                                 QStringLiteral("  ") + server + QStringLiteral("/deux "));
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    PageRecorder record(page);
    LogCapture log;
    // Two favourites exist but neither is marked yet, so nothing is connected.
    page->auto_connect_favoris();
    QVERIFY(log.has(QStringLiteral("[WARN] auto connect favoris :: none found")));
    Settings().set_favoris_auto_connect(second);
    page->auto_connect_favoris();
    QCOMPARE(status(page), QStringLiteral("Connexion en cours ..."));
    QVERIFY(record.waitFor(QStringLiteral("connection")));
    QCOMPARE(record.lines.first(), QStringLiteral("connection %1 %1/deux false").arg(server));
}

QTEST_MAIN(TestStartPageConnect)
#include "tst_startpageconnect.moc"
