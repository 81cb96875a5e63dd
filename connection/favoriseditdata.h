#pragma once

#include <QString>
#include <QStringList>

// What the favourite edit dialog shows of one favourite.
struct FavorisEditData
{
    QString name;
    QString address;
    QString port;
    QString login;
    QString scheme;
    bool login_from_key = false;
    bool auto_connect = false;
    QString group;
    QStringList groups;
    QStringList other_names;
};
