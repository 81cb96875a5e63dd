#pragma once

#include "bridgeshell.h"

class MainWindow;
class TabWidget;

// The shell side of the page bridge: the application's download manager and
// its main windows as BrowserApplication::getWindows lists them.
class ShellBridge : public BridgeShell
{
public:
    DownloadManager *download_manager() override;
    bool has_main_window() override;
    int window_count() override;
    bool window_exists(int window) override;
    bool is_active_window(int window) override;
    int current_tab(int window) override;
    int tab_count(int window) override;
    PageHost *view_at(int window, int tab) override;
    void load_url(int window, int tab, const QUrl &url) override;
    void set_current_tab(int window, int tab) override;
    void open_in_new_tab(PageHost *view, const QUrl &url, bool is_korvane) override;

private:
    static MainWindow *window_at(int window);
    static TabWidget *tabs_of(int window);
};
