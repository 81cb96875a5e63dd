#pragma once

#include <QString>
#include <QUrl>

// The server's session-reuse address: server + "/bin/wzredirect.php" with
// PHPSESSID (the session id) and REDIRECTION (Base64 of the page to reach).
// Both values are percent-encoded, so that no character of either opens
// another field.
class SessionRedirect
{
public:
    // server: scheme "://" authority, without a trailing slash.
    static QString address(const QString &server, const QString &session_id, const QString &redirection);
    // The page of a source address: its path fully decoded, then "?" and its
    // query when there is one.
    static QString page_of(const QUrl &source);
    // The server text of a session: proto "://" address ":" port, an IPv6
    // address between brackets.
    static QString server_of(const QString &proto, const QString &address, const QString &port);
};
