// The certificate texts and the embedded-authority rule of the TLS policy, on
// certificates made at test time.
#include "networkaccessmanager.h"
#include "testpki.h"

#include <QProcess>
#include <QTest>

using Kind = TestPki::Kind;
// Makes the enum known to the meta-type system, so that Kind can be a column of test data.
Q_DECLARE_METATYPE(TestPki::Kind)

class TestCertificateRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void keyIdBytes_data();
    void keyIdBytes();
    void keyIdentifiers();
    void texts();
    void embeddedAuthority_data();
    void embeddedAuthority();
    void lookAlikeFailsOnlyBySignature();
    void chainAnchorIsTheOnlyTrust();

private:
    QByteArray openssl(const QStringList &arguments);
    // Two sets of certificates from the same profile, each generated by itself. The second
    // supplies an authority of the same make but with another key, for the cases that must be
    // refused.
    TestPki m_pki{TestPki::Profile::EmbeddedAuthority};
    TestPki m_otherPki{TestPki::Profile::EmbeddedAuthority};
};

// If either set cannot be generated, Qt Test runs none of the test functions, so they may take the
// certificates for granted.
void TestCertificateRules::initTestCase()
{
    QVERIFY2(m_pki.generate(), qPrintable(m_pki.errorString()));
    QVERIFY2(m_otherPki.generate(), qPrintable(m_otherPki.errorString()));
}

// Asks the openssl command line tool for a reference value that does not come from the code under
// test. If the tool cannot run the result is empty, which the comparisons and size checks in the
// callers turn into a failure.
QByteArray TestCertificateRules::openssl(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), arguments);
    p.waitForFinished();
    return p.readAllStandardOutput().trimmed();
}

void TestCertificateRules::keyIdBytes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("bytes");
    // Colons and letter case carry no meaning: each pair of digits becomes one byte, so
    // "AB:CD:EF:01" gives four bytes. The rows mix QByteArray and QString because the value
    // arrives as a QVariant.
    QTest::newRow("upper-case pairs with colons") << QVariant(QByteArray("AB:CD:EF:01"))
                                                  << QByteArray("\xab\xcd\xef\x01");
    QTest::newRow("plain lower-case text") << QVariant(QStringLiteral("abcdef01")) << QByteArray("\xab\xcd\xef\x01");
    QTest::newRow("white space around") << QVariant(QStringLiteral("  ab:cd \n")) << QByteArray("\xab\xcd");
    // Three digits do not make whole bytes, so the text is kept as its three characters although
    // each is a valid digit.
    QTest::newRow("odd length stays raw") << QVariant(QByteArray("abc")) << QByteArray("abc");
    QTest::newRow("not hexadecimal stays raw") << QVariant(QByteArray("k3y!")) << QByteArray("k3y!");
    // Nothing is left once the colons are gone, so the result is empty and not the raw text.
    QTest::newRow("colons only") << QVariant(QByteArray(":::")) << QByteArray();
    QTest::newRow("empty") << QVariant(QString()) << QByteArray();
}

void TestCertificateRules::keyIdBytes()
{
    QFETCH(QVariant, value);
    QTEST(NetworkAccessManager::keyIdBytes(value), "bytes");
}

void TestCertificateRules::keyIdentifiers()
{
    const QByteArray ski = NetworkAccessManager::subjectKeyId(m_pki.certificate(Kind::Ca));
    // 20 bytes is the length of a SHA-1 digest, the usual form of this identifier.
    QCOMPARE(ski.size(), 20);
    // openssl prints a heading and then the identifier as pairs with colons, so the last line is
    // taken and its colons removed before decoding.
    const QByteArray expected = QByteArray::fromHex(
        openssl({QStringLiteral("x509"), QStringLiteral("-in"), m_pki.certificatePath(Kind::Ca),
                 QStringLiteral("-noout"), QStringLiteral("-ext"), QStringLiteral("subjectKeyIdentifier")})
            .split('\n')
            .last()
            .trimmed()
            .replace(':', ""));
    QCOMPARE(ski, expected);
    QCOMPARE(NetworkAccessManager::authorityKeyId(m_pki.certificate(Kind::NamedServer)), ski);
    QCOMPARE(NetworkAccessManager::authorityKeyId(m_pki.certificate(Kind::LookAlike)), ski);
    // The other authority has its own key and so another identifier; the matches above are not
    // true of just any pair.
    QVERIFY(NetworkAccessManager::authorityKeyId(m_pki.certificate(Kind::NamedServer))
            != NetworkAccessManager::subjectKeyId(m_otherPki.certificate(Kind::Ca)));
}

