#include "bandeauconfigcontroller.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

// The mosaic editor scene under Qt Quick Test, over a controller of ten
// cameras in two zones with nothing stored (a 3 by 3 grid, no tile).
class BandeauSceneSetup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QList<BandeauCamera> cameras;
        for (int i = 0; i < 10; ++i) {
            BandeauCamera camera;
            camera.camera_id = QString::number(20 + i);
            camera.camera_name = QStringLiteral("Caméra %1").arg(i);
            camera.camera_zone_id = QString::number(i < 5 ? 1 : 0);
            camera.camera_isconnected = i == 3 ? 0 : 1;
            cameras << camera;
        }
        BandeauZone zone;
        zone.zone_id = QStringLiteral("1");
        zone.zone_name = QStringLiteral("Hall");
        m_controller = new BandeauConfigController(cameras, {zone}, QStringLiteral("ops"),
                                                   QStringLiteral("https://nvr:443"), engine);
        engine->rootContext()->setContextProperty(QStringLiteral("bandeauConfig"), m_controller);
    }

private:
    BandeauConfigController *m_controller = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_bandeauconfigscene, BandeauSceneSetup)
#include "tst_bandeauconfigscene.moc"
