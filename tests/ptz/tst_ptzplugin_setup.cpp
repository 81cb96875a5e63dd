// The PTZ plugin's camera set-up against the simulated recorder: the camera
// information and port-forward requests, the one legacy retry after a 401,
// every failure with its reason, the abort of a request in flight, and a log
// without the token.
#include "../support/logcapture.h"
#include "fakeptzdriver.h"
#include "korvanesim.h"
#include "ptzplugin.h"
#include "simcamerasetup.h"

#include <QPointer>
#include <QtTest>

namespace {
// Joins the simulated server, its camera answers and a plugin with fake drivers. A test first sets
// the answers, then starts the server, and then calls run(), whose requests complete through the
// event loop.
struct Fixture
{
    // options() is static because it is called while the members are still being built.
    Fixture() : sim(options()), plugin(1)
    {
        setup.install(sim);
        plugin.set_driver_factory([this](const QString &type, const QString &proto, const QString &ip,
                                         const QString &port, const QString &user, const QString &password,
                                         const QString &pt, const QString &zs,
                                         const QString &channel) -> NativePTZInterface * {
            factory.append(
                QStringList{type, proto, ip, port, user, password, pt, zs, channel}.join(QLatin1Char('|')));
            // A fake driver ends the set-up without contacting a camera, so the forwarded ports in
            // the rows can be arbitrary numbers.
            driver = new FakePtzDriver;
            return driver;
        });
    }
    static KorvaneSim::Options options()
    {
        KorvaneSim::Options o;
        // Plain HTTP only, matching httpUrl() in api().
        o.https = false;
        return o;
    }
    // The query is appended as raw text, so it must bring its own "?" and be encoded already.
    QString api(const QString &query = QString()) const
    {
        return sim.httpUrl(SimCameraSetup::path()).toString() + query;
    }
    // Runs the set-up and waits for its end (status 2 or 0).
    bool run(const QString &api_url, const QString &token)
    {
        plugin.create_instance_with_api_and_port_forward(api_url, token);
        // Status 1 has to be set before the call returns. Without this check, a status left from
        // before would pass for the end of the set-up.
        if (plugin.get_status() != 1)
            return false;
        // True means only that the set-up ended, well or badly; callers still have to compare the
        // status with 2 or 0.
        return QTest::qWaitFor([this] { return plugin.get_status() != 1; }, 5000);
    }
    QList<SimRequest> port_forwards() const { return sim.requests(SimCameraSetup::portForwardPath()); }

    // Members are destroyed in reverse order, so the plugin goes before the server it talks to.
    // Keep the simulator declared above it.
    KorvaneSim sim;
    SimCameraSetup setup;
    PtzPlugin plugin;
    QStringList factory;
    QPointer<FakePtzDriver> driver;
};
} // namespace

class TestPtzPluginSetup : public QObject
{
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void legacy_retry_once_data();
    void legacy_retry_once();
    void failures_data();
    void failures();
    void endpoint_url_data();
    void endpoint_url();
    void abort_in_flight();
    void token_never_logged();
};

// Each row gives the camera's data and the URL query, then what must go out and what the factory
// must get. The last two factory fields, "1" and "-1", are the same in each row, as no row sets
// them.
void TestPtzPluginSetup::requests_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QJsonValue>("pantilt");
    QTest::addColumn<int>("forwarded");
    QTest::addColumn<QString>("proto");
    QTest::addColumn<QByteArray>("sent_query");
    QTest::addColumn<QString>("factory");
    // The old token is removed and the new one added at the end: "?token=old&cam=3" goes out as
    // "cam=3&token=server-token". The whole ratio 3 is passed on as "3".
    QTest::newRow("token replaced, last") << "?token=old&cam=3" << "server-token" << QJsonValue(3) << 8554 << "https"
                                          << QByteArray("cam=3&token=server-token")
                                          << "hik|https|127.0.0.1|8554|admin|camera-pass|3|1|-1";
    // A ratio that is not a whole number is not rounded to 2 or 3 but replaced by 1.
    QTest::newRow("ratio 2.5 gives 1") << "" << "server-token" << QJsonValue(2.5) << 80 << "http"
                                       << QByteArray("token=server-token")
                                       << "hik|http|127.0.0.1|80|admin|camera-pass|1|1|-1";
    // A ratio has to be a JSON number: the text "4" gives 1. The empty protocol also makes this
    // the row without "camera_proto", which must end as http.
    QTest::newRow("ratio as a string gives 1") << "" << "server-token" << QJsonValue("4") << 81 << ""
                                               << QByteArray("token=server-token")
                                               << "hik|http|127.0.0.1|81|admin|camera-pass|1|1|-1";
    // In form data "+" would be read as a space, "&" would end the item and "%41" would become
    // "A". Encoding "%" itself as "%25" turns "e%41" into "e%2541", which decodes back to the
    // original.
    QTest::newRow("a token with form characters arrives whole")
        << "" << "a+b/c=d&e%41" << QJsonValue(1) << 82 << "http" << QByteArray("token=a%2Bb%2Fc%3Dd%26e%2541")
        << "hik|http|127.0.0.1|82|admin|camera-pass|1|1|-1";
}