void TestCertificateRules::texts()
{
    const QSslCertificate expired = m_pki.certificate(Kind::Expired);
    // Year, month, day, hour, minute and second without separators: 1 February 2020 at midnight.
    QCOMPARE(NetworkAccessManager::expiryText(expired), QStringLiteral("20200201000000"));

    const QByteArray line = openssl({QStringLiteral("x509"), QStringLiteral("-in"), m_pki.certificatePath(Kind::Expired),
                                     QStringLiteral("-noout"), QStringLiteral("-fingerprint"), QStringLiteral("-sha256")});
    // openssl prints a label, "=" and pairs in capitals with colons. What follows the "=" is
    // reduced to 64 lower-case digits for the 32 bytes of SHA-256.
    const QString fingerprint = QString::fromLatin1(line).section(QLatin1Char('='), 1).remove(QLatin1Char(':')).toLower();
    QCOMPARE(fingerprint.size(), 64);
    QCOMPARE(NetworkAccessManager::fingerprint(expired), fingerprint);
    QCOMPARE(NetworkAccessManager::registeredText(expired), QStringLiteral("20200201000000|") + fingerprint);
    // 14 digits of date, the bar and 64 digits of fingerprint make 79.
    QCOMPARE(NetworkAccessManager::registeredText(expired).size(), 79);
}

void TestCertificateRules::embeddedAuthority_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("withAuthorityInChain");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("secureserver, leaf only") << Kind::NamedServer << false << true;
    QTest::newRow("secureserver, authority sent too") << Kind::NamedServer << true << true;
    // The alternative name alone decides here: the rule does not accept a certificate that carries
    // an IP address.
    QTest::newRow("with an IP alternative name") << Kind::IpServer << false << false;
    QTest::newRow("self-signed look-alike") << Kind::LookAlike << false << false;
    // The authority is sent along, so a missing issuer cannot be the reason for the refusal.
    QTest::newRow("expired") << Kind::Expired << true << false;
}

void TestCertificateRules::embeddedAuthority()
{
    QFETCH(Kind, kind);
    QFETCH(bool, withAuthorityInChain);
    const QSslCertificate peer = m_pki.certificate(kind);
    // The peer comes first and its issuer after it, the order in which a TLS server sends them.
    QList<QSslCertificate> chain{peer};
    if (withAuthorityInChain)
        chain << m_pki.certificate(Kind::Ca);
    const QList<QSslCertificate> authority{m_pki.certificate(Kind::Ca)};
    QTEST(NetworkAccessManager::issuedByEmbeddedAuthority(peer, chain, authority), "accepted");

    // Another authority, or none, never accepts.
    QVERIFY(!NetworkAccessManager::issuedByEmbeddedAuthority(peer, chain, {m_otherPki.certificate(Kind::Ca)}));
    // With no authority to trust, the one in the sent chain does not count, as the row that sends
    // it shows.
    QVERIFY(!NetworkAccessManager::issuedByEmbeddedAuthority(peer, chain, {}));
}

void TestCertificateRules::lookAlikeFailsOnlyBySignature()
{
    // Everything but the signature matches the rule.
    const QSslCertificate fake = m_pki.certificate(Kind::LookAlike);
    const QSslCertificate ca = m_pki.certificate(Kind::Ca);
    // Identifiers and names are plain fields that can agree without the authority having signed
    // anything; only the signature depends on its key.
    QCOMPARE(NetworkAccessManager::authorityKeyId(fake), NetworkAccessManager::subjectKeyId(ca));
    QCOMPARE(fake.issuerInfo(QSslCertificate::CommonName), ca.subjectInfo(QSslCertificate::CommonName));
    QVERIFY(fake.subjectAlternativeNames().values(QSsl::DnsEntry).contains(QStringLiteral("secureserver")));
    QVERIFY(!fake.subjectAlternativeNames().contains(QSsl::IpAddressEntry));
    QVERIFY(!NetworkAccessManager::chainVerifies({fake}, ca));
    // Adding the real authority to the chain does not help, since the signature on the leaf still
    // does not match its key.
    QVERIFY(!NetworkAccessManager::chainVerifies({fake, ca}, ca));
}

void TestCertificateRules::chainAnchorIsTheOnlyTrust()
{
    const QSslCertificate leaf = m_pki.certificate(Kind::NamedServer);
    QVERIFY(NetworkAccessManager::chainVerifies({leaf}, m_pki.certificate(Kind::Ca)));
    // The authority sent by the server does not make another anchor trusted.
    QVERIFY(!NetworkAccessManager::chainVerifies({leaf, m_pki.certificate(Kind::Ca)},
                                                 m_otherPki.certificate(Kind::Ca)));
    // A self-signed certificate is not its own anchor unless it is the anchor.
    QVERIFY(!NetworkAccessManager::chainVerifies({m_otherPki.certificate(Kind::Ca)},
                                                 m_pki.certificate(Kind::Ca)));
    // An empty chain holds no bad link, yet it must be refused, and so must a null anchor.
    QVERIFY(!NetworkAccessManager::chainVerifies({}, m_pki.certificate(Kind::Ca)));
    QVERIFY(!NetworkAccessManager::chainVerifies({leaf}, QSslCertificate()));
}

// Creates a QCoreApplication but needs no display. The moc file is included after it because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCertificateRules)
#include "tst_certificaterules.moc"
