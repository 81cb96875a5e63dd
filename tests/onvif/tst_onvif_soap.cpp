/*
 * Checks the text that OnvifSoap produces for a request: security header, digest, time stamp,
 * envelope and log copy. Most checks build a header and read single values back with the field
 * helper, while a few compare exact bytes. The digest depends on the nonce and on Created, so a
 * test that needs a repeatable header passes both, and the others recompute the digest from what
 * the header says. The time tests cover the stamp from an empty string, from a camera time plus
 * elapsed milliseconds, and from a camera whose clock is off.
 */
#include "onvifsoap.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimeZone>

// The WS-Security digest, the request envelope, the Created stamp on the
// camera's clock and the masking of the logged request.
class TestOnvifSoap : public QObject
{
    Q_OBJECT

private:
    // Returns the text of the first element with this local name, whatever its prefix; the single
    // arg call fills both %1 places. The text must hold no child element, and entities such as
    // &amp; are returned as they stand. An element that is not found gives an empty string.
    static QString field(const QByteArray &header, const char *element)
    {
        const QRegularExpression re(QStringLiteral("<\\w+:%1[^>]*>([^<]*)</\\w+:%1>").arg(QLatin1String(element)));
        return re.match(QString::fromUtf8(header)).captured(1);
    }

private slots:
    void digest_data()
    {
        QTest::addColumn<QString>("nonce");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digest");
        // The ONVIF Application Programmer's Guide example.
        QTest::newRow("programmer's guide") << "LKcI3S/PgrHPNiW2alOIhk==" << "2010-09-16T07:50:45Z"
                                            << "userpassword" << "tuPHnTkVsKCkmge1NLPppEcEAAD=";
        // The expected value is worked out here rather than written down: SHA-1 over the decoded
        // nonce bytes followed by the Created text, then Base64. An empty password adds no bytes
        // at the end.
        const QByteArray nonce = QByteArray::fromBase64("LKcI3S/PgrHPNiW2alOIhk==");
        const QString emptyPassword = QString::fromLatin1(
            QCryptographicHash::hash(nonce + "2010-09-16T07:50:45Z", QCryptographicHash::Sha1).toBase64());
        QTest::newRow("empty password: nonce and Created only")
            << "LKcI3S/PgrHPNiW2alOIhk==" << "2010-09-16T07:50:45Z" << "" << emptyPassword;
    }

    void digest()
    {
        QFETCH(QString, nonce);
        QFETCH(QString, created);
        QFETCH(QString, password);
        QFETCH(QString, digest);
        // The digest is taken over the 16 decoded bytes, not over their Base64 text. The header
        // encodes them again, which is why its Nonce can be compared with the column as it was
        // written.
        const QByteArray raw = QByteArray::fromBase64(nonce.toLatin1());
        QCOMPARE(OnvifSoap::passwordDigest(raw, created, password), digest);

        // The same inputs go through the header builder, so the digest in the header cannot drift
        // from passwordDigest, and Created must appear exactly as it was hashed.
        const QByteArray header = OnvifSoap::buildSecurityHeader(QStringLiteral("user"), password, created, raw);
        QCOMPARE(field(header, "Password"), digest);
        QCOMPARE(field(header, "Nonce"), nonce);
        QCOMPARE(field(header, "Created"), created);
    }

    void securityHeaderBytes()
    {
        const QByteArray nonce = QByteArray::fromBase64("LKcI3S/PgrHPNiW2alOIhk==");
        const QByteArray header = OnvifSoap::buildSecurityHeader(QStringLiteral("admin"),
                                                                 QStringLiteral("userpassword"),
                                                                 QStringLiteral("2010-09-16T07:50:45Z"), nonce);
        // Compared byte for byte: prefixes, attribute order and the absence of white space between
        // elements are all fixed here, so any change to the header's layout has to be made in this
        // text as well.
        QCOMPARE(header,
                 QByteArray("<wsse:Security s:mustUnderstand=\"1\" "
                            "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
                            "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
                            "<wsse:UsernameToken><wsse:Username>admin</wsse:Username>"
                            "<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
                            "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">tuPHnTkVsKCkmge1NLPppEcEAAD="
                            "</wsse:Password><wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
                            "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">LKcI3S/PgrHPNiW2alOIhk=="
                            "</wsse:Nonce><wsu:Created>2010-09-16T07:50:45Z</wsu:Created>"
                            "</wsse:UsernameToken></wsse:Security>"));
        // A user name that is markup stays text.
        const QByteArray odd = OnvifSoap::buildSecurityHeader(QStringLiteral("a<b>&\"c'"), QString(),
                                                              QStringLiteral("2010-09-16T07:50:45Z"), nonce);
        // All five characters that XML reserves are in the name, both quotes included. Unescaped,
        // the "<b>" would open an element inside Username.
        QVERIFY(odd.contains("<wsse:Username>a&lt;b&gt;&amp;&quot;c&apos;</wsse:Username>"));
    }

    // With no nonce argument the builder makes its own. User, password and Created stay the same
    // over 32 headers, so only the nonce can make the digests differ. With 16 random bytes a
    // chance repeat is too unlikely to matter.
    void freshNonces()
    {
        const QString created = QStringLiteral("2026-01-31T08:05:09Z");
        QSet<QString> nonces, digests;
        for (int i = 0; i < 32; ++i) {
            const QByteArray header = OnvifSoap::buildSecurityHeader(QStringLiteral("u"), QStringLiteral("p"), created);
            const QByteArray nonce = QByteArray::fromBase64(field(header, "Nonce").toLatin1());
            QCOMPARE(nonce.size(), 16);
            // The digest must belong to the nonce sent in the same header, since the receiver can
            // only recompute it from that one.
            QCOMPARE(field(header, "Password"), OnvifSoap::passwordDigest(nonce, created, QStringLiteral("p")));
            nonces.insert(field(header, "Nonce"));
            digests.insert(field(header, "Password"));
        }
        QCOMPARE(nonces.size(), 32);
        QCOMPARE(digests.size(), 32);
    }