void TestPtzPluginSetup::requests()
{
    QFETCH(QString, query);
    QFETCH(QString, token);
    QFETCH(QJsonValue, pantilt);
    QFETCH(int, forwarded);
    QFETCH(QString, proto);
    QFETCH(QByteArray, sent_query);
    QFETCH(QString, factory);
    Fixture f;
    // The server gets the plain token, while the sent_query column holds its encoded form.
    f.setup.setToken(token);
    SimCameraSetup::Camera camera;
    camera.pantilt_ratio = pantilt;
    camera.forwarded_port = forwarded;
    camera.proto = proto;
    f.setup.setCamera(camera);
    if (proto.isEmpty()) // no "camera_proto" at all: http
        f.setup.setPortForwardAnswer(200, QByteArray("{\"camera_port_forwarding\":") + QByteArray::number(forwarded)
                                              + "}");
    QVERIFY(f.sim.start());
    // run() is true for a failed set-up too, so the status on the next line is what tells success.
    QVERIFY(f.run(f.api(query), token));
    QCOMPARE(f.plugin.get_status(), 2);
    // One entry in the list also means that the driver was requested exactly once.
    QCOMPARE(f.factory, QStringList{factory});

    const QList<SimRequest> info = f.sim.requests(SimCameraSetup::path());
    QCOMPARE(info.size(), 1);
    QCOMPARE(info.first().method, QByteArray("GET"));
    // Compared as raw bytes, so both the position of the token and its encoding count.
    QCOMPARE(info.first().query, sent_query);
    QVERIFY(info.first().body.isEmpty());
    const QList<SimRequest> forwards = f.port_forwards();
    QCOMPARE(forwards.size(), 1);
    QCOMPARE(forwards.first().method, QByteArray("POST"));
    // The port-forward request takes over nothing from the caller's query, neither "cam=3" nor the
    // token, which travels in the body.
    QCOMPARE(forwards.first().query, QByteArray());
    QCOMPARE(forwards.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // Skips the six characters of "token=" and takes the rest, which works because the token is
    // the last item: "cam=3&token=server-token" leaves "server-token". The body must use the same
    // encoding as the query.
    QCOMPARE(forwards.first().body, QByteArray("token=") + sent_query.mid(sent_query.indexOf("token=") + 6));
}

// Both rows need the retry. In the first the legacy request succeeds, in the second it gets
// another 401 and the set-up has to give up.
void TestPtzPluginSetup::legacy_retry_once_data()
{
    QTest::addColumn<int>("legacy_status");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("legacy answers") << 200 << 2 << "";
    QTest::newRow("legacy 401 too: no third request") << 401 << 0 << "get port forward :: network error";
}

void TestPtzPluginSetup::legacy_retry_once()
{
    QFETCH(int, legacy_status);
    QFETCH(int, status);
    QFETCH(QString, reason);
    LogCapture log;
    Fixture f;
    SimCameraSetup::Camera camera;
    camera.forwarded_port = 8080;
    f.setup.setCamera(camera);
    // In this mode the server answers 401 to a token sent in the body alone, which is what sets
    // off the retry.
    f.setup.setLegacyPortForward(true);
    // Without an override the legacy request is answered with the port set above; here it is
    // answered with the row's status.
    if (legacy_status != 200)
        f.setup.setPortForwardAnswer(legacy_status, "{}");
    QVERIFY(f.sim.start());
    QVERIFY(f.run(f.api(QStringLiteral("?cam=1")), QStringLiteral("server-token")));
    QCOMPARE(f.plugin.get_status(), status);
    const QList<SimRequest> forwards = f.port_forwards();
    // The first request is the normal one, with an empty query. The second repeats the same body
    // and type and adds the token to the URL.
    QCOMPARE(forwards.size(), 2);
    QCOMPARE(forwards.at(0).query, QByteArray());
    QCOMPARE(forwards.at(1).query, QByteArray("token=server-token"));
    QCOMPARE(forwards.at(1).body, QByteArray("token=server-token"));
    QCOMPARE(forwards.at(1).header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QVERIFY(log.has(QStringLiteral("[WARN] PtzPlugin :: port forward :: HTTP 401, retry legacy :: ")));
    // A second 401 is handled as an ordinary network error, so the reason does not mention the
    // retry.
    if (!reason.isEmpty())
        QVERIFY(log.has(QStringLiteral("[WARN] PtzPlugin :: disconnect native ptz :: ") + reason));
    // The final status is known already; the extra 100 ms give an unwanted third request time to
    // arrive before the count is taken again.
    QTest::qWait(100);
    QCOMPARE(f.port_forwards().size(), 2);
}

// The stage tells where the failure is placed, code and body are the server's answer, "line"
// starts the detailed log entry and "reason" is the text given to the disconnect. The null rows
// use no server answer, so their code and body are unused.
void TestPtzPluginSetup::failures_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    // A valid object that lacks only the port, so it passes the JSON checks and fails on the
    // missing value.
    const QByteArray no_port = "{\"camera_proto\":\"http\"}";
    QTest::newRow("info: null reply") << "info-null" << 0 << QByteArray()
                                      << "[ERROR] PtzPlugin :: get camera information :: null reply"
                                      << "get camera information :: null reply";
    QTest::newRow("info: network error") << "info" << 500 << QByteArray("oops")
                                         << "[ERROR] PtzPlugin :: get camera information :: HTTP 500 - "
                                         << "get camera information :: network error";
    // An empty body with HTTP 200 has its own reason, apart from a body that cannot be parsed.
    QTest::newRow("info: empty") << "info" << 200 << QByteArray()
                                 << "[WARN] PtzPlugin :: get camera information :: empty response (HTTP 200)"
                                 << "get camera information :: empty response";
    QTest::newRow("info: bad JSON") << "info" << 200 << QByteArray("{\"cameras\":")
                                    << "[WARN] PtzPlugin :: get camera information :: invalid JSON: "
                                    << "get camera information :: invalid json";
    // "[1]" is well-formed JSON, but an array at the top level is treated like a syntax error,
    // with the same reason.
    QTest::newRow("info: not an object") << "info" << 200 << QByteArray("[1]")
                                         << "[WARN] PtzPlugin :: get camera information :: invalid JSON: "
                                         << "get camera information :: invalid json";
    QTest::newRow("info: no camera") << "info" << 200 << QByteArray("{\"cameras\":[]}")
                                     << "[WARN] PtzPlugin :: get camera information :: no camera found"
                                     << "get camera information :: no camera found";
    // The control object exists but is empty, and it is reported like an absent one, not as
    // missing parameters.
    QTest::newRow("info: no ptz settings")
        << "info" << 200 << QByteArray("{\"cameras\":[{\"camera_native_ptz_ctrl\":{}}]}")
        << "[WARN] PtzPlugin :: get camera information :: no camera native ptz ctrl found"
        << "get camera information :: no native ptz ctrl";
    // Driver and login are present and only the password is absent: one missing value is enough to
    // stop before the port-forward request.
    QTest::newRow("info: no password")
        << "info" << 200
        << QByteArray("{\"cameras\":[{\"camera_native_ptz_ctrl\":{\"driver\":\"hik\",\"ptz_ctrl_login\":\"a\"}}]}")
        << "[WARN] PtzPlugin :: get camera information :: failed to get native ptz ctrl param"
        << "get camera information :: missing ptz params";
    // No detailed log line is expected for this case, only the disconnect with its reason; the
    // empty "line" makes the test skip that check.
    QTest::newRow("forward: null reply") << "forward-null" << 0 << QByteArray() << ""
                                         << "get port forward :: null reply";
    QTest::newRow("forward: network error") << "forward" << 500 << QByteArray("oops")
                                            << "[ERROR] PtzPlugin :: get port forward :: HTTP 500 - "
                                            << "get port forward :: network error";
    QTest::newRow("forward: empty") << "forward" << 200 << QByteArray()
                                    << "[WARN] PtzPlugin :: get port forward :: empty response (HTTP 200)"
                                    << "get port forward :: empty response";
    QTest::newRow("forward: bad JSON") << "forward" << 200 << QByteArray("nope")
                                       << "[WARN] PtzPlugin :: get port forward :: invalid JSON: "
                                       << "get port forward :: invalid json";
    QTest::newRow("forward: no port") << "forward" << 200 << no_port
                                      << "[WARN] PtzPlugin :: get port forward :: failed to get camera data"
                                      << "get port forward :: failed to get camera data";
    // Port 0 cannot be connected to and is refused exactly like an absent port.
    QTest::newRow("forward: port 0") << "forward" << 200 << QByteArray("{\"camera_port_forwarding\":0}")
                                     << "[WARN] PtzPlugin :: get port forward :: failed to get camera data"
                                     << "get port forward :: failed to get camera data";
}

void TestPtzPluginSetup::failures()
{
    QFETCH(QString, stage);
    QFETCH(int, code);
    QFETCH(QByteArray, body);
    QFETCH(QString, line);
    QFETCH(QString, reason);
    LogCapture log;
    Fixture f;
    QVERIFY(f.sim.start());
    // A null reply cannot be caused through the server, so the two handlers are called directly
    // and no request is made.
    if (stage == QLatin1String("info-null")) {
        f.plugin.get_camera_information(nullptr);
    } else if (stage == QLatin1String("forward-null")) {
        f.plugin.get_port_forward(nullptr);
    } else {
        // For the "forward" stage the camera information keeps its default, valid answer, so the
        // set-up gets as far as the second request.
        if (stage == QLatin1String("info"))
            f.setup.setCameraAnswer(code, body);
        else
            f.setup.setPortForwardAnswer(code, body);
        QVERIFY(f.run(f.api(), QStringLiteral("server-token")));
    }
    // A new plugin does not start at 0, so this value shows that the disconnect ran, even for the
    // null replies where no set-up was started.
    QCOMPARE(f.plugin.get_status(), 0);
    // None of the failures may get as far as creating a driver.
    QCOMPARE(f.factory, QStringList{});
    if (!line.isEmpty())
        QVERIFY2(!log.matching(line).isEmpty(), qPrintable(log.text()));
    // Comparing the whole list demands a single disconnect with a single reason: a failure
    // reported twice would fail here as well.
    QCOMPARE(log.matching(QStringLiteral("disconnect native ptz ::")),
             QStringList{QStringLiteral("[WARN] PtzPlugin :: disconnect native ptz :: ") + reason});
    // No request after a failure of the camera information.
    if (stage == QLatin1String("info"))
        QCOMPARE(f.port_forwards().size(), 0);
}

// The endpoint name is added to the path and the query is dropped, with any token in it, while a
// fragment stays.
void TestPtzPluginSetup::endpoint_url_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("address");
    QTest::newRow("path and query") << "http://h:81/a/b?x=1&token=t" << "http://h:81/a/b/portforward";
    // The slash at the end is not doubled: "/a/b/" and "/a/b" lead to the same address.
    QTest::newRow("trailing slash") << "http://h/a/b/" << "http://h/a/b/portforward";
    QTest::newRow("no scheme: http") << "10.1.2.3:8080/api" << "http://10.1.2.3:8080/api/portforward";
    QTest::newRow("https kept") << "https://h/api#frag" << "https://h/api/portforward#frag";
}

