/*
 * Ties one browser view to its page, its media plugins and the session of its server. Load signals
 * drive the state: a start or a change of address unloads plugins, and a finished load updates the
 * address and icon and reads the page's globals if it belongs to the server. A view opened by the
 * middle button may be redirected once, to an address carrying the session id; if a page is still
 * loading, the redirect waits for its end. set_server_url() must run before that, since both the
 * redirect and the globals depend on the stored origin.
 */
#include "webview.h"

#include "analysetools.h"
#include "browserapplication.h"
#include "mainwindow.h"
#include "tabbar.h"
#include "tabwidget.h"
#include "jsinterface.h"
#include "logger.h"
#include "pagequestions.h"
#include "pagetext.h"
#include "plugincontroller.h"
#include "safeurl.h"
#include "sessionredirect.h"
#include "webpage.h"
#include "wztheme.h"

#include <QAction>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEngineProfile>

namespace {

// For another scheme -1 is also what QUrl::port() gives when no port is set, so two such addresses
// without ports still compare as equal.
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
    // Replacing an empty string would insert the mask before each character, so text without a
    // session id skips the masking.
    if (session_id.isEmpty())
        return PageText::for_log(text);
    QString out = text;
    out.replace(session_id, QStringLiteral("********"));
    // The id can also stand percent-encoded in an address, where the plain form would not match.
    // Masking comes before for_log(), because capping first could cut an id in two and leave part
    // of it readable.
    out.replace(QString::fromLatin1(QUrl::toPercentEncoding(session_id)), QStringLiteral("********"));
    return PageText::for_log(out);
}

} // namespace

// The parent is kept as the tab widget too; in a popup it is another kind of widget, which
// page_origin() detects by its cast.
WebView::WebView(bool need_redirect, QString session_id, QWidget *parent, bool from_middle_mouse_button)
    : QWebEngineView(parent),
      m_pluginController(new PluginController()),
      m_tabWidget(parent),
      m_globals(new PageGlobals(this, session_id)),
      m_fromMiddleMouse(from_middle_mouse_button),
      m_needRedirect(need_redirect)
{
    logLine(QStringLiteral("[INFO] Web View :: construct :: from middle mouse ")
            + QString::number(from_middle_mouse_button ? 1 : 0));
    connect(this, &QWebEngineView::loadStarted, this, &WebView::on_load_started);
    connect(this, &QWebEngineView::urlChanged, this, &WebView::on_url_changed);
    connect(this, &QWebEngineView::loadProgress, this, &WebView::on_load_progress);
    connect(this, &QWebEngineView::loadFinished, this, &WebView::on_load_finished);
    // The engine's icon is not passed on directly: favIcon() substitutes a state icon when the
    // page has none.
    connect(this, &QWebEngineView::iconChanged, this, [this]() { emit favIconChanged(favIcon()); });
    m_certificates = new ViewCertificates(this);
    m_questions = new PageQuestions(this);
    connect(this, &QWebEngineView::renderProcessTerminated, m_questions, &PageQuestions::on_render_process_terminated);
    connect(m_globals, &PageGlobals::session_ready, this, &WebView::sessionReady);
}

WebView::~WebView()
{
    logText("[INFO] Web View :: destroy");
    // The globals are detached first, then the plugins are unloaded while their controller still
    // exists; deleting the controller earlier would leave unload_all_plugins() with a dangling
    // pointer.
    m_globals->detach();
    unload_all_plugins();
    unload_analyse_tool();
    delete m_pluginController;
    m_pluginController = nullptr;
}

