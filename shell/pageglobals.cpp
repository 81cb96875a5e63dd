/*
 * Reads global variables of a loaded page by script and acts on the answers. read_after_load sends
 * the scripts; each answer arrives later in its own read method. The session values land in
 * m_session, which the update check and the workspace restore then use to address the server. The
 * first session id read from the page also triggers session_ready.
 */
#include "pageglobals.h"

#include "downloadbinary.h"
#include "http_singleton.h"
#include "logger.h"
#include "pagetext.h"
#include "userworkspace_utility.h"
#include "webview.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// Ignores its argument, so that not even the length of the value shows in the log.
QString masked(const QString &)
{
    return QStringLiteral("********");
}

} // namespace

// The view is the QObject parent and so destroys this object with itself. The given id holds until
// read_user_session replaces the whole session.
PageGlobals::PageGlobals(WebView *view, const QString &session_id) : QObject(view), m_view(view)
{
    m_session.session_id = session_id;
}

void PageGlobals::read_after_load(bool ok)
{
    QWebEnginePage *page = m_view->page();
    if (!page)
        return;
    PageGlobals *self = this;
    // The callbacks hold a share of the flag, so it can still be read when this object is gone.
    // They must test it before they touch self.
    std::shared_ptr<bool> alive = m_alive;
    page->runJavaScript(QStringLiteral("wzusersession"), 0, [self, alive](const QVariant &r) {
        if (*alive)
            self->read_user_session(r);
    });
    // Naming an undeclared variable would raise a script error. The typeof test turns that case
    // into null, which read_app_control drops.
    page->runJavaScript(QStringLiteral("typeof wzappcontrol !== 'undefined' ? wzappcontrol : null"), 0,
                        [self, alive](const QVariant &r) {
                            if (*alive)
                                self->read_app_control(r);
                        });
    const QString path_part = m_view->url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveQuery);
    // Workspaces are read only after a successful load, outside a workspace tab, and for a path
    // with a single slash: "/home" passes, "/app/home" does not. The query is removed beforehand,
    // so "/home?x=a/b" passes as well.
    if (ok && !m_workspaceTab && path_part.count(QLatin1Char('/')) == 1) {
        page->runJavaScript(QStringLiteral("wzworkspaces"), 0, [self, alive](const QVariant &r) {
            if (*alive)
                self->read_workspaces(r);
        });
    }
}

void PageGlobals::read_user_session(const QVariant &result)
{
    // The page may have gone elsewhere while the script ran.
    if (!m_view->is_server_page())
        return;
    const PageSession s = PageSession::read(PageSession::global_object(result.toString()), m_view->url());
    if (!s.session_id.isEmpty())
        logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get sessionid ") + masked(s.session_id));
    if (!s.session_auto_key.isEmpty())
        logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get session_auto_key ") + masked(s.session_auto_key));
    if (!s.server_hostname.isEmpty())
        logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get server_hostname ")
                + PageText::for_log(s.server_hostname));
    if (!s.user_login.isEmpty())
        logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get user login ") + PageText::for_log(s.user_login));
    // Replaces all values at once, including the id from the constructor; nothing from an earlier
    // page is mixed in.
    m_session = s;
    logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get server address ")
            + PageText::for_log(m_session.server_address));
    logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get server proto ") + m_session.server_proto);
    if (s.port_given)
        logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get server_port ")
                + PageText::for_log(m_session.server_port));

    // Once a run, and only with the server's own address (this page is the
    // server's). It starts after this handler, from the event loop, so that
    // its prompt never opens inside the page's callbacks; it belongs to the
    // application and outlives the view, and goes once it has ended.
    if (!Http_singleton::instance()->is_update_available()) {
        // Set before the check is scheduled, so another page that loads in the meantime does not
        // schedule a second one.
        Http_singleton::instance()->set_update_available(true);
        const QString check = m_session.base_address() + QStringLiteral("/cgi-bin/dadaz");
        // The address is captured as a copy, since m_session may change before the timer fires.
        // With this object as context, the call is dropped if the object is destroyed first.
        QTimer::singleShot(0, this, [check] {
            auto *updater = new DownloadBinary(Http_singleton::app_version(), QCoreApplication::instance());
            updater->setQuitAfterLaunch(true);
            QObject::connect(updater, &DownloadBinary::serverAppUpdateEnded, updater, &QObject::deleteLater);
            logLine(QStringLiteral("[INFO] Web View :: loadFinished :: check for update on :: ")
                    + PageText::for_log(check));
            updater->checkServerAppUpdate(QUrl::fromUserInput(check));
        });
    }

    // Sent at most once for this object. An empty id leaves the flag unset, so a later load that
    // does bring an id can still send the signal.
    if (!m_sessionReadySent && !m_session.session_id.isEmpty()) {
        m_sessionReadySent = true;
        emit session_ready();
    }
}

void PageGlobals::read_app_control(const QVariant &result)
{
    // Without a value from the page, m_pageAutoReload keeps its previous state.
    if (result.isNull() || !result.isValid())
        return;
    m_pageAutoReload = PageSession::page_auto_reload(PageSession::global_object(result.toString()));
    logLine(QStringLiteral("[INFO] Web View :: loadFinished :: wzappcontrol :: page auto reload ")
            + QString::number(m_pageAutoReload ? 1 : 0));
}

void PageGlobals::read_workspaces(const QVariant &result)
{
    if (!result.isValid() || result.isNull() || result.toString().isEmpty()) {
        logText("[INFO] Web View :: loadFinished :: workspace :: no workspace to load");
        return;
    }
    // A worker for this one call.
    UserWorkspace_utility worker(m_session.server_proto, m_session.server_address, m_session.server_port);
    // The worker gets its server from m_session, so the restore depends on the values that
    // read_user_session has stored by then.
    worker.restore_user_workspace(m_view->get_tab_widget(), result.toString(), m_session.server_scope());
}
