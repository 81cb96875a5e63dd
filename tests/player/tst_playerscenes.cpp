#include "fakeappinfo.h"
#include "fakeexportcontroller.h"
#include "fakefolderdialog.h"
#include "fakepreviewpopup.h"
#include "fakevideowidget.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

// The player's QML scenes under Qt Quick Test, over fakes of the objects the
// player window publishes (each test file gets its own engine and fakes).
class PlayerScenesSetup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qml/Vivezozu/"));
        auto *controller = new FakeVideoWidget(engine);
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("videoWidget"), controller);
        context->setContextProperty(QStringLiteral("videoController"), controller);
        context->setContextProperty(QStringLiteral("previewPopup"), new FakePreviewPopup(engine));
        context->setContextProperty(QStringLiteral("exportController"), new FakeExportController(engine));
        context->setContextProperty(QStringLiteral("WZFolderDialogController"), new FakeFolderDialog(engine));
        context->setContextProperty(QStringLiteral("AppInfo"), new FakeAppInfo(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_playerscenes, PlayerScenesSetup)
#include "tst_playerscenes.moc"
