/*
 * Fills the main window's toolbar with one of two sets of entries, full or reduced, and keeps the
 * state of those that change later. Each build starts with clear(), which drops the previous
 * entries and resets the stored pointers, then adds actions in display order. The actions belong
 * to the window, so removing them from the toolbar does not delete them and clear() has to. The
 * proxy and render entries can be updated between builds, and the update badge can be added at any
 * time after one.
 */
#include "toolbarentries.h"

#include "browserapplication.h"
#include "externalshortcuts.h"
#include "externalurls.h"
#include "http_singleton.h"
#include "logger.h"
#include "maintoolbar.h"
#include "mainwindow.h"
#include "plaintooltip.h"
#include "settings.h"
#include "shortcut.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QNetworkProxyFactory>
#include <QToolButton>

namespace {
// The selectors match the object name that show_update_badge gives the button; changing one
// without the other drops the style.
const char *kUpdateBadgeStyle =
    "QToolButton#toolbarUpdateBadge { background:rgba(33,150,243,0.16); border:0px; border-radius:6px; "
    "padding:2px 5px; margin:0px 6px; }"
    "QToolButton#toolbarUpdateBadge:hover   { background:rgba(33,150,243,0.30); }"
    "QToolButton#toolbarUpdateBadge:pressed { background:rgba(33,150,243,0.42); }";
} // namespace

ToolbarEntries::ToolbarEntries(MainWindow *window, MainToolbar *toolbar)
    : QObject(window), m_window(window), m_toolbar(toolbar)
{
}

// Defined here, where externalshortcuts.h is included, so the type of the object m_shortcuts holds
// is complete when it is destroyed.
ToolbarEntries::~ToolbarEntries() = default;

