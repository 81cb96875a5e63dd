#pragma once

#include <QString>
#include <QUrl>

// The configured endpoint of a camera and the addresses built from it by
// HttpAddress's rule (empty when scheme, host and port make no address). Every
// advertised service address that differs from the endpoint in scheme, host or
// effective port is moved onto the endpoint, so that no request (and no
// credential) goes to a host the camera names.
class OnvifServiceUrl
{
public:
    OnvifServiceUrl(const QString &scheme, const QString &host, const QString &port)
        : m_scheme(scheme), m_host(host), m_port(port) {}

    QString deviceServiceUrl() const;
    QString buildServiceUrlFromPath(const QString &path) const;
    static QString buildServiceUrlFromPath(const QString &scheme, const QString &host, const QString &port,
                                           const QString &path);
    // `rewrittenFrom` receives the advertised address when it was rewritten.
    QString normalizeServiceUrl(const QString &raw, QString *rewrittenFrom = nullptr) const;
    bool shouldRewriteServiceHost(const QUrl &url) const;

private:
    QString m_scheme;
    QString m_host;
    QString m_port;
};
