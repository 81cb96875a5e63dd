#include "shellbridge.h"

#include "browserapplication.h"
#include "mainwindow.h"
#include "tabwidget.h"
#include "webview.h"

MainWindow *ShellBridge::window_at(int window)
{
    BrowserApplication *application = BrowserApplication::instance();
    if (!application)
        return nullptr;
    const QList<MainWindow *> windows = application->getWindows();
    return window >= 0 && window < windows.size() ? windows.at(window) : nullptr;
}

TabWidget *ShellBridge::tabs_of(int window)
{
    MainWindow *w = window_at(window);
    return w ? w->get_tab_widget() : nullptr;
}

DownloadManager *ShellBridge::download_manager()
{
    return BrowserApplication::getDownloadManager();
}

bool ShellBridge::has_main_window()
{
    // getWindows: getWindow would open a window when there is none.
    BrowserApplication *application = BrowserApplication::instance();
    return application && !application->getWindows().isEmpty();
}

int ShellBridge::window_count()
{
    BrowserApplication *application = BrowserApplication::instance();
    return application ? int(application->getWindows().size()) : 0;
}

bool ShellBridge::window_exists(int window)
{
    return window_at(window) != nullptr;
}

bool ShellBridge::is_active_window(int window)
{
    MainWindow *w = window_at(window);
    return w && w->isActiveWindow();
}

int ShellBridge::current_tab(int window)
{
    TabWidget *tabs = tabs_of(window);
    return tabs ? tabs->currentIndex() : -1;
}

int ShellBridge::tab_count(int window)
{
    TabWidget *tabs = tabs_of(window);
    return tabs ? tabs->count() : 0;
}

PageHost *ShellBridge::view_at(int window, int tab)
{
    TabWidget *tabs = tabs_of(window);
    return tabs ? tabs->view_at(tab) : nullptr;
}

void ShellBridge::load_url(int window, int tab, const QUrl &url)
{
    if (TabWidget *tabs = tabs_of(window)) {
        if (WebView *view = tabs->view_at(tab))
            view->load(url);
    }
}

void ShellBridge::set_current_tab(int window, int tab)
{
    if (TabWidget *tabs = tabs_of(window))
        tabs->setCurrentIndex(tab);
}

void ShellBridge::open_in_new_tab(PageHost *view, const QUrl &url, bool is_korvane)
{
    if (auto *web = dynamic_cast<WebView *>(view))
        web->openDirectUrlInNewTab(url, is_korvane);
}
