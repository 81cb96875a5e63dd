/*
 * Builds a reader's proxy and token strings from its settings; proxy_url() heeds the use-proxy
 * flag, while proxy_authority() gives host and port regardless.
 */
#include "readerconnection.h"

#include "httpaddress.h"

QByteArray ReaderConnection::proxy_url(const QString &scheme) const
{
    return m_use_proxy ? HttpAddress::root(scheme, m_proxy_host, m_proxy_port).toLatin1() : QByteArray();
}

QString ReaderConnection::proxy_authority() const
{
    return HttpAddress::authority(m_proxy_host, m_proxy_port);
}

QByteArray ReaderConnection::token_header() const
{
    return m_token.isEmpty() ? QByteArray() : "x-auth-token: " + m_token.toLatin1();
}
