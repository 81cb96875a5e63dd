// How a main window opens checked servers in tabs and answers the sessions of
// its server tabs.
#include "mainwindow.h"

#include "externalpincode.h"
#include "logger.h"
#include "safeurl.h"
#include "mainconnectionwidget.h"
#include "settings.h"
#include "tabwidget.h"
#include "userworkspace_utility.h"
#include "webview.h"
#include "wztheme.h"

#include <QAction>
#include <QCryptographicHash>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSysInfo>

namespace {
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

// The other overloads end here. The tab is created first and the tab widget is told that the login
// load is finished afterwards, when the new tab is already in place.
void MainWindow::connection(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain,
                            bool app_protection)
{
    logLine(QStringLiteral("[INFO] Main Window :: connection :: url server     ") + url_server);
    logLine(QStringLiteral("[INFO] Main Window :: connection :: url connection ") + url_connection);
    logLine(QStringLiteral("[INFO] Main Window :: connection :: app protection  ") + flag(app_protection));
    setBrowser(url_server, url_connection, is_vpn, vpn_domain, false, false);
    m_tabWidget->loginLoadFinished();
}

void MainWindow::connection(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain)
{
    connection(url_server, url_connection, is_vpn, vpn_domain, false);
}

void MainWindow::connection(QString url_server, QString url_connection, bool is_vpn)
{
    connection(url_server, url_connection, is_vpn, QString(), false);
}

// Creates the tab from its options, gives it its server and workspace mark, starts the load, then
// connects the view to this window and to the tab widget. The server address and the address to
// load are separate: the first sets which origin is answered, the second is the page shown.
void MainWindow::setBrowser(QString _url_server, QString _url_connection, bool is_vpn, QString vpn_domain,
                            bool app_protection, bool from_workspace_restore)
{
    logLine(QStringLiteral("[INFO] Main Window :: setBrowser :: url server         ") + _url_server);
    logLine(QStringLiteral("[INFO] Main Window :: setBrowser :: url connection     ") + _url_connection);
    logLine(QStringLiteral("[INFO] Main Window :: setBrowser :: is vpn              ") + flag(is_vpn));
    logLine(QStringLiteral("[INFO] Main Window :: setBrowser :: app protection      ") + flag(app_protection));

    TabOptions options;
    options.is_vpn = is_vpn;
    options.vpn_domain = vpn_domain;
    options.app_protection = app_protection;
    WebView *tab = m_tabWidget->createTab(options);
    // The checked server: the only origin whose pages the tab's bridge answers.
    tab->set_server_url(QUrl(_url_server, QUrl::TolerantMode));
    // Set before load(), like the server address above, so that the first page already runs in a
    // fully described tab.
    tab->set_workspace_tab(from_workspace_restore);
    tab->load(QUrl(_url_connection, QUrl::TolerantMode));

    // loadFinished has three receivers, called in the order of connection: adjustLocation(), then
    // view_finishLoading(), then webViewIconChanged().
    connect(tab, &QWebEngineView::loadFinished, this, &MainWindow::adjustLocation);
    connect(tab, &QWebEngineView::titleChanged, m_tabWidget, &TabWidget::view_setcurrentTitle);
    connect(tab, &QWebEngineView::loadProgress, m_tabWidget, &TabWidget::view_setProgress);
    connect(tab, &QWebEngineView::loadFinished, m_tabWidget, &TabWidget::view_finishLoading);
    connect(tab, &QWebEngineView::loadStarted, m_tabWidget, &TabWidget::webViewLoadStarted);
    connect(tab, &QWebEngineView::loadFinished, m_tabWidget, &TabWidget::webViewIconChanged);
    connect(tab, &WebView::sessionReady, this, &MainWindow::on_webview_session_ready);
    // Has an effect on macOS only.
    setUnifiedTitleAndToolBarOnMac(true);
}

// Reads the URL field as a path on the current server. The view's address is cut to its scheme,
// host and port, and the text is appended: on host srv, port 8443, typing /stats opens /stats on
// that same host and port.
void MainWindow::changeLocation()
{
    WebView *view = m_tabWidget->current_web_view();
    const QString base = view ? view->url().toString(QUrl::RemovePath | QUrl::RemoveQuery) : QString();
    const QString text = m_urlLine ? m_urlLine->text() : QString();
    logLine(QStringLiteral("[INFO] Main Window :: changeLocation :: ") + text);

    QUrl target;
    if (!text.isEmpty() && text.contains(QLatin1String("chrome://")))
        target = QUrl::fromUserInput(text);
    else
        target = QUrl::fromUserInput(base + text);
    // fromUserInput() returns an empty URL for text it cannot make valid; the root of the current
    // server is loaded instead.
    if (target.isEmpty())
        target = QUrl::fromUserInput(base);
    // Without a web view in the current tab, base is empty and nothing is loaded. The focus moves
    // from the URL field back to the page.
    if (view) {
        view->load(target);
        view->setFocus(Qt::OtherFocusReason);
    }
}

// An empty address or port, or a start page that is not there yet, drops the scan without a
// message.
void MainWindow::connect_scanned_ip(QString ip, QString port)
{
    if (ip.isEmpty() || port.isEmpty() || !m_startPage->page())
        return;
    // The standard HTTPS port, left implicit.
    m_startPage->check_connect(SafeUrl::serverRoot(QStringLiteral("https"), ip, QString()) + QLatin1Char('/'), true);
}

// Must be triggered by a QAction, whose text is the address to open. Called directly, sender() is
// not an action and nothing happens.
void MainWindow::open_external_url()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    logLine(QStringLiteral("[INFO] Main Window :: open_external_url :: ") + action->text());
    m_tabWidget->openUrlInNewTab(QUrl(action->text()));
}

