// The bridge's handlers of the overlay messages: load, unload, hide, show,
// snapshot, video control, PTZ control and the page's own placement.
#include "jsinterface.h"

#include "canvas.h"
#include "jsonparser.h"
#include "logger.h"
#include "pagehost.h"
#include "pageinput.h"
#include "plugincontroller.h"
#include "videoplugin.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

QString JsInterface::rewrite_starttime(const QString &url, const QString &reload_timestamp)
{
    if (!url.contains(QLatin1String("playback")) || reload_timestamp.isEmpty())
        return QString();
    const QStringList parts = url.split(QLatin1Char('&'), Qt::KeepEmptyParts);
    QString start_part;
    for (const QString &part : parts) {
        if (part.contains(QLatin1String("starttime")))
            start_part = part;
    }
    if (start_part.isEmpty())
        return QString();
    const QString when = QDateTime::fromString(reload_timestamp, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                             .toString(QStringLiteral("yyyyMMddHHmmss"));
    if (when.isEmpty())
        return QString();
    QString rewritten = url;
    rewritten.replace(start_part, QStringLiteral("starttime=") + when, Qt::CaseSensitive);
    return rewritten;
}

void JsInterface::overlay_load(const QJsonObject &m)
{
    JSONparser parser(nullptr);
    VideoPlugin *plugin = parser.create_video_plugin(m, m_view->get_session_id());
    if (!plugin)
        return;
    PluginController *registry = m_view->get_plugin_controller();
    const int id = plugin->get_video_id();
    if (registry->has_video_plugin(id))
        m_view->unload_video_plugin(id);
    if (id == 666)
        registry->set_reload_timestamp(QString());
    connect(plugin, &VideoPlugin::send_mesg, this, &JsInterface::recv_mesg_from_cpp);
    connect(plugin, &VideoPlugin::send_hide_all_plugins, this, &JsInterface::hide_all_plugins);
    connect(plugin, &VideoPlugin::send_show_all_plugins, this, &JsInterface::show_all_plugins);
    const QString reload = registry->get_reload_timestamp();
    logLine(QStringLiteral("[INFO] JSInterface :: video_overlay_load :: is reload timestamp exist : ") + reload);
    logLine(QStringLiteral("[INFO] JSInterface :: video_overlay_load :: plugin url : ")
            + PageInput::log_text(plugin->get_url()));
    const QString rewritten = rewrite_starttime(plugin->get_url(), reload);
    if (!rewritten.isEmpty()) {
        logLine(QStringLiteral("[INFO] JSInterface :: video_overlay_load :: plugin set new url : ")
                + PageInput::log_text(rewritten));
        plugin->set_url(rewritten);
    }
    QRect origin;
    if (!m_view->page_origin(&origin)) {
        // Nothing refers to an overlay that cannot be placed.
        logText("[WARN] JSInterface :: video_overlay_load :: no page origin, plugin deleted");
        delete plugin;
        return;
    }
    if (!plugin->create_and_set_display(m_view->host_widget(), origin, false)) {
        logText("[ERROR] JSInterface :: video_overlay_load :: overlay refused, plugin deleted");
        delete plugin;
        return;
    }
    if (m_view->is_window_hidden())
        logText("[INFO] JSInterface :: video_overlay_load :: parent not visible, do not show plugin");
    else
        plugin->show_display();
    registry->add_video_plugin(id, plugin);
}

void JsInterface::overlay_unload_hide_show(int kind, const QJsonObject &m)
{
    JSONparser parser(nullptr);
    const int id = parser.get_overlay_video_id(m);
    PluginController *registry = m_view->get_plugin_controller();
    if (id >= 0) {
        if (kind == 1) {
            m_view->unload_video_plugin(id);
        } else if (VideoPlugin *p = registry->get_video_plugin(id)) {
            if (kind == 2)
                p->hide_display();
            else
                p->show_display();
        }
    } else if (id == -1) {
        if (kind == 1)
            m_view->remove_all_video_plugins();
        else if (kind == 2)
            registry->hide_all_plugins();
        else
            registry->show_all_plugins();
    }
}

void JsInterface::overlay_snapshot(const QJsonObject &m)
{
    logText("[INFO] JSInterface :: type video_overlay_snapshot");
    JSONparser parser(nullptr);
    const QString type = parser.get_snapshot_type(m);
    const int id = parser.get_snapshot_video_id(m);
    const QString upload = parser.get_snapshot_upload_uri(m);
    logLine(QStringLiteral("[INFO] JSInterface :: type video_overlay_snapshot : ") + PageInput::log_text(type)
            + QStringLiteral(" // video_id ") + QString::number(id) + QStringLiteral(" // upload uri : ")
            + PageInput::log_text(upload));
    VideoPlugin *plugin = m_view->get_plugin_controller()->get_video_plugin(id);
    if (!plugin) {
        logText("[ERROR] JSInterface :: snapshot :: plugin not found");
        return;
    }
    const QString address = PageInput::server_url(server_base(), upload);
    if (address.isEmpty()) {
        logText("[ERROR] JSInterface :: snapshot :: upload uri refused");
        return;
    }
    // The upload goes to the page's server, which need not be the stream's.
    if (plugin->get_canvas())
        plugin->get_canvas()->set_page_server(server_base());
    if (type == QLatin1String("full"))
        plugin->request_snapshot_full(m_view->get_session_id(), address);
    else
        plugin->request_snapshot(m_view->get_session_id(), address);
}

void JsInterface::video_control(const QJsonObject &m)
{
    logText("[INFO] JSInterface :: video_control");
    const QString control = JSONparser::read_text(m, QStringLiteral("control"));
    const int id = JSONparser::read_int(m, QStringLiteral("video_id"), -1);
    VideoPlugin *plugin = m_view->get_plugin_controller()->get_video_plugin(id);
    if (!plugin) {
        logLine(QStringLiteral("[WARN] JSInterface :: video control :: id not found :: ") + QString::number(id));
        return;
    }
    Canvas *canvas = plugin->get_canvas();
    if (!canvas || control.isEmpty())
        return;
    // The pages send "play" to pause and "pause" to resume.
    if (control == QLatin1String("play"))
        canvas->run_control()->setPause();
    else if (control == QLatin1String("pause"))
        canvas->run_control()->setStart();
}

void JsInterface::ptz_control(const QJsonObject &m)
{
    logText("[INFO] JSInterface :: ptz_control");
    const QString ptz = JSONparser::read_text(m, QStringLiteral("ptz"));
    const QString type = JSONparser::read_text(m, QStringLiteral("type"));
    const QString action = JSONparser::read_text(m, QStringLiteral("action"));
    const QString sensibility = JSONparser::read_text(m, QStringLiteral("sensibility"));
    const int plugin_id = JSONparser::read_int(m, QStringLiteral("plugin_id"), -1);
    PluginController *registry = m_view->get_plugin_controller();
    if (registry->is_empty())
        return;
    VideoPlugin *target = plugin_id == -1 ? registry->first_video_plugin()
                                          : registry->get_video_plugin(plugin_id);
    Canvas *canvas = target ? target->get_canvas() : nullptr;
    if (!canvas)
        return;
    if (!type.isEmpty() && !ptz.isEmpty()) {
        if (canvas->ptz_control()->native_ptz_usable())
            canvas->ptz_control()->pluginptz(ptz, type, sensibility);
        else
            logText("[INFO] JSInterface :: ptz_control :: no PTZ in this view");
    }
    if (action == QLatin1String("update"))
        canvas->set_ptz_speed(JSONparser::read_real(m, QStringLiteral("ptz_pantilt_speed"), 1.0),
                              JSONparser::read_real(m, QStringLiteral("ptz_zoom_speed"), 0.5));
}

void JsInterface::plugins_position(const QJsonObject &m)
{
    m_view->set_plugins_placed_by_page(true);
    logText("[INFO] JSInterface :: MESG value (jsonobject) :: video_plugins_position");
    const QString head = QStringLiteral("[INFO] JSInterface :: MESG value (jsonobject) :: video_plugins_position :: ");
    PluginController *registry = m_view->get_plugin_controller();
    const QJsonArray list = JSONparser::read_array(m, QStringLiteral("video_plugins"));
    // A page may send any number of entries: the first ones are logged, the
    // rest only counted, so that one message cannot flood the log. The page
    // origin is the same for all of them (asking the shell for it logs).
    QRect origin;
    const bool has_origin = !list.isEmpty() && m_view->page_origin(&origin);
    const QSize desktop = VideoPlugin::desktop_size();
    qsizetype index = 0, placed = 0, refused = 0;
    for (const QJsonValue &v : list) {
        const bool logged = index++ < logged_positions;
        const QJsonObject o = v.toObject();
        const int id = JSONparser::read_int(o, QStringLiteral("id"), -1);
        const double height = JSONparser::read_real(o, QStringLiteral("height"), -1);
        const double width = JSONparser::read_real(o, QStringLiteral("width"), -1);
        const double left = JSONparser::read_real(o, QStringLiteral("left"), -1);
        const double top = JSONparser::read_real(o, QStringLiteral("top"), -1);
        const QString four = logged ? g6(top) + QLatin1Char('x') + g6(left) + QStringLiteral(" - ") + g6(width)
                                          + QLatin1Char('x') + g6(height)
                                    : QString();
        if (logged)
            logLine(head + QString::number(id) + QStringLiteral(" : ") + four);
        if (!has_origin)
            continue;
        QRect rect;
        if (!PageInput::page_rect(origin, left, top, width, height, desktop, &rect)) {
            ++refused;
            if (logged)
                logLine(head + QStringLiteral("plugin ") + QString::number(id) + QStringLiteral(" : geometry refused"));
            continue;
        }
        VideoPlugin *plugin = registry->is_empty() ? nullptr : registry->get_video_plugin(id);
        const OverlayGeometry window = plugin ? plugin->geometry() : OverlayGeometry();
        if (!window.has_window())
            continue;
        ++placed;
        if (logged)
            logLine(head + QStringLiteral("plugin ") + QString::number(id) + QStringLiteral(" : set geometry  ")
                    + four);
        window.place(rect);
        if (!m_view->is_window_hidden() && !window.is_visible())
            window.show_raised();
    }
    if (index > logged_positions)
        logLine(head + QStringLiteral("%1 entries, %2 placed, %3 refused, %4 not logged")
                           .arg(index)
                           .arg(placed)
                           .arg(refused)
                           .arg(index - logged_positions));
}
