#include <QtTest>
class TestCanvasLifecycle : public QObject { Q_OBJECT };
QTEST_MAIN(TestCanvasLifecycle)
#include "tst_canvaslifecycle.moc"
