/*
 * Feeds a table of endpoint, raw address and expected result through normalizeServiceUrl, then
 * checks the path builders directly. QTest runs normalize once for each row that normalize_data
 * adds, so a new case needs only a new row. A row states both the resulting address and whether
 * the call reported a replaced address through its second argument. Objects are built anew for
 * each check, so no state passes from one case to the next.
 */
#include "onvifserviceurl.h"

#include <QTest>

// Service addresses: relative paths go to the configured endpoint, and an
// advertised address on another scheme, host or port is moved onto it.
class TestOnvifServiceUrl : public QObject
{
    Q_OBJECT

private slots:
    // The expected column is compared as text, so the case, port and percent encoding written in a
    // row all count. The rewritten column is true only where the raw address was absolute and its
    // scheme, host or port differed from the endpoint.
    void normalize_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("rewritten");

        QTest::newRow("other host and port")
            << "http" << "203.0.113.7" << "8080" << "http://192.168.1.64/onvif/ptz_service"
            << "http://203.0.113.7:8080/onvif/ptz_service" << true;
        // Only scheme, host and port are exchanged. The %20 in the query must come out still
        // encoded, neither decoded to a blank nor encoded again to %2520.
        QTest::newRow("query and fragment stay")
            << "http" << "203.0.113.7" << "8080" << "http://192.168.1.64:80/onvif/ptz?a=1&b=%20#frag"
            << "http://203.0.113.7:8080/onvif/ptz?a=1&b=%20#frag" << true;
        QTest::newRow("encoded path")
            << "http" << "127.0.0.1" << "8000" << "http://127.0.0.2/onvif/a%20b"
            << "http://127.0.0.1:8000/onvif/a%20b" << true;
        // The raw address names no port, which for http means 80 and so equals the endpoint.
        // Nothing is moved, and the result does not gain a ":80".
        QTest::newRow("same endpoint, default port")
            << "http" << "10.0.0.5" << "80" << "http://10.0.0.5/onvif/media" << "http://10.0.0.5/onvif/media" << false;
        // Scheme and host compare without regard to case. The scheme comes back in lower case, but
        // the ":80" written in the raw address stays, the reverse of the row above.
        QTest::newRow("same endpoint, other case")
            << "http" << "10.0.0.5" << "80" << "HTTP://10.0.0.5:80/onvif/media" << "http://10.0.0.5:80/onvif/media"
            << false;
        // Lower-casing CAM.example changes the text but does not count as a rewrite, so the flag
        // stays false.
        QTest::newRow("https default port")
            << "https" << "cam.example" << "443" << "https://CAM.example/onvif/ptz" << "https://cam.example/onvif/ptz"
            << false;
        // Host and port already match, so the scheme alone must trigger the rewrite. The port is
        // compared as 443 on both sides and stays written in the result.
        QTest::newRow("scheme differs")
            << "https" << "10.0.0.5" << "443" << "http://10.0.0.5:443/onvif/ptz"
            << "https://10.0.0.5:443/onvif/ptz" << true;
        QTest::newRow("loopback trap host")
            << "http" << "127.0.0.1" << "8000" << "http://127.0.0.2:8000/onvif/media"
            << "http://127.0.0.1:8000/onvif/media" << true;
        QTest::newRow("user info of the camera dropped")
            << "http" << "127.0.0.1" << "8000" << "http://x:y@127.0.0.2:8000/onvif/media"
            << "http://127.0.0.1:8000/onvif/media" << true;
        // The relative rows expect false: a path names no other endpoint, so there is no replaced
        // address to report.
        QTest::newRow("relative /onvif/imaging") << "http" << "h" << "81" << "/onvif/imaging"
                                                 << "http://h:81/onvif/imaging" << false;
        QTest::newRow("relative onvif/imaging") << "http" << "h" << "81" << "onvif/imaging"
                                                << "http://h:81/onvif/imaging" << false;
        // Surrounding blanks are trimmed and the missing "/onvif/" is put in front, so "  imaging
        // " becomes /onvif/imaging.
        QTest::newRow("relative imaging") << "http" << "h" << "81" << "  imaging " << "http://h:81/onvif/imaging"
                                          << false;
        // The prefix is recognised in any case and written back in lower case. Without that match
        // the result would be /onvif/ONVIF/device_service.
        QTest::newRow("relative ONVIF/ any case") << "http" << "h" << "81" << "/ONVIF/device_service"
                                                  << "http://h:81/onvif/device_service" << false;
        QTest::newRow("empty") << "http" << "h" << "81" << "   " << "" << false;
        // The bracket is never closed, so the address cannot be parsed. It must not fall through
        // to the relative branch and be appended to the endpoint; the result is empty.
        QTest::newRow("absolute but unparsable is not used")
            << "http" << "h" << "81" << "http://[::1/onvif" << "" << false;
        // A bare IPv6 host needs brackets in an address, or its colons would run into the port.
        QTest::newRow("IPv6 endpoint, other host")
            << "http" << "::1" << "8080" << "http://192.168.1.64/onvif/ptz_service"
            << "http://[::1]:8080/onvif/ptz_service" << true;
        // A host that already has brackets must not get a second pair.
        QTest::newRow("IPv6 endpoint in brackets, other host")
            << "http" << "[2001:db8::7]" << "8080" << "http://192.168.1.64/onvif/ptz?a=1#f"
            << "http://[2001:db8::7]:8080/onvif/ptz?a=1#f" << true;
        // The endpoint's ::1 and the bracketed [::1] of the address are the same host, so nothing
        // is reported as moved.
        QTest::newRow("IPv6 endpoint, same address")
            << "http" << "::1" << "8080" << "http://[::1]:8080/onvif/media" << "http://[::1]:8080/onvif/media"
            << false;
        QTest::newRow("IPv6 endpoint, relative") << "http" << "fe80::2" << "80" << "imaging"
                                                 << "http://[fe80::2]:80/onvif/imaging" << false;
        QTest::newRow("host:port endpoint, other host")
            << "http" << "10.0.0.5:8081" << "" << "http://192.168.1.64/onvif/ptz"
            << "http://10.0.0.5:8081/onvif/ptz" << true;
        // In a relative path "?" and "#" are plain path characters and are encoded as %3F and %23,
        // whereas an absolute address keeps them as query and fragment marks.
        QTest::newRow("relative path with reserved characters")
            << "http" << "h" << "81" << "/onvif/a b?c#d" << "http://h:81/onvif/a%20b%3Fc%23d" << false;
    }

    void normalize()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QFETCH(bool, rewritten);
        const OnvifServiceUrl endpoint(scheme, host, port);
        QString from;
        QCOMPARE(endpoint.normalizeServiceUrl(raw, &from), expected);
        // The string starts empty for each row, so any text in it was put there by the call above.
        QCOMPARE(!from.isEmpty(), rewritten);
    }

    void deviceAndPaths()
    {
        // The host is not trimmed: with blanks it makes no address at all.
        const OnvifServiceUrl endpoint(QStringLiteral("http"), QStringLiteral(" h "), QStringLiteral("8080"));
        QCOMPARE(endpoint.deviceServiceUrl(), QString());
        QCOMPARE(endpoint.buildServiceUrlFromPath(QStringLiteral("device_service")), QString());
        const OnvifServiceUrl ipv6(QStringLiteral("http"), QStringLiteral("fe80::1"), QStringLiteral("80"));
        QCOMPARE(ipv6.deviceServiceUrl(), QStringLiteral("http://[fe80::1]:80/onvif/device_service"));
        // An address that already has a scheme, in any case, is handed back unchanged. This holds
        // even for this endpoint, whose own host gives no address.
        QCOMPARE(endpoint.buildServiceUrlFromPath(QStringLiteral("Https://x/y")), QStringLiteral("Https://x/y"));
        QCOMPARE(endpoint.buildServiceUrlFromPath(QString()), QString());
        // A relative address has no host to compare, so it is never a candidate for rewriting.
        QVERIFY(!OnvifServiceUrl(QStringLiteral("http"), QStringLiteral("h"), QStringLiteral("1"))
                     .shouldRewriteServiceHost(QUrl(QStringLiteral("/relative"))));
    }
};

// The checks need no event loop or application object, so the main function creates none. The moc
// include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestOnvifServiceUrl)
#include "tst_onvif_serviceurl.moc"
