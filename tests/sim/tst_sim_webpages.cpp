// The simulated recorder's web pages: the session redirect and the page globals.
#include "korvanesim.h"
#include "simwebpages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// Starts the simulator and its pages inside the test process and queries them over HTTP, so
// redirect() can take a valid session id straight from m_pages.
class TestSimWebPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void redirect_data();
    void redirect();
    void pageGlobals();

private:
    QNetworkReply *get(const QUrl &url, const QByteArray &cookie = {});

    KorvaneSim m_sim{KorvaneSim::Options{QHostAddress(QHostAddress::LocalHost), true, 0, false, 0, false}};
    // Built on m_sim, so it has to stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    SimWebPages m_pages{m_sim};
    QNetworkAccessManager m_nam;
};

void TestSimWebPages::initTestCase()
{
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    // redirect() compares the 302 and its Location themselves; a manager that followed the
    // redirect would hand back the target page's answer instead.
    m_nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Blocks until the reply finishes or 5 seconds pass, then returns it either way; a request that
// got no answer in time shows up as status 0 in redirect(). The caller owns the reply.
QNetworkReply *TestSimWebPages::get(const QUrl &url, const QByteArray &cookie)
{
    QNetworkRequest request(url);
    if (!cookie.isEmpty())
        request.setRawHeader("Cookie", cookie);
    QNetworkReply *reply = m_nam.get(request);
    // The finished signal comes from the event loop, which next runs inside wait(), so a spy set
    // up after get() still catches it.
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(5000);
    return reply;
}

void TestSimWebPages::redirect_data()
{
    QTest::addColumn<bool>("knownSession");
    QTest::addColumn<QByteArray>("redirection"); // as written into the query
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");

    // Base64 of "/main.php?a=1>" is "L21haW4ucGhwP2E9MT4=": its "=" must be encoded;
    // Base64 of "/main.php?x=~~~" is "L21haW4ucGhwP3g9fn5+", whose "+" a raw query turns into a blank.
    QTest::newRow("encoded") << true << QByteArray("L21haW4ucGhwP2E9MT4%3D") << 302 << QByteArray("/main.php?a=1>");
    QTest::newRow("plus encoded") << true << QByteArray("L21haW4ucGhwP3g9fn5%2B") << 302 << QByteArray("/main.php?x=~~~");
    QTest::newRow("plus raw") << true << QByteArray("L21haW4ucGhwP3g9fn5+") << 403 << QByteArray();
    QTest::newRow("unknown session") << false << QByteArray("L21haW4ucGhw") << 403 << QByteArray();
    // "//evil.example/" is another host: never a target.
    QTest::newRow("other host") << true << QByteArray("Ly9ldmlsLmV4YW1wbGUv") << 403 << QByteArray();
}

void TestSimWebPages::redirect()
{
    QFETCH(bool, knownSession);
    QFETCH(QByteArray, redirection);
    QFETCH(int, status);
    QFETCH(QByteArray, location);

    const QString session = knownSession ? m_pages.openSession() : QStringLiteral("nosuchsession");
    QUrl url = m_sim.httpUrl(SimWebPages::redirectPath());
    // StrictMode takes the query as already encoded: "%3D" and "+" leave here just as the row
    // wrote them. Decoded mode would turn "%" into "%25".
    url.setQuery("PHPSESSID=" + session.toLatin1() + "&REDIRECTION=" + redirection, QUrl::StrictMode);
    QScopedPointer<QNetworkReply> reply(get(url));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QCOMPARE(reply->rawHeader("Location"), location);
    if (status == 302)
        QVERIFY(reply->rawHeader("Set-Cookie").startsWith("PHPSESSID=" + session.toLatin1() + ";"));
}

void TestSimWebPages::pageGlobals()
{
    // The landing page opens a session; another page of that session reports it.
    QScopedPointer<QNetworkReply> landing(get(m_sim.httpUrl(QStringLiteral("/index.php"))));
    // Keeps the name=value pair and drops the attributes: "PHPSESSID=abc; path=/" gives
    // "PHPSESSID=abc", which can go back as a Cookie header.
    const QByteArray cookie = landing->rawHeader("Set-Cookie").split(';').first();
    QVERIFY(cookie.startsWith("PHPSESSID="));
    QScopedPointer<QNetworkReply> page(get(m_sim.httpUrl(QStringLiteral("/main.php")), cookie));
    const QString html = QString::fromUtf8(page->readAll());
    // Matches a whole string literal: plain characters, or a backslash with the character after
    // it, so the \" in "{\"a\":1}" does not end the capture early.
    const QRegularExpression global(QStringLiteral("var wzusersession = (\"(?:[^\"\\\\]|\\\\.)*\");"));
    const QRegularExpressionMatch m = global.match(html);
    QVERIFY(m.hasMatch());
    // The global is a JavaScript string holding a JSON text.
    const QJsonDocument literal = QJsonDocument::fromJson("[" + m.captured(1).toUtf8() + "]");
    // Two passes: parsing the bracketed literal undoes the string escapes, and this second parse
    // reads the object in the resulting text. The brackets are there because fromJson() expects an
    // array or an object at the top.
    const QJsonObject session = QJsonDocument::fromJson(literal.array().first().toString().toUtf8()).object();
    QCOMPARE(QStringLiteral("PHPSESSID=") + session.value(QStringLiteral("sessionid")).toString(),
             QString::fromLatin1(cookie));
    // toString() gives an empty string for a JSON number, so the port has to be in the page as a
    // string.
    QCOMPARE(session.value(QStringLiteral("server_port")).toString(), QString::number(m_sim.httpPort()));
    QCOMPARE(session.value(QStringLiteral("server_proto")).toString(), QStringLiteral("http"));
    for (const char *name : {"wzappcontrol", "wzworkspaces", "wzuserjsondata"})
        QVERIFY2(html.contains(QStringLiteral("var %1 = ").arg(QLatin1String(name))), name);
    QVERIFY(html.contains(QStringLiteral("<script src=\"/js/qwebchannel.js\"></script>")));

    QScopedPointer<QNetworkReply> script(get(m_sim.httpUrl(QStringLiteral("/js/qwebchannel.js"))));
    QVERIFY(script->readAll().contains("QWebChannel"));
}

QTEST_GUILESS_MAIN(TestSimWebPages)
#include "tst_sim_webpages.moc"
