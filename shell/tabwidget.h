#pragma once

#include "downloadmanagerwidget.h"

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QTabWidget>
#include <QUrl>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

class Centralwidget_wzdownload;
class ConnectionTest;
class MainWindow;
class QAction;
class QCompleter;
class QMenu;
class QPrinter;
class QResizeEvent;
class QStackedWidget;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class TabBar;
class WebPage;
class WebView;

// The central area of a main window: tab 0 holds the start page (a web view
// only in kiosk mode); further tabs hold server pages or the native panels
// (downloads, transcode, player).
class TabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit TabWidget(QWidget *parent = nullptr);
    ~TabWidget() override;

    WebView *view_at(int index) const;
    WebView *current_web_view() const;
    MainWindow *get_main_window() const { return m_mainWindow; }
    TabBar *tab_bar() const { return m_tabBar; }
    bool has_download_panel() const;
    Centralwidget_wzdownload *get_download_panel() const;
    bool has_transcode_panel() const;
    bool has_player_panel() const;
    int addTab(QWidget *page, const QString &label);

    void set_flag(bool on) { m_flag = on; }
    QAction *newTabAction() const { return m_newTabAction; }
    QAction *closeTabAction() const { return m_closeTabAction; }
    QAction *nextTabAction() const { return m_nextTabAction; }
    QAction *previousTabAction() const { return m_previousTabAction; }
    QAction *recentlyClosedTabsAction() const { return m_recentlyClosedTabsAction; }
    QStackedWidget *lineEditStack() const { return m_lineEdits; }
    DownloadManagerWidget &web_downloads() { return m_downloadsList; }
    int load_progress() const { return m_progress; }

    QByteArray saveState() const;
    bool restoreState(const QByteArray &state);
    void clear_recently_closed();

signals:
    void tabsChanged();
    void lastTabClosed();
    void loadPage(QString url);
    void setCurrentTitle(QString url);
    void titleChanged(QString title);
    void urlChanged(QUrl url);
    void loadProgress(int progress);
    void linkHovered(QString link);
    void webActionEnabledChanged(QWebEnginePage::WebAction action, bool enabled);
    void findTextFinished(QWebEngineFindTextResult result);
    void devToolsRequested(QWebEnginePage *source);
    void geometryChangeRequested(QRect geometry);
    void showStatusBarMessage(QString message);
    void favIconChanged(QIcon icon);
    void menuBarVisibilityChangeRequested(bool visible);
    void statusBarVisibilityChangeRequested(bool visible);
    void toolBarVisibilityChangeRequested(bool visible);

