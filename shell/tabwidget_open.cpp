// Opening addresses in new tabs and windows: the least the window needs until
// the session-reuse openings land.
#include "tabwidget.h"

#include "logger.h"
#include "webview.h"

void TabWidget::openUrlInNewTab(QUrl url)
{
    logLine(QStringLiteral("[INFO] Tab view :: open Url In New Tab ") + url.toDisplayString());
}

void TabWidget::openCameraFromBandeau(QUrl url, QString key)
{
    Q_UNUSED(key);
    logLine(QStringLiteral("[INFO] Tab view :: open camera from bandeau in new tab ") + url.toDisplayString());
}

void TabWidget::cloneTabinTab(int index) { Q_UNUSED(index); }
void TabWidget::cloneTabinTab() { cloneTabinTab(-1); }
void TabWidget::cloneTabinNewWindow(int index) { Q_UNUSED(index); }
void TabWidget::cloneTabinNewWindow() { cloneTabinNewWindow(-1); }
void TabWidget::openDirectUrlInNewTab(QUrl url, bool is_korvane) { Q_UNUSED(url); Q_UNUSED(is_korvane); }
void TabWidget::openDirectUrlInNewTab(QUrl url) { openDirectUrlInNewTab(url, false); }
void TabWidget::checkConnect(QString serveur, bool isHttps) { Q_UNUSED(serveur); Q_UNUSED(isHttps); }

void TabWidget::connection_test_ok(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain,
                                   bool app_protection)
{
    Q_UNUSED(url_server);
    Q_UNUSED(url_connection);
    Q_UNUSED(is_vpn);
    Q_UNUSED(vpn_domain);
    Q_UNUSED(app_protection);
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
    logLine(QStringLiteral("[WARN] Tab view :: connection test failed :: ") + url_server);
}
