/*
 * Builds controllers straight from hand-made camera and zone lists, so no server, window or QML
 * takes part. What a controller returns are nested variant lists and maps; the tests flatten them
 * into short texts, so that one comparison covers a whole tree or tile. The start values come from
 * Settings under an address and user key, which is why they are written before the controller is
 * made and why each run begins with a new store.
 */
#include "../app/storefixture.h"
#include "../support/logcapture.h"
#include "bandeauconfigcontroller.h"
#include "settings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The controller of the configuration scene without a scene: the camera tree
// by zone, and the tiles and switches it seeds the editor with.
class TestBandeauConfigController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cameraTree_data();
    void cameraTree();
    void initTiles();
    void emptyStoreStartsOnThreeByThree();
    void operationsEmit();

private:
    std::unique_ptr<StoreFixture> m_store;
};

namespace {
const QString kBase = QStringLiteral("https://nvr:443");
// Must stay the address, a dash and the user name given to the controllers; with another key they
// would not find the values stored here.
const QString kScope = kBase + QStringLiteral("-ops");

// The zone is a text so that a row can use an id that is no number, such as "x". A connected value
// of 0 shows as "off" in the tree text.
BandeauCamera cam(int id, const QString &name, const QString &zone, int connected = 1)
{
    BandeauCamera c;
    c.camera_id = QString::number(id);
    c.camera_name = name;
    c.camera_zone_id = zone;
    c.camera_isconnected = connected;
    return c;
}

// The ids in the zone's list are JSON numbers, while cam() stores them as text. The controller has
// to match 12 with "12", and the expected trees depend on it.
BandeauZone zone(int id, const QString &name, const QList<int> &cameras)
{
    BandeauZone z;
    z.zone_id = QString::number(id);
    z.zone_name = name;
    for (int c : cameras)
        z.zone_cameras_list.append(QJsonObject{{QStringLiteral("camera_id"), c}});
    return z;
}

// "Zone: name(index,connected) ..." per group.
QStringList treeText(const QVariantList &tree)
{
    QStringList out;
    for (const QVariant &g : tree) {
        const QVariantMap group = g.toMap();
        QStringList cams;
        for (const QVariant &c : group.value("cameras").toList()) {
            // The index is the place in the camera list given to the controller, not the id:
            // camera 14 is the third one and reads "c(2,on)".
            const QVariantMap m = c.toMap();
            cams << QStringLiteral("%1(%2,%3)").arg(m.value("name").toString()).arg(m.value("index").toInt())
                        .arg(m.value("connected").toBool() ? "on" : "off");
        }
        out << group.value("id").toString() + " " + group.value("name").toString() + ": " + cams.join(' ');
    }
    return out;
}
} // namespace

void TestBandeauConfigController::init()
{
    m_store = std::make_unique<StoreFixture>();
    m_store->use();
}

void TestBandeauConfigController::cameraTree_data()
{
    QTest::addColumn<QList<BandeauZone>>("zones");
    QTest::addColumn<QStringList>("tree");

    // Camera 12 is listed by both zones and ends in B. Camera 10 goes to A through A's list,
    // although its own zone id is 3. Cameras 14 and 15 name zones 9 and x, which are not in this
    // row, so they fall into the last group. The empty zone "Zéro" is not shown under its own
    // name.
    const QList<BandeauZone> ab{zone(5, "A", {12, 10}), zone(7, "B", {12}), zone(0, "Zéro", {})};
    QTest::newRow("camera in two zones goes to the last, unknown zone last")
        << ab << QStringList{"5 A: a(0,on)", "7 B: b(1,off)", "0 Non classées: c(2,on) d(3,on)"};
    // Zone 9 lists no camera, but camera 14 carries that zone id and is placed by it. Zone A gets
    // none from either side and is left out of the tree.
    QTest::newRow("camera zone id when no zone lists it")
        << QList<BandeauZone>{zone(9, "Neuf", {}), zone(5, "A", {})}
        << QStringList{"9 Neuf: c(2,on)", "0 Non classées: a(0,on) b(1,off) d(3,on)"};
    QTest::newRow("no zone answer") << QList<BandeauZone>{}
                                    << QStringList{"0 Non classées: a(0,on) b(1,off) c(2,on) d(3,on)"};
}

void TestBandeauConfigController::cameraTree()
{
    QFETCH(QList<BandeauZone>, zones);
    QFETCH(QStringList, tree);
    // The same four cameras serve every row; only the zones change.
    const QList<BandeauCamera> cameras{cam(10, "a", "3"), cam(12, "b", "0", 0), cam(14, "c", "9"),
                                       cam(15, "d", "x")};
    LogCapture log;
    BandeauConfigController controller(cameras, zones, QStringLiteral("ops"), kBase);
    QCOMPARE(treeText(controller.cameraTree()), tree);
    QCOMPARE(controller.cameraNames(), (QStringList{"a", "b", "c", "d"}));
    QVERIFY(log.texts().contains(QStringLiteral("[INFO] Bandeau Configuration :: cameraTree :: groupes=%1 cams=4")
                                     .arg(tree.size())));
}

