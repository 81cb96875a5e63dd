#include "webview.h"

#include "analysetools.h"
#include "browserapplication.h"
#include "mainwindow.h"
#include "tabbar.h"
#include "tabwidget.h"
#include "jsinterface.h"
#include "logger.h"
#include "pagetext.h"
#include "plugincontroller.h"
#include "sessionredirect.h"
#include "webpage.h"
#include "wztheme.h"

#include <QAuthenticator>
#include <QWebEngineRegisterProtocolHandlerRequest>

#include <QAction>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QToolBar>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEngineProfile>

namespace {

int default_port(const QString &scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return -1;
}

// A page address as a log line may hold it: the session id masked, capped.
QString masked_session(const QString &text, const QString &session_id)
{
    if (session_id.isEmpty())
        return PageText::for_log(text);
    QString out = text;
    out.replace(session_id, QStringLiteral("********"));
    out.replace(QString::fromLatin1(QUrl::toPercentEncoding(session_id)), QStringLiteral("********"));
    return PageText::for_log(out);
}

} // namespace

WebView::WebView(bool need_redirect, QString session_id, QWidget *parent, bool from_middle_mouse_button)
    : QWebEngineView(parent),
      m_pluginController(new PluginController()),
      m_tabWidget(parent),
      m_sessionId(session_id),
      m_fromMiddleMouse(from_middle_mouse_button),
      m_needRedirect(need_redirect)
{
    logLine(QStringLiteral("[INFO] Web View :: construct :: from middle mouse ")
            + QString::number(from_middle_mouse_button ? 1 : 0));
    connect(this, &QWebEngineView::loadStarted, this, &WebView::on_load_started);
    connect(this, &QWebEngineView::urlChanged, this, &WebView::on_url_changed);
    connect(this, &QWebEngineView::loadProgress, this, &WebView::on_load_progress);
    connect(this, &QWebEngineView::loadFinished, this, &WebView::on_load_finished);
    connect(this, &QWebEngineView::iconChanged, this, [this]() { emit favIconChanged(favIcon()); });
    connect(this, &QWebEngineView::renderProcessTerminated, this, &WebView::on_render_process_terminated);
}

WebView::~WebView()
{
    logText("[INFO] Web View :: destroy");
    *m_alive = false;
    unload_all_plugins();
    unload_analyse_tool();
    delete m_pluginController;
    m_pluginController = nullptr;
}

void WebView::set_server_url(const QUrl &server)
{
    m_serverOrigin = QUrl();
    if (!server.isValid() || server.host().isEmpty())
        return;
    QUrl origin;
    origin.setScheme(server.scheme().toLower());
    origin.setHost(server.host());
    origin.setPort(server.port(default_port(origin.scheme())));
    m_serverOrigin = origin;
}

bool WebView::same_origin(const QUrl &a, const QUrl &b)
{
    if (!a.isValid() || !b.isValid() || a.host().isEmpty())
        return false;
    const QString scheme = a.scheme().toLower();
    if (scheme != b.scheme().toLower())
        return false;
    if (a.host().compare(b.host(), Qt::CaseInsensitive) != 0)
        return false;
    return a.port(default_port(scheme)) == b.port(default_port(scheme));
}

bool WebView::is_server_page() const
{
    return same_origin(m_serverOrigin, url());
}

bool WebView::isWebActionEnabled(QWebEnginePage::WebAction action) const
{
    return page() && page()->action(action)->isEnabled();
}

