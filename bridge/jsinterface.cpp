/*
 * Checks, dispatches and relays the messages between a web page and the native side. A JSON
 * message from the page enters through mesg(), which looks its type up in the handler table and
 * runs the matching handler directly. Native answers leave through recv_mesg_from_cpp(), whether
 * sent by send_state() or by a connected producer. Both directions pass page_allowed() first, and
 * the code behind that check relies on it for a non-null m_view.
 */
#include "jsinterface.h"

#include "jsonparser.h"
#include "logger.h"
#include "pageinput.h"
#include "pagehost.h"
#include "plugincontroller.h"
#include "safeurl.h"
#include "videopluginreader.h"

#include <utility>
#include <vector>

namespace {
// The kinds overlay_unload_hide_show tells apart.
constexpr int kOverlayUnload = 1;
constexpr int kOverlayHide = 2;
constexpr int kOverlayShow = 3;
} // namespace

// Every page-to-native kind with its handler, in dispatch order.
const std::vector<std::pair<QString, JsInterface::Handler>> &JsInterface::handlers()
{
    // Built once, on first use. The lambdas capture nothing, so they convert to the plain function
    // pointers of Handler. A new kind needs only an entry here, because mesg() and message_types()
    // both read this table.
    static const std::vector<std::pair<QString, Handler>> table = {
        {"video_overlay_load", [](JsInterface *j, const QJsonObject &m) { j->overlay_load(m); }},
        {"video_overlay_unload",
         [](JsInterface *j, const QJsonObject &m) { j->overlay_unload_hide_show(kOverlayUnload, m); }},
        {"video_overlay_hide",
         [](JsInterface *j, const QJsonObject &m) { j->overlay_unload_hide_show(kOverlayHide, m); }},
        {"video_overlay_show",
         [](JsInterface *j, const QJsonObject &m) { j->overlay_unload_hide_show(kOverlayShow, m); }},
        {"video_overlay_snapshot", [](JsInterface *j, const QJsonObject &m) { j->overlay_snapshot(m); }},
        {"raw_video_download", [](JsInterface *j, const QJsonObject &m) { j->raw_video_download(m); }},
        {"archive_download", [](JsInterface *j, const QJsonObject &m) { j->archive_download(m); }},
        {"wzdata_direct_download", [](JsInterface *j, const QJsonObject &m) { j->wzdata_direct_download(m); }},
        {"video_export", [](JsInterface *j, const QJsonObject &m) { j->video_export(m); }},
        {"get_browsers_list", [](JsInterface *j, const QJsonObject &m) { j->get_browsers_list(m); }},
        {"http_redirection", [](JsInterface *j, const QJsonObject &m) { j->http_redirection(m); }},
        {"video_control", [](JsInterface *j, const QJsonObject &m) { j->video_control(m); }},
        {"ptz_control", [](JsInterface *j, const QJsonObject &m) { j->ptz_control(m); }},
        {"audio_play", [](JsInterface *j, const QJsonObject &m) { j->audio_play(m); }},
        {"audio_stream_playing", [](JsInterface *j, const QJsonObject &m) { j->audio_stream_playing(m); }},
        {"audio_recording", [](JsInterface *j, const QJsonObject &m) { j->audio_recording(m); }},
        {"joystick_control", [](JsInterface *j, const QJsonObject &m) { j->joystick_control(m); }},
        {"external_keypad", [](JsInterface *j, const QJsonObject &m) { j->external_keypad(m); }},
        {"active_session_windows", [](JsInterface *j, const QJsonObject &) { j->active_session_windows(); }},
        {"set_url_to_window", [](JsInterface *j, const QJsonObject &m) { j->set_url_to_window(m); }},
        {"video_plugins_position", [](JsInterface *j, const QJsonObject &m) { j->plugins_position(m); }},
    };
    return table;
}

const QStringList &JsInterface::message_types()
{
    static const QStringList types = [] {
        QStringList out;
        for (const auto &entry : handlers())
            out.append(entry.first);
        return out;
    }();
    return types;
}

JsInterface::JsInterface(QObject *parent)
    : QObject(parent), m_view(dynamic_cast<PageHost *>(parent))
{
    logText("[INFO] JsInterface :: construct");
    install_video_plugin_reader();
}

// Asks the view anew on each call instead of remembering an answer, since the page can change
// between two messages. The step name only serves the log line.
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
    // Goes through the slot instead of emitting directly, so state messages get the same page
    // check.
    recv_mesg_from_cpp(m);
}

void JsInterface::hide_all_plugins()
{
    if (!page_allowed("hide_all_plugins"))
        return;
    logText("[INFO] JsInterface :: hide_all_plugins");
    // The view may have no controller, in which case there is nothing to hide.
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

// The text form is only logged. Messages that should run a handler must come as a JSON object,
// through the overload below.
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
    // A message without a type is dropped silently, whereas an unknown type is logged as an error.
    if (type.isEmpty())
        return;
    for (const auto &[name, handler] : handlers()) {
        // The match is exact and case-sensitive, and the first hit ends the search: "audio_play"
        // does not match "audio_stream_playing", and "Audio_Play" ends at the unknown type line.
        if (name == type) {
            handler(this, str);
            return;
        }
    }
    logLine(QStringLiteral("[ERROR] JSInterface :: Unknown type ") + PageInput::log_text(type));
}

// Uses m_view without a null test, so it may be called only after page_allowed() returned true, as
// in the handlers started by mesg().
QString JsInterface::server_base() const
{
    return SafeUrl::serverRoot(m_view->get_server_proto(), m_view->get_server_address(), m_view->get_server_port());
}
