#include "jsinterface.h"

#include "jsonparser.h"
#include "logger.h"
#include "pageinput.h"
#include "pagehost.h"
#include "plugincontroller.h"
#include "videopluginreader.h"

const QStringList &JsInterface::message_types()
{
    static const QStringList types = {
        "video_overlay_load", "video_overlay_unload", "video_overlay_hide", "video_overlay_show",
        "video_overlay_snapshot", "raw_video_download", "archive_download", "wzdata_direct_download",
        "video_export", "get_browsers_list", "http_redirection", "video_control", "ptz_control",
        "audio_play", "audio_stream_playing", "audio_recording", "joystick_control",
        "external_keypad", "active_session_windows", "set_url_to_window", "video_plugins_position",
    };
    return types;
}

JsInterface::JsInterface(QObject *parent)
    : QObject(parent), m_view(dynamic_cast<PageHost *>(parent))
{
    logText("[INFO] JsInterface :: construct");
    install_video_plugin_reader();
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
    logLine(QStringLiteral("[INFO] JSInterface :: LOG value (string) ") + PageInput::log_text(str));
}

void JsInterface::mesg(const QString &str)
{
    if (!page_allowed("mesg"))
        return;
    logLine(QStringLiteral("[INFO] JSInterface :: MESG value (string) ") + PageInput::log_text(str));
}

void JsInterface::mesg(const QJsonObject &str)
{
    if (!page_allowed("mesg"))
        return;
    JSONparser parser(nullptr);
    const QString type = parser.get_mesg_type(str);
    if (type.isEmpty())
        return;
    if (page_requests(message_types().indexOf(type), str))
        return;
    switch (message_types().indexOf(type)) {
    case 0:
        overlay_load(str);
        return;
    case 1:
    case 2:
    case 3:
        overlay_unload_hide_show(message_types().indexOf(type), str);
        return;
    case 4:
        overlay_snapshot(str);
        return;
    case 11:
        video_control(str);
        return;
    case 12:
        ptz_control(str);
        return;
    case 13:
        audio_play(str);
        return;
    case 14:
        audio_stream_playing(str);
        return;
    case 15:
        audio_recording(str);
        return;
    case 16:
        joystick_control(str);
        return;
    case 17:
        external_keypad(str);
        return;
    case 20:
        plugins_position(str);
        return;
    case -1:
        logLine(QStringLiteral("[ERROR] JSInterface :: Unknown type ") + PageInput::log_text(type));
        return;
    default:
        // The handlers of the other kinds come with their features.
        logLine(QStringLiteral("[INFO] JSInterface :: ") + type + QStringLiteral(" :: no handler"));
        return;
    }
}

QString JsInterface::server_base() const
{
    return m_view->get_server_proto() + QStringLiteral("://") + m_view->get_server_address()
           + QLatin1Char(':') + m_view->get_server_port();
}
