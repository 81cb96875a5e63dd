#include "jsonparser.h"

#include "logger.h"
#include "userworkspace.h"
#include "userworkspace_tab.h"
#include "userworkspace_window.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSysInfo>
#include <QUrl>

namespace {

const QString kLog = QStringLiteral("[INFO] JSON Parser :: parse_user_workspace ::");

// Only web addresses are reopened: a relative address (resolved against the
// server) or an absolute http or https one.
bool is_reopenable_tab_url(const QString &address)
{
    QString cleaned;
    cleaned.reserve(address.size());
    for (const QChar c : address) {
        if (c.unicode() > 0x20 && c.unicode() != 0x7f)
            cleaned.append(c);
    }
    if (cleaned.isEmpty())
        return true;
    const QUrl url(cleaned);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

QString JSONparser::application_uuid()
{
    const QString id = QString::fromUtf8(QSysInfo::machineUniqueId());
    return QString::fromLatin1(
        QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5).toHex());
}

UserWorkspace *JSONparser::parse_user_workspace(const QString &text)
{
    if (text.isEmpty())
        return nullptr;

    const QJsonArray entries = read_array(parse_json_object(text), QStringLiteral("workspaces"));
    logLine(kLog + QString::number(entries.size()));

    const QString own_uuid = application_uuid();
    QJsonObject position;
    QString uuid;
    bool found = false;
    for (const QJsonValue &e : entries) {
        const QJsonObject entry = e.toObject();
        const QString entry_uuid = read_text(entry, QStringLiteral("app_uuid"));
        const QString position_text = read_text(entry, QStringLiteral("app_position"));
        logLine(kLog + QStringLiteral(" user_id        ") + entry_uuid);
        logLine(kLog + QStringLiteral(" user_id_md5    ") + own_uuid);
        if (entry_uuid == own_uuid) {
            uuid = entry_uuid;
            position = read_object(entry, QStringLiteral("app_position"));
            logLine(kLog + QStringLiteral(" UUID OK"));
            logLine(kLog + QStringLiteral("app_position    ") + position_text);
            found = true;
            break;
        }
    }
    if (!found)
        return nullptr;

    const QString user_name = read_text(position, QStringLiteral("user_name"));
    const int window_count = read_int(position, QStringLiteral("window_count"), -1);
    logLine(kLog + QStringLiteral("user_name       ") + user_name);
    logLine(kLog + QStringLiteral("windows_count   ") + QString::number(window_count));

    auto *workspace = new UserWorkspace(uuid, user_name, window_count);
    const QJsonArray windows = read_array(position, QStringLiteral("windows"));
    for (const QJsonValue &w : windows) {
        const QJsonObject window = w.toObject();
        const int window_id = read_int(window, QStringLiteral("window_id"), -1);
        const int tab_count = read_int(window, QStringLiteral("tab_count"), -1);
        const int maximized = read_int(window, QStringLiteral("maximized"), -1);
        int geometry[4] = {-1, -1, -1, -1};
        const QJsonValue pos = window.value(QStringLiteral("position"));
        if (pos.isArray() && pos.toArray().size() > 3) {
            const QJsonArray values = pos.toArray();
            for (int i = 0; i < 4; ++i)
                geometry[i] = to_int(values.at(i), -1);
        }
        logLine(kLog + QStringLiteral("window_id      ") + QString::number(window_id));
        logLine(kLog + QStringLiteral("tab_count      ") + QString::number(tab_count));
        logLine(kLog + QStringLiteral("position       ")
                + QStringLiteral("%1x%2x%3x%4").arg(geometry[0]).arg(geometry[1]).arg(geometry[2]).arg(geometry[3]));

        auto *record = new UserWorkspace_Window(window_id, geometry[0], geometry[1], geometry[2],
                                                geometry[3], maximized);
        const QJsonArray tabs = read_array(window, QStringLiteral("tabs"));
        for (const QJsonValue &t : tabs) {
            const QJsonObject tab = t.toObject();
            const int tab_id = read_int(tab, QStringLiteral("tab_id"), -1);
            const QString tab_url = read_text(tab, QStringLiteral("tab_url"));
            logLine(kLog + QStringLiteral(" tab_id     ") + QString::number(tab_id));
            logLine(kLog + QStringLiteral("tab_url     ") + tab_url);
            if (!is_reopenable_tab_url(tab_url)) {
                logLine(QStringLiteral("[WARN] JSON Parser :: parse_user_workspace :: tab ignored, not a web address :: ")
                        + tab_url);
                continue;
            }
            record->add_tab(new UserWorkspace_Tab(tab_id, tab_url));
        }
        logLine(kLog + QStringLiteral(" append windows"));
        workspace->add_window(record);
        logLine(kLog + QStringLiteral(" list size ") + QString::number(workspace->get_windows().size()));
    }
    return workspace;
}

QString JSONparser::build_user_workspace(const UserWorkspace *workspace)
{
    QJsonObject root;
    if (workspace) {
        const QList<UserWorkspace_Window *> windows = workspace->get_windows();
        root.insert(QStringLiteral("app_id"), workspace->get_app_uuid());
        root.insert(QStringLiteral("user_name"), workspace->get_user_name());
        root.insert(QStringLiteral("window_count"), int(windows.size()));
        if (!windows.isEmpty()) {
            QJsonArray window_list;
            for (const UserWorkspace_Window *window : windows) {
                QJsonObject w;
                w.insert(QStringLiteral("window_id"), window->get_window_id());
                w.insert(QStringLiteral("position"),
                         QJsonArray{window->get_x(), window->get_y(), window->get_width(),
                                    window->get_height()});
                w.insert(QStringLiteral("maximized"), window->get_maximized());
                const QList<UserWorkspace_Tab *> tabs = window->get_tabs();
                w.insert(QStringLiteral("tab_count"), int(tabs.size()));
                if (!tabs.isEmpty()) {
                    QJsonArray tab_list;
                    for (const UserWorkspace_Tab *tab : tabs)
                        tab_list.append(QJsonObject{{QStringLiteral("tab_url"), tab->get_tab_url()}});
                    w.insert(QStringLiteral("tabs"), tab_list);
                }
                window_list.append(w);
            }
            root.insert(QStringLiteral("windows"), window_list);
        }
    }
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}
