#pragma once

#include "pagehost.h"
#include "pageglobals.h"
#include "viewcertificates.h"

#include <QIcon>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineView>

class AnalyseTools;
class JsInterface;
class PageQuestions;
class PluginController;
class QResizeEvent;
class QWebEngineProfile;
class WebCertificatePrompter;
class WebPage;

// The browser view of one server tab: shows one page of a Korvane server, offers
// it the web-channel object "JsInterface", has the page's globals read after
// every load (PageGlobals), unloads the page's native overlays when the page
// changes, and opens the page's popups and tabs. Its certificate questions are
// ViewCertificates', its other questions PageQuestions'.
//
// The view is bound to the server it was opened for (set_server_url): the bridge
// acts, and the session globals are read, only while the page's current origin is
// that server's; the session id goes through the redirect page only to it.
class WebView : public QWebEngineView, public PageHost
{
    Q_OBJECT
public:
    WebView(bool need_redirect, QString session_id, QWidget *parent, bool from_middle_mouse_button);
    ~WebView() override;

    void set_profile(QWebEngineProfile *profile) { m_profile = profile; }
    QWebEngineProfile *get_profile() const { return m_profile; }
    void set_vpn_domain(QString vpn_domain) { m_vpnDomain = vpn_domain; }
    const QString &get_vpn_domain() const { return m_vpnDomain; }
    void set_app_protection(bool on) { m_appProtection = on; }
    bool get_app_protection() const { return m_appProtection; }
    void set_workspace_tab(bool on) { m_globals->set_workspace_tab(on); }
    bool is_workspace_tab() const { return m_globals->is_workspace_tab(); }
    // The session the page's globals name (the one the view was opened with
    // until the first server page has been read).
    const PageSession &session() const { return m_globals->session(); }

    // The checked server whose pages this view serves: only its scheme, host and
    // port count. Tabs and popups opened from the view inherit it.
    void set_server_url(const QUrl &server);
    QUrl get_server_url() const { return m_serverOrigin; }
    // Same scheme, host (ignoring case) and port (the scheme's default when none).
    static bool same_origin(const QUrl &a, const QUrl &b);

    void setPage(WebPage *page);
    void init_web_channel();
    JsInterface *get_js_interface() const { return m_jsInterface; }

    // PageHost
    bool is_server_page() const override;
    PluginController *get_plugin_controller() const override { return m_pluginController; }
    QString get_session_id() const override { return session().session_id; }
    QString get_server_proto() const override { return session().server_proto; }
    QString get_server_address() const override { return session().server_address; }
    QString get_server_port() const override { return session().server_port; }

    QString get_session_auto_key() const { return session().session_auto_key; }
    QString get_server_hostname() const { return session().server_hostname; }
    QString get_user_login() const { return session().user_login; }
    QWidget *get_tab_widget() const { return m_tabWidget; }
    bool is_window_hidden() const override { return m_windowHidden; }
    void set_plugins_placed_by_page(bool on) override { m_pluginsPlacedByPage = on; }
    QWidget *host_widget() override { return this; }
    bool page_origin(QRect *origin) const override;
    bool is_plugins_placed_by_page() const { return m_pluginsPlacedByPage; }
    int get_load_progress() const { return m_loadProgress; }
    bool isWebActionEnabled(QWebEnginePage::WebAction action) const;
    bool is_need_reload() const { return m_needReload; }
    bool is_page_auto_reload() const { return m_globals->is_page_auto_reload(); }
    // Normally from the page's "wzappcontrol"; tests set it directly.
    void set_page_auto_reload(bool on) { m_globals->set_page_auto_reload(on); }

    void unload_video_plugin(int id) override;
    void remove_all_video_plugins() override;
    void unload_all_plugins();
    void set_need_reload(QString camera_id);
    void openDirectUrlInNewTab(QUrl url, bool is_korvane);
    QIcon favIcon() const;
    void do_redirect(QUrl url);
    // The session-reuse address of url: the server's "/bin/wzredirect.php" with
    // PHPSESSID and REDIRECTION (Base64 of path and query), each percent-encoded.
    static QUrl redirect_url(const QUrl &url, const QString &session_id);

    bool set_analyse_tool();
    void unload_analyse_tool();
    bool has_analyse_tool() const { return m_analyseTool != nullptr; }

    // The certificate rules of ViewCertificates, under the view's names.
    static void set_certificate_prompter(WebCertificatePrompter *prompter)
    {
        ViewCertificates::set_certificate_prompter(prompter);
    }
    static QString certificate_key(const QUrl &url) { return ViewCertificates::certificate_key(url); }
    static QSet<QString> &accepted_in_views() { return CertificateMemory::accepted_in_views(); }
    static QString blocked_page(const QString &host, const QString &reason, int blocked)
    {
        return ViewCertificates::blocked_page(host, reason, blocked);
    }

signals:
    void webActionEnabledChanged(QWebEnginePage::WebAction webAction, bool enabled);
    void favIconChanged(QIcon icon);
    void devToolsRequested(QWebEnginePage *source);
    void sessionReady();

public slots:
    void handleCertificateError(QWebEngineCertificateError error);

    void event_window_move(QPoint old_pos, QPoint new_pos);
    void event_window_move_finished();
    void event_window_resize_finished();
    void event_window_deactivate();
    void event_window_activate();
    void event_window_hide();
    void event_window_show();
    void event_window_resize(QResizeEvent *event);
    void event_window_url_show(bool, int);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;

private:
    void on_load_started();
    void on_load_progress(int progress);
    void on_url_changed(const QUrl &url);
    void on_load_finished(bool ok);
    void send_aggregated(const char *step, const QString &event_type);

    QWebEngineProfile *m_profile = nullptr;
    int m_loadProgress = 100;
    PluginController *m_pluginController = nullptr;
    JsInterface *m_jsInterface = nullptr;
    AnalyseTools *m_analyseTool = nullptr;
    QWidget *m_tabWidget = nullptr;
    QUrl m_currentUrl;
    QUrl m_serverOrigin;
    PageGlobals *m_globals = nullptr;
    QString m_vpnDomain;
    QString m_reloadTimestamp;
    bool m_needReload = false;
    bool m_fromMiddleMouse = false;
    bool m_needRedirect = false;
    bool m_loading = false;
    QUrl m_pendingRedirect; // loaded when the page it replaces has finished
    bool m_appProtection = false;
    bool m_windowHidden = false;
    bool m_ctrlPressed = false;
    bool m_pluginsPlacedByPage = false;
    ViewCertificates *m_certificates = nullptr;
    PageQuestions *m_questions = nullptr;
};
