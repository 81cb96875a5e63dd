#include "browserapplication.h"
#include "http_singleton.h"
#include "mainwindow.h"

#include <QTest>

// Main windows of one application object, as the program makes them.
class TestShellWindow : public QObject
{
    Q_OBJECT
private slots:
    void windows();
    void autoUpdate();
};

void TestShellWindow::windows()
{
    BrowserApplication *app = BrowserApplication::instance();
    QVERIFY(app->getWindows().isEmpty());

    // With no window left, getWindow opens one (not shown: the caller fills it).
    MainWindow *first = app->getWindow();
    QVERIFY(first);
    QVERIFY(!first->isVisible());
    MainWindow *second = app->newMainWindow(true);
    QVERIFY(second->isVisible());
    QCOMPARE(app->getWindows(), (QList<MainWindow *>{first, second}));

    // A closed window is gone from the list.
    second->close();
    QTRY_COMPARE(app->getWindows(), QList<MainWindow *>{first});
}

// Scheduling the first check marks the update as available in the context; the
// web view then skips its own check. A second call makes no second updater.
void TestShellWindow::autoUpdate()
{
    BrowserApplication *app = BrowserApplication::instance();
    Http_singleton::instance()->set_update_available(false);
    app->startAutoUpdate();
    DownloadBinary *updater = app->get_updater();
    QVERIFY(updater);
    QVERIFY(Http_singleton::instance()->is_update_available());
    app->startAutoUpdate();
    QCOMPARE(app->get_updater(), updater);
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    TestShellWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shellwindow.moc"
