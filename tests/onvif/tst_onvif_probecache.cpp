/*
 * Checks that what one driver learns about a camera can be exported as JSON and loaded into
 * another, sparing it the discovery. The round trip uses a simulated camera: one driver discovers
 * and exports, a second loads the result, sends a queued move and exports the same data again. The
 * load table needs no camera; it starts from one valid cache, changes a single member per row and
 * compares the result, the error text and the state left in the driver. A small subclass opens
 * that inner state to the tests.
 */
#include "onvifcamera.h"
#include "onvifrequests.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace onvifcamera;

namespace {

// A driver whose cached state a test can read.
class Cached : public Onvif
{
public:
    // Protocol, address and password are fixed, so a cache fits this driver when its port and user
    // fit. The password "secret" is also the text searched for in the export.
    Cached(const QString &port, const QString &user = QStringLiteral("admin"))
        : Onvif(QStringLiteral("http"), QStringLiteral("127.0.0.1"), port, user, QStringLiteral("secret"),
                QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), true, false)
    {
    }
    // These accessors hand out inherited members as they are, so a test sees the state right after
    // a load, with no request in between.
    QString profile() const { return cachedProfileToken; }
    QString source() const { return videoSourceToken; }
    QList<float> limits() const { return {limitX, limitY, limitZ}; }
    bool loaded() const { return cacheLoaded; }
};

// Port 0 lets the system pick a free port. The server is destroyed on return and stops listening,
// which leaves a valid number where a driver would normally find nobody answering.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A cache for 127.0.0.1:<port> and user admin.
QJsonObject validCache(const QString &port)
{
    // Deliberately sparse: there is no video source token, and only x has a limit. The load test
    // uses these gaps to check the defaults, and every row of its table is a change to this
    // object.
    return QJsonObject{
        {"cache_format", 1},
        {"created_utc", "2024-05-17T08:30:12.345Z"},
        {"driver", "onvif"},
        {"target", QJsonObject{{"proto", "http"}, {"ip", "127.0.0.1"}, {"port", port}, {"user", "admin"}}},
        {"data",
         QJsonObject{{"onvif",
                      QJsonObject{{"services_dictionnary",
                                   QJsonObject{{"http://www.onvif.org/ver20/ptz/wsdl", "http://127.0.0.1:" + port + "/onvif/ptz_service"}}},
                                  {"defaults", QJsonObject{{"profile_token", "prof_main"}, {"media_flavor", "media1"}}},
                                  {"limits", QJsonObject{{"x_max", 0.5}}}}}}}};
}

// Sets one member along a path ("data/onvif/defaults/profile_token"); an
// undefined value removes it.
QJsonObject edited(QJsonObject cache, const QStringList &path, const QJsonValue &value)
{
    // End of the recursion: the last name on the path is set or removed in the object reached. The
    // path must hold at least one name, since first() is called on it.
    if (path.size() == 1) {
        if (value.isUndefined())
            cache.remove(path.first());
        else
            cache.insert(path.first(), value);
        return cache;
    }
    // A nested object comes back from value() as a copy, so the edited copy has to be inserted
    // again at each level. For "target", "user" the inner call changes the user, and this line
    // puts the new target back into the cache.
    cache.insert(path.first(), edited(cache.value(path.first()).toObject(), path.mid(1), value));
    return cache;
}

} // namespace