// Repaints an icon in a single colour, keeping each pixel's alpha so that smooth edges survive.
// White pixels become transparent, so white details are cut out of the shape. An image that cannot
// be loaded gives an empty icon.
QIcon ToolbarEntries::silhouette(const QString &path, const QColor &color)
{
    QPixmap pixmap(path);
    if (pixmap.isNull())
        return QIcon();
    // This format stores colours not multiplied by alpha, which the white test relies on:
    // half-transparent white is 0x80FFFFFF here and is recognised, whereas premultiplied it would
    // be 0x80808080. With Qt::gray, 0x80102030 becomes 0x80A0A0A4.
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

void ToolbarEntries::clear()
{
    // The list is copied before the toolbar is cleared, since afterwards the toolbar no longer
    // knows its actions.
    const QList<QAction *> previous = m_toolbar->actions();
    m_toolbar->clear();
    // The entries are the window's, the separators the toolbar's own.
    for (QAction *action : previous) {
        // The update badge is taken off the toolbar but not deleted here; show_update_badge
        // replaces it when it finds it missing. The parent test leaves alone actions owned by
        // other objects.
        if (action != m_updateBadge && (action->parent() == m_window || action->parent() == m_toolbar))
            action->deleteLater();
    }
    // Deferred: an entry of the menu may be what asked for the rebuild.
    if (m_linksMenu)
        m_linksMenu->deleteLater();
    // These must be null after a clear because a build may not create them again: the links menu
    // is skipped without addresses and the proxy entry in kiosk mode. show_proxy_state and
    // reset_render_entry test for null.
    m_linksMenu = nullptr;
    m_bandeauAction = nullptr;
    m_proxyAction = nullptr;
    m_renderAction = nullptr;
}

void ToolbarEntries::add_entry(const QString &text, const QString &icon, void (MainWindow::*slot)())
{
    auto *action = new QAction(QIcon(icon), text, m_window);
    action->setToolTip(text);
    connect(action, &QAction::triggered, m_window, slot);
    m_toolbar->addAction(action);
    // The entry is recognised by its label, so this text must stay identical to the one build_full
    // passes, or m_bandeauAction remains null.
    if (text == QLatin1String("Bandeau (clic droit pour configurer)"))
        m_bandeauAction = action;
}

// The order of the calls is the order on the toolbar. In kiosk mode the window, download and
// archive entries are left out, and the build ends with the render engine menu, before the
// workspace, video, proxy and update entries.
void ToolbarEntries::build_full(bool kiosk)
{
    clear();
    add_entry(QStringLiteral("Retour arrière"), QStringLiteral(":/imgs/icones_bandeau/back-arrow.svg"),
              &MainWindow::back_tab);
    add_entry(QStringLiteral("Recherche dans la page"), QStringLiteral(":/imgs/icones_bandeau/search.svg"),
              &MainWindow::display_search_toolbar);
    add_entry(QStringLiteral("Afficher l'url"), QStringLiteral(":/imgs/icones_bandeau/link.svg"),
              &MainWindow::load_toolbar);
    if (!kiosk) {
        add_entry(QStringLiteral("Bandeau (clic droit pour configurer)"), QStringLiteral(":/imgs/icones_bandeau/tab.svg"),
                  &MainWindow::on_action_bandeau_display_triggered);
        add_entry(QStringLiteral("Gestionnaire de téléchargements"),
                  QStringLiteral(":/imgs/icones_bandeau/download-manager.svg"), &MainWindow::slotDownloadManager);
        add_entry(QStringLiteral("Gestionnaire d'archivage"), QStringLiteral(":/imgs/icones_bandeau/archive-manager.svg"),
                  qOverload<>(&MainWindow::display_download_details));
        add_entry(QStringLiteral("Nouvelle fenêtre"), QStringLiteral(":/imgs/icones_bandeau/clone-windows.svg"),
                  &MainWindow::clone_tab);
    }
    add_entry(QStringLiteral("Enregistrer en favoris"), QStringLiteral(":/imgs/icones_bandeau/favoris.svg"),
              &MainWindow::check_register_favorite);
    add_links_menu();
    add_custom_shortcuts(true);
    m_toolbar->addSeparator();
    if (kiosk) {
        add_render_engine_menu();
        return;
    }
    add_entry(QStringLiteral("Sauvegarder l'espace de travail"), QStringLiteral(":/imgs/icones_bandeau/screen_save.svg"),
              &MainWindow::save_userworkspace);
    m_toolbar->addSeparator();
    add_entry(QStringLiteral("Lecteur vidéo"), QStringLiteral(":/imgs/icones_bandeau/video-player.svg"),
              &MainWindow::display_vivezozu_new_version);
    add_render_engine_menu();
    add_proxy_entry();
    show_update_badge();
}

// Custom shortcuts come first here, so they are added without a leading separator; the network
// scanner appears only for the start page.
void ToolbarEntries::build_reduced(bool start_page)
{
    clear();
    add_custom_shortcuts(false);
    m_toolbar->addSeparator();
    add_entry(QStringLiteral("Lecteur vidéo"), QStringLiteral(":/imgs/icones_bandeau/video-player.svg"),
              &MainWindow::display_vivezozu_new_version);
    if (start_page)
        add_entry(QStringLiteral("Scanner réseau"), QStringLiteral(":/imgs/icones_bandeau/searchengin.svg"),
                  &MainWindow::setup_wzscan);
    add_render_engine_menu();
    add_proxy_entry();
    show_update_badge();
}

void ToolbarEntries::add_links_menu()
{
    ExternalUrls links;
    links.get_list_from_file();
    links.decrypt();
    // A list that could not be obtained is treated like an empty one: no menu and no toolbar entry
    // are created.
    const QStringList addresses = links.get_urls().value_or(QStringList());
    if (addresses.isEmpty())
        return;
    // The menu's parent is the window rather than the toolbar button, so it outlives the button
    // and clear() has to delete it.
    auto *menu = new QMenu(m_window);
    m_linksMenu = menu;
    for (const QString &address : addresses) {
        QAction *entry = menu->addAction(QIcon(QStringLiteral(":/imgs/icones_bandeau/hyperlink.svg")), address);
        connect(entry, &QAction::triggered, m_window, &MainWindow::open_external_url);
    }
    auto *action = new QAction(QIcon(QStringLiteral(":/imgs/more.png")), QStringLiteral("Liens externes"), m_window);
    action->setToolTip(action->text());
    action->setMenu(menu);
    m_toolbar->addAction(action);
    // The button exists only once the action has been added to the toolbar. In this popup mode
    // just the arrow opens the menu by itself, so the action's trigger is connected to showMenu to
    // make the main part open it too.
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(action))) {
        button->setPopupMode(QToolButton::MenuButtonPopup);
        connect(action, &QAction::triggered, button, &QToolButton::showMenu);
    }
}

void ToolbarEntries::add_custom_shortcuts(bool separator_first)
{
    // The entries were built from the shortcuts of this object: it stays until
    // the next build replaces it.
    m_shortcuts = std::make_unique<ExternalShortcuts>();
    const QList<Shortcut *> shortcuts = m_shortcuts->get_shortcuts_list();
    if (shortcuts.isEmpty())
        return;
    // The separator is added only once there is a shortcut to show, so an empty list does not
    // leave two separators side by side in the full toolbar.
    if (separator_first)
        m_toolbar->addSeparator();
    for (const Shortcut *shortcut : shortcuts) {
        logLine(QStringLiteral("[INFO] Main Window :: custom shortcut :: ") + shortcut->get_icon() + QStringLiteral(" : ")
                + shortcut->get_name() + QStringLiteral(" : ") + shortcut->get_url() + QStringLiteral(" : ")
                + shortcut->get_type() + QStringLiteral(" : ") + shortcut->get_software());
        const QString icon = shortcut->get_icon().isEmpty() ? QStringLiteral(":/imgs/hyperlink.png")
                                                            : shortcut->get_icon();
        auto *action = new QAction(QIcon(icon), shortcut->get_name(), m_window);
        action->setToolTip(plainToolTip(shortcut->get_name()));
        connect(action, &QAction::triggered, m_window, &MainWindow::open_external_shortcut);
        m_toolbar->addAction(action);
    }
}