void TestBandeauConfigController::initTiles()
{
    {
        // The block ends this Settings object before the controller is built.
        Settings settings;
        settings.set_bandeau_grid(kScope, 2, 2);
        settings.set_bandeau_config(kScope, 3, 0, 9, false, false, true);
        settings.set_bandeau_timestamp(kScope, 4);
        settings.set_bandeau_autolaunch(kScope, 1);
        // By id; by stored index when the id is gone; the first camera when the index is out of range.
        settings.set_bandeau_camera(kScope, 0, "x", "14", 0);
        settings.set_bandeau_camera_cell(kScope, 0, 0, 0, 1, 1, 9, 5, 0, -4, -1);
        // No camera has the id 77, so the stored index 1 decides and gives "b". In slot 0 the id
        // 14 is found and wins over its stored index 0.
        settings.set_bandeau_camera(kScope, 1, "x", "77", 1);
        settings.set_bandeau_camera_cell(kScope, 1, 3, 1, 2, 3, -6, -1, 1, 1, 0);
        settings.set_bandeau_camera(kScope, 2, "x", "78", 99);
        settings.set_bandeau_camera_cell(kScope, 2, 0, 1, 1, 1, 2, -1, -1, -1, -1);
    }
    const QList<BandeauCamera> cameras{cam(10, "a", "0"), cam(12, "b", "0"), cam(14, "c", "0")};
    BandeauConfigController controller(cameras, {}, QStringLiteral("ops"), kBase);
    QStringList tiles;
    for (const QVariant &t : controller.initTiles()) {
        const QVariantMap m = t.toMap();
        // Same order as the stored cell: row, column, spans, quality, then the four switches, with
        // the camera put in after the spans.
        tiles << QStringLiteral("%1,%2 %3x%4 cam%5 q%6 t%7a%8m%9o%10")
                     .arg(m["row"].toInt()).arg(m["col"].toInt()).arg(m["rowSpan"].toInt())
                     .arg(m["colSpan"].toInt()).arg(m["cameraIndex"].toInt()).arg(m["quality"].toInt())
                     .arg(m["timestamp"].toInt()).arg(m["aspect"].toInt()).arg(m["motion"].toInt())
                     .arg(m["overlay"].toInt());
    }
    // Out-of-range values are pulled to the nearest limit. Quality 9 becomes 3 and -6 becomes -1;
    // the timestamp 5 becomes 1 and the motion -4 becomes -1. Values already inside, such as
    // quality 2 or a switch at 0, come back unchanged.
    QCOMPARE(tiles, (QStringList{"0,0 1x1 cam2 q3 t1a0m-1o-1", "3,1 2x3 cam1 q-1 t-1a1m1o0",
                                 "0,1 1x1 cam0 q2 t-1a-1m-1o-1"}));
    // Stored tiles beyond the grid are the scene's to cover; the grid stays as stored.
    QCOMPARE(controller.initGridRows(), 2);
    QCOMPARE(controller.initGridCols(), 2);
    QCOMPARE(controller.initQuality(), 3);
    QCOMPARE(controller.initOnTop(), false);
    QCOMPARE(controller.initOverlay(), false);
    QCOMPARE(controller.initMotion(), true);
    // The stored 4 is no plain 0 or 1, yet it must read as on.
    QCOMPARE(controller.initTimestamp(), true);
    QCOMPARE(controller.initAspect(), false);
    QCOMPARE(controller.initAutoLaunch(), true);
    // Read by name through the meta-object, the way QML reaches them.
    QCOMPARE(controller.property("maxCams").toInt(), 32);
    QCOMPARE(controller.property("maxGridDim").toInt(), 8);
}

void TestBandeauConfigController::emptyStoreStartsOnThreeByThree()
{
    BandeauConfigController controller({cam(10, "a", "0")}, {}, QStringLiteral("ops"), kBase);
    // A camera is available, but without stored tiles none is placed for the user.
    QVERIFY(controller.initTiles().isEmpty());
    QCOMPARE(controller.initGridRows(), 3);
    QCOMPARE(controller.initGridCols(), 3);
    QCOMPARE(controller.initOnTop(), true);
    QCOMPARE(controller.initOverlay(), true);
    QCOMPARE(controller.initQuality(), 0);
}

void TestBandeauConfigController::operationsEmit()
{
    BandeauConfigController controller({}, {}, QStringLiteral("ops"), kBase);
    // The lambdas run directly inside each call, so the list shows the real order without an event
    // loop.
    QStringList order;
    connect(&controller, &BandeauConfigController::canceled, this, [&] { order << "canceled"; });
    connect(&controller, &BandeauConfigController::moveBeginRequested, this, [&] { order << "begin"; });
    connect(&controller, &BandeauConfigController::moveUpdateRequested, this, [&] { order << "update"; });
    // Calling by name works only for methods known to the meta-object, which QML needs too; a
    // plain C++ call would not show that this is missing.
    QMetaObject::invokeMethod(&controller, "windowMoveBegin");
    QMetaObject::invokeMethod(&controller, "windowMoveUpdate");
    QMetaObject::invokeMethod(&controller, "cancel");
    QCOMPARE(order, (QStringList{"begin", "update", "canceled"}));
}

// A core application is enough here, as no widget or scene is created.
QTEST_GUILESS_MAIN(TestBandeauConfigController)
#include "tst_bandeauconfigcontroller.moc"
