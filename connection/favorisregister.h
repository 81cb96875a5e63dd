#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkReply;

// Saves the server the operator is logged in to as a favourite of the current
// set: asks the server for its system information and a user key when needed,
// proposes a name, stores the favourite and emits reload_favoris(). Failures
// are only logged. A registration started with get_favorite_informations() or
// ask_save_favorite() deletes itself (later) once its pass has ended.
class FavorisRegister : public QObject
{
    Q_OBJECT
public:
    FavorisRegister();
    FavorisRegister(const QString &scheme, const QString &address, const QString &port, const QString &session_id,
                    const QString &vpn_domain, const QString &login, const QString &password64);
    FavorisRegister(const QString &scheme, const QString &address, const QString &port, const QString &session_id,
                    const QString &vpn_domain, const QString &session_auto_key, const QString &server_hostname,
                    const QString &user_login);

    void get_favorite_informations();
    void ask_save_favorite(const QString & = QString(), const QString & = QString());
    // False, after telling the user why, when the store cannot take the favourite.
    bool set_manual_favorite(const QString &name, const QString &login, const QString &url, const QString &url_suffix);

    QString server_url() const { return m_server_url; }
    QString address() const { return m_address; }

    // scheme://address[:port]; the port is left out when its text occurs in the address.
    static QString make_server_url(const QString &scheme, const QString &address, const QString &port);
    // The form of both requests: "key", "wzctrl" and, with a VPN domain, "wzvpndomain".
    static QByteArray request_body(const QString &session_id, const QString &wzctrl, const QString &vpn_domain);
    // The connection URL that logs in with a key: "/index.php?key=" and the key.
    static QString key_url(const QString &server_url, const QString &key);
    // The connection URL of a hub registered without a user key: its start
    // page "www-index" on the same server, else "/index.php".
    static QString hub_start_url(const QString &server_url, const QString &www_index);

signals:
    void reload_favoris();

public slots:
    void get_favorite_informations_response();
    void get_favorite_response();
    void register_favorite(bool repeat);
    void set_favorite(QString label);

private:
    QNetworkReply *send(const QString &wzctrl);
    void set_address();
    void show_name_question(const QString &proposed);
    void finish();

    QString m_server_url;
    QString m_session_id;
    QString m_login;
    QString m_password64;
    QString m_vpn_domain;
    QString m_session_auto_key;
    QString m_server_hostname;
    QString m_address;
    QString m_user_login;
    QString m_favourite_url;
    bool m_self_deleting = false;
};
