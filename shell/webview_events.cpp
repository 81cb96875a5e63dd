// WebView: the main window's moves, resizes, activation and visibility, relayed
// to the page's native overlays.
#include "webview.h"

#include "audiostream.h"
#include "canvas.h"
#include "logger.h"
#include "plugincontroller.h"
#include "videoplugin.h"

#include <QPointer>
#include <QTimer>

namespace {

// Walks the plugin ids on the main window's events and shows, hides, shifts or unloads the canvas
// of each plugin, then tells the page through a "move" or "resize" script message. The helper
// below gives null both for a missing plugin and for one without a canvas, so callers need one
// test. Two flags link the handlers: m_windowHidden records the last hide or show, and
// m_needReload, once a resize has set it, makes a hide unload the plugins instead of pausing them
// and makes the next activation or show reload the page.
Canvas *canvas_of(VideoPlugin *plugin)
{
    return plugin ? plugin->get_display() : nullptr;
}

} // namespace

void WebView::event_window_deactivate()
{
    logText("[INFO] WebView :: event window deactivate");
}

// Brings the canvases back above the page when the window becomes active again, unless a reload is
// due or a plugin is fullscreen.
void WebView::event_window_activate()
{
    logLine(QStringLiteral("[INFO] WebView :: event window activate :: need reload :: ")
            + QString::number(m_needReload ? 1 : 0));
    const QList<int> ids = m_pluginController->get_video_plugin_ids();
    for (int id : ids) {
        VideoPlugin *p = m_pluginController->get_video_plugin(id);
        if (Canvas *c = canvas_of(p)) {
            logLine(QStringLiteral("[INFO] WebView :: event window activate :: plugin %1 :: %2x%3")
                        .arg(id)
                        .arg(c->x())
                        .arg(c->y()));
        }
    }
    if (m_needReload) {
        reload();
        return;
    }
    // Raising the other canvases could cover the fullscreen one, so none is touched.
    if (m_pluginController->has_fullscreen_plugin())
        return;
    for (int id : ids) {
        VideoPlugin *p = m_pluginController->get_video_plugin(id);
        if (canvas_of(p)) {
            p->geometry().show_raised();
        } else {
            logText("[WARN] WebView :: plugin is null");
        }
    }
}

// Also called by event_window_resize and hideEvent, not just for a hidden main window. With
// m_needReload set the plugins are unloaded for good, since the coming reload starts the page
// afresh; otherwise they are only hidden and paused, for event_window_show to bring back.
void WebView::event_window_hide()
{
    logLine(QStringLiteral("[INFO] WebView :: event window hide :: need reload :: ")
            + QString::number(m_needReload ? 1 : 0));
    m_windowHidden = true;
    for (int id : m_pluginController->get_video_plugin_ids()) {
        if (m_needReload) {
            unload_video_plugin(id);
        } else if (Canvas *c = canvas_of(m_pluginController->get_video_plugin(id))) {
            c->hideAndPause(true);
        } else {
            logText("[WARN] WebView :: event_window_hide :: plugin is null");
        }
    }
    AudioStream *audio = m_pluginController->audio_stream;
    // Sound stops with the window unless its address contains "playback"; a stream with an empty
    // address stops too.
    if (audio && audio->isRunning()) {
        const QString audio_url = audio->get_url();
        if (audio_url.isEmpty() || !audio_url.contains(QLatin1String("playback")))
            audio->stop_stream();
    }
}

void WebView::event_window_show()
{
    logText("[INFO] Web View :: event window show");
    m_windowHidden = false;
    // The reload takes the place of the whole restore below, audio restart included.
    if (m_needReload) {
        reload();
        return;
    }
    for (int id : m_pluginController->get_video_plugin_ids()) {
        VideoPlugin *p = m_pluginController->get_video_plugin(id);
        if (Canvas *c = canvas_of(p)) {
            logLine(QStringLiteral("[INFO] WebView ::  event window show :: send JS to ") + QString::number(id));
            p->wzsendmove_javascript(QStringLiteral("move"));
            c->setVisible(true);
        }
    }
    AudioStream *audio = m_pluginController->audio_stream;
    if (audio && !audio->isRunning())
        audio->start();
}

