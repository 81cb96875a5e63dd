// From the page to the camera: an overlay whose description names the Axis
// or Hanwha driver builds it for its view, and the page's "ptz_control"
// move reaches the simulated camera as that vendor's request.
#include "../bridge/fakepagehost.h"
#include "canvas.h"
#include "jsinterface.h"
#include "nativeptzinterface.h"
#include "simcamera.h"
#include "simcamera_axis.h"
#include "simcamera_hanwha.h"
#include "videoplugin.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestAxisHanwhaE2e : public QObject
{
    Q_OBJECT
private slots:
    void pageMoveReachesCamera_data();
    void pageMoveReachesCamera();
};

void TestAxisHanwhaE2e::pageMoveReachesCamera_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QStringList>("probe");
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<QString>("move");
    QTest::newRow("axis") << "axis"
                          << QStringList{"POST /axis-cgi/opticscontrol.cgi", "GET /axis-cgi/com/ptz.cgi?query=position"}
                          << "1 Capabilities clic, area, joystick, presets AXIS"
                          << "GET /axis-cgi/com/ptz.cgi?continuouspantiltmove=20,-10&continuouszoommove=0&camera=2";
    QTest::newRow("hanwha") << "hanwha" << QStringList{} << "clic, area, joystick"
                            << "GET /stw-cgi/ptzcontrol.cgi?msubmenu=continuous&action=control&Pan=20&Tilt=-10"
                               "&NormalizedSpeed=True&Channel=2";
}

void TestAxisHanwhaE2e::pageMoveReachesCamera()
{
    QFETCH(QString, driver);
    QFETCH(QStringList, probe);
    QFETCH(QString, capabilities);
    QFETCH(QString, move);
    std::unique_ptr<SimCameraPersonality> personality;
    if (driver == QLatin1String("axis"))
        personality = std::make_unique<SimCameraAxis>();
    else
        personality = std::make_unique<SimCameraHanwha>();
    SimCamera camera(std::move(personality));
    camera.setAuth(SimCamera::Auth::DigestOrBasic, QStringLiteral("op"), QStringLiteral("pw"));
    QVERIFY(camera.start());
    auto lines = [&camera]() {
        QStringList out;
        for (const SimCameraRequest &r : camera.requests()) {
            if (!r.authorized)
                continue; // the first leg of an authentication exchange
            QString line = QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
            if (!r.rawQuery.isEmpty())
                line += QLatin1Char('?') + QString::fromLatin1(r.rawQuery);
            out << line;
        }
        return out;
    };

    FakePageHost host;
    JsInterface *bridge = new JsInterface(&host);
    QJsonObject load = QJsonDocument::fromJson(R"({"mesg_type":"video_overlay_load","proto":"http",
        "ip":"127.0.0.1","videoport":9,"url":"/wzstream?codec=h264","width":320,"height":240,"video_id":4,
        "left":10,"top":20,"direct_ptz_proto":"http","direct_ptz_ip":"127.0.0.1","direct_ptz_user":"op",
        "direct_ptz_password":"pw","direct_ptz_speed_ratio":2,"direct_ptz_zoomspeed_ratio":1,
        "direct_ptz_channel":2})").object();
    load.insert(QStringLiteral("direct_ptz_driver"), driver.toUpper());
    load.insert(QStringLiteral("direct_ptz_port"), int(camera.port()));
    bridge->mesg(load);
    VideoPlugin *plugin = host.registry.get_video_plugin(4);
    QVERIFY(plugin && plugin->get_canvas());
    NativePTZInterface *ptz = plugin->get_canvas()->get_ptz_driver();
    QVERIFY(ptz);
    QCOMPARE(ptz->driverName(), driver.toUpper());
    QStringList reports;
    connect(ptz, &NativePTZInterface::status_message,
            [&reports](int status, const QString &command, const QString &fault, const QString &name) {
                reports << QStringLiteral("%1 %2 %3 %4").arg(status).arg(command, fault, name);
            });

    if (!probe.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(lines(), probe, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(reports, QStringList{capabilities}, 5000);
    } else {
        QCOMPARE(ptz->capabilities(), capabilities);
    }
    QTRY_VERIFY(ptz->isIdle());

    bridge->mesg(QJsonObject{{"mesg_type", "ptz_control"}, {"plugin_id", 4}, {"ptz", "10,-5,0"},
                             {"type", "continuous"}});
    QTRY_COMPARE_WITH_TIMEOUT(lines(), probe + QStringList{move}, 5000);
    QTRY_VERIFY(ptz->isIdle());
    QTest::qWait(100);
    QCOMPARE(lines(), probe + QStringList{move});
    if (driver == QLatin1String("axis"))
        QCOMPARE(reports, QStringList{capabilities});
    else
        QCOMPARE(reports, QStringList{});
    delete bridge;
}

QTEST_MAIN(TestAxisHanwhaE2e)
#include "tst_axis_hanwha_e2e.moc"
