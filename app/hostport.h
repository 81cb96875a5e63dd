#pragma once

#include <QString>

// Checks an address text that comes from outside before a URL is built from it:
// a host (a DNS name, an IPv4 address or a bracketed IPv6 address) with an
// optional ":port". Nothing else may ride along ("/", "@", "#", "?", spaces...).
class HostPort
{
public:
    static bool is_host(const QString &text);
    // Decimal 1 to 65535, digits only.
    static bool is_port(const QString &text);
};
