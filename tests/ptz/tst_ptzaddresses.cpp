// The camera addresses of the Axis, Hanwha, Hikvision and Fuji drivers, row by
// row of host forms, as the simulated camera receives them: the Host header and
// the request target. Every connection of the job workers goes to the camera on
// loopback whatever host the address names, so IPv6 hosts are reached too. A
// host that makes no address sends nothing anywhere.
#include "axisptz.h"
#include "fujiptz.h"
#include "hanwhaptz.h"
#include "hikptz.h"
#include "ptzjobworker.h"
#include "simcamera.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestPtzAddresses : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each data row, also when a check has failed and left the test
    // function early.
    void cleanup();
    void addresses_data();
    void addresses();
    void query_values_data();
    void query_values();
};

namespace {
// One gesture of each driver and the request it makes.
struct Road
{
    QString path;
    QByteArray query;
};

// Has to stay in step with gesture() and makeDriver(): the numbers here are the movement and
// channel passed there. A name that matches none of the three tests falls through to Fuji, as it
// does in makeDriver().
Road road(const QString &driver)
{
    if (driver == QLatin1String("axis"))
        return {QStringLiteral("/axis-cgi/com/ptz.cgi"), "continuouspantiltmove=10,-5&continuouszoommove=0&camera=1"};
    if (driver == QLatin1String("hanwha"))
        return {QStringLiteral("/stw-cgi/ptzcontrol.cgi"),
                "msubmenu=continuous&action=control&Pan=10&Tilt=-5&NormalizedSpeed=True&Channel=1"};
    // The query is empty because this driver sends the movement in the request body.
    if (driver == QLatin1String("hik"))
        return {QStringLiteral("/ISAPI/PTZCtrl/channels/2/continuous"), QByteArray()};
    return {QStringLiteral("/xaccma.cgi"), "cmd=\"SetZoomControl\"&arg=\"10100\""};
}

// The Hikvision driver is built for channel 2 and the others for 1, which is where the different
// channel in its expected path comes from.
std::unique_ptr<NativePTZInterface> makeDriver(const QString &driver, const QString &host, const QString &port,
                                               const QString &user, const QString &password)
{
    const QString http = QStringLiteral("http");
    if (driver == QLatin1String("axis")) // no probe: the first request is the gesture's
        return std::make_unique<AxisPtz>(http, host, port, user, password, QString(), QString(),
                                         QStringLiteral("1"), false, false);
    if (driver == QLatin1String("hanwha"))
        return std::make_unique<Hanwhaptz>(http, host, port, user, password, QString(), QString(),
                                           QStringLiteral("1"), true, false);
    if (driver == QLatin1String("hik"))
        return std::make_unique<HikPtz>(http, host, port, user, password, QString(), QString(),
                                        QStringLiteral("2"), true, false);
    return std::make_unique<Fujiptz>(http, host, port, user, password, QString(), QString(), QStringLiteral("1"),
                                     true, false);
}

// Returns what do_PTZ() returns, which tells that the gesture was taken on, not that the camera
// answered.
int gesture(NativePTZInterface &d, const QString &driver)
{
    if (driver == QLatin1String("hik"))
        return d.do_PTZ(QStringLiteral("ContinuousMove"), false, -1, -1, 2, 10, -5, 0, -1, -1);
    // The Fuji request is a zoom, so this gesture has zoom 50 and no pan or tilt; the other
    // drivers get pan 10 and tilt -5.
    if (driver == QLatin1String("fuji"))
        return d.do_PTZ(QStringLiteral("ContinuousMove"), true, -1, -1, 1, 0, 0, 50, -1, -1);
    return d.do_PTZ(QStringLiteral("ContinuousMove"), false, -1, -1, 1, 10, -5, 0, -1, -1);
}

// "SIM" in a row stands for the camera's port.
QString withPort(QString text, quint16 port)
{
    return text.replace(QLatin1String("SIM"), QString::number(port));
}
} // namespace