void WebView::setPage(WebPage *page)
{
    if (auto *old = qobject_cast<WebPage *>(QWebEngineView::page())) {
        disconnect(old, &WebPage::createCertificateErrorDialog, this, &WebView::handleCertificateError);
        disconnect(old, &QWebEnginePage::authenticationRequired, this, &WebView::handleAuthenticationRequired);
        disconnect(old, &QWebEnginePage::featurePermissionRequested, this,
                   &WebView::handleFeaturePermissionRequested);
        disconnect(old, &QWebEnginePage::proxyAuthenticationRequired, this,
                   &WebView::handleProxyAuthenticationRequired);
        disconnect(old, &QWebEnginePage::registerProtocolHandlerRequested, this,
                   &WebView::handleRegisterProtocolHandlerRequested);
    }
    if (!page) {
        QWebEngineView::setPage(nullptr);
        return;
    }
    const QWebEnginePage::WebAction actions[] = {QWebEnginePage::Forward, QWebEnginePage::Back,
                                                 QWebEnginePage::Reload, QWebEnginePage::Stop};
    for (QWebEnginePage::WebAction a : actions) {
        QAction *action = page->action(a);
        connect(action, &QAction::changed, this,
                [this, a, action]() { emit webActionEnabledChanged(a, action->isEnabled()); });
    }
    QWebEngineView::setPage(page);
    connect(page, &WebPage::createCertificateErrorDialog, this, &WebView::handleCertificateError);
    connect(page, &QWebEnginePage::authenticationRequired, this, &WebView::handleAuthenticationRequired);
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            &WebView::handleFeaturePermissionRequested);
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            &WebView::handleProxyAuthenticationRequired);
    connect(page, &QWebEnginePage::registerProtocolHandlerRequested, this,
            &WebView::handleRegisterProtocolHandlerRequested);
}

void WebView::init_web_channel()
{
    logText("[INFO] Web View :: init Web Channel ");
    auto *channel = new QWebChannel(this);
    m_jsInterface = new JsInterface(this);
    page()->setWebChannel(channel, 0);
    channel->registerObject(QStringLiteral("JsInterface"), m_jsInterface);
}

void WebView::on_load_started()
{
    logText("[INFO] Web View :: load started");
    m_loading = true;
    if (m_needReload) {
        logText("[INFO] Web View :: load started :: from force reload");
        m_needReload = false;
    } else {
        m_pluginController->set_reload_timestamp(QString());
    }
    m_loadProgress = 0;
    emit favIconChanged(favIcon());
    unload_all_plugins();
    logLine(QStringLiteral("[INFO] Web View :: load started :: url ")
            + masked_session(url().toString(), m_sessionId));
    logLine(QStringLiteral("[INFO] Web View :: load started :: need redirect ")
            + QString::number(m_needRedirect ? 1 : 0));
}

void WebView::on_load_progress(int progress)
{
    logLine(QStringLiteral("[INFO] Web View :: loadProgress ") + masked_session(url().toString(), m_sessionId));
    m_loadProgress = progress;
}

void WebView::on_url_changed(const QUrl &new_url)
{
    logLine(QStringLiteral("[INFO] Web View :: urlChanged :: current url     ")
            + masked_session(m_currentUrl.toString(), m_sessionId));
    logLine(QStringLiteral("[INFO] Web View :: urlChanged :: new url         ")
            + masked_session(new_url.toString(), m_sessionId));
    m_pluginController->set_reload_timestamp(QString());
    const QString text = new_url.toString();
    QString without_hash = text;
    without_hash.remove(QLatin1Char('#'));
    if (!new_url.isEmpty() && new_url.isValid() && text.contains(QLatin1Char('#'))
        && without_hash == m_currentUrl.toString()) {
        logText("[INFO] Web View :: JS event, no need to reload plugin");
    } else if (text.contains(QLatin1String("/main.php?section=playback")) && text.contains(QLatin1String("msync=1"))) {
        logText("[INFO] Web View ::  contain /main.php?section=playback, , no need to reload plugin");
    } else {
        unload_all_plugins();
    }
    if (m_fromMiddleMouse) {
        logLine(QStringLiteral("[INFO] Web View :: urlChanged :: do_redirect ")
                + masked_session(text, m_sessionId));
        do_redirect(new_url);
    }
}

QUrl WebView::redirect_url(const QUrl &url, const QString &session_id)
{
    QString server = url.scheme() + QStringLiteral("://") + url.authority();
    if (url.port() != -1 && !url.authority().contains(QLatin1Char(':')))
        server += QLatin1Char(':') + QString::number(url.port());
    // One writer of the address for the tabs and the view.
    return QUrl(SessionRedirect::address(server, session_id, SessionRedirect::page_of(url)), QUrl::StrictMode);
}

