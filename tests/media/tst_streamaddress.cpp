// The address of a live stream: what it is made of, what it refuses, the
// bytes libcurl is given, and what it reads from its query by name.
#include "streamaddress.h"

#include <QTest>

// A test table stores its cells as QVariant, so the enum must be a registered metatype before
// addColumn and QFETCH can use it. The macro has to stand at global scope.
Q_DECLARE_METATYPE(StreamAddress::Verdict)

class TestStreamAddress : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot whose name ends in _data as the table for the slot without that ending,
    // then runs that slot once per row. The two names must stay paired.
    void parts_data();
    void parts();
    void refusals_data();
    void refusals();
    void newRequest_data();
    void newRequest();
    void sameServer_data();
    void sameServer();
};

namespace {

// Session value for the two session_id rows of parts_data(). The text "session_id=" ends in "id=",
// so a search by substring would return this value as the view id. It must stay plain ASCII,
// because the expected bytes are built with toLatin1().
const QString kCanary = QStringLiteral("C4n4ryS3ss10n");

} // namespace

// A row holds the four constructor arguments, then what the accessors must return. Column order
// matters, since the << operators fill the cells from left to right.
void TestStreamAddress::parts_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("request");
    // Kept as bytes, not text, so that the comparison covers the exact percent-encoding.
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QString>("hostText");
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QString>("viewId");
    QTest::addColumn<bool>("objectFrames");
    const QString path = QStringLiteral("/wzstream?codec=h264&id=3");
    QTest::newRow("plain") << "http" << "127.0.0.1" << "8080" << path
                           << QByteArray("http://127.0.0.1:8080/wzstream?codec=h264&id=3") << "127.0.0.1" << "8080"
                           << "3" << false;
    QTest::newRow("ip with its own port") << "http" << "10.0.0.5:8081" << "80" << path
                                          << QByteArray("http://10.0.0.5:8081/wzstream?codec=h264&id=3")
                                          << "10.0.0.5" << "8081" << "3" << false;
    // The argument -1 is refused when it is the sole port (see "no port" in refusals_data()), but
    // here the host brings 8443, so the argument does not count.
    QTest::newRow("ip with its own port, no port") << "https" << "nvr.example:8443" << "-1" << path
                                                   << QByteArray("https://nvr.example:8443/wzstream?codec=h264&id=3")
                                                   << "nvr.example" << "8443" << "3" << false;
    // The brackets belong to the host text. The colons inside them must not be taken for the start
    // of a port.
    QTest::newRow("IPv6 host") << "https" << "[fe80::1]" << "443" << path
                               << QByteArray("https://[fe80::1]:443/wzstream?codec=h264&id=3") << "[fe80::1]" << "443"
                               << "3" << false;
    // Here just the colon after the closing bracket separates a port, so [::1]:8081 splits into
    // [::1] and 8081.
    QTest::newRow("IPv6 host with its own port") << "http" << "[::1]:8081" << "80" << path
                                                 << QByteArray("http://[::1]:8081/wzstream?codec=h264&id=3") << "[::1]"
                                                 << "8081" << "3" << false;
    QTest::newRow("id by name beside session_id")
        << "http" << "127.0.0.1" << "80" << "/wzstream?session_id=" + kCanary + "&id=5"
        << QByteArray("http://127.0.0.1:80/wzstream?session_id=") + kCanary.toLatin1() + "&id=5" << "127.0.0.1" << "80"
        << "5" << false;
    // Both session_id and camid end in "id", yet neither is the item named id, so the view id
    // stays empty.
    QTest::newRow("session_id without id")
        << "http" << "127.0.0.1" << "80" << "/wzstream?session_id=" + kCanary + "&camid=3"
        << QByteArray("http://127.0.0.1:80/wzstream?session_id=") + kCanary.toLatin1() + "&camid=3" << "127.0.0.1"
        << "80" << "" << false;
    // Of id=1, video_id=9 and id=2 the result is 2: video_id is another name, and the later id
    // replaces the earlier one.
    QTest::newRow("the last id wins") << "http" << "127.0.0.1" << "80" << "/wzstream?id=1&video_id=9&id=2"
                                      << QByteArray("http://127.0.0.1:80/wzstream?id=1&video_id=9&id=2")
                                      << "127.0.0.1" << "80" << "2" << false;
    // The id follows the question mark directly, with no & before it. The view id is decoded to
    // "Quai 1", while the encoded address keeps %20.
    QTest::newRow("id in the first item, decoded") << "http" << "127.0.0.1" << "80" << "/wzstream?id=Quai%201"
                                                   << QByteArray("http://127.0.0.1:80/wzstream?id=Quai%201")
                                                   << "127.0.0.1" << "80" << "Quai 1" << false;
    QTest::newRow("onlyobjframes=1") << "http" << "127.0.0.1" << "80" << "/wzstream?id=4&onlyobjframes=1"
                                     << QByteArray("http://127.0.0.1:80/wzstream?id=4&onlyobjframes=1")
                                     << "127.0.0.1" << "80" << "4" << true;
    QTest::newRow("onlyobjframes in another name") << "http" << "127.0.0.1" << "80"
                                                   << "/wzstream?id=4&noonlyobjframes=1"
                                                   << QByteArray("http://127.0.0.1:80/wzstream?id=4&noonlyobjframes=1")
                                                   << "127.0.0.1" << "80" << "4" << false;
    // An item splits at its first equals sign: the name is tag and the value is "onlyobjframes=1",
    // so the flag is not set.
    QTest::newRow("onlyobjframes in a value") << "http" << "127.0.0.1" << "80" << "/wzstream?tag=onlyobjframes=1"
                                              << QByteArray("http://127.0.0.1:80/wzstream?tag=onlyobjframes=1")
                                              << "127.0.0.1" << "80" << "" << false;
    // The value is compared as a whole; a check for the prefix "onlyobjframes=1" would wrongly
    // match 10.
    QTest::newRow("onlyobjframes=10") << "http" << "127.0.0.1" << "80" << "/wzstream?onlyobjframes=10"
                                      << QByteArray("http://127.0.0.1:80/wzstream?onlyobjframes=10") << "127.0.0.1"
                                      << "80" << "" << false;
    // Escapes must reach the server as they were given, and the query must be split before it is
    // decoded. The id a%26id%3D9 then reads "a&id=9"; decoding first would make a new item id=9
    // out of it, and the view id would become 9.
    QTest::newRow("reserved characters kept") << "http" << "127.0.0.1" << "80"
                                              << "/cgi-bin/camera?key=a+b/c=&label=a%26b%3Dc%2Bd+e%23f&id=a%26id%3D9"
                                              << QByteArray("http://127.0.0.1:80/cgi-bin/camera?key=a+b/c=&label="
                                                            "a%26b%3Dc%2Bd+e%23f&id=a%26id%3D9")
                                              << "127.0.0.1" << "80" << "a&id=9" << false;
    // The arrow U+2192 is sent as its three UTF-8 bytes, each percent-encoded: %E2%86%92.
    QTest::newRow("text beyond Latin-1") << "http" << "127.0.0.1" << "80"
                                         << QStringLiteral("/wzstream?label=Gare\u2192Nord&id=7")
                                         << QByteArray("http://127.0.0.1:80/wzstream?label=Gare%E2%86%92Nord&id=7")
                                         << "127.0.0.1" << "80" << "7" << false;
}

