#include "browserapplication.h"
#include "http_singleton.h"
#include "maintoolbar.h"
#include "mainwindow.h"
#include "tabbar.h"
#include "tabwidget.h"

#include <QClipboard>
#include <QDir>
#include <QMouseEvent>
#include <QWebEngineView>
#include <QScreen>
#include <QTest>
#include <QToolButton>

// The first window as the X server shows it: the dark tab strip with the
// start-page tab, the start page and the toolbar in the strip's corner. The
// picture is kept as build/screenshots/mainwindow.png.
namespace {
bool near(QColor actual, QColor expected)
{
    return qAbs(actual.red() - expected.red()) + qAbs(actual.green() - expected.green())
               + qAbs(actual.blue() - expected.blue())
           <= 24;
}
}

class TestShellScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void darkWindowWithToolbarAndStartPage();
    void middleClickPaste_data();
    void middleClickPaste();
};

void TestShellScreenshot::darkWindowWithToolbarAndStartPage()
{
    MainWindow *window = BrowserApplication::instance()->newMainWindow(true);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(1500);
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    QVERIFY(!shot.isNull());
    const QString folder = QStringLiteral(LUMORA_TEST_BINARY_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QVERIFY(shot.save(folder + QStringLiteral("/mainwindow.png")));
    const qreal ratio = shot.devicePixelRatio();
    auto pixel = [&](QPoint point) { return shot.pixelColor(point * ratio); };

    TabWidget *tabs = window->get_tab_widget();
    TabBar *bar = tabs->tab_bar();
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QString());

    // The start page's background (the deployment's colour, beside its lists) and the strip beside the tab.
    const QPoint page = tabs->mapTo(window, QPoint(tabs->width() / 2, tabs->height() - 80));
    const QColor background(Http_singleton::instance()->get_background_color());
    QVERIFY2(near(pixel(page), background), qPrintable(pixel(page).name()));
    const QRect tab = bar->tabRect(0).translated(bar->mapTo(window, QPoint(0, 0)));
    const QPoint strip(tab.right() + 40, tab.center().y());
    QVERIFY2(near(pixel(strip), QColor(QStringLiteral("#333333"))), qPrintable(pixel(strip).name()));
    // The current tab: its own background and the blue line along its top.
    const QPoint line(tab.center().x(), tab.top());
    QVERIFY2(near(pixel(line), QColor(QStringLiteral("#2196F3"))), qPrintable(pixel(line).name()));
    const QPoint inside(tab.left() + 3, tab.center().y());
    QVERIFY2(near(pixel(inside), QColor(QStringLiteral("#454545"))), qPrintable(pixel(inside).name()));

    // The toolbar in the corner, on the strip's colour, with its entries drawn.
    MainToolbar *toolbar = window->get_main_toolbar();
    QVERIFY(toolbar->isVisible());
    QCOMPARE(tabs->cornerWidget(Qt::TopRightCorner), toolbar);
    int drawn = 0;
    for (QAction *action : toolbar->actions()) {
        auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(action));
        if (!button || !button->isVisible())
            continue;
        const QRect area = button->rect().translated(button->mapTo(window, QPoint(0, 0)));
        int light = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            for (int y = area.top(); y <= area.bottom(); ++y)
                light += pixel(QPoint(x, y)).lightness() > 150 ? 1 : 0;
        }
        drawn += light > 4 ? 1 : 0;
    }
    QVERIFY2(drawn >= 4, qPrintable(QString::number(drawn)));
    const QPoint corner = toolbar->mapTo(window, QPoint(1, toolbar->height() / 2));
    QVERIFY2(near(pixel(corner), QColor(QStringLiteral("#333333"))), qPrintable(pixel(corner).name()));
    window->close();
}

void TestShellScreenshot::middleClickPaste_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("opened");

    QTest::newRow("web address") << "http://127.0.0.1:9/page" << "http://127.0.0.1:9/page";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("words") << "deux mots" << "";
}

// A middle click on the strip's own area opens the selection when it is a web
// address, in a new current tab.
void TestShellScreenshot::middleClickPaste()
{
    QFETCH(QString, selection);
    QFETCH(QString, opened);

    if (!QGuiApplication::clipboard()->supportsSelection())
        QSKIP("no selection clipboard on this platform");
    MainWindow *window = BrowserApplication::instance()->newMainWindow(true);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QGuiApplication::clipboard()->setText(selection, QClipboard::Selection);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), selection);
    TabWidget *tabs = window->get_tab_widget();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int before = tabs->count();
    // Above the corner toolbar: the tab widget's own area, level with the strip.
    const QPoint free(tabs->width() - 20, 0);
    QVERIFY(!tabs->childAt(free));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(free), QPointF(tabs->mapToGlobal(free)),
                        Qt::MiddleButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tabs, &release);
    if (opened.isEmpty()) {
        QCOMPARE(tabs->count(), before);
    } else {
        QCOMPARE(tabs->count(), before + 1);
        auto *view = qobject_cast<QWebEngineView *>(tabs->currentWidget());
        QVERIFY(view);
        QTRY_COMPARE(view->url().toString(), opened);
    }
    window->close();
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    TestShellScreenshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shellscreenshot.moc"
