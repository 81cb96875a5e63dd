// The workspace worker's side that reads and rebuilds the main windows.
#include "userworkspace_utility.h"

#include "browserapplication.h"
#include "jsonparser.h"
#include "logger.h"
#include "mainwindow.h"
#include "sessionredirect.h"
#include "settings.h"
#include "tabwidget.h"
#include "userworkspace.h"
#include "userworkspace_tab.h"
#include "userworkspace_window.h"
#include "webview.h"

#include <QApplication>

#include <memory>

namespace {
const QString kLog = QStringLiteral("[INFO] UserWorkspace_utility :: ");
} // namespace

// Collects one record per open window, has the parser turn them into JSON and hands the text to
// send_save_request, which posts it. Tabs of other sites are dropped by window_record, not here.
void UserWorkspace_utility::save_user_workspace(const QString &key, const QString &app_uuid,
                                                const QString &app_terminal)
{
    logLine(kLog + QStringLiteral("save_user_workspace for server ") + m_server_url);
    const QUrl server(m_server_url);

    const QList<MainWindow *> windows = BrowserApplication::instance()->getWindows();
    UserWorkspace workspace(QString(), QString(), int(windows.size()));
    for (int w = 0; w < windows.size(); ++w) {
        MainWindow *window = windows.at(w);
        TabWidget *tabs = window->get_tab_widget();
        QList<QUrl> addresses;
        for (int i = 0; tabs && i < tabs->count(); ++i) {
            const WebView *view = tabs->view_at(i);
            // An empty address holds the place of a tab without a web view, so list positions
            // remain equal to tab indexes.
            addresses << (view ? view->url() : QUrl());
        }
        workspace.add_window(window_record(w, window->geometry(), window->isMaximized(), addresses, server));
    }

    logLine(kLog + QStringLiteral("parser create_user_workspace_json"));
    JSONparser parser;
    QString app_position = parser.create_user_workspace_json(&workspace);
    // Line breaks are taken out before save_body encodes the text, so the decoded layout is a
    // single line.
    if (app_position.contains(QLatin1Char('\r'))) {
        logLine(kLog + QStringLiteral("data contains \r"));
        app_position.remove(QLatin1Char('\r'));
    }
    if (app_position.contains(QLatin1Char('\n'))) {
        logLine(kLog + QStringLiteral("data contains \n"));
        app_position.remove(QLatin1Char('\n'));
    }
    m_key = key;
    m_app_uuid = app_uuid;
    m_app_terminal = app_terminal;
    m_app_position = app_position;
    send_save_request(key, app_uuid, app_terminal, app_position);
}

void UserWorkspace_utility::restore_user_workspace(QWidget *widget, const QString &text, const QString &scope)
{
    logLine(kLog + QStringLiteral("restore_user_workspace"));
    JSONparser parser;
    // Held until the method ends, because the loop below still reads the records obtained from it.
    const std::unique_ptr<UserWorkspace> workspace(parser.parse_user_workspace(text));
    // Unreadable text or a layout without windows stops here, before a question is asked or a
    // window is closed.
    if (!workspace || workspace->get_windows().isEmpty())
        return;
    logLine(kLog + QStringLiteral("workspace parsing DONE"));
    logLine(kLog + QStringLiteral("Windows init"));

    Settings settings;
    // The question is skipped only for a named scope with a stored value above 0; an empty scope
    // always asks.
    if (!scope.isEmpty() && settings.get_workspace_autoload(scope) > 0) {
        logLine(kLog + QStringLiteral("auto-load workspace (silencieux)"));
    } else {
        // The cast gives null when the widget is not a web view.
        const UserWorkspacePrompter::Choice choice = prompter()->ask_restore(qobject_cast<WebView *>(widget));
        if (!choice.accepted)
            return;
        logLine(kLog + QStringLiteral("YES to reload workspace"));
        // The choice is remembered only after a yes, so ticking the box and refusing stores
        // nothing.
        if (choice.checked && !scope.isEmpty())
            settings.set_workspace_autoload(scope, 1);
    }

    const QList<UserWorkspace_Window *> records = workspace->get_windows();
    logLine(kLog + QStringLiteral("get windows list count ") + QString::number(records.size()));

    BrowserApplication *application = BrowserApplication::instance();
    QString base;
    QString session_id;
    // Session and server address must be read from the current view now, since closing the windows
    // below may destroy it. Without a current web view both strings stay empty.
    MainWindow *active = application->getWindow();
    TabWidget *tabs = active ? active->get_tab_widget() : nullptr;
    if (WebView *view = tabs ? tabs->current_web_view() : nullptr) {
        session_id = view->get_session_id();
        base = SessionRedirect::server_of(view->get_server_proto(), view->get_server_address(),
                                          view->get_server_port());
        logLine(kLog + QStringLiteral("current url ") + view->url().toString());
    }

    // The saved layout takes the place of the open one.
    QApplication::closeAllWindows();

    // Counts the windows really reopened, not the records: if all of them are skipped, it stays 0
    // and a default window is opened at the end.
    int opened = 0;
    for (const UserWorkspace_Window *record : records) {
        // A value of -1 in any of the four fields skips the whole record, its tabs included.
        if (record->get_x() == -1 || record->get_y() == -1 || record->get_width() == -1
            || record->get_height() == -1)
            continue;
        MainWindow *window = application->newMainWindow(true, false, record->get_x(), record->get_y(),
                                                        record->get_width(), record->get_height(),
                                                        record->get_maximized() == 1 ? 1 : 0);
        ++opened;
        // Saved tab addresses carry no host, so each is joined to the base and session read before
        // closing. A layout saved under one session thus reopens under the current one. A record
        // without tabs gets only its window.
        for (const UserWorkspace_Tab *tab : record->get_tabs())
            window->setBrowser(base, SessionRedirect::address(base, session_id, tab->get_tab_url()), false, QString(),
                               false, true);
    }
    // Never left without a window: the start page comes back.
    if (opened == 0)
        application->newMainWindow(true);
}
