#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <curl/curl.h>

// The TLS set-up every libcurl transfer of the program uses (streams, audio,
// downloads, PTZ). Verification of the peer and of the host name always stays
// on. The embedded certificate authority is trusted in addition to the system
// store. A certificate the operator accepted for a server (host and port) is
// trusted for that server only, through its public key pinned on the transfer.
class CurlTls
{
public:
    // Sets the TLS options of one easy handle for a transfer to scheme://host:port.
    // Plain "http" sets no TLS option. Every handle gets CURLOPT_NOSIGNAL and is
    // limited to http and https (redirects too), and SIGPIPE is ignored for the
    // process from the first call on.
    static void apply(CURL *curl, const QString &scheme, const QString &host, int port);
    // The same, with the given authorities as the only ones besides what the
    // operator accepted for that server: the system store stays out.
    static void apply(CURL *curl, const QString &scheme, const QString &host, int port,
                      const QList<QSslCertificate> &only_authorities);
    // Before curl_easy_cleanup: frees what apply() attached to the handle.
    static void release(CURL *curl);

    // Verbose output of a transfer, line by line through the masking log handler;
    // the x-auth-token value and bodies never reach the log.
    static void set_verbose(CURL *curl, bool on, const QString &component);

    // A certificate the operator accepted (or registered) for host:port.
    static void accept_certificate(const QString &host, int port, const QSslCertificate &certificate);
    static void forget_accepted();
    // "sha256//" + Base64 of the SHA-256 of the key, for CURLOPT_PINNEDPUBLICKEY.
    static QByteArray pinned_key_of(const QSslCertificate &certificate);

    // The embedded authority, PEM (a Qt resource by default).
    static void set_authority_file(const QString &path);
    static QString authority_file();

    // Logged form of a verbose line: the token header masked, then the handler's masks.
    static QString masked_line(const QString &line);
};