void TestPtzAddresses::cleanup()
{
    // The port is static and would outlive the row. Zero switches the diversion off again;
    // query_values() relies on that, since it uses the camera's real address.
    PtzJobWorker::setLoopbackPort(0);
}

void TestPtzAddresses::addresses_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("auth"); // SimCamera::Auth
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("hostHeader"); // empty: nothing may be sent

    using Auth = SimCamera::Auth;
    struct Row
    {
        const char *name;
        const char *host;
        const char *port;
        Auth auth;
        const char *user;
        const char *password;
        const char *hostHeader;
    };
    // Rows with a fixed port such as 8080 still reach the camera through the loopback port, and
    // their Host header must name the port of the address, not the one connected to.
    const Row rows[] = {
        {"IPv4", "127.0.0.1", "SIM", Auth::None, "", "", "127.0.0.1:SIM"},
        {"DNS name", "cam-7.example", "8080", Auth::None, "", "", "cam-7.example:8080"},
        {"host:port, empty port", "127.0.0.1:SIM", "", Auth::None, "", "", "127.0.0.1:SIM"},
        {"host:port wins over port", "10.1.2.3:8081", "80", Auth::None, "", "", "10.1.2.3:8081"},
        {"IPv6 literal", "::1", "8080", Auth::None, "", "", "[::1]:8080"},
        {"IPv6 literal, long form", "2001:db8::7", "SIM", Auth::None, "", "", "[2001:db8::7]:SIM"},
        {"IPv6 in brackets", "[2001:db8::7]", "8080", Auth::None, "", "", "[2001:db8::7]:8080"},
        // Basic cannot carry a ':' in the user name.
        {"Basic, reserved characters in the credentials", "::1", "8080", Auth::Basic, "ad@m/%&# in", "p@ss:/%&# w",
         "[::1]:8080"},
        {"Digest, reserved characters in the credentials", "127.0.0.1", "SIM", Auth::Digest, "ad@m:in/%&# x",
         "p@ss:/%&# w", "127.0.0.1:SIM"},
        {"path and query in the host", "evil.example/x?", "SIM", Auth::None, "", "", ""},
        {"user information in the host", "admin:pw@127.0.0.1", "SIM", Auth::None, "", "", ""},
        {"blank in the host", "127.0.0.1 ", "SIM", Auth::None, "", "", ""},
    };
    // The 12 host forms are crossed with the 4 drivers, less the one Fuji row skipped below: 47
    // rows.
    for (const char *driver : {"axis", "hanwha", "hik", "fuji"}) {
        for (const Row &row : rows) {
            // The Fuji quotes go raw into the request target, and libcurl
            // copies the target unescaped into the Digest "uri" parameter,
            // which no camera can read: Fuji answers Basic only here.
            if (row.auth == Auth::Digest && qstrcmp(driver, "fuji") == 0)
                continue;
            QTest::addRow("%s: %s", driver, row.name)
                << QString::fromLatin1(driver) << QString::fromUtf8(row.host) << QString::fromUtf8(row.port)
                << int(row.auth) << QString::fromUtf8(row.user) << QString::fromUtf8(row.password)
                << QByteArray(row.hostHeader);
        }
    }
}

