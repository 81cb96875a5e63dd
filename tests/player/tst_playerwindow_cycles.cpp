#include "wz_player_qmlpresentation.h"

#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QtTest>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_HEAP_REPLACED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_HEAP_REPLACED 1
#endif
#endif

// The player window opened and closed again and again, as its tab is: the
// heap it leaves behind does not grow with the count. Qt Quick's software
// scene graph (the program's under Xvfb and on machines without usable GL)
// keeps a texture of every picture a view drew unless the window lets it go.
class TestPlayerWindowCycles : public QObject
{
    Q_OBJECT
private slots:
    void heapStaysFlat_data();
    void heapStaysFlat();
};

namespace {
// One open and close; false when a scene did not draw.
bool cycle(bool hidden_first)
{
    auto *window = new WZ_Player_qmlpresentation;
    window->resize(1250, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    for (QQuickWidget *view : {window->timeline_view(), window->side_panel()}) {
        QSignalSpy rendered(view->quickWindow(), &QQuickWindow::afterRendering);
        view->quickWindow()->update();
        if (!rendered.wait(5000))
            return false;
    }
    // A tab that is not the current one is hidden when it closes.
    if (hidden_first)
        window->hide();
    delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}
}

void TestPlayerWindowCycles::heapStaysFlat_data()
{
    QTest::addColumn<bool>("hidden_first");
    QTest::newRow("closed while shown") << false;
    QTest::newRow("closed while hidden") << true;
}

void TestPlayerWindowCycles::heapStaysFlat()
{
    QFETCH(bool, hidden_first);
#ifdef LUMORA_HEAP_REPLACED
    QSKIP("the sanitizer's heap is not the one measured here");
#endif
    // Caches that fill once (types, fonts, pictures) are filled by the first cycles.
    for (int i = 0; i < 3; ++i)
        QVERIFY(cycle(hidden_first));
    {
        WZ_Player_qmlpresentation probe;
        QCOMPARE(probe.timeline_view()->quickWindow()->rendererInterface()->graphicsApi(),
                 QSGRendererInterface::Software);
    }
    constexpr int kCycles = 10;
    const qint64 before = qint64(mallinfo2().uordblks);
    for (int i = 0; i < kCycles; ++i)
        QVERIFY(cycle(hidden_first));
    const qint64 growth = (qint64(mallinfo2().uordblks) - before) / kCycles;
    // Each cycle used to leave some 200 KB of textures; what remains is a few KB.
    QVERIFY2(growth < 40 * 1024, qPrintable(QStringLiteral("%1 bytes a cycle").arg(growth)));
}

QTEST_MAIN(TestPlayerWindowCycles)
#include "tst_playerwindow_cycles.moc"
