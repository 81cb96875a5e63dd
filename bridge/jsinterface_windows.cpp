// The bridge's handlers of the messages that reach other browsers and the
// other windows of the same session.
#include "jsinterface.h"

#include "bridgeshell.h"
#include "http_singleton.h"
#include "jsonparser.h"
#include "logger.h"
#include "pagehost.h"
#include "pageinput.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QUrl>

namespace {

// The program path of the other browser; only Windows has that entry.
QString other_browser_path()
{
#ifdef Q_OS_WIN
    QSettings registry(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE"),
        QSettings::NativeFormat);
    return registry.value(QStringLiteral("Default")).toString();
#else
    return QString();
#endif
}

bool is_web_address(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

const QString kWindowsPrefix = QStringLiteral("[INFO] JSInterface :: MESG value (jsonobject) :: active_session_windows :: ");
const QString kSetUrlPrefix = QStringLiteral("[WARN] JSInterface :: MESG value (jsonobject) :: set_url_to_window :: ");

} // namespace

void JsInterface::get_browsers_list(const QJsonObject &m)
{
    logText("[INFO] JSInterface :: get browsers list");
    const QString uri = JSONparser::read_text(m, QStringLiteral("http_uri"));
    const QString device = JSONparser::read_text(m, QStringLiteral("device_type"));
    if (Http_singleton::instance()->is_kiosk_mode())
        return;
    const QString location = other_browser_path();
    logLine(QStringLiteral("[INFO] JSInterface :: defaultLocation :: ") + location);
    QJsonArray browsers{QStringLiteral("default")};
    if (!location.isEmpty())
        browsers.append(QStringLiteral("iexplorer"));
    QJsonObject answer;
    answer.insert(QStringLiteral("mesg_type"), QStringLiteral("available_browsers"));
    answer.insert(QStringLiteral("http_uri"), uri);
    answer.insert(QStringLiteral("browsers"), browsers);
    if (!device.isEmpty())
        answer.insert(QStringLiteral("device_type"), device);
    emit signalmesg(answer);
}

void JsInterface::http_redirection(const QJsonObject &m)
{
    logText("[INFO] JSInterface :: redirection HTTP");
    const QString browser = JSONparser::read_text(m, QStringLiteral("browser"));
    const QString uri = JSONparser::read_text(m, QStringLiteral("http_uri"));
    const QString type = JSONparser::read_text(m, QStringLiteral("type"));
    const QUrl url(uri, QUrl::TolerantMode);

    if (browser.contains(QLatin1String("default"))) {
        if (is_web_address(url))
            QDesktopServices::openUrl(url);
        return;
    }
    if (browser.contains(QLatin1String("iexplorer"))) {
        const QString program = other_browser_path();
        if (!program.isEmpty() && is_web_address(url))
            QProcess::startDetached(program, {uri});
        return;
    }
    if (!browser.isEmpty())
        return;
    logLine(QStringLiteral("[INFO] JSInterface :: redirection HTTP :: new tab :: ") + PageInput::log_text(type));
    // A tab of the shell shows web pages only.
    if (!is_web_address(url)) {
        logText("[WARN] JSInterface :: redirection HTTP :: new tab :: address refused");
        return;
    }
    const bool is_korvane = !type.isEmpty() && type.toLower() == QLatin1String("korvane");
    if (BridgeShell *shell = BridgeShell::instance())
        shell->open_in_new_tab(m_view, url, is_korvane);
}

void JsInterface::active_session_windows()
{
    BridgeShell *shell = BridgeShell::instance();
    if (!shell)
        return;
    const QString session = m_view->get_session_id();
    QJsonArray windows;
    const int count = shell->window_count();
    for (int w = 0; w < count; ++w) {
        if (!shell->window_exists(w))
            continue;
        QJsonObject entry;
        if (shell->is_active_window(w)) {
            logLine(kWindowsPrefix + QStringLiteral("active window found :: ") + QString::number(w));
            entry.insert(QStringLiteral("is_controller"), true);
            entry.insert(QStringLiteral("window_id"), w);
            entry.insert(QStringLiteral("tab_id"), shell->current_tab(w));
            entry.insert(QStringLiteral("session_id"), session);
        } else {
            logLine(kWindowsPrefix + QStringLiteral("check session id tab on slave windows"));
            const int tabs = shell->tab_count(w);
            for (int t = 0; t < tabs; ++t) {
                logLine(kWindowsPrefix + QStringLiteral("window ") + QString::number(w) + QStringLiteral(" // tab ")
                        + QString::number(t));
                PageHost *view = shell->view_at(w, t);
                if (!view)
                    continue;
                const QString id = view->get_session_id();
                const QString where = kWindowsPrefix + QStringLiteral("window ") + QString::number(w)
                                      + QStringLiteral(" - tab ") + QString::number(t);
                logLine(where + QStringLiteral(" - session id :: ") + id);
                if (id == session) {
                    logLine(where + QStringLiteral(" IS LINKED!"));
                    entry = QJsonObject();
                    entry.insert(QStringLiteral("is_controller"), false);
                    entry.insert(QStringLiteral("window_id"), w);
                    entry.insert(QStringLiteral("tab_id"), t);
                    entry.insert(QStringLiteral("session_id"), id);
                }
            }
        }
        if (!entry.isEmpty())
            windows.append(entry);
    }
    if (windows.isEmpty())
        return;
    QJsonObject answer;
    answer.insert(QStringLiteral("mesg_type"), QStringLiteral("active_session_windows"));
    answer.insert(QStringLiteral("windows"), windows);
    logLine(kWindowsPrefix + QStringLiteral("JSON :: ")
            + QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
    recv_mesg_from_cpp(answer);
}

void JsInterface::set_url_to_window(const QJsonObject &m)
{
    const QString url_text = JSONparser::read_text(m, QStringLiteral("url"));
    const QString session = JSONparser::read_text(m, QStringLiteral("session_id"));
    const int window = JSONparser::read_int(m, QStringLiteral("window_id"), -1);
    const int tab = JSONparser::read_int(m, QStringLiteral("tab_id"), -1);
    if (window == -1 || tab == -1) {
        logLine(kSetUrlPrefix + QStringLiteral("wrong id parameters "));
        return;
    }
    BridgeShell *shell = BridgeShell::instance();
    if (!shell || window < 0 || window >= shell->window_count()) {
        logLine(kSetUrlPrefix + QStringLiteral("window id > to list size"));
        return;
    }
    if (!shell->window_exists(window)) {
        logLine(kSetUrlPrefix + QStringLiteral("window null"));
        return;
    }
    PageHost *view = shell->view_at(window, tab);
    if (!view) {
        logLine(kSetUrlPrefix + QStringLiteral("webview is null"));
        return;
    }
    if (session.isEmpty() || session != view->get_session_id()) {
        logLine(kSetUrlPrefix + QStringLiteral("session is not the same"));
        return;
    }
    if (url_text.isEmpty()) {
        logLine(kSetUrlPrefix + QStringLiteral("url parameters is null"));
        return;
    }
    // A tab of the shell shows web pages only.
    const QUrl url(url_text, QUrl::TolerantMode);
    if (!is_web_address(url)) {
        logLine(kSetUrlPrefix + QStringLiteral("url refused"));
        return;
    }
    logLine(QStringLiteral("[INFO] JSInterface :: MESG value (jsonobject) :: set_url_to_window :: set url to webview ")
            + PageInput::log_text(url_text));
    shell->load_url(window, tab, url);
    if (shell->current_tab(window) != tab)
        shell->set_current_tab(window, tab);
}