void TestPtzAddresses::addresses()
{
    QFETCH(QString, driver);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(int, auth);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, hostHeader);
    SimCamera camera(driver);
    if (auth != int(SimCamera::Auth::None))
        camera.setAuth(SimCamera::Auth(auth), user, password);
    QVERIFY(camera.start());
    // Follows the start because the camera's port is needed, and precedes the gesture so that the
    // first connection is already diverted.
    PtzJobWorker::setLoopbackPort(camera.port());
    // The mark may stand in the host or in the port, so both go through the replacement.
    std::unique_ptr<NativePTZInterface> d = makeDriver(driver, withPort(host, camera.port()),
                                                       withPort(port, camera.port()), user, password);
    QSignalSpy finished(d.get(), &NativePTZInterface::send_request_finished);
    // Expected for refused hosts as well: the call accepts the gesture, and the bad address is
    // reported by the signal.
    QCOMPARE(gesture(*d, driver), 1);
    QVERIFY(finished.wait(5000));
    // A host that makes no address must end like a request without an answer, with -1, and the
    // camera must have seen nothing. The diversion makes this strict: a request sent to whatever
    // host would have landed here.
    if (hostHeader.isEmpty()) {
        QCOMPARE(finished.first().first().toInt(), -1);
        QCOMPARE(camera.requestCount(), 0);
        return;
    }
    QCOMPARE(finished.first().first().toInt(), 1);
    const Road expected = road(driver);
    const QList<SimCameraRequest> requests = camera.requests();
    QCOMPARE(requests.size(), auth == int(SimCamera::Auth::None) ? 1 : 2); // the challenge first
    const SimCameraRequest &request = requests.last();
    QCOMPARE(request.path, expected.path);
    QCOMPARE(request.rawQuery, expected.query);
    // Checks what the driver made of the host: "::1" with port 8080 must come out as "[::1]:8080",
    // and a host already in brackets must not get a second pair.
    QCOMPARE(request.header("Host"), withPort(QString::fromLatin1(hostHeader), camera.port()).toLatin1());
    QVERIFY(request.authorized);
    // Indexed by the number of the Auth value, so the order of the names has to follow that of the
    // enumeration.
    const char *const schemes[] = {"", "basic", "digest"};
    QCOMPARE(request.authScheme, QLatin1String(schemes[auth]));
}

void TestPtzAddresses::query_values_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("query");
    // Encoding "&" and "=" keeps "camera=9" inside the name, so the one real parameter is the
    // "camera=1" at the end. "é" is two bytes in UTF-8, hence %C3%A9, and a blank is %20 while a
    // literal "+" is %2B.
    QTest::newRow("axis: preset name with reserved characters")
        << "axis" << "GotoPreset" << QStringLiteral("Entrée nord&camera=9#x %/:@,+") << "/axis-cgi/com/ptz.cgi"
        << QByteArray("gotoserverpresetname=Entr%C3%A9e%20nord%26camera%3D9%23x%20%25%2F%3A%40%2C%2B&camera=1");
    // A number selects the "no" parameter instead of the "name" one, and the blanks around the 7
    // are gone before it is sent.
    QTest::newRow("axis: preset number, trimmed") << "axis" << "SetPreset" << " 7 " << "/axis-cgi/com/ptzconfig.cgi"
                                                     << QByteArray("setserverpresetno=7&camera=1");
    // The same for the other driver: "&Channel=9" stays part of the token, and the true channel 1
    // follows it.
    QTest::newRow("hanwha: preset token with reserved characters")
        << "hanwha" << "RemovePreset" << "a&Channel=9#x %/:@,+" << "/stw-cgi/ptzconfig.cgi"
        << QByteArray("msubmenu=preset&action=remove&Preset=a%26Channel%3D9%23x%20%25%2F%3A%40%2C%2B&Channel=1");
}

void TestPtzAddresses::query_values()
{
    QFETCH(QString, driver);
    QFETCH(QString, action);
    QFETCH(QString, token);
    QFETCH(QString, path);
    QFETCH(QByteArray, query);
    SimCamera camera(driver);
    QVERIFY(camera.start());
    std::unique_ptr<NativePTZInterface> d =
        makeDriver(driver, camera.host(), QString::number(camera.port()), QString(), QString());
    QSignalSpy finished(d.get(), &NativePTZInterface::send_request_finished);
    QCOMPARE(d->do_Preset(action, token, QString()), 1);
    QVERIFY(finished.wait(5000));
    // Filtered by path, so a request to another path would not disturb the count.
    const QList<SimCameraRequest> requests = camera.requests(path);
    QCOMPARE(requests.size(), 1);
    // Compared undecoded, since decoding would hide whether a character was sent raw or escaped.
    QCOMPARE(requests.first().rawQuery, query);
}

QTEST_GUILESS_MAIN(TestPtzAddresses)
#include "tst_ptzaddresses.moc"