void WebView::set_server_url(const QUrl &server)
{
    // Cleared first, so an invalid server leaves no origin. same_origin() then fails for every
    // address: no redirect is made and no globals are read.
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
    // Testing the host of the first address is enough, since the second must equal it further
    // down.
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
    // The outgoing page is unhooked before the new one is set, otherwise its certificate errors
    // and questions would still reach this view. The cast passes over a page that is not a
    // WebPage, which was not connected here.
    if (auto *old = qobject_cast<WebPage *>(QWebEngineView::page())) {
        disconnect(old, &WebPage::createCertificateErrorDialog, this, &WebView::handleCertificateError);
        m_questions->detach(old);
    }
    if (!page) {
        QWebEngineView::setPage(nullptr);
        return;
    }
    const QWebEnginePage::WebAction actions[] = {QWebEnginePage::Forward, QWebEnginePage::Back,
                                                 QWebEnginePage::Reload, QWebEnginePage::Stop};
    for (QWebEnginePage::WebAction a : actions) {
        QAction *action = page->action(a);
        // The engine enables and disables these actions as the history and the load change; each
        // change is forwarded with the current state, so a toolbar need not know the page.
        connect(action, &QAction::changed, this,
                [this, a, action]() { emit webActionEnabledChanged(a, action->isEnabled()); });
    }
    QWebEngineView::setPage(page);
    connect(page, &WebPage::createCertificateErrorDialog, this, &WebView::handleCertificateError);
    m_questions->attach(page);
}

void WebView::handleCertificateError(QWebEngineCertificateError error)
{
    m_certificates->handle(error);
}

void WebView::init_web_channel()
{
    logText("[INFO] Web View :: init Web Channel ");
    auto *channel = new QWebChannel(this);
    m_jsInterface = new JsInterface(this);
    // The channel belongs to the current page, so a page must be set first, and one set later does
    // not inherit it. World 0 is the main script world, the one the page's own scripts run in.
    page()->setWebChannel(channel, 0);
    channel->registerObject(QStringLiteral("JsInterface"), m_jsInterface);
}

void WebView::on_load_started()
{
    logText("[INFO] Web View :: load started");
    // do_redirect() reads this flag to choose between loading at once and waiting for
    // loadFinished.
    m_loading = true;
    // A one-time mark from set_need_reload(): this load keeps the plugins' reload timestamp, and
    // the next start clears it again unless the mark is set anew.
    if (m_needReload) {
        logText("[INFO] Web View :: load started :: from force reload");
        m_needReload = false;
    } else {
        m_pluginController->set_reload_timestamp(QString());
    }
    // Set before the icon signal, so that a page without an icon shows the loading one.
    m_loadProgress = 0;
    emit favIconChanged(favIcon());
    unload_all_plugins();
    logLine(QStringLiteral("[INFO] Web View :: load started :: url ")
            + masked_session(url().toString(), get_session_id()));
    logLine(QStringLiteral("[INFO] Web View :: load started :: need redirect ")
            + QString::number(m_needRedirect ? 1 : 0));
}

void WebView::on_load_progress(int progress)
{
    logLine(QStringLiteral("[INFO] Web View :: loadProgress ") + masked_session(url().toString(), get_session_id()));
    m_loadProgress = progress;
}

void WebView::on_url_changed(const QUrl &new_url)
{
    logLine(QStringLiteral("[INFO] Web View :: urlChanged :: current url     ")
            + masked_session(m_currentUrl.toString(), get_session_id()));
    logLine(QStringLiteral("[INFO] Web View :: urlChanged :: new url         ")
            + masked_session(new_url.toString(), get_session_id()));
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
    // The flag holds until the first load finishes normally, so later navigation does not reach
    // the redirect.
    if (m_fromMiddleMouse) {
        logLine(QStringLiteral("[INFO] Web View :: urlChanged :: do_redirect ")
                + masked_session(text, get_session_id()));
        do_redirect(new_url);
    }
}

