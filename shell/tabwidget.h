#pragma once

#include "taboptions.h"

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QTabWidget>
#include <QUrl>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

class Centralwidget_wzdownload;
class CurrentPageActions;
class DirectAddressOpener;
class MainWindow;
class QAction;
class QCompleter;
class QResizeEvent;
class QStackedWidget;
class QWebEngineProfile;
class TabActions;
class TabBar;
class TabDownloads;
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

    // A server tab of its own profile (named by the session, off the record
    // without one), in the background; createTab makes it current and offers
    // its page the web channel. createFalseView adds it and deletes it at once.
    WebView *createBackgroundTab(const TabOptions &options);
    WebView *createTab(const TabOptions &options);
    void createFalseView(const TabOptions &options);
    // A tab a page opens: it shares the opener's profile (options.profile).
    WebView *webCreateTab(const TabOptions &options);
    // A page-requested direct address after its check: the context's VPN domain.
    WebView *webCreateDirectTab(const TabOptions &options);

    // The downloads the pages start.
    TabDownloads *downloads() const { return m_downloads; }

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
    void reloadTab(int index);
    void reloadAllTabs();
    void previous_page(int index);
    void raw_download_current_page();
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
    void lineEditReturnPressed();
    void windowCloseRequested();
    void slot_geometryChangeRequested(QRect geometry);

    // Opening and copying tabs (tabwidget_open.cpp).
    void openUrlInNewTab(QUrl url);
    void openCameraFromBandeau(QUrl url, QString key);
    void cloneTabinTab(int index);
    void cloneTabinNewWindow(int index);
    void openDirectUrlInNewTab(QUrl url, bool is_korvane);

public:
    // The address of a middle-click paste, or an empty URL when the text is
    // not an http or https address.
    static QUrl paste_address(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // One new profile per session tab: stored under the session, off the record without one.
    QWebEngineProfile *create_profile(const QString &session_id);
    // A view of the options' session with its profile and page; agent: the
    // profile's User-Agent. The VPN domain and protection are stored when keep.
    WebView *new_server_view(const TabOptions &options, bool from_middle_mouse_button, const QString &agent,
                             bool keep_vpn_fields);
    void show_new_tab(WebView *view);
    void make_current(WebView *view);

    TabActions *m_actions = nullptr;
    QCompleter *m_lineEditCompleter = nullptr;
    QStackedWidget *m_lineEdits = nullptr;
    TabBar *m_tabBar = nullptr;
    MainWindow *m_mainWindow = nullptr;
    bool m_closingAll = false;
    CurrentPageActions *m_pageActions = nullptr;
    TabDownloads *m_downloads = nullptr;
    DirectAddressOpener *m_directOpener = nullptr;
};