    void emptyCreatedIsNow()
    {
        const QByteArray header = OnvifSoap::buildSecurityHeader(QStringLiteral("u"), QStringLiteral("p"), QString());
        // The quoted Z in the format is only a literal, so the parsed value counts as local time.
        // Setting the zone to UTC below keeps the clock reading and changes its meaning;
        // converting it would shift the hours.
        QDateTime created =
            QDateTime::fromString(field(header, "Created"), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
        QVERIFY(created.isValid());
        created.setTimeZone(QTimeZone::utc());
        // Whole seconds are written and a little time passes before the comparison, so up to two
        // seconds are allowed.
        QVERIFY(qAbs(created.secsTo(QDateTime::currentDateTimeUtc())) <= 2);
    }

    void createdOnCameraClock_data()
    {
        QTest::addColumn<QString>("deviceTime");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("created");
        QTest::newRow("just read") << "2026-01-31T08:05:09Z" << qint64(0) << "2026-01-31T08:05:09Z";
        // 61999 ms count as 61 whole seconds: 08:05:09 becomes 08:06:10. The remaining 999 ms are
        // dropped, not rounded up to 08:06:11.
        QTest::newRow("elapsed whole seconds") << "2026-01-31T08:05:09Z" << qint64(61999) << "2026-01-31T08:06:10Z";
        // One second carries through minute, hour, day, month and year.
        QTest::newRow("over midnight") << "2026-12-31T23:59:59Z" << qint64(1000) << "2027-01-01T00:00:00Z";
        // A device time in another format gives an empty string. Passed on to buildSecurityHeader,
        // an empty Created means the current time, as emptyCreatedIsNow checks.
        QTest::newRow("unparsable") << "31/01/2026 08:05" << qint64(0) << "";
    }

    void createdOnCameraClock()
    {
        QFETCH(QString, deviceTime);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, created);
        QCOMPARE(OnvifSoap::deviceCreatedTime(deviceTime, elapsedMs), created);
    }

    // A camera an hour behind: Created follows its clock, not the workstation's.
    void clockOffset()
    {
        // The camera reads now minus 3600 s, and 2500 ms add two whole seconds, so the stamp lies
        // about 3598 s behind now. The check below subtracts 3600 and gets a difference of 2,
        // within the allowed 3. A stamp from the local clock would miss by about an hour.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString camera = OnvifSoap::formatCreated(now.addSecs(-3600));
        const QString created = OnvifSoap::deviceCreatedTime(camera, 2500);
        QDateTime parsed = QDateTime::fromString(created, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
        parsed.setTimeZone(QTimeZone::utc());
        QVERIFY(qAbs(parsed.secsTo(now) - 3600) <= 3);
    }

    void envelope()
    {
        // Header and body are inserted as finished markup without escaping, so callers must escape
        // their values first, as buildSecurityHeader does with the user name.
        QCOMPARE(OnvifSoap::buildEnvelope("<H/>", "<B/>"),
                 QByteArray("<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header><H/>"
                            "</s:Header><s:Body><B/></s:Body></s:Envelope>"));
        // SOAP 1.2 carries the action as a parameter of the content type, in quotes.
        QCOMPARE(OnvifSoap::soapContentType(QStringLiteral("http://www.onvif.org/ver10/device/wsdl/GetServices")),
                 QStringLiteral("application/soap+xml; charset=utf-8; "
                                "action=\"http://www.onvif.org/ver10/device/wsdl/GetServices\""));
        // This request asks for the camera's clock and has no Header element. It therefore needs
        // no Created stamp, which would itself depend on that clock.
        const QByteArray opening = OnvifSoap::systemDateAndTimeRequest();
        QVERIFY(opening.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<s:Envelope"));
        QVERIFY(opening.contains("\n    <GetSystemDateAndTime xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>\n"));
        QVERIFY(!opening.contains("Header"));
        QVERIFY(opening.endsWith("</s:Envelope>"));
    }

    void maskedForLog()
    {
        const QByteArray header = OnvifSoap::buildSecurityHeader(QStringLiteral("admin"), QStringLiteral("pw"),
                                                                 QStringLiteral("2026-01-31T08:05:09Z"));
        const QByteArray request = OnvifSoap::buildEnvelope(header, "<GetStatus/>");
        const QString masked = OnvifSoap::maskedForLog(request);
        // The nonce is random here, so the secret values are read from the unmasked header first.
        // Had field found nothing, the check would fail rather than pass, because every string
        // contains the empty string.
        QVERIFY(!masked.contains(field(header, "Password")));
        QVERIFY(!masked.contains(field(header, "Nonce")));
        // Only the element text is replaced; the Type and EncodingType attributes remain. User
        // name and Created stay readable, so a log still shows who asked and with which time.
        QVERIFY(masked.contains(QLatin1String("#PasswordDigest\">****</wsse:Password>")));
        QVERIFY(masked.contains(QLatin1String("#Base64Binary\">****</wsse:Nonce>")));
        QVERIFY(masked.contains(QLatin1String("<wsse:Username>admin</wsse:Username>")));
        QVERIFY(masked.contains(QLatin1String("<wsu:Created>2026-01-31T08:05:09Z</wsu:Created>")));
    }
};

// Hashing, dates and strings need no application object, so none is created.
QTEST_APPLESS_MAIN(TestOnvifSoap)
#include "tst_onvif_soap.moc"
