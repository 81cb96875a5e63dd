/*
 * Stands in for the page view when the bridge is tested: a test sets the public fields, the
 * overrides answer from them, and calls that change plugins or placement leave their trace there.
 * Unloading both records the call and acts on the registry this object owns.
 */
#pragma once

#include "pagehost.h"
#include "plugincontroller.h"

#include <QList>
#include <QRect>
#include <QWidget>

// A view for the bridge: a widget with a registry, a page origin the test
// sets, and a record of the view calls the handlers make.
class FakePageHost : public QWidget, public PageHost
{
public:
    bool server_page = true;
    bool has_origin = true;
    QRect origin{100, 50, 800, 600};
    bool hidden = false;
    bool placed_by_page = false;
    // Ids in call order, with -1 for a call to remove them all: unloading 3 and then all gives {3,
    // -1}.
    QList<int> unloaded;
    PluginController registry;

    bool is_server_page() const override { return server_page; }
    PluginController *get_plugin_controller() const override
    {
        // The accessor is const but hands out a mutable registry, hence the cast; the pointer
        // lasts as long as this object.
        return const_cast<PluginController *>(&registry);
    }
    QString get_session_id() const override { return QStringLiteral("S3551ONKEY0123"); }
    QString get_server_proto() const override { return QStringLiteral("https"); }
    QString get_server_address() const override { return QStringLiteral("127.0.0.1"); }
    QString get_server_port() const override { return QStringLiteral("8443"); }
    QWidget *host_widget() override { return this; }
    bool page_origin(QRect *out) const override
    {
        // Without an origin, out keeps what the caller had in it.
        if (has_origin)
            *out = origin;
        return has_origin;
    }
    bool is_window_hidden() const override { return hidden; }
    void set_plugins_placed_by_page(bool on) override { placed_by_page = on; }
    void unload_video_plugin(int id) override
    {
        unloaded.append(id);
        registry.destroy_video_plugin(id);
    }
    void remove_all_video_plugins() override
    {
        unloaded.append(-1);
        registry.destroy_all_video_plugins();
    }
};