void TestPtzPluginSetup::endpoint_url()
{
    QFETCH(QString, base);
    QFETCH(QString, address);
    // The function is static and needs neither a plugin nor a server.
    QCOMPARE(PtzPlugin::build_endpoint_url(base, QStringLiteral("portforward")).toString(), address);
}

void TestPtzPluginSetup::abort_in_flight()
{
    LogCapture log;
    Fixture f;
    SimCameraSetup::Camera camera;
    camera.forwarded_port = 8080;
    f.setup.setCamera(camera);
    // The delay applies once: the first request hangs for 1500 ms while the second is answered
    // without waiting, so the two can be told apart.
    f.sim.setFaultScript(SimCameraSetup::path(), {SimFault::delay(1500).once()});
    QVERIFY(f.sim.start());
    f.plugin.create_instance_with_api_and_port_forward(f.api(), QStringLiteral("server-token"));
    // The server must have received the first request before the second is sent; otherwise the
    // abort could hit a request that had not gone out yet.
    QVERIFY(f.sim.waitForRequest(SimCameraSetup::path(), 3000));
    // A second request of the same kind aborts the first, whose end tears down.
    QVERIFY(f.plugin.send_get_camera_information(f.api(), QStringLiteral("server-token")));
    // Checked without waiting: the aborted request ends, and disconnects, inside the call that
    // sends the new one.
    QVERIFY(log.has(QStringLiteral("[WARN] PtzPlugin :: disconnect native ptz :: "
                                   "get camera information :: network error")));
    // The disconnect came before the new request, so it does not undo it: the second answer still
    // takes the plugin to status 2.
    QTRY_COMPARE_WITH_TIMEOUT(f.plugin.get_status(), 2, 5000);
    // One driver and one port-forward request: the aborted reply leads to no further step of its
    // own.
    QCOMPARE(f.factory.size(), 1);
    QCOMPARE(f.port_forwards().size(), 1);
}

