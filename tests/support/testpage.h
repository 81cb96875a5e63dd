#pragma once

#include "canvas.h"
#include "fakepagehost.h"
#include "jsinterface.h"
#include "plugincontroller.h"
#include "videoplugin.h"

#include <QJsonObject>
#include <QTest>

// A page on a test view: its bridge object, the messages the test sends
// through it and the overlays they build. Host: the view (FakePageHost or a
// subclass that names another server).
template <class Host = FakePageHost>
struct TestPage
{
    Host host;
    JsInterface *bridge = new JsInterface(&host);

    void send(const QJsonObject &m) { bridge->mesg(m); }
    PluginController &registry() { return host.registry; }
    Canvas *canvas(int id) const
    {
        VideoPlugin *p = host.registry.get_video_plugin(id);
        return p ? p->get_canvas() : nullptr;
    }

    // Waits for the overlay's first picture: the codec width is then the stream's.
    static bool playing(Canvas *canvas, int codec_width, int timeout_ms = 15000)
    {
        return QTest::qWaitFor([canvas, codec_width] { return canvas && canvas->run_control()->get_codec_width() == codec_width; },
                               timeout_ms);
    }
};
