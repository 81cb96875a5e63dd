#pragma once

#include "pagehost.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QAuthenticator>
#include <QWebEngineCertificateError>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

class AnalyseTools;
class JsInterface;
class PluginController;
class QAuthenticator;
class QResizeEvent;
class QWebEngineProfile;
class QWebEngineRegisterProtocolHandlerRequest;
class WebCertificatePrompter;
class WebPage;

// The browser view of one server tab: shows one page of a Korvane server, offers
// it the web-channel object "JsInterface", reads the page's session globals after
// every load, unloads the page's native overlays when the page changes, and
// answers the page's certificate, permission, login and popup requests.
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
    void set_workspace_tab(bool on) { m_workspaceTab = on; }
    bool is_workspace_tab() const { return m_workspaceTab; }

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
    QString get_session_id() const override { return m_sessionId; }
    QString get_server_proto() const override { return m_serverProto; }
    QString get_server_address() const override { return m_serverAddress; }
    QString get_server_port() const override { return m_serverPort; }

    QString get_session_auto_key() const { return m_sessionAutoKey; }
    QString get_server_hostname() const { return m_serverHostname; }
    QString get_user_login() const { return m_userLogin; }
    QWidget *get_tab_widget() const { return m_tabWidget; }
    bool is_window_hidden() const override { return m_windowHidden; }
    void set_plugins_placed_by_page(bool on) override { m_pluginsPlacedByPage = on; }
    QWidget *host_widget() override { return this; }
    bool page_origin(QRect *origin) const override;
    bool is_plugins_placed_by_page() const { return m_pluginsPlacedByPage; }
    int get_load_progress() const { return m_loadProgress; }
    bool isWebActionEnabled(QWebEnginePage::WebAction action) const;
    bool is_need_reload() const { return m_needReload; }
    bool is_page_auto_reload() const { return m_pageAutoReload; }
    // Normally from the page's "wzappcontrol"; tests set it directly.
    void set_page_auto_reload(bool on) { m_pageAutoReload = on; }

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

    // Who asks the certificate question; none: a message box. Not owned.
    static void set_certificate_prompter(WebCertificatePrompter *prompter);
    static WebCertificatePrompter *certificate_prompter();
    // Host-and-port key of a certificate error's address ("host:port", 443 by default).
    static QString certificate_key(const QUrl &url);
    // Certificates the operator accepted in a view during the run, by host,
    // port and fingerprint ("host:port|sha256 hex"); other views take them.
    static QSet<QString> &accepted_in_views();
    static QString certificate_error_text(int type);
    static bool is_soft_certificate_error(int type);
    static QString blocked_page(const QString &host, const QString &reason, int blocked);
    static QString permission_question(QWebEnginePage::Feature feature);

signals:
    void webActionEnabledChanged(QWebEnginePage::WebAction webAction, bool enabled);
    void favIconChanged(QIcon icon);
    void devToolsRequested(QWebEnginePage *source);
    void sessionReady();

public slots:
    void handleCertificateError(QWebEngineCertificateError error);
    void handleAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth);
    void handleFeaturePermissionRequested(const QUrl &securityOrigin, QWebEnginePage::Feature feature);
    void handleProxyAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth,
                                           const QString &proxyHost);
    void handleRegisterProtocolHandlerRequested(QWebEngineRegisterProtocolHandlerRequest request);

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
    void on_render_process_terminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void read_user_session(const QVariant &result);
    void read_app_control(const QVariant &result);
    void read_workspaces(const QVariant &result);
    void restore_workspace(const QString &text, const QString &key);
    void send_aggregated(const char *step, const QString &event_type);

    QWebEngineProfile *m_profile = nullptr;
    int m_loadProgress = 100;
    PluginController *m_pluginController = nullptr;
    JsInterface *m_jsInterface = nullptr;
    AnalyseTools *m_analyseTool = nullptr;
    QWidget *m_tabWidget = nullptr;
    QUrl m_currentUrl;
    QUrl m_serverOrigin;
    QString m_sessionId;
    bool m_sessionReadySent = false;
    QString m_sessionAutoKey;
    QString m_serverAddress;
    QString m_serverPort;
    QString m_serverProto;
    QString m_serverHostname;
    QString m_vpnDomain;
    QString m_userLogin;
    bool m_workspaceTab = false;
    bool m_pageAutoReload = true;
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
    QHash<QString, QList<QWebEngineCertificateError>> m_pendingCertificateErrors;
    QHash<QString, QByteArray> m_acceptedFingerprints;
    // False from the start of destruction: the page answers pending scripts
    // while it is being deleted with the view.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
