// WebView: what reaches the main window: new windows and tabs, a direct address,
// and the show event.
#include "webview.h"

#include "mainwindow.h"
#include "tabwidget.h"
#include "webpopupwindow.h"

#include <QDebug>

namespace {

TabWidget *target_tabs(QWidget *tab_widget)
{
    auto *tabs = qobject_cast<TabWidget *>(tab_widget);
    MainWindow *window = tabs ? tabs->get_main_window() : nullptr;
    return window ? window->get_tab_widget() : nullptr;
}

} // namespace

void WebView::openDirectUrlInNewTab(QUrl url, bool is_korvane)
{
    if (TabWidget *tabs = target_tabs(m_tabWidget))
        tabs->openDirectUrlInNewTab(url, is_korvane);
}

void WebView::showEvent(QShowEvent *)
{
    auto *tabs = qobject_cast<TabWidget *>(m_tabWidget);
    MainWindow *window = tabs ? tabs->get_main_window() : nullptr;
    if (window && !window->isMinimized())
        event_window_show();
}

QWebEngineView *WebView::createWindow(QWebEnginePage::WebWindowType type)
{
    qDebug() << "[INFO] Web View :: createWindow :: type" << int(type);
    TabWidget *tabs = target_tabs(m_tabWidget);
    if (!tabs)
        return nullptr;
    switch (type) {
    case QWebEnginePage::WebBrowserWindow:
    case QWebEnginePage::WebDialog: {
        auto *popup = new WebPopupWindow(page()->profile());
        WebView *view = popup->popupView();
        view->set_server_url(m_serverOrigin);
        connect(view, &WebView::devToolsRequested, this, &WebView::devToolsRequested);
        return view;
    }
    case QWebEnginePage::WebBrowserTab: {
        TabOptions options;
        options.need_redirect = true;
        options.session_id = get_session_id();
        options.profile = m_profile;
        options.vpn_domain = m_vpnDomain;
        WebView *view = tabs->webCreateTab(options);
        if (view)
            view->set_server_url(m_serverOrigin);
        return view;
    }
    case QWebEnginePage::WebBrowserBackgroundTab: {
        TabOptions options;
        options.need_redirect = true;
        options.session_id = get_session_id();
        options.from_middle_mouse_button = true;
        WebView *view = tabs->createTab(options);
        if (view)
            view->set_server_url(m_serverOrigin);
        return view;
    }
    default:
        return nullptr;
    }
}
