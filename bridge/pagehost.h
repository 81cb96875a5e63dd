#pragma once

#include <QString>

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
    virtual QString get_server_address() const = 0;
    virtual QString get_server_port() const = 0;

protected:
    ~PageHost() = default;
};
