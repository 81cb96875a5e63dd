#pragma once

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
};
