#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One IPv4 route of the kernel's routing table.
struct RouteEntry
{
    quint32 network = 0; // host order, already masked
    int prefix = 0;
    QString interface_name;

    bool operator==(const RouteEntry &other) const
    {
        return network == other.network && prefix == other.prefix && interface_name == other.interface_name;
    }
};

// The routes of "/proc/net/route" (or of the file set with set_route_table_path).
QList<RouteEntry> read_route_table();
// The same from the table's text (header line first).
QList<RouteEntry> parse_route_table(const QByteArray &text);
// The routes the scanner offers: /24 to /30, unicast, not loopback nor link-local,
// one per network, sorted by network then prefix.
QList<RouteEntry> routed_networks();
QList<RouteEntry> routed_networks(const QList<RouteEntry> &table);

// Seam for tests: the file read in place of "/proc/net/route"; empty restores it.
void set_route_table_path(const QString &path);
QString route_table_path();
