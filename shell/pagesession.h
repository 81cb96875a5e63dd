#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

// The session fields a server page hands over in its global "wzusersession",
// completed from the page's own address where the page leaves them out.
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

    // session: the parsed global (an empty object when it was no JSON object).
    static PageSession read(const QJsonObject &session, const QUrl &page_url);
};