public slots:
    void setupView(WebView *view);

    // Creating tabs.
    WebView *createTab(bool need_redirect, QString session_id, bool from_middle_mouse_button, bool is_vpn,
                       QString vpn_domain, bool app_protection);
    WebView *createTab(bool need_redirect, QString session_id, bool from_middle_mouse_button, bool is_vpn,
                       QString vpn_domain);
    WebView *createTab(bool need_redirect, QString session_id, bool from_middle_mouse_button, bool is_vpn);
    WebView *createTab(bool need_redirect, QString session_id, bool from_middle_mouse_button);
    WebView *createBackgroundTab(bool need_redirect, QString session_id, bool from_middle_mouse_button,
                                 bool is_vpn, QString vpn_domain, bool app_protection);
    WebView *createBackgroundTab(bool need_redirect, QString session_id, bool from_middle_mouse_button,
                                 bool is_vpn, QString vpn_domain);
    WebView *createBackgroundTab(bool need_redirect, QString session_id, bool from_middle_mouse_button,
                                 bool is_vpn);
    WebView *createBackgroundTab(bool need_redirect, QString session_id, bool from_middle_mouse_button);
    void createFalseView(bool need_redirect, QString session_id, bool from_middle_mouse_button, bool is_vpn,
                         QString vpn_domain, bool app_protection);
    void createFalseView(bool need_redirect, QString session_id, bool from_middle_mouse_button, bool is_vpn,
                         QString vpn_domain);
    void createFalseView(bool need_redirect, QString session_id, bool from_middle_mouse_button, bool is_vpn);
    void createFalseView(bool need_redirect, QString session_id, bool from_middle_mouse_button);
    WebView *webCreateTab(bool need_redirect, QString session_id, QWebEngineProfile *profile, QString vpn_domain,
                          bool app_protection);
    WebView *webCreateTab(bool need_redirect, QString session_id, QWebEngineProfile *profile, QString vpn_domain);
    WebView *webCreateTab(bool need_redirect, QString session_id, QWebEngineProfile *profile);
    WebView *webCreateDirectTab(bool need_redirect, QString session_id, bool is_vpn);
    WebView *webCreateDirectTab(bool need_redirect, QString session_id);
    WebView *newTab(bool makeCurrent);
    WebView *newTab();

    // Closing and moving.
    void closeTab(int index);
    void closeTab();
    void closeAllTabs();
    void closeOtherTabs(int index);
    void nextTab();
    void previousTab();
    void moveTab(int fromIndex, int toIndex);

    // Page events (tabwidget_pageevents.cpp).
    void currentChanged(int index);
    void webViewLoadStarted();
    void webViewIconChanged();
    void webViewTitleChanged(QString title);
    void webViewUrlChanged(QUrl url);
    void view_setcurrentTitle(QString title);
    void view_setProgress(int progress);
    void view_finishLoading(bool ok);
    void view_adjustTitle(int index);
    void view_setUpload(QString progress);
    void loginLoadStarted();
    void loginLoadFinished();
    void search_text(QString text);
    void search_next_text(QString text);
    void search_previous_text(QString text);
    void print_current_page();
    void onPdfPrintingFinished(const QString &filePath, bool success);
    void reloadTab(int index);
    void reloadTab();
    void reloadAllTabs();
    void previous_page(int index);
    void previous_page();
    void raw_download_current_page();
    void downloadRequested(QWebEngineDownloadRequest *download);
    void event_window_move(QPoint old_pos, QPoint new_pos);
    void event_window_move_finished();
    void event_window_resize(QResizeEvent *event);
    void event_window_resize_finished();
    void event_window_activate();
    void event_window_deactivate();
    void event_window_hide();
    void event_window_show();
    void event_show_url(bool shown, int height);
    void event_window_unload_video_plugins();
    void aboutToShowRecentTabsMenu();
    void aboutToShowRecentTriggeredAction(QAction *action);
    void loadUrlInCurrentTab(QUrl url);
    void lineEditReturnPressed();
    void windowCloseRequested();
    void slot_geometryChangeRequested(QRect geometry);

    // Opening and copying tabs (tabwidget_open.cpp).
    void openUrlInNewTab(QUrl url);
    void openCameraFromBandeau(QUrl url, QString key);
    void cloneTabinTab(int index);
    void cloneTabinTab();
    void cloneTabinNewWindow(int index);
    void cloneTabinNewWindow();
    void openDirectUrlInNewTab(QUrl url, bool is_korvane);
    void openDirectUrlInNewTab(QUrl url);
    void checkConnect(QString serveur, bool isHttps);
    void connection_test_ok(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain,
                            bool app_protection);
    void connection_test_ok(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain);
    void connection_test_ok(QString url_server, QString url_connection, bool is_vpn);
    void connection_test_failed(QString url_server, QString url_connection, bool is_vpn);

public:
    // The address of a middle-click paste, or an empty URL when the text is
    // not an http or https address.
    static QUrl paste_address(const QString &text);
    ConnectionTest *connection_test() const { return m_connectionTest; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // One new profile per session tab: stored under the session, off the record without one.
    QWebEngineProfile *create_profile(const QString &session_id);
    WebPage *create_page(QWebEngineProfile *profile, WebView *view);
    WebView *new_server_view(bool need_redirect, const QString &session_id, bool from_middle_mouse_button,
                             bool is_vpn, const QString &vpn_domain, bool app_protection);
    void show_new_tab(WebView *view);
    QString style_sheet() const;

    QAction *m_recentlyClosedTabsAction = nullptr;
    QAction *m_newTabAction = nullptr;
    QAction *m_closeTabAction = nullptr;
    QAction *m_nextTabAction = nullptr;
    QAction *m_previousTabAction = nullptr;
    QMenu *m_recentlyClosedTabsMenu = nullptr;
    QList<QUrl> m_recentlyClosedTabs;
    QCompleter *m_lineEditCompleter = nullptr;
    QStackedWidget *m_lineEdits = nullptr;
    TabBar *m_tabBar = nullptr;
    int m_progress = 0;
    MainWindow *m_mainWindow = nullptr;
    bool m_flag = true;
    bool m_closingAll = false;
    QPrinter *m_printer = nullptr;
    DownloadManagerWidget m_downloadsList;
    ConnectionTest *m_connectionTest = nullptr;
};
