/*
 * Builds the real player window and its page and checks them from outside through widget sizes,
 * QML items, the log file, a screenshot and the reference count of a picture buffer. The scenes
 * come from static sources that a window uses when it is built, so a test that wants other scenes
 * sets them first, and init clears them before each test. Sizes and QML state settle through the
 * event loop, which is why many checks wait with QTRY or a signal spy, while the teardown test
 * relies on the loop not running.
 */
#include "canvas.h"
#include "centralwidget_vivezozu.h"
#include "logger.h"
#include "vivezozuinferfacecontroller.h"
#include "wz_player_qmlpresentation.h"
#include "wzstreamreadandcontrol.h"

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

extern "C" {
#include <libavutil/buffer.h>
}

// The player window: the splitter's sizes as the side panel folds, the
// timeline's fixed height, a scene that does not load, and its teardown.
class TestPlayerWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void panelState_data();
    void panelState();
    void slotDeclared();
    void layout();
    void noFileOpen();
    void brokenScene();
    void teardownReleasesQueuedPictures();
    void pagePaintsItsBackground();
};

void TestPlayerWindow::init()
{
    // brokenScene leaves its URL in the static sources. Empty URLs clear it, and with them layout
    // finds both scenes Ready.
    WZ_Player_qmlpresentation::set_scene_sources({}, {});
}

void TestPlayerWindow::panelState_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("rest");
    QTest::newRow("1000 px, folded") << 1000 << false << 100 << 900;
    QTest::newRow("1000 px, open") << 1000 << true << 350 << 650;
    // With no width to share out, the two sizes are expected to add up to 1250: 350 + 900 open,
    // 100 + 1150 folded.
    QTest::newRow("not shown yet, open") << 0 << true << 350 << 900;
    QTest::newRow("not shown yet, folded") << 0 << false << 100 << 1150;
}

void TestPlayerWindow::panelState()
{
    QFETCH(int, width);
    QFETCH(bool, open);
    QFETCH(int, side);
    QFETCH(int, rest);
    WZ_Player_qmlpresentation window;
    QSplitter *splitter = window.splitter();
    if (width > 0) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(width, 800);
        // A shown window may get its new size only after a round trip to the window system, so the
        // width is polled before the slot reads it.
        QTRY_COMPARE(window.width(), width);
    } else {
        window.resize(0, 800);
        QCOMPARE(window.width(), 0);
        // The hidden splitter spreads the sizes it is given over its own width.
        splitter->resize(side + rest, 800);
    }
    // Called by name through the meta-object, which returns false when no such slot or parameter
    // type exists.
    QVERIFY(QMetaObject::invokeMethod(&window, "onPanelStateChanged", Q_ARG(bool, open)));
    const QList<int> sizes = splitter->sizes();
    // The handle takes its few pixels from the two sides.
    const int slack = splitter->handleWidth() + 1;
    QVERIFY2(qAbs(sizes.value(0) - side) <= slack, qPrintable(QString::number(sizes.value(0))));
    QVERIFY2(qAbs(sizes.value(1) - rest) <= slack, qPrintable(QString::number(sizes.value(1))));
}

void TestPlayerWindow::slotDeclared()
{
    const QMetaObject &meta = WZ_Player_qmlpresentation::staticMetaObject;
    // The compiler doesn't check a slot called by name. indexOfSlot gives -1 once the name or the
    // bool parameter changes, so this line points at the cause directly.
    QVERIFY(meta.indexOfSlot("onPanelStateChanged(bool)") >= 0);
    QVERIFY(Centralwidget_vivezozu::staticMetaObject.className() == QByteArray("Centralwidget_vivezozu"));
}