// QCOMPARE leaves the function when it fails, so the accessors are compared only once the address
// is known to be taken.
void TestStreamAddress::parts()
{
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, request);
    QFETCH(QByteArray, encoded);
    QFETCH(QString, hostText);
    QFETCH(QString, portText);
    QFETCH(QString, viewId);
    QFETCH(bool, objectFrames);
    const StreamAddress address(scheme, host, port, request);
    QCOMPARE(address.verdict(), StreamAddress::Verdict::Taken);
    QCOMPARE(address.encoded(), encoded);
    QCOMPARE(address.scheme(), scheme);
    QCOMPARE(address.host_text(), hostText);
    QCOMPARE(address.port_text(), portText);
    QCOMPARE(address.request(), QString::fromLatin1(encoded.mid(encoded.indexOf('/', 8))));
    QCOMPARE(address.view_id(), viewId);
    QCOMPARE(address.object_frames_only(), objectFrames);
    // A copy is the same address.
    const StreamAddress copy = address;
    QCOMPARE(copy.encoded(), encoded);
    QCOMPARE(copy.view_id(), viewId);
}

// The refused text depends on the verdict: the scheme for SchemeRefused, "host :: port" for
// HostRefused and PortRefused, the request for RequestRefused.
void TestStreamAddress::refusals_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("request");
    QTest::addColumn<StreamAddress::Verdict>("verdict");
    QTest::addColumn<QString>("refused");
    using V = StreamAddress::Verdict;
    const QString path = QStringLiteral("/wzstream?id=3");
    // With scheme, host and port all empty the verdict is Empty, even though a request is given.
    QTest::newRow("nothing") << "" << "" << "" << path << V::Empty << "";
    // The match is case-sensitive, so HTTP in capitals is refused like an unknown scheme.
    for (const char *scheme : {"gopher", "file", "HTTP", "ws"})
        QTest::newRow(scheme) << scheme << "127.0.0.1" << "80" << path << V::SchemeRefused << scheme;
    // A host without a scheme is not the Empty case; the refused part is blank because the scheme
    // itself is.
    QTest::newRow("host without scheme") << "" << "127.0.0.1" << "80" << path << V::SchemeRefused << "";
    QTest::newRow("empty host") << "http" << "" << "80" << path << V::HostRefused << " :: 80";
    // In a URL the slash ends the host and # starts the fragment. Glued together, the port and the
    // request would land in the fragment and localhost would be the server.
    QTest::newRow("path in host") << "http" << "localhost/etc/hostname#" << "80" << path << V::HostRefused
                                  << "localhost/etc/hostname# :: 80";
    QTest::newRow("user part in host") << "http" << "u@127.0.0.2" << "80" << path << V::HostRefused
                                       << "u@127.0.0.2 :: 80";
    // Without brackets the last group of fe80::1 cannot be told from a port.
    QTest::newRow("bare IPv6") << "http" << "fe80::1" << "80" << path << V::HostRefused << "fe80::1 :: 80";
    QTest::newRow("name QUrl does not take") << "http" << "-nvr" << "80" << path << V::HostRefused << "-nvr :: 80";
    // A bad port inside the host counts against the host, and the valid 80 beside it does not
    // replace it.
    QTest::newRow("port zero in the host") << "http" << "127.0.0.1:0" << "80" << path << V::HostRefused
                                           << "127.0.0.1:0 :: 80";
    QTest::newRow("host's port glued twice") << "http" << "10.0.0.5:8081:80" << "80" << path << V::HostRefused
                                             << "10.0.0.5:8081:80 :: 80";
    // A TCP port has 16 bits, so 65535 is the highest.
    QTest::newRow("port beyond range") << "http" << "127.0.0.1" << "70000" << path << V::PortRefused
                                       << "127.0.0.1 :: 70000";
    QTest::newRow("no port") << "http" << "127.0.0.1" << "-1" << path << V::PortRefused << "127.0.0.1 :: -1";
    QTest::newRow("user part in port") << "http" << "127.0.0.2" << "1@127.0.0.2" << path << V::PortRefused
                                       << "127.0.0.2 :: 1@127.0.0.2";
    QTest::newRow("@host request") << "http" << "127.0.0.1" << "80" << "@127.0.0.2:8080/x" << V::RequestRefused
                                   << "@127.0.0.2:8080/x";
    // A leading slash is not enough: two slashes start a new host when the text is resolved as a
    // relative reference.
    QTest::newRow("//host request") << "http" << "127.0.0.1" << "80" << "//127.0.0.2:8080/x" << V::RequestRefused
                                    << "//127.0.0.2:8080/x";
    // Some URL parsers read a backslash as a slash, which would make this the same as the row
    // above.
    QTest::newRow("backslash host request") << "http" << "127.0.0.1" << "80" << "/\\127.0.0.2/x"
                                            << V::RequestRefused << "/\\127.0.0.2/x";
    QTest::newRow("port request") << "http" << "127.0.0.1" << "80" << ":8080/x" << V::RequestRefused << ":8080/x";
    // CR LF ends the request line in HTTP, so the rest would be sent as a header of its own.
    QTest::newRow("control character") << "http" << "127.0.0.1" << "80" << "/x\r\nHost: evil" << V::RequestRefused
                                       << "/x\r\nHost: evil";
    // A raw space would end the target in the request line. The escaped form %20 is accepted, as
    // parts_data() shows.
    QTest::newRow("space") << "http" << "127.0.0.1" << "80" << "/x?a b" << V::RequestRefused << "/x?a b";
    QTest::newRow("empty request") << "http" << "127.0.0.1" << "80" << "" << V::RequestRefused << "";
}

