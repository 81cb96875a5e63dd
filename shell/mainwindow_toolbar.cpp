// The main toolbar, its menus, the address and search toolbars and the scanner.
#include "mainwindow.h"

#include "browserapplication.h"
#include "crashfilechecker.h"
#include "downloadmanager.h"
#include "externalshortcuts.h"
#include "externalurls.h"
#include "http_singleton.h"
#include "logger.h"
#include "maintoolbar.h"
#include "plaintooltip.h"
#include "scanwidget.h"
#include "settings.h"
#include "shortcut.h"
#include "tabbar.h"
#include "tabwidget.h"
#include "webview.h"
#include "wztheme.h"

#include <QActionGroup>
#include <QBitmap>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {
const char *kUpdateBadgeStyle =
    "QToolButton#toolbarUpdateBadge { background:rgba(33,150,243,0.16); border:0px; border-radius:6px; "
    "padding:2px 5px; margin:0px 6px; }"
    "QToolButton#toolbarUpdateBadge:hover   { background:rgba(33,150,243,0.30); }"
    "QToolButton#toolbarUpdateBadge:pressed { background:rgba(33,150,243,0.42); }";

// The address and search toolbars in the colours of the dark theme.
const char *kLineToolbarStyle =
    "QToolBar { background:#1B1B1B; border:none; padding:2px 4px; spacing:4px; }"
    "QLineEdit { background:#2A2A2A; color:#E0E0E0; border:1px solid #3A3A3A; border-radius:4px; padding:2px 6px; "
    "selection-background-color:#2196F3; }"
    "QLineEdit:focus { border:1px solid #2196F3; }"
    "QPushButton { background:#2A2A2A; border:1px solid #3A3A3A; border-radius:4px; padding:2px 6px; }"
    "QPushButton:hover { background:#3A3A3A; }";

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
    if (!url.isValid() || url.host().isEmpty())
        return value.isEmpty() ? QString() : QStringLiteral("(non lisible)");
    url.setUserInfo(QString());
    return url.toString();
}
} // namespace

