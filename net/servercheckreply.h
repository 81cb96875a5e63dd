#pragma once

#include <QByteArray>
#include <QString>

// What the body of a server check answer says: the JSON object of the body up
// to its first NUL byte, and the texts the check decides on (a text value of
// another JSON kind reads empty). Pure: fed with the bytes, never with a reply.
class ServerCheckReply
{
public:
    static ServerCheckReply read(const QByteArray &body);

    // No JSON object, or an empty one.
    bool empty = true;
    QString korvane_err;
    QString connection_type;
    QString vpn_domain;
    QString state;
    QString wzappprotection;

    // A connection type, a VPN domain or an "installation" state.
    bool vpn() const;
    bool app_protection() const { return wzappprotection == QLatin1String("1"); }
};
