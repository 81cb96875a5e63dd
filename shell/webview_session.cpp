// WebView: the page globals read after each load, and the session they carry.
#include "webview.h"

#include "downloadbinary.h"
#include "http_singleton.h"
#include "logger.h"
#include "pagetext.h"
#include "pagesession.h"
#include "plugincontroller.h"
#include "userworkspace_utility.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

QString masked(const QString &)
{
    return QStringLiteral("********");
}

} // namespace

void WebView::on_load_finished(bool ok)
{
    m_loading = false;
    if (!m_pendingRedirect.isEmpty()) {
        // The end of the page the redirect replaces: nothing of it is read.
        const QUrl redirect = m_pendingRedirect;
        m_pendingRedirect.clear();
        logLine(QStringLiteral("[INFO] Web View :: loadFinished :: first page ended, load redirect url :: ")
                + QString::number(ok ? 1 : 0));
        QTimer::singleShot(0, this, [this, redirect] { load(redirect); });
        return;
    }
    m_currentUrl = url();
    logLine(QStringLiteral("[INFO] Web View :: loadFinished :: url :: ") + PageText::for_log(m_currentUrl.toString()));
    logLine(QStringLiteral("[INFO] Web View :: loadFinished :: success :: ") + QString::number(ok ? 1 : 0));
    m_loadProgress = ok ? 100 : -1;
    emit favIconChanged(favIcon());
    m_fromMiddleMouse = false;

    // Only the server's own pages speak for the session.
    if (is_server_page() && page()) {
        WebView *self = this;
        std::shared_ptr<bool> alive = m_alive;
        page()->runJavaScript(QStringLiteral("wzusersession"), 0, [self, alive](const QVariant &r) {
            if (*alive)
                self->read_user_session(r);
        });
        page()->runJavaScript(QStringLiteral("typeof wzappcontrol !== 'undefined' ? wzappcontrol : null"), 0,
                              [self, alive](const QVariant &r) {
                                  if (*alive)
                                      self->read_app_control(r);
                              });
        const QString path_part = m_currentUrl.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveQuery);
        if (ok && !m_workspaceTab && path_part.count(QLatin1Char('/')) == 1) {
            page()->runJavaScript(QStringLiteral("wzworkspaces"), 0, [self, alive](const QVariant &r) {
                if (*alive)
                    self->read_workspaces(r);
            });
        }
    } else {
        logLine(QStringLiteral("[WARN] Web View :: loadFinished :: page outside the server, globals not read :: ")
                + PageText::for_log(m_currentUrl.toString()));
    }

    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        logLine(QStringLiteral("[INFO] Web View :: :: loadFinished :: screen detected at %1,%2,%3,%4")
                    .arg(g.x())
                    .arg(g.y())
                    .arg(g.width())
                    .arg(g.height()));
    }
}

void WebView::read_user_session(const QVariant &result)
{
    // The page may have gone elsewhere while the script ran.
    if (!is_server_page())
        return;
    const PageSession s = PageSession::read(PageSession::global_object(result.toString()), url());
    if (!s.session_id.isEmpty())
        logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get sessionid ") + masked(s.session_id));
    m_sessionId = s.session_id;
    if (!s.session_auto_key.isEmpty())
        logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get session_auto_key ") + masked(s.session_auto_key));
    m_sessionAutoKey = s.session_auto_key;
    if (!s.server_hostname.isEmpty())
        logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get server_hostname ")
                + PageText::for_log(s.server_hostname));
    m_serverHostname = s.server_hostname;
    if (!s.user_login.isEmpty())
        logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get user login ") + PageText::for_log(s.user_login));
    m_userLogin = s.user_login;
    m_serverAddress = s.server_address;
    logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get server address ")
            + PageText::for_log(m_serverAddress));
    m_serverProto = s.server_proto;
    logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get server proto ") + m_serverProto);
    m_serverPort = s.server_port;
    if (s.port_given)
        logLine(QStringLiteral("[INFO] Web View :: loadFinished :: get server_port ")
                + PageText::for_log(m_serverPort));

    // Once a run, and only with the server's own address (this page is the
    // server's). It runs after this handler, from the event loop, so that its
    // prompt and download never nest inside the page's callbacks; the view may
    // be gone by the time it returns.
    if (!Http_singleton::instance()->is_update_available()) {
        Http_singleton::instance()->set_update_available(true);
        const QString check = m_serverProto + QStringLiteral("://") + m_serverAddress + QLatin1Char(':') + m_serverPort
                              + QStringLiteral("/cgi-bin/dadaz");
        QTimer::singleShot(0, this, [check] {
            DownloadBinary updater(Http_singleton::app_version(), nullptr, nullptr);
            updater.setQuitAfterLaunch(true);
            logLine(QStringLiteral("[INFO] Web View :: loadFinished :: check for update on :: ")
                    + PageText::for_log(check));
            updater.checkServerAppUpdate(QUrl::fromUserInput(check));
        });
    }

    if (!m_sessionReadySent && !m_sessionId.isEmpty()) {
        m_sessionReadySent = true;
        emit sessionReady();
    }
}

void WebView::read_app_control(const QVariant &result)
{
    if (result.isNull() || !result.isValid())
        return;
    m_pageAutoReload = PageSession::page_auto_reload(PageSession::global_object(result.toString()));
    logLine(QStringLiteral("[INFO] Web View :: loadFinished :: wzappcontrol :: page auto reload ")
            + QString::number(m_pageAutoReload ? 1 : 0));
}

void WebView::read_workspaces(const QVariant &result)
{
    if (!result.isValid() || result.isNull() || result.toString().isEmpty()) {
        logText("[INFO] Web View :: loadFinished :: workspace :: no workspace to load");
        return;
    }
    const QString key = m_serverProto + QStringLiteral("://") + m_serverAddress + QLatin1Char(':') + m_serverPort
                        + QLatin1Char('-') + m_userLogin;
    restore_workspace(result.toString(), key);
}

void WebView::restore_workspace(const QString &text, const QString &key)
{
    // A worker for this one call.
    UserWorkspace_utility worker(m_serverProto, m_serverAddress, m_serverPort);
    worker.restore_user_workspace(m_tabWidget, text, key);
}