QIcon MainWindow::silhouette(const QString &path, const QColor &color)
{
    QPixmap pixmap(path);
    if (pixmap.isNull())
        return QIcon();
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const bool white = (pixel & 0x00FFFFFF) == 0x00FFFFFF;
            line[x] = (qAlpha(pixel) == 0 || white) ? qRgba(0, 0, 0, 0) : qRgba(color.red(), color.green(),
                                                                                 color.blue(), qAlpha(pixel));
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

void MainWindow::clear_toolbar()
{
    const QList<QAction *> previous = m_mainToolbar->actions();
    m_mainToolbar->clear();
    // The entries are the window's, the separators the toolbar's own.
    for (QAction *action : previous) {
        if (action != m_updateBadge && (action->parent() == this || action->parent() == m_mainToolbar))
            action->deleteLater();
    }
    // Deferred: an entry of the menu may be what asked for the rebuild.
    if (m_linksMenu)
        m_linksMenu->deleteLater();
    m_linksMenu = nullptr;
    m_favorisAction = nullptr;
    m_bandeauAction = nullptr;
    m_proxyAction = nullptr;
    m_renderAction = nullptr;
}

void MainWindow::add_toolbar_entry(const QString &text, const QString &icon, void (MainWindow::*slot)())
{
    auto *action = new QAction(QIcon(icon), text, this);
    action->setToolTip(text);
    connect(action, &QAction::triggered, this, slot);
    m_mainToolbar->addAction(action);
    if (text == QLatin1String("Bandeau (clic droit pour configurer)"))
        m_bandeauAction = action;
    else if (text == QLatin1String("Enregistrer en favoris"))
        m_favorisAction = action;
}

void MainWindow::remove_url_toolbar()
{
    if (!m_urlLine)
        return;
    m_urlLine->deleteLater();
    m_urlLine = nullptr;
    const int height = m_urlToolbar->height();
    removeToolBar(m_urlToolbar);
    // Each showing builds its own toolbar: this one goes with its line.
    m_urlToolbar->deleteLater();
    m_urlToolbar = nullptr;
    emit event_show_url(false, height);
}

void MainWindow::remove_search_toolbar(bool clear_highlights)
{
    if (!m_searchLine)
        return;
    if (clear_highlights) {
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

void MainWindow::adjustLocation()
{
    logText("[INFO] Main Window :: adjustLocation");
    const int current = m_tabWidget->currentIndex();
    if (m_startContainer && current == 0) {
        start_page_set_window_size(size());
        BrowserApplication *application = BrowserApplication::instance();
        if (application && application->is_update_found() && !start_page_banner_dismissed())
            start_page_show_update_banner(application->get_update_summary());
    }
    const QString label = m_tabWidget->tabBar()->tabText(current);
    if (m_urlLine) {
        if (WebView *view = m_tabWidget->current_web_view())
            m_urlLine->setText(path_query_fragment(view->url()));
        else if (current == 0 || is_panel_label(label))
            remove_url_toolbar();
        else
            m_urlLine->clear();
    }
    if (Http_singleton::instance()->is_kiosk_mode() || (current != 0 && !is_panel_label(label))) {
        on_menuAlt_triggered();
        return;
    }

    clear_toolbar();
    add_custom_shortcuts(false);
    m_mainToolbar->addSeparator();
    add_toolbar_entry(QStringLiteral("Lecteur vidéo"), QStringLiteral(":/imgs/icones_bandeau/video-player.svg"),
                      &MainWindow::display_vivezozu_new_version);
    if (current == 0)
        add_toolbar_entry(QStringLiteral("Scanner réseau"), QStringLiteral(":/imgs/icones_bandeau/searchengin.svg"),
                          &MainWindow::setup_wzscan);
    add_render_engine_menu();
    add_proxy_entry();
    show_update_badge();
    remove_search_toolbar(true);
}

void MainWindow::on_menuAlt_triggered()
{
    logText("[INFO] Main Window :: Display Toolbar");
    clear_toolbar();
    const bool kiosk = Http_singleton::instance()->is_kiosk_mode();
    add_toolbar_entry(QStringLiteral("Retour arrière"), QStringLiteral(":/imgs/icones_bandeau/back-arrow.svg"),
                      &MainWindow::back_tab);
    add_toolbar_entry(QStringLiteral("Recherche dans la page"), QStringLiteral(":/imgs/icones_bandeau/search.svg"),
                      &MainWindow::display_search_toolbar);
    add_toolbar_entry(QStringLiteral("Afficher l'url"), QStringLiteral(":/imgs/icones_bandeau/link.svg"),
                      &MainWindow::load_toolbar);
    if (!kiosk) {
        add_toolbar_entry(QStringLiteral("Bandeau (clic droit pour configurer)"),
                          QStringLiteral(":/imgs/icones_bandeau/tab.svg"),
                          &MainWindow::on_action_bandeau_display_triggered);
        add_toolbar_entry(QStringLiteral("Gestionnaire de téléchargements"),
                          QStringLiteral(":/imgs/icones_bandeau/download-manager.svg"),
                          &MainWindow::slotDownloadManager);
        add_toolbar_entry(QStringLiteral("Gestionnaire d'archivage"),
                          QStringLiteral(":/imgs/icones_bandeau/archive-manager.svg"),
                          qOverload<>(&MainWindow::display_download_details));
        add_toolbar_entry(QStringLiteral("Nouvelle fenêtre"), QStringLiteral(":/imgs/icones_bandeau/clone-windows.svg"),
                          &MainWindow::clone_tab);
    }
    add_toolbar_entry(QStringLiteral("Enregistrer en favoris"), QStringLiteral(":/imgs/icones_bandeau/favoris.svg"),
                      &MainWindow::check_register_favorite);

    ExternalUrls links;
    links.get_list_from_file();
    links.decrypt();
    const QStringList addresses = links.get_urls().value_or(QStringList());
    if (!addresses.isEmpty()) {
        auto *menu = new QMenu(this);
        m_linksMenu = menu;
        for (const QString &address : addresses) {
            QAction *entry = menu->addAction(QIcon(QStringLiteral(":/imgs/icones_bandeau/hyperlink.svg")), address);
            connect(entry, &QAction::triggered, this, &MainWindow::open_external_url);
        }
        auto *action = new QAction(QIcon(QStringLiteral(":/imgs/more.png")), QStringLiteral("Liens externes"), this);
        action->setToolTip(action->text());
        action->setMenu(menu);
        m_mainToolbar->addAction(action);
        if (auto *button = qobject_cast<QToolButton *>(m_mainToolbar->widgetForAction(action))) {
            button->setPopupMode(QToolButton::MenuButtonPopup);
            connect(action, &QAction::triggered, button, &QToolButton::showMenu);
        }
    }

    add_custom_shortcuts(true);
    m_mainToolbar->addSeparator();
    if (kiosk) {
        add_render_engine_menu();
        return;
    }
    add_toolbar_entry(QStringLiteral("Sauvegarder l'espace de travail"),
                      QStringLiteral(":/imgs/icones_bandeau/screen_save.svg"), &MainWindow::save_userworkspace);
    m_mainToolbar->addSeparator();
    add_toolbar_entry(QStringLiteral("Lecteur vidéo"), QStringLiteral(":/imgs/icones_bandeau/video-player.svg"),
                      &MainWindow::display_vivezozu_new_version);
    add_render_engine_menu();
    add_proxy_entry();
    show_update_badge();
}

void MainWindow::add_custom_shortcuts(bool separator_first)
{
    // The entries were built from the shortcuts of this object: it stays until
    // the next build replaces it.
    m_shortcuts = std::make_unique<ExternalShortcuts>();
    const QList<Shortcut *> shortcuts = m_shortcuts->get_shortcuts_list();
    if (shortcuts.isEmpty())
        return;
    if (separator_first)
        m_mainToolbar->addSeparator();
    for (const Shortcut *shortcut : shortcuts) {
        logLine(QStringLiteral("[INFO] Main Window :: custom shortcut :: ") + shortcut->get_icon() + QStringLiteral(" : ")
                + shortcut->get_name() + QStringLiteral(" : ") + shortcut->get_url() + QStringLiteral(" : ")
                + shortcut->get_type() + QStringLiteral(" : ") + shortcut->get_software());
        const QString icon = shortcut->get_icon().isEmpty() ? QStringLiteral(":/imgs/hyperlink.png")
                                                            : shortcut->get_icon();
        auto *action = new QAction(QIcon(icon), shortcut->get_name(), this);
        action->setToolTip(plainToolTip(shortcut->get_name()));
        connect(action, &QAction::triggered, this, &MainWindow::open_external_shortcut);
        m_mainToolbar->addAction(action);
    }
}

void MainWindow::open_external_shortcut()
{
    auto *entry = qobject_cast<QAction *>(sender());
    if (!entry)
        return;
    const QString name = entry->text();
    logLine(QStringLiteral("[INFO] Main Window :: open_external_shortcut :: ") + name);
    ExternalShortcuts file;
    const QList<Shortcut *> shortcuts = file.get_shortcuts_list();
    const Shortcut *shortcut = nullptr;
    for (const Shortcut *candidate : shortcuts) {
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
    if (contains("tab") || contains("onglet")) {
        if (is_web_address(url))
            m_tabWidget->openUrlInNewTab(url);
        else
            logText("[WARN] Main Window :: open_external_shortcut :: not a web address, ignored");
    } else if (contains("browser") || contains("navigateur")) {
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

void MainWindow::display_search_toolbar()
{
    const bool startPage = m_tabWidget->currentIndex() == 0;
    if (startPage) {
        remove_search_toolbar(false);
        return;
    }
    if (m_searchLine) {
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
    connect(m_searchLine, &QLineEdit::textEdited, this, &MainWindow::search_text);
    connect(m_searchLine, &QLineEdit::returnPressed, this, &MainWindow::search_next_text);
    connect(up, &QPushButton::clicked, this, &MainWindow::search_previous_text);
    connect(down, &QPushButton::clicked, this, &MainWindow::search_next_text);
    m_searchToolbar->setFocusPolicy(Qt::NoFocus);
    m_searchLine->setFocusPolicy(Qt::ClickFocus);
}

void MainWindow::search_text(QString text)
{
    emit set_search_text(text);
}

void MainWindow::search_next_text()
{
    emit set_search_next_text(m_searchLine ? m_searchLine->text() : QString());
}

void MainWindow::search_previous_text()
{
    emit set_search_previous_text(m_searchLine ? m_searchLine->text() : QString());
}

void MainWindow::add_render_engine_menu()
{
    m_renderAction = new QAction(silhouette(QStringLiteral(":/imgs/icones_bandeau/gpu-icon.svg"), Qt::white),
                                 QStringLiteral("Moteur de rendu web"), this);
    m_renderAction->setToolTip(m_renderAction->text());
    m_mainToolbar->addAction(m_renderAction);
    auto *button = qobject_cast<QToolButton *>(m_mainToolbar->widgetForAction(m_renderAction));
    if (!button)
        return;
    button->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(button);
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    const QString stored = Settings().get_hardware_decoder().toLower();
    const QString checked = stored.contains(QLatin1String("opengl"))     ? QStringLiteral("OpenGL")
                            : stored.contains(QLatin1String("software")) ? QStringLiteral("Software")
                                                                         : QStringLiteral("Automatique (système)");
    for (const QString &text : {QStringLiteral("Automatique (système)"), QStringLiteral("OpenGL"),
                                QStringLiteral("Software")}) {
        QAction *choice = menu->addAction(text);
        choice->setCheckable(true);
        choice->setChecked(text == checked);
        group->addAction(choice);
    }
    connect(group, &QActionGroup::triggered, this, [this](QAction *choice) { set_hardware_decode(choice->text()); });
    m_renderAction->setMenu(menu);
}

void MainWindow::set_hardware_decode(QString value)
{
    Settings settings;
    logLine(QStringLiteral("[INFO] Main Window :: set hardware decoder :: current configuration : ")
            + settings.get_hardware_decoder());
    logLine(QStringLiteral("[INFO] Main Window :: set hardware decoder :: selected configuration : ") + value);
    settings.set_hardware_decoder(value);
    Settings::set_render_hint(value);
    if (m_renderAction) {
        m_renderAction->setText(QStringLiteral("Moteur de rendu web"));
        m_renderAction->setIcon(silhouette(QStringLiteral(":/imgs/icones_bandeau/gpu-icon.svg"), Qt::white));
    }
show_information(QStringLiteral("Information"),
                     QStringLiteral("Veuillez redémarrer l'application pour prendre en compte la modification"));
}

void MainWindow::add_proxy_entry()
{
    m_proxyAction = new QAction(this);
    if (QNetworkProxyFactory::usesSystemConfiguration()) {
        m_proxyAction->setText(QStringLiteral("Desactiver le proxy système"));
        m_proxyAction->setIcon(QIcon(QStringLiteral(":/imgs/icones_bandeau/proxy.svg")));
    } else {
        m_proxyAction->setText(QStringLiteral("Activer le proxy système"));
        m_proxyAction->setIcon(silhouette(QStringLiteral(":/imgs/icones_bandeau/proxy.svg"), Qt::gray));
    }
    m_proxyAction->setToolTip(m_proxyAction->text());
    connect(m_proxyAction, &QAction::triggered, this, &MainWindow::set_network_proxy);
    m_mainToolbar->addAction(m_proxyAction);
}

void MainWindow::set_network_proxy()
{
    const bool use = !QNetworkProxyFactory::usesSystemConfiguration();
    logLine(QStringLiteral("[INFO] Main Window :: set_network_proxy :: use system configuration : ")
            + QLatin1String(use ? "1" : "0"));
    QNetworkProxyFactory::setUseSystemConfiguration(use);
    Settings().set_use_system_proxy(use);
    if (m_proxyAction) {
        if (use) {
            m_proxyAction->setText(QStringLiteral("Desactiver le proxy système"));
            m_proxyAction->setIcon(QIcon(QStringLiteral(":/imgs/icones_bandeau/proxy.svg")));
        } else {
            m_proxyAction->setText(QStringLiteral("Activer le proxy système"));
            m_proxyAction->setIcon(silhouette(QStringLiteral(":/imgs/icones_bandeau/proxy.svg"), Qt::gray));
        }
        m_proxyAction->setToolTip(m_proxyAction->text());
    }
    logLine(QStringLiteral("[INFO] Main Window :: set_network_proxy :: http_proxy : ")
            + without_credentials(qgetenv("http_proxy")));
    logLine(QStringLiteral("[INFO] Main Window :: set_network_proxy :: https_proxy : ")
            + without_credentials(qgetenv("https_proxy")));
}

void MainWindow::show_update_notice(QString summary)
{
    start_page_show_update_banner(summary);
    show_update_badge();
}

void MainWindow::show_update_badge()
{
    BrowserApplication *application = BrowserApplication::instance();
    if (!m_mainToolbar || Http_singleton::instance()->is_kiosk_mode() || !application
        || !application->is_update_found())
        return;
    if (m_updateBadge) {
        if (m_mainToolbar->actions().contains(m_updateBadge.data()))
            return;
        m_updateBadge->deleteLater();
        m_updateBadge.clear();
    }
    auto *badge = new QAction(QIcon(QStringLiteral(":/imgs/update/cloud-download.svg")), tr("Mise à jour"), this);
    badge->setToolTip(QStringLiteral("Mise à jour disponible — cliquer pour installer"));
    m_mainToolbar->addAction(badge);
    connect(badge, &QAction::triggered, application, &BrowserApplication::showUpdateDialog);
    if (auto *button = qobject_cast<QToolButton *>(m_mainToolbar->widgetForAction(badge))) {
        button->setObjectName(QStringLiteral("toolbarUpdateBadge"));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(20, 20));
        button->setStyleSheet(QLatin1String(kUpdateBadgeStyle));
    }
    m_updateBadge = badge;
}

void MainWindow::setup_wzscan()
{
    logText("[INFO] Main Window :: setup wzscan");
    if (m_scanner) {
        if (m_startLayout)
            m_startLayout->removeWidget(m_scanner);
        m_scanner->close();
        m_scanner->deleteLater();
        m_scanner = nullptr;
    } else {
        m_scanner = new ScanWidget(nullptr);
        m_scanner->setMinimumWidth(250);
        m_scanner->setMaximumWidth(250);
        connect(m_scanner, &ScanWidget::emit_ip, this, &MainWindow::connect_scanned_ip);
        connect(m_scanner, &ScanWidget::emit_close, this, &MainWindow::setup_wzscan);
        if (m_startLayout)
            m_startLayout->addWidget(m_scanner);
        m_scanner->setStyleSheet(WzTheme::apply(QStringLiteral(
            "QWidget#container { border: 1px solid @border; border-radius: 10px; background-color: @panelBg; }")));
    }
    if (m_startContainer)
        start_page_set_window_size(size());
}

void MainWindow::slotDownloadManager()
{
    DownloadManager *manager = BrowserApplication::getDownloadManager();
    manager->show();
    manager->raise();
}

void MainWindow::send_wzlog()
{
    logText("[INFO] Main Window :: send_wzlog");
    CrashFileChecker::openReporter(QString(), QString());
}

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
    if (view->has_analyse_tool())
        m_tabWidget->setTabIcon(index, QIcon(QStringLiteral(":/imgs/icones_bandeau/record.svg")));
    else
        m_tabWidget->setTabIcon(index, BrowserApplication::instance()->defaultTabIcon(view->url()));
}
