/*
 * Runs table-driven checks on five free functions that turn a camera description, a quality, a
 * base address and a token into the parts of a stream request. Each _data slot fills rows that Qt
 * Test feeds one by one to the slot of the same name, which fetches the columns by name and
 * compares them with the result. The camera() helper builds the input from short strings, so a row
 * shows its whole case. The slots share no state and can run in any order.
 */
#include "bandeaucamera.h"
#include "bandeaustreamchoice.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

// Which stream a banner tile asks for: the profile of the quality names a
// stream id ("proxy" and "video" taken out), the first stream containing it is
// chosen (a later one containing the full id replaces it), and the request
// carries the token as key.
class TestBandeauStreamChoice : public QObject
{
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void streamPort_data();
    void streamPort();
    void qualityText();
    void server_data();
    void server();
    void serverRequest_data();
    void serverRequest();
    void reservedToken();
};

namespace {
// "id:codec:size" streams, "profile=stream" profiles.
BandeauCamera camera(const QStringList &streams, const QStringList &profiles)
{
    // QStringList::value() gives an empty string for a field that is not there, so a short
    // description such as "video1" builds a stream with empty codec and size and does not assert.
    BandeauCamera c;
    // This id comes back as id=12 in every expected request below.
    c.camera_id = QStringLiteral("12");
    c.camera_name = QStringLiteral("Quai");
    for (const QString &s : streams) {
        const QStringList f = s.split(QLatin1Char(':'));
        c.camera_videostreams << BandeauVideoStream{f.value(0), f.value(1), f.value(2), QString()};
    }
    for (const QString &p : profiles) {
        const QStringList f = p.split(QLatin1Char('='));
        c.camera_videoprofiles << BandeauVideoProfile{f.value(0), f.value(1), QString()};
    }
    return c;
}
} // namespace

void TestBandeauStreamChoice::choice_data()
{
    QTest::addColumn<QStringList>("streams");
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<QString>("quality");
    QTest::addColumn<bool>("motion");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("request");

    const QStringList two{"video1:H.264:1920x1080", "video2:MJPEG:640x480"};
    const QStringList profiles{"MOBILE=videoproxy2", "LAN=video1"};
    // Ends in "resolution=", so a row appends just the stream it expects and, for motion, the
    // extra field.
    const QString base = QStringLiteral("/cgi-bin/camera?key=T0K&id=12&wzmultipart=1&wztextoverlay=1&resolution=");
    // "videoproxy2" is cut down to "2", which "video1" does not contain and "video2" does. The
    // request names the stream found, not the profile's text.
    QTest::newRow("MOBILE through videoproxy2")
        << two << profiles << "MOBILE" << false << true << "mjpeg" << QSize(640, 480) << base + "video2";
    QTest::newRow("LAN") << two << profiles << "LAN" << false << true << "libx264" << QSize(1920, 1080)
                         << base + "video1";
    // video2 is listed first here to show that the list order decides, not the number in the id.
    QTest::newRow("empty quality: first stream")
        << QStringList{"video2:MJPEG:640x480", "video1:H.264:1920x1080"} << profiles << "" << false << true
        << "mjpeg" << QSize(640, 480) << base + "video2";
    // The profile gives "1". Both "video1" and "video1b" contain it, and the later one is
    // expected.
    QTest::newRow("later stream containing the full id wins")
        << QStringList{"video1:H.264:1920x1080", "video1b:H.265:800x600"} << QStringList{"LAN=1"} << "LAN" << false
        << true << "hevc" << QSize(800, 600) << base + "video1b";
    // Two profiles carry the same name; the second one decides, so video2 is taken although the
    // first names video1.
    QTest::newRow("later matching profile wins")
        << two << QStringList{"WAN=video1", "WAN=video2"} << "WAN" << false << true << "mjpeg" << QSize(640, 480)
        << base + "video2";
    // "video7" is cut down to "7" and no stream contains it. The choice is unusable, yet its
    // request is still built, with the bare "7".
    QTest::newRow("profile naming no stream") << two << QStringList{"LAN=video7"} << "LAN" << false << false << ""
                                              << QSize(0, 0) << base + "7";
    // Same outcome with an empty stream list: "video1" is cut down to "1" and stays so in the
    // request.
    QTest::newRow("profiles but no stream") << QStringList{} << profiles << "LAN" << false << false << "" << QSize(0, 0)
                                            << base + "1";
    // Motion changes neither stream, codec nor size; it adds one field at the end of the request.
    QTest::newRow("motion") << two << profiles << "LAN" << true << true << "libx264" << QSize(1920, 1080)
                            << base + "video1&onlyobjframes=1";
    // The codec is matched with its case. An unknown one gives an empty name but leaves the choice
    // usable, as the size could be split.
    QTest::newRow("h.264 in lower case: no codec name")
        << QStringList{"video1:h.264:640x360"} << QStringList{} << "" << false << true << "" << QSize(640, 360)
        << base + "video1";
    // The "x" splits "axb" into two parts that are no numbers, so both sides read as 0. The choice
    // still counts as usable: the shape of the size matters, not its values.
    QTest::newRow("MPEG4, size not numbers")
        << QStringList{"video1:MPEG4:axb"} << QStringList{} << "" << false << true << "mpeg4" << QSize(0, 0)
        << base + "video1";
    // With no "x" there are no two parts to read, and the choice is unusable. In such rows the
    // codec and size columns are not compared.
    QTest::newRow("size without x: offline") << QStringList{"video1:H.264:1920"} << QStringList{} << "" << false
                                              << false << "libx264" << QSize(0, 0) << base + "video1";
    QTest::newRow("empty size: offline") << QStringList{"video1:H.264:"} << QStringList{} << "" << false << false
                                         << "libx264" << QSize(0, 0) << base + "video1";
}