void TestPlayerWindow::layout()
{
    WZ_Player_qmlpresentation window;
    window.resize(1300, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QQuickWidget *timeline = window.timeline_view();
    QCOMPARE(timeline->status(), QQuickWidget::Ready);
    QCOMPARE(window.side_panel()->status(), QQuickWidget::Ready);
    QTRY_COMPARE(timeline->height(), 250);
    window.resize(1300, 1000);
    QTRY_COMPARE(window.height(), 1000);
    QCOMPARE(timeline->height(), 250);
    // The canvas takes the rest of the video column.
    QTRY_COMPARE(window.canvas()->height() + timeline->height(), window.canvas()->parentWidget()->height());
    QSplitter *splitter = window.splitter();
    QCOMPARE(splitter->count(), 2);
    QVERIFY(!splitter->childrenCollapsible());
    // Handle 1 is the one between the two widgets; Qt keeps handle 0 hidden. Disabled, it can't be
    // dragged, so only the fold changes the split.
    QVERIFY(!splitter->handle(1)->isEnabled());
    QCOMPARE(splitter->widget(0), window.side_panel());
    // The side panel's fold reaches the window.
    QQuickItem *panel = window.side_panel()->rootObject();
    QVERIFY(panel);
    const int before = splitter->sizes().value(0);
    QVERIFY(QMetaObject::invokeMethod(panel, "fold"));
    // Waits until the fold has come through from QML; the next line then holds the width to the
    // folded 100 px of panelState.
    QTRY_VERIFY(splitter->sizes().value(0) < before);
    QVERIFY(qAbs(splitter->sizes().value(0) - 100) <= splitter->handleWidth() + 1);
}

// With no file open the transport bar is disabled and still shows its
// selected rate. Picture: build/screenshots/player_no_file.png.
void TestPlayerWindow::noFileOpen()
{
    WZ_Player_qmlpresentation window;
    window.resize(1600, 900);
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QQuickWidget *timeline = window.timeline_view();
    QCOMPARE(timeline->status(), QQuickWidget::Ready);
    // Searches depth first and returns the first match or null. childItems follows the visual
    // tree, which includes delegates that a search by QObject parent can miss. The lambda captures
    // itself by reference, hence the named std::function.
    const std::function<QQuickItem *(QQuickItem *, const QString &)> find = [&find](QQuickItem *item,
                                                                                   const QString &name) -> QQuickItem * {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = find(child, name))
                return found;
        return nullptr;
    };
    QQuickItem *rate = find(timeline->rootObject(), QStringLiteral("rate1"));
    QVERIFY(rate);
    QVERIFY(!rate->isEnabled());
    QVERIFY(rate->property("isHighlighted").toBool());

    // The spy exists before the update is requested, so the frame can't slip past it.
    QSignalSpy rendered(timeline->quickWindow(), &QQuickWindow::afterRendering);
    timeline->quickWindow()->update();
    QVERIFY(rendered.wait(5000));
    // Paints at once, so the new frame is in the widget before the screen is grabbed.
    timeline->repaint();
    const QString folder = QStringLiteral(LUMORA_TEST_BINARY_DIR) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    // Window id 0 grabs the whole screen, which is why the window was moved to 0, 0.
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QStringLiteral("/player_no_file.png")));
}

void TestPlayerWindow::brokenScene()
{
    // Sends Qt's messages to the log file, which is read back below once the window is gone.
    installMessageHandler();
    QTemporaryDir dir;
    // The space and the # need encoding in a URL; fromLocalFile does that, whereas a # left as it
    // is would start a fragment and cut the path short.
    const QString broken = dir.filePath(QStringLiteral("Broken Timeline #1.qml"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The dangling + is a syntax error, so the whole scene fails to load. An unknown name alone
    // would only warn at run time and leave the status Ready.
    file.write("import QtQuick\nItem {\n  width: 10\n  height: undefinedThing +\n}\n");
    file.close();
    const QUrl url = QUrl::fromLocalFile(broken);
    WZ_Player_qmlpresentation::set_scene_sources(url, {});
    {
        WZ_Player_qmlpresentation window;
        QCOMPARE(window.timeline_view()->status(), QQuickWidget::Error);
        QVERIFY(!window.timeline_view()->rootObject());
        QCOMPARE(window.timeline_view()->height() <= 250, true);
        // A timeline that fails doesn't take the side panel with it.
        QCOMPARE(window.side_panel()->status(), QQuickWidget::Ready);
    }
    qInstallMessageHandler(nullptr);
    QFile log(logFilePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY2(text.contains(QStringLiteral("[QML] Error loading ") + url.toString() + QStringLiteral(" :")),
             qPrintable(text.right(2000)));
}

void TestPlayerWindow::teardownReleasesQueuedPictures()
{
    AVBufferRef *picture = av_buffer_alloc(64 * 48 * 4);
    QVERIFY(picture);
    {
        WZ_Player_qmlpresentation window;
        WZStreamReadAndControl *engine = window.controller()->reader();
        // Two pictures still queued towards the canvas when the window goes.
        for (int i = 0; i < 2; ++i) {
            // Each frame carries its own reference, handed over with release_display_buf; the test
            // doesn't unref it.
            AVBufferRef *held = av_buffer_ref(picture);
            emit engine->set_display_frame(picture->data, 64 * 4, 64, 48, QStringLiteral("20250619093115000"),
                                           QString(), false, i, 25.0, i == 0, held);
            emit engine->release_display_buf(held);
        }
        // Ours plus two held make 3: no event loop has run since the signals, so neither picture
        // has been let go yet.
        QCOMPARE(av_buffer_get_ref_count(picture), 3);
    }
    // Back to our own reference once the window is destroyed. A 2 or 3 here would mean that queued
    // pictures leak with each closed window.
    QCOMPARE(av_buffer_get_ref_count(picture), 1);
    av_buffer_unref(&picture);
}

void TestPlayerWindow::pagePaintsItsBackground()
{
    Centralwidget_vivezozu page;
    // A plain QWidget subclass ignores a style sheet background unless it paints it itself or sets
    // WA_StyledBackground, so this fails if the page loses that.
    page.setStyleSheet(QStringLiteral("background-color:#333333;"));
    page.resize(40, 30);
    QVERIFY(!page.m_player);
    const QImage image = page.grab().toImage();
    // The centre of the 40 × 30 page, away from its edges.
    QCOMPARE(image.pixelColor(20, 15), QColor(0x33, 0x33, 0x33));
}

QTEST_MAIN(TestPlayerWindow)
#include "tst_playerwindow.moc"
