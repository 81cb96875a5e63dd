// Opening pages in new tabs and windows inside a session the views already
// hold, and direct addresses after the server check.
#include "tabwidget.h"

#include "dialogplacement.h"
#include "browserapplication.h"
#include "connectiontest.h"
#include "logger.h"
#include "pagetext.h"
#include "mainwindow.h"
#include "sessionredirect.h"
#include "webview.h"
#include "wztheme.h"

#include <QMessageBox>

namespace {
QString serverOf(const WebView *view)
{
    return SessionRedirect::server_of(view->get_server_proto(), view->get_server_address(),
                                      view->get_server_port());
}

QString authorityOf(const QUrl &url)
{
    return url.scheme() + QStringLiteral("://") + url.authority();
}
} // namespace

void TabWidget::openUrlInNewTab(QUrl url)
{
    const int index = currentIndex();
    if (index < 0 || index >= count()) {
        logLine(QStringLiteral("[WARN] Tab view :: invalid current index ") + QString::number(index));
        return;
    }
    logLine(QStringLiteral("[INFO] Tab view :: open Url In New Tab ") + PageText::for_log(url.toString()));
    WebView *current = view_at(index);
    if (!current) {
        logText("[WARN] Tab view :: open Url In New Tab :: current view is not a webview");
        return;
    }
    const QString server = serverOf(current);
    const QString session = current->get_session_id();
    WebView *tab = createTab(false, QString(), false, false, QString(), false);
    logLine(QStringLiteral("[INFO] Tab view :: open Url In New Tab :: url ") + PageText::for_log(url.toString()));
    tab->set_server_url(QUrl(server));
    tab->load(QUrl(SessionRedirect::address(server, session, SessionRedirect::page_of(url))));
}

void TabWidget::openCameraFromBandeau(QUrl url, QString key)
{
    logLine(QStringLiteral("[INFO] Tab view :: open camera from bandeau in new tab ") + url.toString());
    WebView *tab = createTab(false, QString(), false, false, QString(), false);
    tab->set_server_url(url);
    tab->load(QUrl(SessionRedirect::address(authorityOf(url), key, SessionRedirect::page_of(url))));
}

void TabWidget::cloneTabinTab(int index)
{
    logText("[INFO] Tab view :: clone Tab in Tab ");
    if (index == -1)
        index = currentIndex();
    if (index < 0 || index >= count())
        return;
    WebView *source = view_at(index);
    if (!source)
        return;
    const QString server = serverOf(source);
    const QString session = source->get_session_id();
    const QUrl address = source->url();
    WebView *tab = createTab(false, QString(), false, false, QString(), false);
    logLine(QStringLiteral("[INFO] Tab view :: cloneTabinTab :: view->url() ") + PageText::for_log(address.toString()));
    tab->set_server_url(QUrl(server));
    tab->load(QUrl(SessionRedirect::address(server, session, SessionRedirect::page_of(address))));
}

void TabWidget::cloneTabinTab()
{
    cloneTabinTab(-1);
}

void TabWidget::cloneTabinNewWindow(int index)
{
    logText("[INFO] Tab view :: clone tab in new window ");
    if (index == -1)
        index = currentIndex();
    if (index < 0 || index >= count())
        return;
    WebView *source = view_at(index);
    if (!source)
        return;
    const QString server = serverOf(source);
    const QString address = SessionRedirect::address(server, source->get_session_id(),
                                                     SessionRedirect::page_of(source->url()));

    BrowserApplication *application = BrowserApplication::instance();
    MainWindow *active = application->getWindow();
    const bool maximized = active && active->isMaximized();
    const QRect geometry = active ? active->geometry() : QRect();

    MainWindow *window = application->newMainWindow(false);
    window->setConnection(false);
    if (!geometry.isNull() && geometry.isValid()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
        if (maximized)
            window->setGeometry(geometry.x(), geometry.y(), int(geometry.width() * 0.9),
                                int(geometry.height() * 0.9));
        else
            window->setGeometry(geometry);
    }
    window->show();
    window->setBrowser(server, address, false, QString(), false, false);
}

void TabWidget::cloneTabinNewWindow()
{
    cloneTabinNewWindow(-1);
}

void TabWidget::openDirectUrlInNewTab(QUrl url, bool is_korvane)
{
    const int index = currentIndex();
    if (index < 0 || index >= count())
        return;
    logLine(QStringLiteral("[INFO] Tab view :: open direct Url In New Tab ") + PageText::for_log(url.toString()));
    const QString server = authorityOf(url);
    if (is_korvane) {
        logLine(QStringLiteral("[INFO] Tab view :: checkConnect url :: ") + PageText::for_log(server));
        m_connectionTest->setUrls(server, url.toString());
        m_connectionTest->set_use_ca_certificate(false);
        checkConnect(server, url.scheme().contains(QLatin1String("https")));
        return;
    }
    connection_test_ok(server, url.toString(), false, QString(), false);
}

void TabWidget::openDirectUrlInNewTab(QUrl url)
{
    openDirectUrlInNewTab(url, false);
}

void TabWidget::checkConnect(QString serveur, bool isHttps)
{
    Q_UNUSED(isHttps);
    m_connectionTest->urlExists(serveur, ConnectionTest::primaryPath(), -1, true);
}

void TabWidget::connection_test_ok(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain,
                                   bool app_protection)
{
    Q_UNUSED(url_server);
    Q_UNUSED(vpn_domain);
    Q_UNUSED(app_protection);
    const int index = currentIndex();
    if (index < 0 || index >= count() || !view_at(index))
        return;
    WebView *tab = webCreateDirectTab(false, QString(), is_vpn);
    tab->set_server_url(QUrl(url_connection));
    tab->load(QUrl(url_connection));
}

void TabWidget::connection_test_ok(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain)
{
    connection_test_ok(url_server, url_connection, is_vpn, vpn_domain, false);
}

void TabWidget::connection_test_ok(QString url_server, QString url_connection, bool is_vpn)
{
    connection_test_ok(url_server, url_connection, is_vpn, QString(), false);
}

void TabWidget::connection_test_failed(QString url_server, QString url_connection, bool is_vpn)
{
    Q_UNUSED(url_connection);
    Q_UNUSED(is_vpn);
    QMessageBox box;
    box.setStyleSheet(WzTheme::dialogStyleSheet());
    box.setText(QStringLiteral("Erreur"));
    box.setInformativeText(QStringLiteral("Echec de connexion ") + url_server);
    box.setIcon(QMessageBox::Critical);
    DialogPlacement::over_main_window(&box);
    box.exec();
}
