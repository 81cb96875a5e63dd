/*
 * Declares the window that joins tabs, toolbars, start page, camera banner and native panels; its
 * slots are spread over several source files by topic. Requests come in as slots from the tab bar,
 * the toolbar, the web views and the banner, act on the tab widget, and go out again as signals.
 * Those source files share the private members, where a null pointer has a meaning: no banner, no
 * open configuration dialog, no save worker. A server tab is made by setBrowser(), and its session
 * signal may then open the banner.
 */
#pragma once

#include "downloadmultiitems_presentation.h"
#include "mainconnectionwidget.h"
#include "presentation_interface.h"
#include "startpagehost.h"
#include "toolbarentries.h"

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>

class Bandeau_display;
class BandeauConfig;
class MainToolbar;
class QAction;
class QLineEdit;
class QToolBar;
class ScanWidget;
class TabWidget;
class WebView;
class WindowEventWatcher;

// A top-level window of the client: the tab widget with the start page in
// tab 0, server pages and native panels in the others, and the main toolbar in
// the corner of the tab strip. Turns its window events into the event_window_*
// signals that keep the pages' native overlays in place.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    TabWidget *get_tab_widget() const { return m_tabWidget; }
    QToolBar *get_url_toolbar() const { return m_urlToolbar; }
    MainToolbar *get_main_toolbar() const { return m_mainToolbar; }
    QToolBar *get_search_toolbar() const { return m_searchToolbar; }
    ScanWidget *get_scanner() const { return m_startPage->scanner(); }
    QWidget *get_start_container() const { return m_startPage->container(); }
    // This getter and the next two go through m_entries, which the constructor sets only after the
    // toolbar, so they must not be called before that.
    QAction *get_banner_action() const { return m_entries->banner_action(); }
    QAction *get_proxy_action() const { return m_entries->proxy_action(); }
    QAction *get_render_action() const { return m_entries->render_action(); }
    // Null while the window has no banner. The banner can be deleted or handed to another window
    // at any turn of the event loop, so ask again instead of keeping the pointer.
    Bandeau_display *get_bandeau() const { return m_bandeau; }
    // Tab 0's start page.
    StartPageHost *start_page() const { return m_startPage; }

    void show_update_notice(QString summary);
    // Does nothing for a null view or when the window already has a banner.
    void open_bandeau(WebView *view);
    // Moves a banner here from another window: closes the one held so far, makes the former owner
    // let go, then reparents the new one and connects its signals.
    void adopt_bandeau(Bandeau_display *banner);
    // Forgets the banner without deleting it; it stays a child of this window until the adopting
    // one reparents it.
    void release_bandeau(Bandeau_display *banner);
    void request_user_json();
    void register_favorite_from_session(QVariant result);

    // The window's information boxes (one "Ok" button): the download resume
    // and the restart after a render engine choice. Tests acknowledge them in
    // place of the message box.
    using Notice = std::function<void(const QString &text, const QString &informative)>;
    static void set_information_notice(Notice notice);
    static void show_information(const QString &text, const QString &informative);

signals:
    void reload_favoris();
    void set_search_text(QString text);
    void set_search_previous_text(QString text);
    void set_search_next_text(QString text);
    void event_window_move(QPoint old_pos, QPoint new_pos);
    // The pointer is Qt's own event, valid only during the emission. A queued connection would
    // read it too late.
    void event_window_resize(QResizeEvent *event);
    void event_window_activate();
    void event_window_deactivate();
    void event_window_hide();
    void event_window_show();
    void event_show_url(bool shown, int height);
    void event_window_unload_video_plugins();
    void event_window_move_finished();
    void event_window_resize_finished();

public slots:
    // Window and start page.
    void resizeEvent(QResizeEvent *event) override;
    void setConnection(bool autoConnect);

    // Toolbar and menus (mainwindow_toolbar.cpp).
    void adjustLocation();
    void load_toolbar();
    void on_menuAlt_triggered();
    void display_search_toolbar();
    void search_text(QString text);
    void search_next_text();
    void search_previous_text();
    void setup_wzscan();
    void slotDownloadManager();
    void open_external_shortcut();
    void set_network_proxy();
    void set_hardware_decode(QString value);
    void send_wzlog();
    void analyse_current_tab();

    // Connection flow (mainwindow_connection.cpp).
    void connection(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain,
                    bool app_protection);
    // This form and the next end in the five-argument one, with an empty VPN domain or no app
    // protection where the caller gives none.
    void connection(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain);
    void connection(QString url_server, QString url_connection, bool is_vpn);
    // Opens and loads the tab only; connection() is what also calls loginLoadFinished().
    void setBrowser(QString _url_server, QString _url_connection, bool is_vpn, QString vpn_domain = QString(),
                    bool app_protection = false, bool from_workspace_restore = false);
    void changeLocation();
    void connect_scanned_ip(QString ip, QString port);
    void open_external_url();
    void on_webview_session_ready();
    void check_register_favorite();
    void check_pin_code(QString pin);
    void register_manual_favoris();
    void save_userworkspace();
    void load_userworkspace();
    void clone_tab();
    void back_tab();

    // Banner and panels (mainwindow_panels.cpp).
    void on_action_bandeau_display_triggered();
    void on_action_bandeau_config_triggered();
    void bandeau_display_camera(QString url, QString key);
    void bandeau_closed();
    // Takes the place of bandeau_closed() on the same banner signal when the banner is to be
    // reopened after it closes.
    void bandeau_closed_and_restart();
    void bandeau_configuration_closed();
    void catch_tabwidget_mousepressevent(QMouseEvent *event);
    // Same as passing an empty list: opens an empty panel if there is none, and leaves an existing
    // one as it is.
    void display_download_details();
    void display_download_details(QList<Presentation_Interface *> items);
    void display_download_details(DownloadMultiItems_Presentation *item);
    void display_wz_transcode();
    void display_vivezozu_new_version();
    void display_raw_download();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void remove_url_toolbar();
    void remove_search_toolbar(bool clear_highlights);
    void create_download_panel(const QList<Presentation_Interface *> &items);
    // Has no effect on a widget that is not one of the tabs.
    void make_panel_current(QWidget *panel);

    TabWidget *m_tabWidget = nullptr;
    // Can be null; changeLocation() then takes the typed text as empty.
    QLineEdit *m_urlLine = nullptr;
    QLineEdit *m_searchLine = nullptr;
    StartPageHost *m_startPage = nullptr;
    QToolBar *m_urlToolbar = nullptr;
    QToolBar *m_searchToolbar = nullptr;
    MainToolbar *m_mainToolbar = nullptr;
    ToolbarEntries *m_entries = nullptr;
    // At most one per window, and a child of it. Code that closes it must first deal with the
    // bandeau_closed connection, whose slot clears this pointer.
    Bandeau_display *m_bandeau = nullptr;
    // Set while the configuration dialog exists, which is what prevents a second one.
    BandeauConfig *m_bandeauConfig = nullptr;
    QObject *m_workspaceWorker = nullptr; // the UserWorkspace_utility of the last save
    // Null until the end of the constructor and again from the start of the destructor, so test it
    // before use.
    WindowEventWatcher *m_windowEvents = nullptr;
    QString m_title;
};
