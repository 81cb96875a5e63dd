#pragma once

#include <QString>
#include <QtGlobal>

// One saved server as the settings store returns it. A plain value, copied freely.
struct FavorisRecord
{
    qint32 id = -1;
    QString address;
    QString port;
    QString login;
    QString password;
    QString label;
    QString url;
    QString auto_connect;
    QString key;
    QString ssl_expiration_date;
    qint32 group_position = -1;
    bool https = false;
};
