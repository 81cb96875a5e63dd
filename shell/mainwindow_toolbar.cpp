// The main toolbar, its menus, the address and search toolbars and the scanner.
#include "mainwindow.h"

#include "browserapplication.h"
#include "crashfilechecker.h"
#include "downloadmanager.h"
#include "externalshortcuts.h"
#include "http_singleton.h"
#include "logger.h"
#include "scanwidget.h"
#include "settings.h"
#include "shortcut.h"
#include "tabbar.h"
#include "tabwidget.h"
#include "webview.h"
#include "wztheme.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>

namespace {
// The address and search toolbars in the colours of the dark theme.
const char *kLineToolbarStyle =
    "QToolBar { background:#1B1B1B; border:none; padding:2px 4px; spacing:4px; }"
    "QLineEdit { background:#2A2A2A; color:#E0E0E0; border:1px solid #3A3A3A; border-radius:4px; padding:2px 6px; "
    "selection-background-color:#2196F3; }"
    "QLineEdit:focus { border:1px solid #2196F3; }"
    "QPushButton { background:#2A2A2A; border:1px solid #3A3A3A; border-radius:4px; padding:2px 6px; }"
    "QPushButton:hover { background:#3A3A3A; }";

// Recognises a panel tab by its label. The test looks for a part of the text and respects case:
// "TRANSMISSION (2)" matches, "Transmission" does not. Renaming a panel therefore means changing
// this list too.
bool is_panel_label(const QString &label)
{
    return label.contains(QLatin1String("TELECHARGEMENTS")) || label.contains(QLatin1String("VIVEZOZU"))
           || label.contains(QLatin1String("TRANSMISSION"));
}

QString path_query_fragment(const QUrl &url)
{
    return url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
}

bool is_web_address(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// The proxy variable without the user name and password it may carry.
QString without_credentials(const QByteArray &value)
{
    QUrl url(QString::fromLocal8Bit(value));
    // Text without a recognisable host is not echoed, since it could still hold a password.
    // "proxy:3128" ends here too: QUrl takes "proxy" as the scheme and finds no host. An empty
    // variable gives an empty string.
    if (!url.isValid() || url.host().isEmpty())
        return value.isEmpty() ? QString() : QStringLiteral("(non lisible)");
    url.setUserInfo(QString());
    return url.toString();
}
} // namespace

// m_urlLine doubles as the sign that the address toolbar is open. When it is null the call does
// nothing, so callers need not check first.
void MainWindow::remove_url_toolbar()
{
    if (!m_urlLine)
        return;
    m_urlLine->deleteLater();
    m_urlLine = nullptr;
    // Read while the toolbar still exists, because the signal at the end reports the height that
    // was given up.
    const int height = m_urlToolbar->height();
    removeToolBar(m_urlToolbar);
    // Each showing builds its own toolbar: this one goes with its line.
    m_urlToolbar->deleteLater();
    m_urlToolbar = nullptr;
    emit event_show_url(false, height);
}

// Closes the search toolbar, with m_searchLine as the sign that it is open. With clear_highlights
// false the marks in the pages are left to the caller, as display_search_toolbar does when it
// sends an empty search afterwards.
void MainWindow::remove_search_toolbar(bool clear_highlights)
{
    if (!m_searchLine)
        return;
    if (clear_highlights) {
        // An empty search text makes the web engine drop its highlights. All tabs are visited, not
        // just the current one; those without a web view give null and are skipped.
        for (int i = 0; i < m_tabWidget->count(); ++i) {
            if (WebView *view = m_tabWidget->view_at(i))
                view->findText(QString());
        }
    }
    m_searchLine->deleteLater();
    m_searchLine = nullptr;
    removeToolBar(m_searchToolbar);
    m_searchToolbar->deleteLater();
    m_searchToolbar = nullptr;
}

// Brings the window in line with the current tab: first the size and banner of the start page,
// then the address line, and last the choice between the full and the reduced toolbar.
void MainWindow::adjustLocation()
{
    logText("[INFO] Main Window :: adjustLocation");
    const int current = m_tabWidget->currentIndex();
    if (m_startPage->container() && current == 0) {
        m_startPage->set_window_size(size());
        BrowserApplication *application = BrowserApplication::instance();
        if (application && application->is_update_found() && !m_startPage->banner_dismissed())
            m_startPage->show_update_banner(application->get_update_summary());
    }
    const QString label = m_tabWidget->tabBar()->tabText(current);
    // A web view puts its own path in the line. The start page and the panels have no address, so
    // the whole toolbar goes; another tab without a web view keeps it with an empty line.
    if (m_urlLine) {
        if (WebView *view = m_tabWidget->current_web_view())
            m_urlLine->setText(path_query_fragment(view->url()));
        else if (current == 0 || is_panel_label(label))
            remove_url_toolbar();
        else
            m_urlLine->clear();
    }
    // Kiosk mode gets the full toolbar on every tab, otherwise only tabs that are neither the
    // start page nor a panel do. This return also leaves an open search toolbar in place, while
    // the reduced case below closes it and clears the highlights.
    if (Http_singleton::instance()->is_kiosk_mode() || (current != 0 && !is_panel_label(label))) {
        on_menuAlt_triggered();
        return;
    }

    m_entries->build_reduced(current == 0);
    remove_search_toolbar(true);
}

void MainWindow::on_menuAlt_triggered()
{
    logText("[INFO] Main Window :: Display Toolbar");
    m_entries->build_full(Http_singleton::instance()->is_kiosk_mode());
}

// Serves the menu entries of the shortcuts. The entry's text is the key with which the shortcut is
// looked up again in the list.
void MainWindow::open_external_shortcut()
{
    // sender() is set only while a signal is being delivered, so a direct call of this method ends
    // here.
    auto *entry = qobject_cast<QAction *>(sender());
    if (!entry)
        return;
    const QString name = entry->text();
    logLine(QStringLiteral("[INFO] Main Window :: open_external_shortcut :: ") + name);
    ExternalShortcuts file;
    const QList<Shortcut *> shortcuts = file.get_shortcuts_list();
    const Shortcut *shortcut = nullptr;
    for (const Shortcut *candidate : shortcuts) {
        // The first match wins: of two shortcuts with the same name, the later one cannot be
        // reached from here.
        if (candidate->get_name() == name) {
            shortcut = candidate;
            break;
        }
    }
    if (!shortcut)
        return;
    const QString type = shortcut->get_type();
    const QUrl url(shortcut->get_url());
    auto contains = [&type](const char *word) { return type.contains(QLatin1String(word)); };
    // The types are matched by part of their text, so the order of the branches counts:
    // "tab-browser" opens a tab, because this test comes before the one for "browser". A type that
    // matches no branch does nothing.
    if (contains("tab") || contains("onglet")) {
        if (is_web_address(url))
            m_tabWidget->openUrlInNewTab(url);
        else
            logText("[WARN] Main Window :: open_external_shortcut :: not a web address, ignored");
    } else if (contains("browser") || contains("navigateur")) {
        // The desktop picks a program by the scheme of the address, so only http and https
        // addresses are passed on.
        if (is_web_address(url))
            QDesktopServices::openUrl(url);
        else
            logText("[WARN] Main Window :: open_external_shortcut :: not a web address, ignored");
    } else if (contains("iexplorer") || contains("internet-explorer") || contains("safari")) {
        // Programs of other desktop systems: nothing to start here.
        logLine(QStringLiteral("[WARN] Main Window :: open_external_shortcut :: type without meaning on this "
                               "system :: ")
                + type);
    } else if (contains("soft") || contains("logiciel")) {
        // The program itself, the address as its one argument: no shell reads them.
        if (!shortcut->get_software().isEmpty())
            QProcess::startDetached(shortcut->get_software(), {shortcut->get_url()}, QString());
    }
}

// Works as a switch: a call while the address toolbar is open closes it, the next one builds a new
// toolbar with a new line.
void MainWindow::load_toolbar()
{
    if (m_urlLine) {
        remove_url_toolbar();
        return;
    }
    m_urlLine = new QLineEdit(this);
    QSizePolicy policy = m_urlLine->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    m_urlLine->setSizePolicy(policy);
    if (WebView *view = m_tabWidget->current_web_view())
        m_urlLine->setText(path_query_fragment(view->url()));
    connect(m_urlLine, &QLineEdit::returnPressed, this, &MainWindow::changeLocation);
    m_urlToolbar = addToolBar(tr("Navigation"));
    m_urlToolbar->setMovable(false);
    m_urlToolbar->setStyleSheet(QLatin1String(kLineToolbarStyle));
    m_urlToolbar->addWidget(m_urlLine);
    emit event_show_url(true, m_urlToolbar->height());
}

// Also a switch, except on tab 0, where it only closes a toolbar that may still be open.
void MainWindow::display_search_toolbar()
{
    const bool startPage = m_tabWidget->currentIndex() == 0;
    if (startPage) {
        remove_search_toolbar(false);
        return;
    }
    if (m_searchLine) {
        // After the toolbar is gone, the empty text goes out through set_search_text to end the
        // search in progress.
        remove_search_toolbar(false);
        search_text(QString());
        return;
    }
    m_searchLine = new QLineEdit(this);
    m_searchLine->setFixedWidth(150);
    m_searchToolbar = new QToolBar(tr("Recherche"), this);
    m_searchToolbar->setMovable(false);
    m_searchToolbar->setStyleSheet(QLatin1String(kLineToolbarStyle));
    addToolBar(Qt::BottomToolBarArea, m_searchToolbar);
    m_searchToolbar->addWidget(m_searchLine);
    auto *up = new QPushButton(QIcon(QStringLiteral(":/imgs/br_up.png")), QString(), m_searchToolbar);
    up->setToolTip(QStringLiteral("Occurence précédente"));
    m_searchToolbar->addWidget(up);
    auto *down = new QPushButton(QIcon(QStringLiteral(":/imgs/br_down.png")), QString(), m_searchToolbar);
    down->setToolTip(QStringLiteral("Occurence suivante"));
    m_searchToolbar->addWidget(down);
    // textEdited reports typing by the user and not text set by the program, so filling the line
    // from code would start no search.
    connect(m_searchLine, &QLineEdit::textEdited, this, &MainWindow::search_text);
    connect(m_searchLine, &QLineEdit::returnPressed, this, &MainWindow::search_next_text);
    connect(up, &QPushButton::clicked, this, &MainWindow::search_previous_text);
    connect(down, &QPushButton::clicked, this, &MainWindow::search_next_text);
    // The toolbar itself takes no keyboard focus, and the line takes it by a click but not by the
    // Tab key.
    m_searchToolbar->setFocusPolicy(Qt::NoFocus);
    m_searchLine->setFocusPolicy(Qt::ClickFocus);
}

void MainWindow::search_text(QString text)
{
    emit set_search_text(text);
}

// With no search line open the signal carries an empty string. search_previous_text does the same.
void MainWindow::search_next_text()
{
    emit set_search_next_text(m_searchLine ? m_searchLine->text() : QString());
}

void MainWindow::search_previous_text()
{
    emit set_search_previous_text(m_searchLine ? m_searchLine->text() : QString());
}

// The old value is logged before it is overwritten. The choice is then stored, handed to the
// render hint and shown in the menu entry; the closing message tells the user that it needs a
// restart.
void MainWindow::set_hardware_decode(QString value)
{
    Settings settings;
    logLine(QStringLiteral("[INFO] Main Window :: set hardware decoder :: current configuration : ")
            + settings.get_hardware_decoder());
    logLine(QStringLiteral("[INFO] Main Window :: set hardware decoder :: selected configuration : ") + value);
    settings.set_hardware_decoder(value);
    Settings::set_render_hint(value);
    m_entries->reset_render_entry();
    show_information(QStringLiteral("Information"),
                     QStringLiteral("Veuillez redémarrer l'application pour prendre en compte la modification"));
}

// Inverts the state Qt reports now: if the system configuration is in use, use becomes false and
// "0" is logged. The new state must reach Qt, the settings and the menu entry alike, or they would
// disagree.
void MainWindow::set_network_proxy()
{
    const bool use = !QNetworkProxyFactory::usesSystemConfiguration();
    logLine(QStringLiteral("[INFO] Main Window :: set_network_proxy :: use system configuration : ")
            + QLatin1String(use ? "1" : "0"));
    QNetworkProxyFactory::setUseSystemConfiguration(use);
    Settings().set_use_system_proxy(use);
    m_entries->show_proxy_state(use);
    logLine(QStringLiteral("[INFO] Main Window :: set_network_proxy :: http_proxy : ")
            + without_credentials(qgetenv("http_proxy")));
    logLine(QStringLiteral("[INFO] Main Window :: set_network_proxy :: https_proxy : ")
            + without_credentials(qgetenv("https_proxy")));
}

void MainWindow::show_update_notice(QString summary)
{
    m_startPage->show_update_banner(summary);
    m_entries->show_update_badge();
}

void MainWindow::setup_wzscan()
{
    logText("[INFO] Main Window :: setup wzscan");
    m_startPage->toggle_scanner();
}

void MainWindow::slotDownloadManager()
{
    DownloadManager *manager = BrowserApplication::getDownloadManager();
    // show() alone may leave a window that is already open behind the others; raise() brings it to
    // the front.
    manager->show();
    manager->raise();
}

void MainWindow::send_wzlog()
{
    logText("[INFO] Main Window :: send_wzlog");
    CrashFileChecker::openReporter(QString(), QString());
}

// Changes the analysis tool of the current view and then sets the tab's icon to match.
void MainWindow::analyse_current_tab()
{
    logText("[INFO] Main Window :: set analyse on current tab");
    WebView *view = m_tabWidget->current_web_view();
    if (!view)
        return;
    view->set_analyse_tool();
    const int index = m_tabWidget->indexOf(view);
    if (index < 0)
        return;
    // The icon follows the state read back after the call, so it does not assume that the call
    // switched the tool on. When the tool is off, the tab gets the default icon for its address
    // again.
    if (view->has_analyse_tool())
        m_tabWidget->setTabIcon(index, QIcon(QStringLiteral(":/imgs/icones_bandeau/record.svg")));
    else
        m_tabWidget->setTabIcon(index, BrowserApplication::instance()->defaultTabIcon(view->url()));
}
