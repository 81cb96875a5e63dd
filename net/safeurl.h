#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// Addresses as they may be logged or handed on: no user information, and the
// values of query items that carry secrets masked.
//
// One rule for user information everywhere: the authority ends at the first
// "/", "?" or "#" after "scheme://", and its user information at the last "@"
// before that end, so a password may hold an unencoded "@".
class SafeUrl
{
public:
    // Host and port of the text that follows "scheme://" (or of a typed
    // address without scheme): path, query, fragment and user information go.
    static QString hostAndPort(const QString &authorityAndRest);
    // "scheme://host:port" of an address; without "://", as Qt reads it.
    static QString serverRoot(const QString &url);

    // The address without "user:password@".
    static QUrl withoutUserInfo(const QUrl &url);
    static QString withoutUserInfo(const QString &url);

    // The text to log for an address: user information removed and the values
    // of key, password, token and session items replaced by "***".
    static QString forLog(const QString &url);
    static QString forLog(const QUrl &url);

    // Building addresses, by HttpAddress's rule: a bare IPv6 host goes between
    // brackets, a port written in the host is used as given, and a query or
    // form value is percent-encoded but for the unreserved characters, so that
    // no value opens another field.
    using Items = QList<QPair<QString, QString>>;

    // "scheme://host:port" from its parts, without ":" when the port is empty;
    // the parts are not checked (HttpAddress::root checks a peer's).
    static QString serverRoot(const QString &scheme, const QString &host, const QString &port);
    // "scheme://host:port" of an address, its port only when it names one.
    static QString serverRoot(const QUrl &url);
    // "name=value&name=value", in the order given.
    static QByteArray query(const Items &items);
    // The address followed by "?" and the query.
    static QString withQuery(const QString &address, const Items &items);
};
