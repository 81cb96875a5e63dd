#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class ConnectionTest;
class TabWidget;

// An address a page asks to open in a new tab of its window: opened at once,
// or after the server check when the page says it is a Korvane server's. The
// tab opens only while the current tab still holds a web view; a refused check
// shows "Echec de connexion" and the server.
class DirectAddressOpener : public QObject
{
    Q_OBJECT
public:
    explicit DirectAddressOpener(TabWidget *tabs);
    ~DirectAddressOpener() override;

    void open(const QUrl &url, bool is_korvane);
    ConnectionTest *connection_test() const { return m_connectionTest; }

public slots:
    void checkConnect(QString serveur, bool isHttps);
    void connection_test_ok(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain = QString(),
                            bool app_protection = false);
    void connection_test_failed(QString url_server, QString url_connection, bool is_vpn);

private:
    TabWidget *m_tabs = nullptr;
    ConnectionTest *m_connectionTest = nullptr;
};
