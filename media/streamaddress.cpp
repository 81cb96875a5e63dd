/*
 * Builds a stream address from its parts, checks them in order and keeps what passed in one QUrl.
 * The constructor judges scheme, host and port into m_server_verdict, then calls set_request,
 * which derives the id and the flag and settles the final verdict. with_request copies the object
 * and repeats only that second step, so the server's verdict carries over.
 */
#include "streamaddress.h"

#include "hostport.h"

#include <QUrlQuery>

namespace {

// A path on the server and nothing else: no authority ("//host"), no user part
// or port slipped in before the path ("@host/x", ":8080/x"), no backslash that
// a server could read as a separator, no control character.
bool is_request(const QString &request)
{
    if (!request.startsWith(QLatin1Char('/')) || request.startsWith(QLatin1String("//"))
        || request.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : request) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return QUrl(request, QUrl::StrictMode).isValid();
}

// Where the host's own port begins, or -1: after "]" for an IPv6 address.
int own_port_at(const QString &host)
{
    // For "[::1]:8081" the search starts at the bracket, index 4, and finds the colon at 5, not
    // those inside the address. A bracket never closed gives -1.
    const int from = host.startsWith(QLatin1Char('[')) ? host.indexOf(QLatin1Char(']')) : 0;
    return from < 0 ? -1 : host.indexOf(QLatin1Char(':'), from);
}

int default_port(const QString &scheme)
{
    // Any scheme other than https counts as port 80.
    return scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

} // namespace

StreamAddress::StreamAddress(const QString &scheme, const QString &host, const QString &port,
                             const QString &request)
{
    // "[::1]:8081" splits into the name "[::1]" and the port "8081", and the port argument is then
    // ignored.
    const int colon = own_port_at(host);
    const QString name = colon < 0 ? host : host.left(colon);
    const QString port_used = colon < 0 ? port : host.mid(colon + 1);
    // Both must be empty: a host without a scheme falls through to SchemeRefused.
    if (scheme.isEmpty() && host.isEmpty()) {
        m_server_verdict = Verdict::Empty;
    } else if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        m_server_verdict = Verdict::SchemeRefused;
        m_refused = scheme;
    } else if (!HostPort::is_host(host)) {
        m_server_verdict = Verdict::HostRefused;
        m_refused = host + QStringLiteral(" :: ") + port;
    } else if (!HostPort::is_port(port_used)) {
        m_server_verdict = Verdict::PortRefused;
        m_refused = host + QStringLiteral(" :: ") + port;
    } else {
        m_server_verdict = Verdict::Taken;
    }
    // What passed its check is kept: a view reads its request and its server's
    // parts even when another part is refused.
    if (m_server_verdict != Verdict::SchemeRefused && !scheme.isEmpty())
        m_url.setScheme(scheme);
    // A host with a refused port is still kept, just without a port.
    if (m_server_verdict == Verdict::Taken || m_server_verdict == Verdict::PortRefused) {
        m_url.setHost(name);
        // A name QUrl does not take ("-a") would leave an address without host.
        if (m_url.host().isEmpty()) {
            m_server_verdict = Verdict::HostRefused;
            m_refused = host + QStringLiteral(" :: ") + port;
        }
    }
    // Tested again because the host check above may have withdrawn the verdict.
    if (m_server_verdict == Verdict::Taken)
        m_url.setPort(port_used.toInt());
    // Must come last: it starts from m_server_verdict.
    set_request(request);
}

void StreamAddress::set_request(const QString &request)
{
    // Only path and query are taken over, so a host or fragment parsed out of the request does not
    // reach m_url.
    const QUrl parsed(request, QUrl::TolerantMode);
    m_url.setPath(parsed.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    m_url.setQuery(parsed.query(QUrl::FullyEncoded), QUrl::TolerantMode);
    const QUrlQuery query(m_url);
    const QStringList ids = query.allQueryItemValues(QStringLiteral("id"), QUrl::FullyDecoded);
    // With "id=1&id=2" the id is "2".
    m_view_id = ids.isEmpty() ? QString() : ids.last();
    m_object_frames_only = query.allQueryItemValues(QStringLiteral("onlyobjframes")).contains(QStringLiteral("1"));
    m_verdict = m_server_verdict;
    // The text as given is checked, not the parsed form, which tolerant parsing may have altered.
    // When the server was refused, m_refused goes on naming the server's part.
    if (m_verdict == Verdict::Taken && !is_request(request)) {
        m_verdict = Verdict::RequestRefused;
        m_refused = request;
    } else if (m_verdict == Verdict::Taken) {
        m_refused.clear();
    }
}

QString StreamAddress::host_text() const
{
    const QString name = m_url.host();
    return name.contains(QLatin1Char(':')) ? QLatin1Char('[') + name + QLatin1Char(']') : name;
}

QString StreamAddress::port_text() const
{
    return m_url.port() < 0 ? QString() : QString::number(m_url.port());
}

QString StreamAddress::request() const
{
    QString text = m_url.path(QUrl::FullyEncoded);
    if (m_url.hasQuery())
        text += QLatin1Char('?') + m_url.query(QUrl::FullyEncoded);
    return text;
}

StreamAddress StreamAddress::with_request(const QString &request) const
{
    StreamAddress other = *this;
    other.set_request(request);
    return other;
}

bool StreamAddress::same_server(const QUrl &address) const
{
    if (!address.isValid() || m_url.host().isEmpty())
        return false;
    // An address without a scheme is compared as http, and so with port 80 if it has no port
    // either.
    const QString own_scheme = m_url.scheme().isEmpty() ? QStringLiteral("http") : m_url.scheme();
    return address.scheme().compare(own_scheme, Qt::CaseInsensitive) == 0
           && address.host().compare(m_url.host(), Qt::CaseInsensitive) == 0
           && address.port(default_port(address.scheme())) == m_url.port(default_port(own_scheme));
}

QByteArray StreamAddress::encoded() const
{
    return m_url.toEncoded();
}