void WebView::do_redirect(QUrl target)
{
    if (target.isEmpty() || !target.isValid() || !m_needRedirect
        || target.toString().contains(QLatin1String("wzaccount")))
        return;
    logLine(QStringLiteral("[INFO] Web View :: do_redirect :: need to redirect url ")
            + masked_session(target.toString(), m_sessionId));
    // The session id goes to the session's own server only; any other address loads as it is.
    if (!same_origin(m_serverOrigin, target)) {
        logLine(QStringLiteral("[WARN] Web View :: do_redirect :: not the session's server, plain load :: ")
                + masked_session(target.toString(), m_sessionId));
        m_needRedirect = false;
        return;
    }
    logLine(QStringLiteral("[INFO] Web View :: do_redirect :: need to redirect url :: server_url ")
            + masked_session(target.scheme() + QStringLiteral("://") + target.authority(), m_sessionId));
    logLine(QStringLiteral("[INFO] Web View :: do_redirect :: need to redirect url :: url.query() ")
            + masked_session(target.query(), m_sessionId));
    logLine(QStringLiteral("[INFO] Web View :: do_redirect :: need to redirect url :: url.path() ")
            + masked_session(target.path(), m_sessionId));
    const QUrl redirect = redirect_url(target, m_sessionId);
    logLine(QStringLiteral("[INFO] Web View :: do_redirect :: load redirect url ")
            + masked_session(redirect.toString(), m_sessionId));
    m_needRedirect = false;
    if (!m_loading) {
        load(redirect);
        return;
    }
    // The first page may already be drawing: a load started now would end under
    // its loadFinished. Stop it and load the redirect once it has finished.
    m_pendingRedirect = redirect;
    stop();
}

void WebView::set_need_reload(QString camera_id)
{
    if (!camera_id.isEmpty()) {
        const QUrl current = url();
        logLine(QStringLiteral("[INFO] Web View :: set need reload :: url :: ")
                + masked_session(current.toString(), m_sessionId));
        logLine(QStringLiteral("[INFO] Web View :: set need reload :: url query :: ")
                + masked_session(current.query(), m_sessionId));
        const QString query = current.query();
        if (!query.isEmpty() && query.contains(QLatin1String("idcam"))) {
            QStringList parts = query.split(QLatin1Char('&'));
            bool replaced = false;
            for (QString &part : parts) {
                if (!part.contains(QLatin1String("idcam")))
                    continue;
                logLine(QStringLiteral("[INFO] Web View :: set need reload :: value contains idcam :: ")
                        + masked_session(part, m_sessionId));
                part = QStringLiteral("idcam=")
                       + QString::fromLatin1(QUrl::toPercentEncoding(camera_id));
                replaced = true;
            }
            const QString new_query = parts.join(QLatin1Char('&'));
            if (replaced && !new_query.isEmpty()) {
                logLine(QStringLiteral("[INFO] Web View :: set need reload :: new_query :: ")
                        + masked_session(new_query, m_sessionId));
                QUrl next = current;
                next.setQuery(new_query, QUrl::TolerantMode);
                logLine(QStringLiteral("[INFO] Web View :: set need reload :: new url :: ")
                        + masked_session(next.toString(), m_sessionId));
                setUrl(next);
            }
        }
    }
    m_needReload = true;
}

void WebView::unload_video_plugin(int id)
{
    logLine(QStringLiteral("[INFO] Web View :: unload video plugin ") + QString::number(id));
    if (id == 666)
        m_pluginController->set_reload_timestamp(QString());
    m_pluginController->destroy_video_plugin(id);
    logLine(QStringLiteral("[INFO] Web View :: unload video plugin :: count ")
            + QString::number(m_pluginController->video_plugin_count()));
}

