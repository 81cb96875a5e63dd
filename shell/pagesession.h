#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

// The session fields a server page hands over in its global "wzusersession",
// completed from the page's own address where the page leaves them out (or
// names a port that is no port number). The server address is always the
// page's own host, without a port: its users append ":" and the port.
struct PageSession
{
    QString session_id;
    QString session_auto_key;
    QString server_hostname;
    QString user_login;
    QString server_address;
    QString server_proto;
    QString server_port;
    bool port_given = false; // the page named a port (taken or not)

    // proto "://" address ":" port: the server these fields name.
    QString base_address() const;
    // The base address, "-" and the user login: the key of the per-server settings.
    QString server_scope() const;

    // session: the parsed global (an empty object when it was no JSON object).
    static PageSession read(const QJsonObject &session, const QUrl &page_url);

    // A page global as the script hands it back: the JSON object of its text,
    // or an empty object when the text holds none.
    static QJsonObject global_object(const QString &text);
    // "wzpageautoreload" of the application-control global: true unless false.
    static bool page_auto_reload(const QJsonObject &control);
    // The login and Base64 password of the global "wzuserjsondata".
    static void read_user_json(const QJsonObject &data, QString *login, QString *password);
};