void ToolbarEntries::add_render_engine_menu()
{
    m_renderAction = new QAction(silhouette(QStringLiteral(":/imgs/icones_bandeau/gpu-icon.svg"), Qt::white),
                                 QStringLiteral("Moteur de rendu web"), m_window);
    m_renderAction->setToolTip(m_renderAction->text());
    m_toolbar->addAction(m_renderAction);
    auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(m_renderAction));
    if (!button)
        return;
    button->setPopupMode(QToolButton::InstantPopup);
    // Owned by the button, unlike the links menu, so it goes away with the button and needs no
    // handling in clear(). The group belongs to the menu in turn.
    auto *menu = new QMenu(button);
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    // The stored value is compared in lower case and by substring, with OpenGL tested first.
    // "OpenGL" checks the OpenGL choice, and a value containing neither word checks the automatic
    // one.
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
    // The group signals triggered only when a choice is activated, not on setChecked, so building
    // the menu does not write the setting. The visible text is what set_hardware_decode receives,
    // so renaming a choice changes the value passed on.
    connect(group, &QActionGroup::triggered, m_window,
            [window = m_window](QAction *choice) { window->set_hardware_decode(choice->text()); });
    m_renderAction->setMenu(menu);
}

void ToolbarEntries::add_proxy_entry()
{
    // The action must be stored before show_proxy_state is called, because that method returns
    // without effect while m_proxyAction is null.
    m_proxyAction = new QAction(m_window);
    show_proxy_state(QNetworkProxyFactory::usesSystemConfiguration());
    connect(m_proxyAction, &QAction::triggered, m_window, &MainWindow::set_network_proxy);
    m_toolbar->addAction(m_proxyAction);
}

// The text names what a click will do, while the icon shows the present state: the plain icon
// while the system proxy is in use, a gray silhouette while it is not.
void ToolbarEntries::show_proxy_state(bool use_system)
{
    if (!m_proxyAction)
        return;
    if (use_system) {
        m_proxyAction->setText(QStringLiteral("Desactiver le proxy système"));
        m_proxyAction->setIcon(QIcon(QStringLiteral(":/imgs/icones_bandeau/proxy.svg")));
    } else {
        m_proxyAction->setText(QStringLiteral("Activer le proxy système"));
        m_proxyAction->setIcon(silhouette(QStringLiteral(":/imgs/icones_bandeau/proxy.svg"), Qt::gray));
    }
    m_proxyAction->setToolTip(m_proxyAction->text());
}

void ToolbarEntries::reset_render_entry()
{
    if (!m_renderAction)
        return;
    m_renderAction->setText(QStringLiteral("Moteur de rendu web"));
    m_renderAction->setIcon(silhouette(QStringLiteral(":/imgs/icones_bandeau/gpu-icon.svg"), Qt::white));
}

// Can be called repeatedly: it does nothing in kiosk mode, before an update is found, or while the
// badge is already on the toolbar.
void ToolbarEntries::show_update_badge()
{
    BrowserApplication *application = BrowserApplication::instance();
    if (!m_toolbar || Http_singleton::instance()->is_kiosk_mode() || !application
        || !application->is_update_found())
        return;
    if (m_updateBadge) {
        if (m_toolbar->actions().contains(m_updateBadge.data()))
            return;
        // Reached after a rebuild, when clear() has taken the badge off the toolbar but left the
        // action alive. It is discarded and a new one is added at the end.
        m_updateBadge->deleteLater();
        m_updateBadge.clear();
    }
    auto *badge = new QAction(QIcon(QStringLiteral(":/imgs/update/cloud-download.svg")),
                              QCoreApplication::translate("MainWindow", "Mise à jour"), m_window);
    badge->setToolTip(QStringLiteral("Mise à jour disponible — cliquer pour installer"));
    m_toolbar->addAction(badge);
    connect(badge, &QAction::triggered, application, &BrowserApplication::showUpdateDialog);
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(badge))) {
        button->setObjectName(QStringLiteral("toolbarUpdateBadge"));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(20, 20));
        button->setStyleSheet(QLatin1String(kUpdateBadgeStyle));
    }
    m_updateBadge = badge;
}