void TestPtzPluginSetup::token_never_logged()
{
    // Characters that change when encoded make the raw and the encoded form differ, so masking
    // only one of them would be noticed.
    const QString token = QStringLiteral("T0k+en/=%41&z");
    LogCapture log;
    Fixture f;
    f.setup.setToken(token);
    SimCameraSetup::Camera camera;
    camera.forwarded_port = 8080;
    // The camera's password arrives in the server's answer, a different route from the token, and
    // must stay out of the log as well.
    camera.password = QStringLiteral("cam-secret-9");
    f.setup.setCamera(camera);
    // The retry puts the token into the URL too, which adds one more place where it could be
    // logged.
    f.setup.setLegacyPortForward(true);
    QVERIFY(f.sim.start());
    // The caller's URL already carries the encoded token, so this address has to be masked as
    // well, not just the one the plugin builds.
    QVERIFY(f.run(f.api(QStringLiteral("?token=") + QString::fromLatin1(QUrl::toPercentEncoding(token))), token));
    QCOMPARE(f.plugin.get_status(), 2);
    // Field 5, counted from 0, is the password. Seeing it here proves that the real value passed
    // through the plugin, so its absence from the log means something.
    QCOMPARE(f.factory.first().section(QLatin1Char('|'), 5, 5), QStringLiteral("cam-secret-9"));
    const QString text = log.text();
    // These two checks make sure that the requests were logged and masked; an empty log would pass
    // the search below without proving anything.
    QVERIFY(text.contains(QStringLiteral("send get camera information :: ")));
    QVERIFY(text.contains(QStringLiteral("token=****")));
    // The short "T0k" comes before the first special character, so it also catches a token that
    // was cut off or encoded in some other way.
    for (const QString &form : {token, QString::fromLatin1(QUrl::toPercentEncoding(token)),
                                QStringLiteral("T0k"), QStringLiteral("cam-secret-9")})
        QVERIFY2(!text.contains(form), qPrintable(form));
    // An empty token is sent as an empty item, and nothing is masked.
    QCOMPARE(PtzPlugin::mask_secret(QStringLiteral("a=b"), QString()), QStringLiteral("a=b"));
}

// Network replies and timers need an event loop, which the application object created here makes
// possible without a GUI.
QTEST_GUILESS_MAIN(TestPtzPluginSetup)
#include "tst_ptzplugin_setup.moc"