void TestBandeauStreamChoice::choice()
{
    QFETCH(QStringList, streams);
    QFETCH(QStringList, profiles);
    QFETCH(QString, quality);
    QFETCH(bool, motion);
    QFETCH(bool, usable);
    QFETCH(QString, codec);
    QFETCH(QSize, size);
    QFETCH(QString, request);

    const BandeauStreamChoice c = chooseBandeauStream(camera(streams, profiles), quality, motion, QStringLiteral("T0K"));
    QCOMPARE(c.usable, usable);
    // Compared before the early return, so the request is pinned for unusable choices too.
    QCOMPARE(c.request, request);
    if (!usable)
        return;
    QCOMPARE(c.codec_name, codec);
    // Both sides go into one QSize so that a failure prints width and height together.
    QCOMPARE(QSize(c.width, c.height), size);
}

void TestBandeauStreamChoice::streamPort_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("expected");
    // With http the given port has no effect: 80 and 8080 both give 79. With https the port comes
    // back unchanged.
    QTest::newRow("http 80") << "http" << "80" << "79";
    QTest::newRow("http 8080") << "http" << "8080" << "79";
    QTest::newRow("https 443") << "https" << "443" << "443";
    QTest::newRow("https 8443") << "https" << "8443" << "8443";
}

void TestBandeauStreamChoice::streamPort()
{
    QFETCH(QString, scheme);
    QFETCH(QString, port);
    QFETCH(QString, expected);
    QCOMPARE(bandeauStreamPort(scheme, port), expected);
}

void TestBandeauStreamChoice::qualityText()
{
    // Just 1 to 3 have a text. Values below and above give an empty one, which the choice takes as
    // "first stream" (see the empty quality row).
    const QStringList texts{bandeauQualityText(-1), bandeauQualityText(0), bandeauQualityText(1),
                            bandeauQualityText(2), bandeauQualityText(3), bandeauQualityText(7)};
    QCOMPARE(texts, (QStringList{"", "", "WAN", "MOBILE", "LAN", ""}));
}