bool WebView::page_origin(QRect *origin) const
{
    auto *tabs = qobject_cast<TabWidget *>(m_tabWidget);
    MainWindow *window = tabs ? tabs->get_main_window() : nullptr;
    if (!window)
        return false;
    const QRect g = window->geometry();
    int top = g.top();
    BrowserApplication *app = BrowserApplication::instance();
    if (MainWindow *current = app ? app->getWindow() : nullptr) {
        if (TabBar *bar = current->get_tab_widget()->tab_bar())
            top += bar->height();
        if (QToolBar *urls = current->get_url_toolbar(); urls && urls->isVisible())
            top += urls->height();
    }
    *origin = QRect(QPoint(g.left(), top), QPoint(g.right(), g.bottom()));
    return true;
}

void WebView::remove_all_video_plugins()
{
    m_pluginController->destroy_all_video_plugins();
}

void WebView::unload_all_plugins()
{
    logText("[INFO] Web View :: unload all plugins");
    m_pluginController->destroy_all_video_plugins();
    m_pluginController->delete_sound_player();
    m_pluginController->destroy_audio_stream();
    m_pluginController->delete_audio_recorder();
    m_pluginController->delete_joystick_plugin();
}

QIcon WebView::favIcon() const
{
    const QIcon page_icon = icon();
    if (!page_icon.isNull())
        return page_icon;
    if (m_loadProgress < 0) {
        static const QIcon error_icon(QStringLiteral(":dialog-error.png"));
        return error_icon;
    }
    if (m_loadProgress < 100) {
        static const QIcon loading_icon(QStringLiteral(":view-refresh.png"));
        return loading_icon;
    }
    static const QIcon page_fallback(QStringLiteral(":text-html.png"));
    return page_fallback;
}

bool WebView::event(QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        if (QObject *child = static_cast<QChildEvent *>(event)->child())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::ChildRemoved) {
        if (QObject *child = static_cast<QChildEvent *>(event)->child())
            child->removeEventFilter(this);
    }
    return QWebEngineView::event(event);
}

bool WebView::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton)
            logText("[INFO] Web View :: Mid MouseButtonRelease");
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Control)
            m_ctrlPressed = event->type() == QEvent::KeyPress;
        break;
    case QEvent::Wheel:
        // Ctrl and the wheel never zoom the page.
        if (m_ctrlPressed)
            return true;
        break;
    default:
        break;
    }
    return false;
}

void WebView::contextMenuEvent(QContextMenuEvent *) {}

bool WebView::set_analyse_tool()
{
    logText("[INFO] Web view :: set analyse tool");
    const QString server = m_serverProto + QStringLiteral("://") + m_serverAddress + QLatin1Char(':') + m_serverPort;
    if (m_analyseTool) {
        logLine(QStringLiteral("[INFO] Web View :: :: set analyse tool :: stop & delete analyse tool for server :: ")
                + server);
        const QString path = m_analyseTool->get_log_file();
        unload_analyse_tool();
        QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("Arrêt de l'ananlyse"));
        box.setStyleSheet(WzTheme::dialogStyleSheet());
        box.setInformativeText(QStringLiteral("Analyse arrêtée. Fichier log enregistré sous ") + path);
        box.exec();
        return true;
    }
    if (!m_serverAddress.isEmpty() && !m_serverProto.isEmpty()) {
        logLine(QStringLiteral("[INFO] Web View :: :: set analyse tool :: create analyse tool for server :: ")
                + server);
        m_analyseTool = new AnalyseTools();
        const QString path = m_analyseTool->start(m_serverAddress);
        m_analyseTool->set_bandwidth_url(server);
        m_analyseTool->start_bandwidth_timer();
        m_analyseTool->start_process_timer();
        QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("Démarrage de l'ananlyse"));
        box.setStyleSheet(WzTheme::dialogStyleSheet());
        box.setInformativeText(QStringLiteral("Analyse démarré pour l'onglet en cours. Enregistrement sous ") + path);
        box.exec();
        return true;
    }
    logLine(QStringLiteral("[WARN] Web View :: :: set analyse tool :: failed to create analyse tool for server :: ")
            + server);
    return false;
}

void WebView::unload_analyse_tool()
{
    if (!m_analyseTool)
        return;
    logText("[INFO] Web View :: :: unload analyse tool");
    delete m_analyseTool;
    m_analyseTool = nullptr;
}
