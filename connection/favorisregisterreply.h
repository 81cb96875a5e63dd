#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The server's answers to the favourite registration, read from their bodies:
// the text up to the first NUL byte, as a JSON object (empty otherwise).
class FavorisRegisterReply
{
public:
    struct SystemVersion
    {
        QString version;
        QString os;
        QString vpn_domain;
        QString index;
    };
    struct UserKey
    {
        QString key;
        QString login;
    };

    static QJsonObject object_of(const QByteArray &body);
    static SystemVersion system_version(const QByteArray &body);
    static UserKey user_key(const QByteArray &body);
};
