/*
 * Checks the user agent text that an HTTP singleton produces. The text is split by a strict
 * pattern, and its access key is then recomputed from the time and nonce found in it, the build's
 * pass phrase and, where used, a domain. All tests share the singleton's nonce: it is drawn once
 * before the first test and drawn anew in the last. Tests that need a fixed clock pass the time
 * in, the others tolerate the running one.
 */
#include "http_singleton.h"

#include "lumora_build_config.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>

namespace {

// The parts of one user agent text. When valid is false the strings are left null.
struct UserAgent
{
    bool valid = false;
    QString version, system, time, nonce, key;
};

UserAgent parse(const QString &text)
{
    // Static, so the pattern is compiled once. Both ends are anchored, so anything before or after
    // the form makes the match fail, and the hex classes admit only lower-case letters.
    static const QRegularExpression form(QStringLiteral(
        "^LUMORA-(\\S+) \\(OS ([^;]*); access_time (\\d{14}); nonce ([0-9a-f]*); "
        "access_key ([0-9a-f]{64})\\)$"));
    const QRegularExpressionMatch m = form.match(text);
    UserAgent ua;
    if (!m.hasMatch())
        return ua;
    ua.valid = true;
    ua.version = m.captured(1);
    ua.system = m.captured(2);
    ua.time = m.captured(3);
    ua.nonce = m.captured(4);
    ua.key = m.captured(5);
    return ua;
}

// What a server that knows the pass phrase computes from the text.
QString expectedKey(const UserAgent &ua, const QString &domain)
{
    // The parts are joined without separators, so their order matters. Time and nonce come from
    // the text itself; only the pass phrase and the domain have to be known beforehand.
    const QByteArray input = ("LUMORA" + ua.time + ua.nonce + QStringLiteral(LUMORA_UA_PASSPHRASE)
                              + domain).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

} // namespace

class TestUserAgent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void layout();
    void key_data();
    void key();
    void fixedTime();
    void sameSecondSameText();
    void otherRunOtherKey();
};

void TestUserAgent::initTestCase()
{
    // Qt Test runs this before the other tests, which rely on a nonce of ten characters being in
    // place.
    Http_singleton::instance()->generate_nonce(10);
}

void TestUserAgent::layout()
{
    const QString text = Http_singleton::instance()->get_user_agent(QString(), false);
    QVERIFY2(text.startsWith(QStringLiteral("LUMORA-") + Http_singleton::app_version() + " (OS "),
             qPrintable(text));
    QVERIFY(text.endsWith(QLatin1Char(')')));
    const UserAgent ua = parse(text);
    QVERIFY2(ua.valid, qPrintable(text));
    QCOMPARE(ua.version, Http_singleton::app_version());
    QCOMPARE(ua.system, QSysInfo::productType() + '_' + QSysInfo::kernelVersion() + '_'
                            + QSysInfo::currentCpuArchitecture());
    QCOMPARE(ua.nonce, Http_singleton::instance()->get_nonce());
    QCOMPARE(ua.nonce.size(), 10);

    // The time is the local clock of the call.
    const QDateTime stamped = QDateTime::fromString(ua.time, QStringLiteral("yyyyMMddHHmmss"));
    QVERIFY(stamped.isValid());
    // Allows five seconds either way between building the text and reading the clock here.
    QVERIFY(qAbs(stamped.secsTo(QDateTime::currentDateTime())) <= 5);
}

void TestUserAgent::key_data()
{
    // keyDomain is what should enter the key: the domain when use is set, otherwise nothing.
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("use");
    QTest::addColumn<QString>("keyDomain");
    QTest::newRow("no domain") << "" << false << "";
    QTest::newRow("empty domain, use") << "" << true << "";
    QTest::newRow("domain, not used") << "vpn.korvane.example" << false << "";
    QTest::newRow("domain, used") << "vpn.korvane.example" << true << "vpn.korvane.example";
}

void TestUserAgent::key()
{
    QFETCH(QString, domain);
    QFETCH(bool, use);
    QFETCH(QString, keyDomain);
    const QString text = Http_singleton::instance()->get_user_agent(domain, use);
    const UserAgent ua = parse(text);
    QVERIFY2(ua.valid, qPrintable(text));
    QCOMPARE(ua.key, expectedKey(ua, keyDomain));
    // Every string contains the empty one, so without this guard the rows without a domain would
    // fail.
    if (!domain.isEmpty())
        QVERIFY(!text.contains(domain));
    // The pass phrase takes part in the hash only and must not appear in the text.
    QVERIFY(!text.contains(QStringLiteral(LUMORA_UA_PASSPHRASE)));
}

void TestUserAgent::fixedTime()
{
    Http_singleton *ctx = Http_singleton::instance();
    // Single-digit month, day and time parts show the zero padding: 7 March 2026, 9:05:02 becomes
    // 20260307090502.
    const QDateTime t(QDate(2026, 3, 7), QTime(9, 5, 2));
    const QString text = ctx->user_agent_at(t, QString(), false);
    const UserAgent ua = parse(text);
    QVERIFY2(ua.valid, qPrintable(text));
    QCOMPARE(ua.time, QStringLiteral("20260307090502"));
    // With the same time, nonce and domain the text is repeated exactly, so no fresh random part
    // enters per call.
    QCOMPARE(ctx->user_agent_at(t, QString(), false), text);

    // One second later: another time and another key, same nonce.
    const UserAgent next = parse(ctx->user_agent_at(t.addSecs(1), QString(), false));
    QCOMPARE(next.time, QStringLiteral("20260307090503"));
    QCOMPARE(next.nonce, ua.nonce);
    QVERIFY(next.key != ua.key);
    QCOMPARE(next.key, expectedKey(next, QString()));

    // The domain changes the key only when used.
    const UserAgent used = parse(ctx->user_agent_at(t, QStringLiteral("vpn"), true));
    QVERIFY(used.key != ua.key);
    QCOMPARE(parse(ctx->user_agent_at(t, QStringLiteral("vpn"), false)).key, ua.key);
    // Asking for the domain while passing none leaves the key as it was.
    QCOMPARE(parse(ctx->user_agent_at(t, QString(), true)).key, ua.key);
}

void TestUserAgent::sameSecondSameText()
{
    Http_singleton *ctx = Http_singleton::instance();
    // The clock may move on between the two calls, so a pair counts only when both carry the same
    // second; otherwise another pair is tried, up to twenty.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString first = ctx->get_user_agent(QStringLiteral("d"), true);
        const QString second = ctx->get_user_agent(QStringLiteral("d"), true);
        if (parse(first).time == parse(second).time) {
            QCOMPARE(second, first);
            return;
        }
    }
    QFAIL("no two calls within one second");
}

void TestUserAgent::otherRunOtherKey()
{
    Http_singleton *ctx = Http_singleton::instance();
    // One fixed time serves both texts, so a changed key can only come from the nonce.
    const QDateTime t = QDateTime::currentDateTime();
    const UserAgent before = parse(ctx->user_agent_at(t, QString(), false));
    const QString nonce = ctx->get_nonce();
    // Draws again while the new nonce equals the old one, since a repeat would make the key
    // comparison below fail.
    do
        ctx->generate_nonce(10);
    while (ctx->get_nonce() == nonce);
    const UserAgent after = parse(ctx->user_agent_at(t, QString(), false));
    QCOMPARE(after.time, before.time);
    QCOMPARE(after.nonce, ctx->get_nonce());
    QVERIFY(after.key != before.key);
    QCOMPARE(after.key, expectedKey(after, QString()));
}

QTEST_APPLESS_MAIN(TestUserAgent)
#include "tst_user_agent.moc"
