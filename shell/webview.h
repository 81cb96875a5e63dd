#pragma once

#include <QPoint>
#include <QString>
#include <QWebEngineView>

class QResizeEvent;
class QWebEngineProfile;

// The browser view of one server tab.
class WebView : public QWebEngineView
{
    Q_OBJECT
public:
    WebView(bool need_redirect, QString session_id, QWidget *parent, bool from_middle_mouse_button);

    void set_profile(QWebEngineProfile *profile) { m_profile = profile; }
    QWebEngineProfile *get_profile() const { return m_profile; }
    void set_vpn_domain(QString vpn_domain) { m_vpnDomain = vpn_domain; }
    const QString &get_vpn_domain() const { return m_vpnDomain; }
    void set_app_protection(bool on) { m_appProtection = on; }
    bool get_app_protection() const { return m_appProtection; }
    void set_workspace_tab(bool on) { m_workspaceTab = on; }
    bool is_workspace_tab() const { return m_workspaceTab; }

    QString get_session_id() const { return m_sessionId; }
    QString get_session_auto_key() const { return QString(); }
    QString get_server_address() const { return QString(); }
    QString get_server_port() const { return QString(); }
    QString get_server_proto() const { return QString(); }
    QString get_server_hostname() const { return QString(); }
    QString get_user_login() const { return QString(); }
    QWidget *get_tab_widget() const { return m_tabWidget; }

    void init_web_channel() {}
    void unload_all_plugins() {}
    void remove_all_video_plugins() {}
    void set_need_reload(QString) {}
    bool set_analyse_tool() { return false; }
    void unload_analyse_tool() {}
    bool has_analyse_tool() const { return false; }

signals:
    void sessionReady();

public slots:
    void event_window_move(QPoint, QPoint) {}
    void event_window_move_finished() {}
    void event_window_resize_finished() {}
    void event_window_deactivate() {}
    void event_window_activate() {}
    void event_window_hide() {}
    void event_window_show() {}
    void event_window_resize(QResizeEvent *) {}
    void event_window_url_show(bool, int) {}

private:
    QWebEngineProfile *m_profile = nullptr;
    QWidget *m_tabWidget = nullptr;
    QString m_sessionId;
    QString m_vpnDomain;
    bool m_fromMiddleMouse = false;
    bool m_needRedirect = false;
    bool m_appProtection = false;
    bool m_workspaceTab = false;
};
