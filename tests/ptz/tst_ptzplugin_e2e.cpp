// The PTZ plugin on a thread of its own, set up from the simulated recorder's
// camera information and port forward, moves a simulated Hikvision camera.
#include "korvanesim.h"
#include "nativeptzinterface.h"
#include "objectthread.h"
#include "ptzplugin.h"
#include "simcamera.h"
#include "simcamera_hik.h"
#include "simcamerasetup.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QtTest>

class TestPtzPluginE2e : public QObject
{
    Q_OBJECT
private slots:
    void server_setup_moves_hikvision();
};

void TestPtzPluginE2e::server_setup_moves_hikvision()
{
    SimCamera camera(SimCameraHik::name_());
    QVERIFY(camera.start());
    // The "@" and ":" in the password are separators in a URL, so the login only works if the
    // password reaches the driver whole.
    camera.setAuth(SimCamera::Auth::Digest, QStringLiteral("ptzuser"), QStringLiteral("p@ss:word"));
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim server(options);
    SimCameraSetup setup;
    setup.install(server);
    SimCameraSetup::Camera settings;
    settings.driver = QStringLiteral("HIK");
    settings.login = QStringLiteral("ptzuser");
    settings.password = QStringLiteral("p@ss:word");
    // The server hands out the simulated camera's own port as the forwarded one, which leads the
    // driver built from that answer to this camera.
    settings.forwarded_port = camera.port();
    setup.setCamera(settings);
    // Makes the first port-forward request fail with 401, so the set-up passes through the legacy
    // retry.
    setup.setLegacyPortForward(true);
    QVERIFY(server.start());

    QThread thread;
    thread.start();
    auto *plugin = new PtzPlugin(3);
    plugin->moveToThread(&thread);
    plugin->create_instance_with_api_and_port_forward(server.httpUrl(SimCameraSetup::path()).toString(),
                                                      QStringLiteral("server-token"));
    // The call returns with the requests still under way: status 1 now, 2 once the driver exists.
    QCOMPARE(plugin->get_status(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(plugin->get_status(), 2, 5000);
    // The driver belongs to the plugin's thread, so its name is read there.
    QCOMPARE(call_in_object_thread(plugin, [plugin] { return plugin->get_native_ptz()->driverName() == "HIK"; }),
             1);

    auto *hik = camera.personalityAs<SimCameraHik>();
    // Sent back to back to fall within one tick: only the second, pan 40, may reach the camera.
    QVERIFY(plugin->send_command(30, -20, 0));
    QVERIFY(plugin->send_command(40, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(hik->commands(), QStringList{QStringLiteral("1 continuous pan=40 tilt=0 zoom=0")},
                              5000);
    QVERIFY(camera.lastRequest()->authorized);
    // An all-zero move is the stop command, so it has to be sent like any other and not dropped as
    // empty.
    QVERIFY(plugin->send_command(0, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(hik->commands().size(), 2, 5000);
    QCOMPARE(hik->commands().last(), QStringLiteral("1 continuous pan=0 tilt=0 zoom=0"));

    // Destroyed in its own thread, its driver with it.
    QMetaObject::invokeMethod(QAbstractEventDispatcher::instance(&thread), [plugin] { delete plugin; },
                              Qt::BlockingQueuedConnection);
    // The loop must end and the thread stop before the QThread leaves scope.
    thread.quit();
    QVERIFY(thread.wait(5000));
}

QTEST_GUILESS_MAIN(TestPtzPluginE2e)
#include "tst_ptzplugin_e2e.moc"
