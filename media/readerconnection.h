#pragma once

#include <QByteArray>
#include <QString>

// How a reader reaches its server besides the address: through a proxy or
// not, and with a token in an "x-auth-token" header or not. Set before the
// reader starts.
class ReaderConnection
{
public:
    void set_proxy(const QString &proxy_host, const QString &proxy_port, bool use_proxy)
    {
        m_proxy_host = proxy_host;
        m_proxy_port = proxy_port;
        m_use_proxy = use_proxy;
    }
    void set_token(const QString &token) { m_token = token; }

    bool use_proxy() const { return m_use_proxy; }
    // The proxy's address for a server of that scheme; empty when it is
    // refused or no proxy is used.
    QByteArray proxy_url(const QString &scheme) const;
    // host:port of the proxy, for the log.
    QString proxy_authority() const;
    // The header line that carries the token; empty without a token.
    QByteArray token_header() const;

private:
    QString m_proxy_host;
    QString m_proxy_port;
    QString m_token;
    bool m_use_proxy = false;
};