void WebView::on_load_finished(bool ok)
{
    m_loading = false;
    // A pending redirect means that this signal ends the page stopped by do_redirect(). The early
    // return leaves the current address, the progress and the globals untouched.
    if (!m_pendingRedirect.isEmpty()) {
        // The end of the page the redirect replaces: nothing of it is read.
        const QUrl redirect = m_pendingRedirect;
        // Cleared before the new load, whose own end must take the normal path below.
        m_pendingRedirect.clear();
        logLine(QStringLiteral("[INFO] Web View :: loadFinished :: first page ended, load redirect url :: ")
                + QString::number(ok ? 1 : 0));
        // Starts the load after this signal has been fully handled, not from inside it.
        QTimer::singleShot(0, this, [this, redirect] { load(redirect); });
        return;
    }
    m_currentUrl = url();
    logLine(QStringLiteral("[INFO] Web View :: loadFinished :: url :: ") + PageText::for_log(m_currentUrl.toString()));
    logLine(QStringLiteral("[INFO] Web View :: loadFinished :: success :: ") + QString::number(ok ? 1 : 0));
    // -1 stands for a failed load; favIcon() turns it into the error icon.
    m_loadProgress = ok ? 100 : -1;
    emit favIconChanged(favIcon());
    m_fromMiddleMouse = false;

    // Only the server's own pages speak for the session.
    if (is_server_page() && page()) {
        // Failed loads are passed on as well, with ok telling them apart.
        m_globals->read_after_load(ok);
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

// Keeps the server root and the page of the given address and adds the session id. Under
// StrictMode a malformed result becomes an invalid URL and is not silently repaired.
QUrl WebView::redirect_url(const QUrl &url, const QString &session_id)
{
    // One writer of the address for the tabs and the view.
    return QUrl(SessionRedirect::address(SafeUrl::serverRoot(url), session_id, SessionRedirect::page_of(url)),
                QUrl::StrictMode);
}

void WebView::do_redirect(QUrl target)
{
    // These exits leave m_needRedirect as it was, so after an empty or "wzaccount" address a later
    // one can still be redirected.
    if (target.isEmpty() || !target.isValid() || !m_needRedirect
        || target.toString().contains(QLatin1String("wzaccount")))
        return;
    logLine(QStringLiteral("[INFO] Web View :: do_redirect :: need to redirect url ")
            + masked_session(target.toString(), get_session_id()));
    // The session id goes to the session's own server only; any other address loads as it is.
    if (!same_origin(m_serverOrigin, target)) {
        logLine(QStringLiteral("[WARN] Web View :: do_redirect :: not the session's server, plain load :: ")
                + masked_session(target.toString(), get_session_id()));
        // A foreign address uses up the redirect: coming back to the server later in this view
        // does not trigger it.
        m_needRedirect = false;
        return;
    }
    logLine(QStringLiteral("[INFO] Web View :: do_redirect :: need to redirect url :: server_url ")
            + masked_session(SafeUrl::serverRoot(target), get_session_id()));
    logLine(QStringLiteral("[INFO] Web View :: do_redirect :: need to redirect url :: url.query() ")
            + masked_session(target.query(), get_session_id()));
    logLine(QStringLiteral("[INFO] Web View :: do_redirect :: need to redirect url :: url.path() ")
            + masked_session(target.path(), get_session_id()));
    const QUrl redirect = redirect_url(target, get_session_id());
    logLine(QStringLiteral("[INFO] Web View :: do_redirect :: load redirect url ")
            + masked_session(redirect.toString(), get_session_id()));
    // Cleared before loading, because the redirect changes the address and on_url_changed() may
    // call this method again; the flag is what prevents a loop.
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
                + masked_session(current.toString(), get_session_id()));
        logLine(QStringLiteral("[INFO] Web View :: set need reload :: url query :: ")
                + masked_session(current.query(), get_session_id()));
        // With camera "7", "section=live&idcam=3&x=1" becomes "section=live&idcam=7&x=1". A part
        // is recognised by containing "idcam" and is replaced whole; the others keep their order.
        const QString query = current.query();
        if (!query.isEmpty() && query.contains(QLatin1String("idcam"))) {
            QStringList parts = query.split(QLatin1Char('&'));
            bool replaced = false;
            for (QString &part : parts) {
                if (!part.contains(QLatin1String("idcam")))
                    continue;
                logLine(QStringLiteral("[INFO] Web View :: set need reload :: value contains idcam :: ")
                        + masked_session(part, get_session_id()));
                // The encoding keeps an "&" or "=" inside the id from being read as query syntax.
                part = QStringLiteral("idcam=")
                       + QString::fromLatin1(QUrl::toPercentEncoding(camera_id));
                replaced = true;
            }
            const QString new_query = parts.join(QLatin1Char('&'));
            if (replaced && !new_query.isEmpty()) {
                logLine(QStringLiteral("[INFO] Web View :: set need reload :: new_query :: ")
                        + masked_session(new_query, get_session_id()));
                QUrl next = current;
                next.setQuery(new_query, QUrl::TolerantMode);
                logLine(QStringLiteral("[INFO] Web View :: set need reload :: new url :: ")
                        + masked_session(next.toString(), get_session_id()));
                setUrl(next);
            }
        }
    }
    // Set on every path, also for an empty id or an address without "idcam". In those cases no
    // load is started here, and the mark waits for the next one.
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
    // Fails without touching origin when the view's parent is not a TabWidget or has no main
    // window.
    auto *tabs = qobject_cast<TabWidget *>(m_tabWidget);
    MainWindow *window = tabs ? tabs->get_main_window() : nullptr;
    if (!window)
        return false;
    const QRect g = window->geometry();
    // The bars above the page are added to the window's top: a top of 100, a tab bar of 30 and a
    // visible address bar of 40 give 170. The left, right and bottom edges stay those of the
    // window.
    int top = g.top();
    BrowserApplication *app = BrowserApplication::instance();
    if (MainWindow *current = app ? app->getWindow() : nullptr) {
        if (TabBar *bar = current->get_tab_widget()->tab_bar())
            top += bar->height();
        // A hidden toolbar takes up no room, so its height is left out.
        if (QToolBar *urls = current->get_url_toolbar(); urls && urls->isVisible())
            top += urls->height();
    }
    *origin = QRect(QPoint(g.left(), top), QPoint(g.right(), g.bottom()));
    return true;
}

