#pragma once

#include <QString>
#include <QUrl>

// Addresses as they may be logged or handed on: no user information, and the
// values of query items that carry secrets masked.
class SafeUrl
{
public:
    // The address without "user:password@".
    static QUrl withoutUserInfo(const QUrl &url);
    static QString withoutUserInfo(const QString &url);

    // The text to log for an address: user information removed and the values
    // of key, password, token and session items replaced by "***".
    static QString forLog(const QString &url);
    static QString forLog(const QUrl &url);
};