// Checks the verdict and the refused text, then that a good request cannot lift a refusal of the
// scheme, host or port. RequestRefused rows are left out of that last step, since there the
// request was the fault.
void TestStreamAddress::refusals()
{
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, request);
    QFETCH(StreamAddress::Verdict, verdict);
    QFETCH(QString, refused);
    const StreamAddress address(scheme, host, port, request);
    QCOMPARE(address.verdict(), verdict);
    QVERIFY(!address.is_taken());
    QCOMPARE(address.refused_part(), refused);
    // A new request does not make a refused server taken.
    if (verdict != StreamAddress::Verdict::RequestRefused)
        QCOMPARE(address.with_request(QStringLiteral("/wzstream?id=4")).verdict(), verdict);
}

void TestStreamAddress::newRequest_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<StreamAddress::Verdict>("verdict");
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QString>("viewId");
    QTest::addColumn<bool>("objectFrames");
    using V = StreamAddress::Verdict;
    QTest::newRow("start time rewritten")
        << "/playback?id=3&starttime=20240305141203&onlyobjframes=1" << V::Taken
        << QByteArray("http://10.0.0.5:8081/playback?id=3&starttime=20240305141203&onlyobjframes=1") << "3" << true;
    // The first address had onlyobjframes=1 and this request does not, so the flag must drop to
    // false instead of being carried over.
    QTest::newRow("flags read again") << "/wzstream?id=8" << V::Taken
                                      << QByteArray("http://10.0.0.5:8081/wzstream?id=8") << "8" << false;
    // The empty bytes mean that encoded() is not compared for this row. The view id must be empty,
    // not the 3 of the first address.
    QTest::newRow("refused request") << "//127.0.0.2/x" << V::RequestRefused << QByteArray() << "" << false;
}

