#pragma once

#include "userworkspaceprompter.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QThread>
#include <QUrl>

class NetworkAccessManager;
class QNetworkReply;
class QWidget;
class UserWorkspace;
class UserWorkspace_Window;

// Saves the layout of the main windows and their server tabs on the server
// ("/config/bin/wzworkspace-json.php") and rebuilds it from the list a server
// page hands back. A thread that is never started: everything runs on the GUI
// thread. One worker serves one save (its outcome shown once the reply has
// come) or one restore.
class UserWorkspace_utility : public QThread
{
    Q_OBJECT
public:
    UserWorkspace_utility(const QString &proto, const QString &address, const QString &port,
                          QObject *parent = nullptr);
    ~UserWorkspace_utility() override;

    QString server_url() const { return m_server_url; }

    // Builds the workspace of all open main windows and posts it; returns at once.
    void save_user_workspace(const QString &key, const QString &app_uuid, const QString &app_terminal);
    void send_save_request(const QString &key, const QString &app_uuid, const QString &app_terminal,
                           const QString &app_position);
    // Asks (unless the scope loads silently) and reopens the saved windows and tabs.
    void restore_user_workspace(QWidget *widget, const QString &text, const QString &scope);

    // Who shows the boxes; none: message boxes. Not owned.
    static void set_prompter(UserWorkspacePrompter *prompter);
    static UserWorkspacePrompter *prompter();

    // Widget-free steps, also used by tests.
    // Whether a tab's address is a page of the server (scheme, host, port).
    static bool tab_belongs(const QUrl &server, const QUrl &tab);
    // The tab's address without its scheme and authority, encoded for the wire.
    static QString relative_tab_url(const QUrl &tab);
    // One window record; tabs holds the address of every tab of the window in
    // index order, an empty address for a tab without a web view.
    static UserWorkspace_Window *window_record(int window_id, const QRect &geometry, bool maximized,
                                               const QList<QUrl> &tabs, const QUrl &server);
    // The form posted for a save, every value percent-encoded.
    static QByteArray save_body(const QString &key, const QString &app_uuid, const QString &app_terminal,
                                const QString &app_position, const QString &vpn_domain);
    // "wzreturncode" of a reply body, -10 when unreadable.
    static int return_code(const QByteArray &body);
    static UserWorkspacePrompter::Notice result_notice(const QByteArray &body);

public slots:
    void get_response(QNetworkReply *reply);

protected:
    void run() override {}

private:
    void release_manager();

    QString m_server_url;
    QString m_proto;
    QString m_address;
    QString m_port;
    NetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QString m_key;
    QString m_app_uuid;
    QString m_app_terminal;
    QString m_app_position;
};
