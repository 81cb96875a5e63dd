#pragma once

#include <QRect>
#include <QString>

class QWidget;

class PluginController;

// What the page bridge needs of the view it serves. The web view implements it
// and is the bridge's parent; the bridge never sees the shell's classes.
class PageHost
{
public:
    // True only while the view shows a page of the server it was opened for.
    virtual bool is_server_page() const = 0;
    virtual PluginController *get_plugin_controller() const = 0;
    virtual QString get_session_id() const = 0;
    virtual QString get_server_proto() const = 0;
    // The host as an address writes it (an IPv6 address between brackets; a
    // bare one is bracketed where an address is built), without port.
    virtual QString get_server_address() const = 0;
    virtual QString get_server_port() const = 0;

    // The widget that parents the view's overlay windows (the view itself).
    virtual QWidget *host_widget() = 0;
    // The screen rectangle the page's overlay left and top count from: the
    // main window holding the view, below the tab bar and the URL toolbar.
    // false when the view is in no tab widget of a main window.
    virtual bool page_origin(QRect *origin) const = 0;
    virtual bool is_window_hidden() const = 0;
    virtual void set_plugins_placed_by_page(bool on) = 0;
    virtual void unload_video_plugin(int id) = 0;
    virtual void remove_all_video_plugins() = 0;

protected:
    ~PageHost() = default;
};