// The display thread resumes a playback stream with a new start time, and the
// bridge rewrites an overlay's address: the server stays, the request is
// checked and read again.
void TestStreamAddress::newRequest()
{
    QFETCH(QString, request);
    QFETCH(StreamAddress::Verdict, verdict);
    QFETCH(QByteArray, encoded);
    QFETCH(QString, viewId);
    QFETCH(bool, objectFrames);
    // The host's own port differs from the port argument on purpose: if with_request() went back
    // to the argument, the port would turn from 8081 into 80.
    const StreamAddress first(QStringLiteral("http"), QStringLiteral("10.0.0.5:8081"), QStringLiteral("80"),
                              QStringLiteral("/playback?id=3&starttime=20200101000000&onlyobjframes=1"));
    QVERIFY(first.is_taken());
    const StreamAddress next = first.with_request(request);
    QCOMPARE(next.verdict(), verdict);
    if (!encoded.isEmpty())
        QCOMPARE(next.encoded(), encoded);
    QCOMPARE(next.view_id(), viewId);
    QCOMPARE(next.object_frames_only(), objectFrames);
    // These hold for the refused row too: a refused request leaves the host and port readable.
    QCOMPARE(next.host_text(), QStringLiteral("10.0.0.5"));
    QCOMPARE(next.port(), 8081);
    // The first is left as it was.
    QCOMPARE(first.view_id(), QStringLiteral("3"));
    // with_request() returns a new address, so the start time of the first must be unchanged.
    QCOMPARE(first.request(), QStringLiteral("/playback?id=3&starttime=20200101000000&onlyobjframes=1"));
}

// The first three columns make the stream's address; the fourth is the URL compared with it.
void TestStreamAddress::sameServer_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("same");
    QTest::newRow("same server") << "http" << "127.0.0.1" << "8080" << "http://127.0.0.1:8080/ptz" << true;
    QTest::newRow("another port") << "http" << "127.0.0.1" << "8080" << "http://127.0.0.1:8081/ptz" << false;
    // Both sides use port 443, so the scheme alone decides.
    QTest::newRow("another scheme") << "http" << "127.0.0.1" << "443" << "https://127.0.0.1:443/ptz" << false;
    QTest::newRow("another host") << "http" << "127.0.0.1" << "8080" << "http://127.0.0.2:8080/ptz" << false;
    QTest::newRow("the host's own port") << "http" << "10.0.0.5:8081" << "80" << "http://10.0.0.5:8081/snap" << true;
    // A URL without a port means 80 for http. That equals the port argument, but the stream's real
    // port is 8081, so the servers differ.
    QTest::newRow("not the port beside it") << "http" << "10.0.0.5:8081" << "80" << "http://10.0.0.5/snap" << false;
    QTest::newRow("IPv6") << "https" << "[fe80::1]" << "8443" << "https://[fe80::1]:8443/snap" << true;
    // [fe80:0::1] and [FE80::1] are one IPv6 address, so the comparison must not be made on the
    // raw text.
    QTest::newRow("IPv6 written another way") << "https" << "[fe80:0::1]" << "8443" << "https://[FE80::1]:8443/snap"
                                              << true;
    // The missing port stands for 443 under https, and host names do not depend on case.
    QTest::newRow("default port") << "https" << "nvr.example" << "443" << "https://NVR.example/snap" << true;
    QTest::newRow("no address") << "http" << "127.0.0.1" << "80" << "" << false;
}

// Snapshot uploads and the web PTZ send the view's session only to the view's
// own server, as its address names it.
void TestStreamAddress::sameServer()
{
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, address);
    QFETCH(bool, same);
    const StreamAddress stream(scheme, host, port, QStringLiteral("/wzstream?id=1"));
    QCOMPARE(stream.same_server(QUrl(address)), same);
    // An address built from nothing matches no server, not even the empty URL of the last row: two
    // blanks do not count as equal.
    QVERIFY(!StreamAddress().same_server(QUrl(address)));
}

QTEST_APPLESS_MAIN(TestStreamAddress)
#include "tst_streamaddress.moc"