// Leaves sound, recording and joystick running, unlike unload_all_plugins().
void WebView::remove_all_video_plugins()
{
    m_pluginController->destroy_all_video_plugins();
}

// One navigation can come here at the load start and again at the address change, and the
// destructor calls it too, so each step must accept that nothing is left to unload.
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
    // The page's own icon wins over the load state. Otherwise -1 gives the error icon, 0 to 99 the
    // loading icon and 100 the plain page icon.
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
    // The engine delivers input to a child widget it creates itself, so the view watches its
    // direct children to see keys and the wheel. The event still goes to the base class.
    if (event->type() == QEvent::ChildAdded) {
        if (QObject *child = static_cast<QChildEvent *>(event)->child())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::ChildRemoved) {
        if (QObject *child = static_cast<QChildEvent *>(event)->child())
            child->removeEventFilter(this);
    }
    return QWebEngineView::event(event);
}

// Returning true swallows an event; that happens just for the wheel while Ctrl is held, and
// everything else continues to the child.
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

// The empty body replaces the engine's standard context menu, so a right click opens none from
// here.
void WebView::contextMenuEvent(QContextMenuEvent *) {}

// Works as a switch: a call with an analysis running stops it, the next one starts another. False
// means that the server address or protocol is still unknown and nothing was started.
bool WebView::set_analyse_tool()
{
    logText("[INFO] Web view :: set analyse tool");
    const QString server = session().base_address();
    if (m_analyseTool) {
        logLine(QStringLiteral("[INFO] Web View :: :: set analyse tool :: stop & delete analyse tool for server :: ")
                + server);
        // Read before the tool is deleted, because the message afterwards still needs the path.
        const QString path = m_analyseTool->get_log_file();
        unload_analyse_tool();
        QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("Arrêt de l'ananlyse"));
        box.setStyleSheet(WzTheme::dialogStyleSheet());
        box.setInformativeText(QStringLiteral("Analyse arrêtée. Fichier log enregistré sous ") + path);
        box.exec();
        return true;
    }
    if (!get_server_address().isEmpty() && !get_server_proto().isEmpty()) {
        logLine(QStringLiteral("[INFO] Web View :: :: set analyse tool :: create analyse tool for server :: ")
                + server);
        // Owned by this view until unload_analyse_tool() deletes it, at the next switch or in the
        // destructor.
        m_analyseTool = new AnalyseTools();
        const QString path = m_analyseTool->start(get_server_address());
        m_analyseTool->set_bandwidth_url(server);
        m_analyseTool->start_bandwidth_timer();
        m_analyseTool->start_process_timer();
        QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("Démarrage de l'ananlyse"));
        box.setStyleSheet(WzTheme::dialogStyleSheet());
        box.setInformativeText(QStringLiteral("Analyse démarré pour l'onglet en cours. Enregistrement sous ") + path);
        // The box runs its own event loop, during which the view's state may change; no member is
        // used after it closes.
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
    // Null is what set_analyse_tool() takes as "not running", and it makes a second unload return
    // at once.
    m_analyseTool = nullptr;
}
