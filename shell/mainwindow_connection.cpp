// From the start page to server tabs: the least the window needs until the
// connection flow lands.
#include "mainwindow.h"

#include "logger.h"
#include "tabwidget.h"
#include "webview.h"

void MainWindow::connection(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain,
                            bool app_protection)
{
    logLine(QStringLiteral("[INFO] Main Window :: connection :: url server     ") + url_server);
    logLine(QStringLiteral("[INFO] Main Window :: connection :: url connection ") + url_connection);
    logLine(QStringLiteral("[INFO] Main Window :: connection :: app protection  ")
            + QLatin1String(app_protection ? "1" : "0"));
    setBrowser(url_server, url_connection, is_vpn, vpn_domain, false, false);
    m_tabWidget->loginLoadFinished();
}

void MainWindow::connection(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain)
{
    connection(url_server, url_connection, is_vpn, vpn_domain, false);
}

void MainWindow::connection(QString url_server, QString url_connection, bool is_vpn)
{
    connection(url_server, url_connection, is_vpn, QString(), false);
}

void MainWindow::setBrowser(QString _url_server, QString _url_connection, bool is_vpn, QString vpn_domain,
                            bool app_protection, bool from_workspace_restore)
{
    WebView *tab = m_tabWidget->createTab(false, QString(), false, is_vpn, vpn_domain, app_protection);
    // The checked server: the only origin whose pages the tab's bridge answers.
    tab->set_server_url(QUrl(_url_server, QUrl::TolerantMode));
    tab->set_workspace_tab(from_workspace_restore);
    tab->load(QUrl(_url_connection, QUrl::TolerantMode));
    connect(tab, &QWebEngineView::loadFinished, this, &MainWindow::adjustLocation);
}

void MainWindow::setBrowser(QString _url_server, QString _url_connection, bool is_vpn, QString vpn_domain,
                            bool app_protection)
{
    setBrowser(_url_server, _url_connection, is_vpn, vpn_domain, app_protection, false);
}

void MainWindow::setBrowser(QString _url_server, QString _url_connection, bool is_vpn, QString vpn_domain)
{
    setBrowser(_url_server, _url_connection, is_vpn, vpn_domain, false, false);
}

void MainWindow::setBrowser(QString _url_server, QString _url_connection, bool is_vpn)
{
    setBrowser(_url_server, _url_connection, is_vpn, QString(), false, false);
}

void MainWindow::changeLocation() {}
void MainWindow::connect_scanned_ip(QString ip, QString port) { Q_UNUSED(ip); Q_UNUSED(port); }
void MainWindow::open_external_url() {}
void MainWindow::on_webview_session_ready() {}
void MainWindow::check_register_favorite() {}
void MainWindow::check_pin_code(QString pin) { Q_UNUSED(pin); }
void MainWindow::register_manual_favoris() { logText("[INFO] Main Window :: register_manual_favoris"); }
void MainWindow::save_userworkspace() {}
void MainWindow::load_userworkspace() { logText("[INFO] Main Window :: load_userworkspace"); }
void MainWindow::clone_tab() { m_tabWidget->cloneTabinNewWindow(-1); }
void MainWindow::back_tab() { m_tabWidget->previous_page(-1); }
void MainWindow::request_user_json() {}
void MainWindow::register_favorite_from_session(QVariant result) { Q_UNUSED(result); }
