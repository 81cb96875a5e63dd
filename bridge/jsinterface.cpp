#include "jsinterface.h"

#include "jsonparser.h"
#include "logger.h"
#include "pagehost.h"
#include "plugincontroller.h"

namespace {

// The page-to-native kinds, in dispatch order.
const char *const kMessageTypes[] = {
    "video_overlay_load", "video_overlay_unload", "video_overlay_hide", "video_overlay_show",
    "video_overlay_snapshot", "raw_video_download", "archive_download", "wzdata_direct_download",
    "video_export", "get_browsers_list", "http_redirection", "video_control", "ptz_control",
    "audio_play", "audio_stream_playing", "audio_recording", "joystick_control",
    "external_keypad", "active_session_windows", "set_url_to_window", "video_plugins_position",
};

} // namespace

JsInterface::JsInterface(QObject *parent)
    : QObject(parent), m_view(dynamic_cast<PageHost *>(parent))
{
    logText("[INFO] JsInterface :: construct");
}

bool JsInterface::page_allowed(const char *step) const
{
    if (m_view && m_view->is_server_page())
        return true;
    logLine(QStringLiteral("[WARN] JSInterface :: %1 :: page outside the server, ignored")
                .arg(QLatin1String(step)));
    return false;
}

void JsInterface::recv_mesg_from_cpp(const QJsonObject &message)
{
    // A page that is not the server's gets nothing from the native side either.
    if (!page_allowed("recv_mesg_from_cpp"))
        return;
    emit signalmesg(message);
}

void JsInterface::send_state(const QString &type, const QString &state)
{
    QJsonObject m;
    m.insert(QStringLiteral("mesg_type"), type);
    m.insert(QStringLiteral("state"), state);
    recv_mesg_from_cpp(m);
}

void JsInterface::hide_all_plugins()
{
    if (!page_allowed("hide_all_plugins"))
        return;
    logText("[INFO] JsInterface :: hide_all_plugins");
    if (PluginController *c = m_view->get_plugin_controller())
        c->hide_all_plugins();
}

void JsInterface::show_all_plugins()
{
    if (!page_allowed("show_all_plugins"))
        return;
    logText("[INFO] JsInterface :: show_all_plugins");
    if (PluginController *c = m_view->get_plugin_controller())
        c->show_all_plugins();
}

void JsInterface::log(const QString &str)
{
    if (!page_allowed("log"))
        return;
    logLine(QStringLiteral("[INFO] JSInterface :: LOG value (string) ") + str);
}

void JsInterface::mesg(const QString &str)
{
    if (!page_allowed("mesg"))
        return;
    logLine(QStringLiteral("[INFO] JSInterface :: MESG value (string) ") + str);
}

void JsInterface::mesg(const QJsonObject &str)
{
    if (!page_allowed("mesg"))
        return;
    JSONparser parser(nullptr);
    const QString type = parser.get_mesg_type(str);
    if (type.isEmpty())
        return;
    for (const char *name : kMessageTypes) {
        if (type != QLatin1String(name))
            continue;
        // The handlers of each kind come with their features.
        logLine(QStringLiteral("[INFO] JSInterface :: ") + type + QStringLiteral(" :: no handler"));
        return;
    }
    logLine(QStringLiteral("[ERROR] JSInterface :: Unknown type ") + type);
}
