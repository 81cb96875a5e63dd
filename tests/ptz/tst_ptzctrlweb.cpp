// The web PTZ client: one request at a time, refusals, and the repeated stop
// behind a hold still in flight.
#include "korvanesim.h"
#include "ptzctrlweb.h"
#include "simwebptz.h"

#include <QSignalSpy>
#include <QtTest>

class TestPtzCtrlWeb : public QObject
{
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void busy_client_refuses();
};

void TestPtzCtrlWeb::requests_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("received");
    QTest::newRow("hold") << "hold" << "holdclic=12,34 640x480 PHPSESSID=k";
    QTest::newRow("release") << "release" << "releaseclic=0,0 640x480 PHPSESSID=k";
    QTest::newRow("click truncates") << "clic" << "clic=12,34 640x480 PHPSESSID=k";
    QTest::newRow("right click") << "right" << "rightclic=1 640x480 PHPSESSID=k";
    QTest::newRow("zoom out") << "zoom" << "zoom=0,1 640x480 PHPSESSID=k";
    QTest::newRow("area: inclusive corners") << "area" << "area=10,20,91,61 640x480 PHPSESSID=k";
    QTest::newRow("no session: none sent") << "nosession" << "clic=12,34 640x480";
}

void TestPtzCtrlWeb::requests()
{
    QFETCH(QString, call);
    QFETCH(QString, received);
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim sim(options);
    SimWebPtz web;
    web.install(sim);
    QVERIFY(sim.start());
    const QString url = sim.httpUrl(SimWebPtz::path()).toString() + QStringLiteral("?cam=1");
    const QString key = QStringLiteral("k");
    PtzCtrlWeb client;
    if (call == QLatin1String("hold"))
        QCOMPARE(client.post_continuous(url, true, 640, 480, key, 12.9, 34.2), 1);
    else if (call == QLatin1String("release"))
        QCOMPARE(client.post_continuous(url, false, 640, 480, key, 0, 0), 1);
    else if (call == QLatin1String("clic"))
        client.clic(url, 640, 480, key, 12.9, 34.99);
    else if (call == QLatin1String("right"))
        client.post_rightclic(url, 640, 480, key);
    else if (call == QLatin1String("zoom"))
        client.post_zoom(url, QStringLiteral("0"), QStringLiteral("1"), 640, 480, key);
    else if (call == QLatin1String("area"))
        client.post_area(url, QPoint(10, 20), QPoint(100, 80), 640, 480, key);
    else
        client.clic(url, 640, 480, QString(), 12, 34);
    QVERIFY(sim.waitForRequest(SimWebPtz::path()));
    QCOMPARE(web.gestures(), QStringList{received});
    const SimRequest request = sim.requests(SimWebPtz::path()).first();
    QCOMPARE(request.header("Connection").toLower(), QByteArray("keep-alive"));
    QVERIFY(!request.header("User-Agent").isEmpty());
}

void TestPtzCtrlWeb::busy_client_refuses()
{
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim sim(options);
    SimWebPtz web;
    web.install(sim);
    sim.setFault(SimWebPtz::path(), SimFault::delay(400));
    QVERIFY(sim.start());
    const QString url = sim.httpUrl(SimWebPtz::path()).toString() + QStringLiteral("?cam=1");
    PtzCtrlWeb client;
    QSignalSpy stops(&client, &PtzCtrlWeb::security_stop);
    QCOMPARE(client.post_continuous(url, true, 640, 480, QStringLiteral("k"), 5, 5), 1);
    QVERIFY(client.is_busy());
    // Refused, not queued; the zero release behind a hold arms the stop timer once.
    QCOMPARE(client.post_continuous(url, true, 640, 480, QStringLiteral("k"), 6, 6), -1);
    QCOMPARE(client.post_continuous(url, false, 640, 480, QStringLiteral("k"), 0, 0), -1);
    QCOMPARE(client.post_continuous(url, false, 640, 480, QStringLiteral("k"), 0, 0), -1);
    client.clic(url, 640, 480, QStringLiteral("k"), 1, 1);
    QVERIFY(stops.wait(2000));
    QCOMPARE(stops.size(), 1);
    QTRY_VERIFY(!client.is_busy());
    QCOMPARE(web.gestures(), QStringList{QStringLiteral("holdclic=5,5 640x480 PHPSESSID=k")});
}

QTEST_GUILESS_MAIN(TestPtzCtrlWeb)
#include "tst_ptzctrlweb.moc"
