/*
 * Stands in for the application's shell, so bridge code can look up windows, tabs and views that a
 * test simply lists in fields. The constructor installs the object as the shell and routes
 * download entries into calls; the destructor undoes both, so keep one instance alive at a time.
 * Operations do not touch real windows: they append a line to actions for the test to compare.
 */
#pragma once

#include "bridgeshell.h"
#include "downloadmanager.h"
#include "recordingdownloads.h"
#include "../support/fakepagehost.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariantList>

// A view whose server and session the test chooses.
class SessionHost : public FakePageHost
{
public:
    QString session = QStringLiteral("S3551ONKEY0123");
    QString proto = QStringLiteral("https");
    QString address = QStringLiteral("127.0.0.1");
    QString port = QStringLiteral("8443");

    QString get_session_id() const override { return session; }
    QString get_server_proto() const override { return proto; }
    QString get_server_address() const override { return address; }
    QString get_server_port() const override { return port; }
};

// The shell as the bridge sees it: windows of tabs (a null view is a tab
// without a web view), the download manager whose entry points land in
// calls, and a line per window operation in actions.
class FakeBridgeShell : public BridgeShell
{
public:
    struct Window
    {
        // A false value models a closed window that still holds its index.
        bool exists = true;
        bool active = false;
        int current = 0;
        QList<PageHost *> tabs;
    };
    QList<Window> windows;
    bool main_window = true;
    DownloadManager manager;
    QList<QPair<QString, QVariantList>> calls;
    QStringList actions;

    FakeBridgeShell()
    {
        RecordingDownloads::set_entry_sink([this](const QString &entry, const QVariantList &arguments) {
            calls.append({entry, arguments});
            return true;
        });
        install(this);
    }
    ~FakeBridgeShell() override
    {
        // Runs before the members are destroyed, so the sink never writes into a dead calls list.
        install(nullptr);
        RecordingDownloads::set_entry_sink({});
    }

    DownloadManager *download_manager() override { return &manager; }
    bool has_main_window() override { return main_window; }
    int window_count() override { return int(windows.size()); }
    // The window index is not checked here or in the methods below; it must be under
    // window_count().
    bool window_exists(int w) override { return windows.at(w).exists; }
    bool is_active_window(int w) override { return windows.at(w).active; }
    int current_tab(int w) override { return windows.at(w).current; }
    int tab_count(int w) override { return int(windows.at(w).tabs.size()); }
    PageHost *view_at(int w, int t) override
    {
        const QList<PageHost *> &tabs = windows.at(w).tabs;
        // An index out of range gives null, the same answer as a tab without a web view.
        return t >= 0 && t < tabs.size() ? tabs.at(t) : nullptr;
    }
    void load_url(int w, int t, const QUrl &url) override
    {
        actions << QStringLiteral("load %1 %2 %3").arg(w).arg(t).arg(url.toString());
    }
    void set_current_tab(int w, int t) override
    {
        actions << QStringLiteral("current %1 %2").arg(w).arg(t);
        // Changes the fake as well, so a later current_tab() sees the switch.
        windows[w].current = t;
    }
    void open_in_new_tab(PageHost *, const QUrl &url, bool is_korvane) override
    {
        // Adds no tab: tab_count() stays as it was.
        actions << QStringLiteral("new tab %1 %2").arg(url.toString()).arg(is_korvane ? "korvane" : "other");
    }
};