void TestBandeauStreamChoice::server_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::newRow("name and port") << "https://rec.local:8443" << "https" << "rec.local" << "8443";
    // A missing port stays empty; it is not filled in with the scheme's default.
    QTest::newRow("no port") << "http://10.0.0.5" << "http" << "10.0.0.5" << "";
    // The path is dropped, while a port that is written out is kept even when it is the default of
    // https.
    QTest::newRow("trailing slash") << "https://10.0.0.5:443/" << "https" << "10.0.0.5" << "443";
    QTest::newRow("IPv6 loopback") << "https://[::1]:8443" << "https" << "[::1]" << "8443";
    QTest::newRow("IPv6 without port") << "http://[fe80::1]" << "http" << "[fe80::1]" << "";
    // User name and password must not end up in the host.
    QTest::newRow("user information") << "https://op:pw@host:443" << "https" << "host" << "443";
    // An empty base gives three empty parts, not an error.
    QTest::newRow("empty") << "" << "" << "" << "";
}

// The tiles' server: an IPv6 host keeps its brackets for the stream address.
void TestBandeauStreamChoice::server()
{
    QFETCH(QString, base);
    const BandeauServer parts = bandeauServer(base);
    // QTEST fetches the expected column itself, so only the input needs a QFETCH.
    QTEST(parts.scheme, "scheme");
    QTEST(parts.host, "host");
    QTEST(parts.port, "port");
}

void TestBandeauStreamChoice::serverRequest_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("tokenRead");
    QTest::newRow("plain") << "https://127.0.0.1:8443" << "T0K" << QByteArray("https://127.0.0.1:8443/ctrl/cameras?token=T0K")
                           << "T0K";
    QTest::newRow("IPv6") << "https://[::1]:8443" << "ab12" << QByteArray("https://[::1]:8443/ctrl/cameras?token=ab12")
                          << "ab12";
    // Left as they are, "&" would end the field, "#" would start the fragment and "+" could be
    // read back as a space, so each must travel percent-encoded.
    QTest::newRow("reserved characters") << "http://127.0.0.1" << "a&b=c d#e+f?"
                                         << QByteArray("http://127.0.0.1/ctrl/cameras?token=a%26b%3Dc%20d%23e%2Bf%3F")
                                         << "a&b=c d#e+f?";
}

// The recorder reads the token back as it was, whatever it holds.
void TestBandeauStreamChoice::serverRequest()
{
    QFETCH(QString, base);
    QFETCH(QString, token);
    const QUrl url = bandeauServerRequest(base, QStringLiteral("/ctrl/cameras"), token);
    // Checks the exact bytes sent; the next check reads them back, so an encoding that is merely
    // consistent with itself would not pass.
    QTEST(url.toEncoded(), "sent");
    QTEST(QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), "tokenRead");
}

// A key holding "&" or "=" opens no other field of the stream request.
void TestBandeauStreamChoice::reservedToken()
{
    const BandeauStreamChoice c = chooseBandeauStream(camera({"video1:H.264:640x360"}, {}), QString(), true,
                                                      QStringLiteral("k&id=9 +"));
    QCOMPARE(c.request, QStringLiteral("/cgi-bin/camera?key=k%26id%3D9%20%2B&id=12&wzmultipart=1&wztextoverlay=1"
                                       "&resolution=video1&onlyobjframes=1"));
    // The query is taken still encoded, because QUrlQuery splits at "&". Decoded first, the key's
    // "%26id%3D9" would turn into a second id field.
    const QUrlQuery query(QUrl(c.request).query(QUrl::FullyEncoded));
    QCOMPARE(query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded), QStringLiteral("k&id=9 +"));
    // Asks for all values of id: a field leaking out of the key would make this list hold "9" as
    // well as "12".
    QCOMPARE(query.allQueryItemValues(QStringLiteral("id")), QStringList{QStringLiteral("12")});
}

// Creates no application object, so the functions tested here must work without one.
QTEST_APPLESS_MAIN(TestBandeauStreamChoice)
#include "tst_bandeaustreamchoice.moc"
