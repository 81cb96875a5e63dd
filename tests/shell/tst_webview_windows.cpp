// A server tab of a main window whose page opens a tab and a popup window.
#include "../support/logcapture.h"
#include "browserapplication.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "mainwindow.h"
#include "simwebpages.h"
#include "tabwidget.h"
#include "testwebcertificateprompter.h"
#include "webpopupwindow.h"
#include "webview.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestWebViewWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pageOpensTabAndPopup();
    void eachTabItsOwnProgress();

private:
    QVariant eval(WebView *view, const QString &script);

    KorvaneSim m_sim;
    std::unique_ptr<SimWebPages> m_pages;
    TestWebCertificatePrompter m_prompter;
};

void TestWebViewWindows::initTestCase()
{
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    m_pages = std::make_unique<SimWebPages>(m_sim);
}

QVariant TestWebViewWindows::eval(WebView *view, const QString &script)
{
    // The answer may come after the wait gave up: it lands in shared state, never on this frame.
    auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    view->page()->runJavaScript(script, 0, [answer](const QVariant &r) {
        answer->second = r;
        answer->first = true;
    });
    for (int i = 0; i < 400 && !answer->first; ++i)
        QTest::qWait(25);
    return answer->second;
}

void TestWebViewWindows::pageOpensTabAndPopup()
{
    LogCapture log;
    auto *window = new MainWindow();
    window->show();
    TabWidget *tabs = window->get_tab_widget();
    const int before = tabs->count();
    const QString server = m_sim.httpsUrl().toString();
    window->connection(server, m_sim.httpsUrl(QStringLiteral("/index.php")).toString(), true,
                       QStringLiteral("site.vpn.example"));
    QTRY_COMPARE(tabs->count(), before + 1);
    auto *first = qobject_cast<WebView *>(tabs->widget(tabs->count() - 1));
    QVERIFY(first);
    QTRY_VERIFY_WITH_TIMEOUT(!first->get_session_id().isEmpty(), 20000);
    // The tab is bound to the checked server: its page reaches the bridge.
    QVERIFY(WebView::same_origin(first->get_server_url(), QUrl(server)));
    QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("page ready /index.php")), 10000);

    // A new tab asked by the page: same session, server and VPN domain.
    eval(first, QStringLiteral("window.open('/main.php?via=tab', '_blank'); true"));
    QTRY_COMPARE_WITH_TIMEOUT(tabs->count(), before + 2, 10000);
    auto *opened = qobject_cast<WebView *>(tabs->widget(tabs->count() - 1));
    QVERIFY(opened);
    QCOMPARE(opened->get_vpn_domain(), QStringLiteral("site.vpn.example"));
    QCOMPARE(opened->get_profile(), first->get_profile());
    QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("page ready /main.php")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(opened->get_session_id(), first->get_session_id(), 10000);

    // A popup: a window of its own, bound to the same server, gone when its page closes it.
    eval(first, QStringLiteral("window.open('/main.php?via=popup', 'pop', 'width=320,height=240'); true"));
    QPointer<WebPopupWindow> popup;
    QTRY_VERIFY_WITH_TIMEOUT([&]() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<WebPopupWindow *>(w))
                popup = p;
        return !popup.isNull();
    }(), 10000);
    QVERIFY(WebView::same_origin(popup->popupView()->get_server_url(), QUrl(server)));
    QTRY_COMPARE_WITH_TIMEOUT(popup->popupView()->url().query(), QStringLiteral("via=popup"), 10000);
    eval(popup->popupView(), QStringLiteral("window.close(); true"));
    QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 10000);

    delete window;
}

void TestWebViewWindows::eachTabItsOwnProgress()
{
    MainWindow window;
    TabWidget *tabs = window.get_tab_widget();
    WebView *loading = tabs->createBackgroundTab(TabOptions());
    WebView *done = tabs->createBackgroundTab(TabOptions());
    // Wired as the window wires its server tabs.
    for (WebView *view : {loading, done}) {
        connect(view, &QWebEngineView::loadProgress, tabs, &TabWidget::view_setProgress);
        connect(view, &QWebEngineView::loadFinished, tabs, &TabWidget::view_finishLoading);
    }
    emit loading->loadProgress(30);
    emit done->loadProgress(70);
    emit done->loadFinished(true);
    QVERIFY(tabs->tabText(tabs->indexOf(loading)).endsWith(QStringLiteral(" (30%)")));
    QVERIFY(!tabs->tabText(tabs->indexOf(done)).contains(QLatin1Char('%')));
    // Adjusting a tab again keeps its own figure, whatever another tab reported last.
    tabs->view_adjustTitle(tabs->indexOf(loading));
    QVERIFY(tabs->tabText(tabs->indexOf(loading)).endsWith(QStringLiteral(" (30%)")));
    emit loading->loadProgress(45);
    tabs->view_adjustTitle(tabs->indexOf(done));
    QVERIFY(!tabs->tabText(tabs->indexOf(done)).contains(QLatin1Char('%')));
    // A page title is shown as it is, whatever it holds.
    loading->setHtml(QStringLiteral("<title>Remise 50%2</title>"));
    QTRY_COMPARE_WITH_TIMEOUT(loading->title(), QStringLiteral("Remise 50%2"), 10000);
    emit loading->loadProgress(30);
    QCOMPARE(tabs->tabText(tabs->indexOf(loading)), QStringLiteral("Remise 50%2 (30%)"));
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    TestWebViewWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webview_windows.moc"