// The probe cache: exported without the password, refused for another
// target, and a loaded cache makes a new driver ready after the clock alone.
class TestOnvifProbeCache : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        // A pan range other than the default makes the limit recognisable: 0.5 can only have come
        // from the camera, while y and z stay at 1.
        SimCameraOnvif::Settings s;
        s.continuousPan = QStringLiteral("-0.5;0.5");
        Camera camera(s);
        QVERIFY(camera.start());
        std::unique_ptr<Onvif> first = camera.driver();
        QVERIFY(first && first->isReady());
        const QJsonObject cache = first->exportProbeCache();
        const QByteArray text = QJsonDocument(cache).toJson();
        // The whole text is searched, so the password may not turn up under any key.
        QVERIFY(!text.contains("secret"));
        QCOMPARE(cache.value("cache_format").toInt(), 1);
        QCOMPARE(cache.value("driver").toString(), QStringLiteral("onvif"));
        QCOMPARE(cache.value("target").toObject(),
                 (QJsonObject{{"proto", "http"}, {"ip", "127.0.0.1"}, {"port", camera.port()}, {"user", "admin"}}));
        QVERIFY(QDateTime::fromString(cache.value("created_utc").toString(), Qt::ISODateWithMs).isValid());
        const QJsonObject onvif = cache.value("data").toObject().value("onvif").toObject();
        // Whole objects are compared, so an extra member in the export fails the test just as a
        // missing one does.
        QCOMPARE(onvif.value("defaults").toObject(),
                 (QJsonObject{{"profile_token", "prof_main"}, {"media_flavor", "media1"}, {"video_source_token", "src0"}}));
        QCOMPARE(onvif.value("limits").toObject(), (QJsonObject{{"x_max", 0.5}, {"y_max", 1}, {"z_max", 1}}));
        QCOMPARE(onvif.value("services_dictionnary").toObject().value(OnvifRequests::ptz20Ns).toString(),
                 camera.sim->url(QStringLiteral("/onvif/ptz_service")));

        // A later driver for the same camera: one clock request, then ready,
        // and its queued move goes out with the cached profile and limits.
        const int from = camera.onvif->entries().size();
        // This driver is built directly and given the cache before it is ready, so whatever it
        // knows about the camera comes from the cache.
        Cached second(camera.port());
        // Starts non-empty to show that a successful load clears the error text.
        QString error = QStringLiteral("stale");
        QVERIFY(second.loadProbeCache(cache, &error));
        QCOMPARE(error, QString());
        QSignalSpy said(&second, &NativePTZInterface::status_message);
        // Called before the driver is ready, so the move has to wait in the queue; 1 means it was
        // accepted, not that it was sent.
        QCOMPARE(second.do_PTZ(QStringLiteral("ContinuousMove"), false, 1920, 1080, 1, 50, 0, 0, -1, -1), 1);
        QTRY_VERIFY_WITH_TIMEOUT(second.isReady(), 10000);
        // The move leaves only after the driver turns ready. The pause lets it arrive, and would
        // also let surplus discovery requests show up in the list compared below.
        QTest::qWait(400);
        const QList<SimCameraOnvif::Entry> got = camera.onvif->entries().mid(from);
        QStringList ops;
        for (const SimCameraOnvif::Entry &e : got)
            ops << e.operation + QLatin1Char(' ') + e.verdict;
        // An exact list: one more request of whatever kind, such as a repeated GetProfiles, would
        // fail here.
        QCOMPARE(ops, (QStringList{"GetSystemDateAndTime open", "ContinuousMove ok"}));
        // Speed 50 of 100 with the cached limit 0.5 gives 0.25. Had the limit been lost, the
        // default of 1 would have given 0.5.
        QCOMPARE(got.at(1).body, ptzOp("ContinuousMove", "<Velocity>" + panTilt("0.25", "0") + "</Velocity>"));
        QCOMPARE(said.at(0).at(1).toString(), QStringLiteral("Init"));
        QVERIFY(second.isConnected());
        QCOMPARE(second.discoveryStep(), 8);
        // Without a node record of its own: zero speeds still give code 2,
        // and a preset list leaves the moves working.
        QSignalSpy finished(&second, &NativePTZInterface::send_request_finished);
        QCOMPARE(second.do_PTZ(QStringLiteral("ContinuousMove"), false, 1920, 1080, 1, 0, 0, 0, -1, -1), 1);
        // The spy was attached after the first move had finished, so the two signals awaited
        // belong to what follows it; the code is read from the second.
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(finished.at(1).at(0).toInt(), 2);
        QSignalSpy listed(&second, &NativePTZInterface::presetsListed);
        QCOMPARE(second.do_Preset(QStringLiteral("ListPresets"), QString(), QString()), 1);
        QVERIFY(listed.wait(5000));
        // No profile was passed, so the cached one was used for the list as well.
        QCOMPARE(listed.at(0).at(1).toString(), QStringLiteral("prof_main"));
        QCOMPARE(second.do_PTZ(QStringLiteral("STOP_PanTilt_ContinuousMove"), false, -1, -1, 1, 0, 0, 0, -1, -1), 1);
        // The stop is asynchronous, so the log is polled until its last entry is the Stop.
        QTRY_COMPARE(camera.onvif->log().last(), QStringLiteral("Stop ok"));
        // What the second driver keeps exports again.
        QCOMPARE(second.exportProbeCache().value("data"), cache.value("data"));
    }

    void nothingToExport()
    {
        // With neither discovery nor a loaded cache the export is an empty object, not a frame
        // with empty parts.
        Cached fresh(QString::number(closedPort()));
        QCOMPARE(fresh.exportProbeCache(), QJsonObject());
    }

    void load_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        const QString format = QStringLiteral("Invalid cache_format (expected 1)");
        const QString target = QStringLiteral("Cache target mismatch (proto/ip/port/user)");
        // Setting the driver to the value it already has leaves the cache unchanged, so this row
        // loads validCache as it stands. An empty error text means the load must succeed.
        QTest::newRow("valid") << QStringList{"driver"} << QJsonValue("onvif") << "";
        // JSON numbers have no separate integer type, so 1.0 passes as 1. The text "1" further
        // down is refused because its type is wrong.
        QTest::newRow("format 1.0") << QStringList{"cache_format"} << QJsonValue(1.0) << "";
        QTest::newRow("driver in capitals") << QStringList{"driver"} << QJsonValue("ONVIF") << "";
        // Driver and user are compared without regard to letter case; a different user is still a
        // mismatch.
        QTest::newRow("user in other letter case") << QStringList{"target", "user"} << QJsonValue("ADMIN") << "";
        QTest::newRow("format as text") << QStringList{"cache_format"} << QJsonValue("1") << format;
        QTest::newRow("format 2") << QStringList{"cache_format"} << QJsonValue(2) << format;
        QTest::newRow("no format") << QStringList{"cache_format"} << QJsonValue(QJsonValue::Undefined) << format;
        QTest::newRow("other driver") << QStringList{"driver"} << QJsonValue("axis")
                                      << "Cache driver mismatch (expected onvif)";
        QTest::newRow("other user") << QStringList{"target", "user"} << QJsonValue("operator") << target;
        QTest::newRow("other host") << QStringList{"target", "ip"} << QJsonValue("127.0.0.2") << target;
        QTest::newRow("port as a number") << QStringList{"target", "port"} << QJsonValue(8080) << target;
        QTest::newRow("no data.onvif") << QStringList{"data", "onvif"} << QJsonValue(QJsonValue::Undefined)
                                       << "Missing data.onvif";
        // The services object is present here but empty, and that counts as missing.
        QTest::newRow("no services") << QStringList{"data", "onvif", "services_dictionnary"}
                                     << QJsonValue(QJsonObject()) << "Missing data.onvif.services_dictionnary";
        QTest::newRow("no profile token") << QStringList{"data", "onvif", "defaults", "profile_token"}
                                          << QJsonValue(QJsonValue::Undefined)
                                          << "Missing data.onvif.defaults.profile_token";
    }
    void load()
    {
        QFETCH(QStringList, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        // The same port goes into driver and cache, so the target matches unless the row changes
        // it.
        const QString port = QString::number(closedPort());
        Cached driver(port);
        const QJsonObject cache = edited(validCache(port), path, value);
        QString got;
        QCOMPARE(driver.loadProbeCache(cache, &got), error.isEmpty());
        QCOMPARE(got, error);
        // The flag follows the result: a refused cache does not leave the driver marked as loaded.
        QCOMPARE(driver.loaded(), error.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(driver.profile(), QStringLiteral("prof_main"));
            // The cache names no video source, and that is no reason to refuse it; the token just
            // stays empty.
            QCOMPARE(driver.source(), QString());
            QCOMPARE(driver.selectedMediaFlavor(), 1);
            // Only x_max was in the cache. The limits for y and z fall back to 1.
            QCOMPARE(driver.limits(), (QList<float>{0.5f, 1.0f, 1.0f}));
        }
        // Steps done before a refusal stay done: the services are the cache's,
        // with the device service on the configured endpoint.
        if (error.contains(QLatin1String("profile_token")) || error.isEmpty()) {
            const QHash<QString, QString> table = driver.serviceTable();
            // Two entries from a cache that lists one: the PTZ service comes from the cache, and
            // the device service is added from the driver's own address. The profile token is
            // checked after this step, so the table is filled even when that check refuses the
            // cache.
            QCOMPARE(table.size(), 2);
            QCOMPARE(table.value(OnvifRequests::deviceNs), "http://127.0.0.1:" + port + "/onvif/device_service");
        }
    }
};

// Drivers and the simulated camera work through the event loop, which the core application
// provides.
QTEST_GUILESS_MAIN(TestOnvifProbeCache)
#include "tst_onvif_probecache.moc"
