#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// HTTP addresses of peers (cameras, the server's event addresses) built from
// their parts: the one place where a scheme meets a host. The host is checked
// by HostPort's rule (a DNS name, an IPv4 address or a bracketed IPv6 address,
// with an optional ":port"); a bare IPv6 address is put between brackets.
// Query values are percent-encoded but for the unreserved characters
// (letters, digits, "-", ".", "_", "~") and those the caller names as read
// unencoded by its peer, so that no value opens another field or ends the
// address. It never trims, guesses a scheme, or fills in a default port.
class HttpAddress
{
public:
    using Item = QPair<QString, QString>;
    using Items = QList<Item>;

    // "scheme://host:port", empty when the scheme is not http or https (in any
    // case, written in lower case), the host is refused, or the port is not 1
    // to 65535. A port written in the host is used as given; `port` counts
    // only for a host without one, and an empty `port` leaves the scheme's own.
    static QString root(const QString &scheme, const QString &host, const QString &port);
    // "host:port" by the same rule, unchecked: for addresses that are shown or
    // that name the program's own server, never for a peer's request.
    static QString authority(const QString &host, const QString &port);
    // The root followed by the path, percent-encoded by the path rules (a
    // "?" or "#" in it stays in the path); empty when the root is.
    static QString build(const QString &scheme, const QString &host, const QString &port, const QString &path);

    // "name=value&name=value" in the order given.
    static QString query(const Items &items, const QByteArray &keep = QByteArray());
    // The address, "?" and the query; empty when the address is.
    static QString withQuery(const QString &address, const Items &items, const QByteArray &keep = QByteArray());
    // The same with a query that query() made.
    static QString withQuery(const QString &address, const QString &query);
    // The items after the address's own query ("&" between them), before its
    // fragment; a "?" opens the query of an address that has none.
    static QUrl appendQuery(QUrl address, const Items &items, const QByteArray &keep = QByteArray());
};
