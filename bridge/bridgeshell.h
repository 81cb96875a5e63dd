#pragma once

#include <QUrl>

class DownloadManager;
class PageHost;

// What the page bridge needs of the application shell: the download manager
// and the main windows with their tabs, numbered as the application lists
// them (windows from 0, tabs by their index). The shell installs it at
// start-up; without one the bridge's download and window messages do nothing.
class BridgeShell
{
public:
    virtual ~BridgeShell() = default;

    virtual DownloadManager *download_manager() = 0;
    // A main window exists (the application's current one).
    virtual bool has_main_window() = 0;
    virtual int window_count() = 0;
    virtual bool window_exists(int window) = 0;
    virtual bool is_active_window(int window) = 0;
    virtual int current_tab(int window) = 0;
    virtual int tab_count(int window) = 0;
    // The web view of a tab; null for a tab without one or an index outside.
    virtual PageHost *view_at(int window, int tab) = 0;
    virtual void load_url(int window, int tab, const QUrl &url) = 0;
    virtual void set_current_tab(int window, int tab) = 0;
    // A new tab next to view's (the main window checks the server first).
    virtual void open_in_new_tab(PageHost *view, const QUrl &url, bool is_korvane) = 0;

    // Not owned; null uninstalls.
    static void install(BridgeShell *shell);
    static BridgeShell *instance();
};