// Shifts each canvas by the distance the window moved: from (100,80) to (130,70) the delta is
// (30,-10), so a canvas at (400,300) goes to (430,290). When the page places its plugins itself,
// positions are left to it and no message is sent, but the canvases are still shown again.
void WebView::event_window_move(QPoint old_pos, QPoint new_pos)
{
    const QPoint delta = new_pos - old_pos;
    VideoPlugin *moved = nullptr;
    for (int id : m_pluginController->get_video_plugin_ids()) {
        VideoPlugin *p = m_pluginController->get_video_plugin(id);
        Canvas *c = canvas_of(p);
        if (!c)
            continue;
        if (!m_pluginsPlacedByPage) {
            p->move_display(c->x() + delta.x(), c->y() + delta.y());
            moved = p;
        }
        c->hideAndPause(false);
    }
    if (moved)
        moved->wzsendmove_javascript(QStringLiteral("move"));
}

// Sends one message through the last plugin that has a canvas, however many there are, so the page
// is not told once per plugin at the end of a drag.
void WebView::send_aggregated(const char *step, const QString &event_type)
{
    const QString name = QLatin1String(step);
    logLine(QStringLiteral("[INFO] WebView :: ") + name);
    logLine(QStringLiteral("[INFO] WebView :: ") + name + QStringLiteral(" :: plugin count ")
            + QString::number(m_pluginController->video_plugin_count()));
    VideoPlugin *last = nullptr;
    for (int id : m_pluginController->get_video_plugin_ids()) {
        VideoPlugin *p = m_pluginController->get_video_plugin(id);
        if (canvas_of(p))
            last = p;
    }
    if (last) {
        logLine(QStringLiteral("[INFO] WebView :: ") + name + QStringLiteral(" :: send JS (aggregated)"));
        last->wzsendmove_javascript(event_type);
    }
}

void WebView::event_window_move_finished()
{
    send_aggregated("event_window_move_finished", QStringLiteral("move"));
}

void WebView::event_window_resize_finished()
{
    send_aggregated("event_window_resize_finished", QStringLiteral("resize"));
}

void WebView::event_window_resize(QResizeEvent *)
{
    VideoPlugin *remembered = nullptr;
    bool canvas_seen = false;
    QList<Canvas *> canvases;
    for (int id : m_pluginController->get_video_plugin_ids()) {
        VideoPlugin *p = m_pluginController->get_video_plugin(id);
        Canvas *c = canvas_of(p);
        if (!c)
            continue;
        if (!m_pluginsPlacedByPage)
            remembered = p;
        // The last canvas visited decides the timestamp; its key frame time is preferred and its
        // plain timestamp is the fallback.
        const QString key_frame = c->status().get_keyframe_timestamp();
        m_reloadTimestamp = key_frame.isEmpty() ? c->status().get_timestamp() : key_frame;
        canvas_seen = true;
        canvases.append(c);
    }
    if (remembered)
        remembered->wzsendmove_javascript(QStringLiteral("resize"));
    if (!canvas_seen)
        return;
    if (is_page_auto_reload() && !m_needReload) {
        logLine(QStringLiteral("[INFO] Web View :: event window resize :: set force reload & timestamp ")
                + m_reloadTimestamp);
        m_pluginController->set_reload_timestamp(m_reloadTimestamp);
        // Must be set before event_window_hide, which reads it to choose unloading over pausing.
        // The canvases collected above are not used after that call.
        m_needReload = true;
        event_window_hide();
        // event_window_hide marked the window hidden, but it was only resized and is still on
        // screen.
        m_windowHidden = false;
        return;
    }
    // A reload is already pending here, so later resizes of the same drag change nothing more.
    if (is_page_auto_reload())
        return;
    for (Canvas *c : std::as_const(canvases))
        c->hideAndPause(false);
}

void WebView::event_window_url_show(bool, int)
{
    for (int id : m_pluginController->get_video_plugin_ids()) {
        Canvas *c = canvas_of(m_pluginController->get_video_plugin(id));
        if (!c) {
            logText("[WARN] WebView :: event_window_url_show :: plugin is null");
            continue;
        }
        if (m_windowHidden)
            continue;
        c->hideAndPause(true);
        // The plugin is looked up again by id, because it may have been unloaded during the 250
        // ms. With the view as context, the timer does not fire once the view is destroyed.
        QTimer::singleShot(250, this, [this, id]() {
            VideoPlugin *p = m_pluginController->get_video_plugin(id);
            if (Canvas *again = canvas_of(p)) {
                p->wzsendmove_javascript(QStringLiteral("move"));
                again->hideAndPause(false);
            }
        });
    }
}

// Hiding the view itself, as when another tab comes forward, takes the same path as hiding the
// window.
void WebView::hideEvent(QHideEvent *)
{
    event_window_hide();
}
