#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class ExternalShortcuts;
class MainToolbar;
class MainWindow;
class QAction;
class QColor;
class QIcon;
class QMenu;

// The entries of a main window's toolbar, built again at each tab change: the
// full form for a server tab (and always in kiosk mode), the reduced one for
// the start page and the panels. Every entry is an action of the window that
// triggers one of its slots; the banner, favourite, render, proxy and update
// entries of the latest build are kept here.
class ToolbarEntries : public QObject
{
    Q_OBJECT
public:
    ToolbarEntries(MainWindow *window, MainToolbar *toolbar);
    ~ToolbarEntries() override;

    void build_full(bool kiosk);
    // start_page: tab 0 is current, which adds "Scanner réseau".
    void build_reduced(bool start_page);

    // The deployer shortcuts of external/shortcuts.conf, read again.
    void add_custom_shortcuts(bool separator_first);
    void add_render_engine_menu();
    // Once per build while an update is known, outside kiosk mode.
    void show_update_badge();
    // The proxy entry's text and icon for the system proxy in use or not.
    void show_proxy_state(bool use_system);
    // The render entry's text and white icon again.
    void reset_render_entry();

    QAction *banner_action() const { return m_bandeauAction; }
    QAction *proxy_action() const { return m_proxyAction; }
    QAction *render_action() const { return m_renderAction; }

    // The silhouette of an icon in one colour (white and transparent pixels
    // stay out of it).
    static QIcon silhouette(const QString &path, const QColor &color);

private:
    void clear();
    void add_entry(const QString &text, const QString &icon, void (MainWindow::*slot)());
    void add_links_menu();
    void add_proxy_entry();

    MainWindow *m_window = nullptr;
    MainToolbar *m_toolbar = nullptr;
    QAction *m_bandeauAction = nullptr;
    QAction *m_proxyAction = nullptr;
    QAction *m_renderAction = nullptr;
    QPointer<QAction> m_updateBadge;
    // The "Liens externes" menu of the current build; it goes with the build.
    QPointer<QMenu> m_linksMenu;
    // The deployer shortcuts of the latest build: the entries point into this
    // object, so it lives until the next build.
    std::unique_ptr<ExternalShortcuts> m_shortcuts;
};
