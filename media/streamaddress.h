#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The address of one live stream as a view and its reader carry it: a server
// (scheme, host, port) and the request (path and query). Built from its parts
// and checked once, when it is made: the verdict, the view's id (the query
// item "id", by name) and the object-frames flag ("onlyobjframes=1") travel
// with it. A plain value: copyable, no widget, no Qt object.
class StreamAddress
{
public:
    // The checks, in this order; the first that fails gives the verdict.
    enum class Verdict {
        Taken,
        Empty,          // neither scheme nor host: nothing to reach
        SchemeRefused,  // not exactly "http" or "https"
        HostRefused,    // not a DNS name, IPv4 or bracketed IPv6 with an optional ":port"
        PortRefused,    // the host has no port of its own and port is not 1 to 65535
        RequestRefused, // not a path on the server: one leading "/", no "\", no control character
    };

    StreamAddress() = default;
    // A port written in host ("10.0.0.5:8081", "[::1]:8081") is used as given;
    // port counts only for a host without one.
    StreamAddress(const QString &scheme, const QString &host, const QString &port, const QString &request);

    Verdict verdict() const { return m_verdict; }
    bool is_taken() const { return m_verdict == Verdict::Taken; }
    // The refused part as it was given ("host :: port" for a host or a port),
    // for a log line; empty when taken.
    QString refused_part() const { return m_refused; }

    QString scheme() const { return m_url.scheme(); }
    // The host as QUrl holds it: lower case, an IPv6 address without brackets.
    QString host() const { return m_url.host(); }
    // The host as an address writes it: an IPv6 address in brackets.
    QString host_text() const;
    int port() const { return m_url.port(); }
    // The port in decimal; empty without one.
    QString port_text() const;
    // The path and query, percent-encoded as they are sent.
    QString request() const;
    // The decoded value of the last query item named "id"; empty without one.
    QString view_id() const { return m_view_id; }
    // A query item "onlyobjframes" is "1".
    bool object_frames_only() const { return m_object_frames_only; }

    // The same server with another request, checked as the first one was.
    StreamAddress with_request(const QString &request) const;
    // address names this server: same scheme, host and port (a scheme's
    // default port when a side names none).
    bool same_server(const QUrl &address) const;

    // The whole address.
    const QUrl &url() const { return m_url; }
    // The bytes handed to libcurl: the one place the address becomes text for it.
    QByteArray encoded() const;

private:
    void set_request(const QString &request);

    QUrl m_url;
    QString m_view_id;
    QString m_refused;
    Verdict m_server_verdict = Verdict::Empty; // of scheme, host and port alone
    Verdict m_verdict = Verdict::Empty;
    bool m_object_frames_only = false;
};
