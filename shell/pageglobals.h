#pragma once

#include "pagesession.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class WebView;

// The globals a server page leaves for the client, read after each load of
// one of the view's own server pages: "wzusersession" (the session the view
// then holds), "wzappcontrol" (whether the page reloads itself after a
// resize) and, on a page at the server's root, "wzworkspaces" (the saved
// workspace offered for restore). Emits session_ready once, when the first
// session id is known.
class PageGlobals : public QObject
{
    Q_OBJECT
public:
    // session_id: the session the view was opened with.
    PageGlobals(WebView *view, const QString &session_id);

    const PageSession &session() const { return m_session; }
    bool is_page_auto_reload() const { return m_pageAutoReload; }
    void set_page_auto_reload(bool on) { m_pageAutoReload = on; }
    // A tab of a workspace restore never offers a restore itself.
    void set_workspace_tab(bool on) { m_workspaceTab = on; }
    bool is_workspace_tab() const { return m_workspaceTab; }

    // Runs the page's scripts; their answers arrive later, while the view lives.
    void read_after_load(bool ok);
    // The view's destruction has begun: late answers are dropped.
    void detach() { *m_alive = false; }

signals:
    void session_ready();

private:
    void read_user_session(const QVariant &result);
    void read_app_control(const QVariant &result);
    void read_workspaces(const QVariant &result);

    WebView *m_view = nullptr;
    PageSession m_session;
    bool m_sessionReadySent = false;
    bool m_pageAutoReload = true;
    bool m_workspaceTab = false;
    // False from the start of the view's destruction: the page answers
    // pending scripts while it is being deleted with the view.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