// Runs when a server tab reports its session: first moves settings left under a former address of
// the server, then opens the banner if this server asks for it. A window that already has a banner
// skips both steps.
void MainWindow::on_webview_session_ready()
{
    auto *view = qobject_cast<WebView *>(sender());
    if (!view || m_bandeau)
        return;
    const QString scope = view->session().server_scope();
    const QString login = view->get_user_login();

    Settings settings;
    // A list of its own, so removing a migration mark inside the loop does not disturb the
    // iteration.
    const QStringList keys = settings.get_favoris_keys();
    for (const QString &key : keys) {
        // The mark holds the scope the favourite had before. Empty means nothing to move, and the
        // current scope means that source and target are the same. With mark A, a session on B and
        // the same login, the settings go from A to B.
        const QString from = settings.get_serv_migrate_from(key);
        if (from.isEmpty() || from == scope)
            continue;
        // The favourite's own login, compared whole.
        if (settings.get_favoris(key).login != login)
            continue;
        if (settings.migrate_server_scoped(from, scope))
            logText("[INFO] Main Window :: réglages par serveur repris après changement d'adresse");
        // The mark goes whatever migrate_server_scoped() returned, so the move is tried once and
        // not at each session.
        settings.remove_serv_migrate_from(key);
    }

    // Read after the loop, so that a value moved to this scope by the migration already counts.
    if (settings.get_bandeau_autolaunch(scope) > 0) {
        logLine(QStringLiteral("[INFO] Main Window :: auto-launch bandeau :: ") + scope);
        open_bandeau(view);
    }
}

// Saves the session of the current web tab under an identifier of this computer. It stops without
// saving if the tab has no web view or the user declines the prompt.
void MainWindow::save_userworkspace()
{
    const QString id = QString::fromUtf8(QSysInfo::machineUniqueId());
    logLine(QStringLiteral("[INFO] Main Window :: save_userworkspace + ") + id);
    WebView *view = m_tabWidget->current_web_view();
    if (!view)
        return;
    const QString scope = view->session().server_scope();
    Settings settings;
    const UserWorkspacePrompter::Choice choice =
        UserWorkspace_utility::prompter()->ask_save(this, settings.get_workspace_autoload(scope) > 0);
    if (!choice.accepted)
        return;
    // The checkbox is stored only once the prompt is accepted; a refusal leaves the earlier choice
    // for this server. The prompt opened with that earlier choice.
    settings.set_workspace_autoload(scope, choice.checked ? 1 : 0);

    // The MD5 digest turns the machine id into a fixed 32 hex digits. The same machine id gives
    // the same value on each save, so it can stand for the computer.
    const QString app_uuid = QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5).toHex());
    const QString app_terminal = QSysInfo::prettyProductName() + QStringLiteral(" - ") + QSysInfo::machineHostName();
    logLine(QStringLiteral("[INFO] Main Window :: save_userworkspace -- user_uuid         :: + ") + id);
    logLine(QStringLiteral("[INFO] Main Window :: save_userworkspace -- computer         :: + ") + app_terminal);
    logLine(QStringLiteral("[INFO] Main Window :: save_userworkspace -- user_id_md5       :: + ") + app_uuid);

    // One worker is kept at a time. The previous one is scheduled for deletion before its pointer
    // is overwritten, as nothing else in this window would release it.
    if (m_workspaceWorker)
        m_workspaceWorker->deleteLater();
    auto *worker = new UserWorkspace_utility(view->get_server_proto(), view->get_server_address(),
                                             view->get_server_port());
    // Kept in a member since save_user_workspace() belongs to an object that has to outlive this
    // method; the next save or closeEvent() deletes it.
    m_workspaceWorker = worker;
    worker->save_user_workspace(view->get_session_id(), app_uuid, app_terminal);
}

void MainWindow::load_userworkspace()
{
    logText("[INFO] Main Window :: load_userworkspace");
}

void MainWindow::clone_tab()
{
    m_tabWidget->cloneTabinNewWindow(-1);
}

void MainWindow::back_tab()
{
    m_tabWidget->previous_page(-1);
}
