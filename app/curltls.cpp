#include "curltls.h"

#include "logger.h"
#include "pagetext.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <csignal>
#include <mutex>

#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

QMutex &trust_mutex()
{
    static QMutex mutex;
    return mutex;
}

struct Trust
{
    QString authority_file = QStringLiteral(":/files/tessalyca.crt");
    QHash<QString, QSslCertificate> accepted;  // "host:port" -> certificate
};

Trust &trust()
{
    static Trust *const t = new Trust;  // never destroyed: transfers may end late
    return *t;
}

QString server_key(const QString &host, int port)
{
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

// What one transfer adds to its store; freed with the handle by its owner.
struct TransferTrust
{
    QList<QByteArray> der;  // embedded authority, then the accepted certificate
    bool partial_chain = false;
    bool system_store = true;
};

// The system's authorities, read once for the process from the bundle file
// libcurl would read for every handle; null when it names none. A folder it
// names stays its own: it is looked up by name, one file at a time.
X509_STORE *system_authorities()
{
    static X509_STORE *const store = []() -> X509_STORE * {
        CURL *probe = curl_easy_init();
        if (!probe)
            return nullptr;
        char *file = nullptr;
        curl_easy_getinfo(probe, CURLINFO_CAINFO, &file);
        X509_STORE *read = nullptr;
        if (file && *file) {
            read = X509_STORE_new();
            if (read && X509_STORE_load_file(read, file) != 1) {
                X509_STORE_free(read);
                read = nullptr;
            }
        }
        curl_easy_cleanup(probe);
        return read;
    }();
    return store;
}

CURLcode add_to_store(CURL *, void *ssl_ctx, void *user)
{
    auto *extra = static_cast<TransferTrust *>(user);
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(ssl_ctx));
    if (!store || !extra)
        return CURLE_OK;
    // Shared, not copied: the store takes a reference to each certificate.
    if (X509_STORE *authorities = extra->system_store ? system_authorities() : nullptr) {
        STACK_OF(X509_OBJECT) *objects = X509_STORE_get0_objects(authorities);
        for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
            if (X509 *cert = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i)))
                X509_STORE_add_cert(store, cert);
        }
    }
    for (const QByteArray &der : extra->der) {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
        X509 *cert = d2i_X509(nullptr, &p, der.size());
        if (cert) {
            X509_STORE_add_cert(store, cert);
            X509_free(cert);
        }
    }
    if (extra->partial_chain)
        X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
    return CURLE_OK;
}

// One TransferTrust per handle, kept until the process ends if the handle is
// never cleaned: small, and a handle may outlive its owner's bookkeeping.
QHash<CURL *, TransferTrust *> &transfer_trusts()
{
    static auto *const map = new QHash<CURL *, TransferTrust *>;
    return *map;
}

int debug_line(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;
    const QString component = *static_cast<const QString *>(user);
    const QString text = QString::fromLatin1(data, int(qMin<size_t>(size, 4096)));
    const char *dir = type == CURLINFO_HEADER_OUT ? "> " : type == CURLINFO_HEADER_IN ? "< " : "* ";
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString l = line;
        l.remove(QLatin1Char('\r'));
        if (!l.isEmpty())
            logLine(QStringLiteral("[DEBUG] ") + component + QStringLiteral(" :: curl :: ")
                    + QLatin1String(dir) + PageText::for_log(CurlTls::masked_line(l)));
    }
    return 0;
}

} // namespace

QString CurlTls::masked_line(const QString &line)
{
    QString l = line;
    const int at = l.indexOf(QLatin1String("x-auth-token:"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        l = l.left(at + 13) + QStringLiteral(" ***");
    return redactSecrets(l);
}

void CurlTls::set_authority_file(const QString &path)
{
    QMutexLocker lock(&trust_mutex());
    trust().authority_file = path;
}

QString CurlTls::authority_file()
{
    QMutexLocker lock(&trust_mutex());
    return trust().authority_file;
}

QByteArray CurlTls::pinned_key_of(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    X509 *cert = d2i_X509(nullptr, &p, der.size());
    if (!cert)
        return {};
    QByteArray spki;
    X509_PUBKEY *key = X509_get_X509_PUBKEY(cert);
    unsigned char *out = nullptr;
    const int length = key ? i2d_X509_PUBKEY(key, &out) : -1;
    if (length > 0)
        spki = QByteArray(reinterpret_cast<const char *>(out), length);
    OPENSSL_free(out);
    X509_free(cert);
    if (spki.isEmpty())
        return {};
    return "sha256//" + QCryptographicHash::hash(spki, QCryptographicHash::Sha256).toBase64();
}

void CurlTls::accept_certificate(const QString &host, int port, const QSslCertificate &certificate)
{
    if (certificate.isNull() || host.isEmpty())
        return;
    QMutexLocker lock(&trust_mutex());
    trust().accepted.insert(server_key(host, port), certificate);
}

void CurlTls::forget_accepted()
{
    QMutexLocker lock(&trust_mutex());
    trust().accepted.clear();
}

namespace {
void apply_tls(CURL *curl, const QString &scheme, const QString &host, int port,
               const QList<QSslCertificate> *only_authorities)
{
    if (!curl)
        return;
    // Transfers run on several threads: libcurl's own SIGPIPE juggling swaps the
    // process-wide action around each call and races between them, so a peer
    // closing a TLS connection during a write could end the program. Ignored
    // once for the process instead.
    static std::once_flag pipe_ignored;
    std::call_once(pipe_ignored, [] { ::signal(SIGPIPE, SIG_IGN); });
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Addresses come from pages and servers: no handle speaks anything but
    // http(s), neither at first nor after a redirect.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (!scheme.contains(QLatin1String("https"), Qt::CaseInsensitive))
        return;
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    auto *extra = new TransferTrust;
    extra->system_store = !only_authorities;
    // The bundle is read once (system_authorities), not by every handle; left
    // out altogether when the transfer trusts its own authorities only.
    if (only_authorities) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    } else if (system_authorities()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    }

    QSslCertificate accepted;
    QString file;
    {
        QMutexLocker lock(&trust_mutex());
        file = trust().authority_file;
        accepted = trust().accepted.value(server_key(host, port));
    }
    const QList<QSslCertificate> authorities =
        only_authorities ? *only_authorities
                         : QSslCertificate::fromPath(file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    for (const QSslCertificate &c : authorities)
        extra->der.append(c.toDer());
    if (!accepted.isNull()) {
        // Trusted as an anchor of its own, and only with its own key.
        extra->der.append(accepted.toDer());
        extra->partial_chain = true;
        const QByteArray pin = CurlTls::pinned_key_of(accepted);
        curl_easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, pin.constData());
    }
    {
        QMutexLocker lock(&trust_mutex());
        QHash<CURL *, TransferTrust *> &map = transfer_trusts();
        delete map.take(curl);
        map.insert(curl, extra);
    }
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, add_to_store);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, extra);
}
} // namespace

void CurlTls::apply(CURL *curl, const QString &scheme, const QString &host, int port)
{
    apply_tls(curl, scheme, host, port, nullptr);
}

void CurlTls::apply(CURL *curl, const QString &scheme, const QString &host, int port,
                    const QList<QSslCertificate> &only_authorities)
{
    apply_tls(curl, scheme, host, port, &only_authorities);
}

void CurlTls::release(CURL *curl)
{
    QMutexLocker lock(&trust_mutex());
    delete transfer_trusts().take(curl);
}

void CurlTls::set_verbose(CURL *curl, bool on, const QString &component)
{
    if (!curl)
        return;
    if (!on) {
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
        return;
    }
    static QHash<QString, QString *> *names = new QHash<QString, QString *>;
    QString *name;
    {
        QMutexLocker lock(&trust_mutex());
        name = names->value(component);
        if (!name) {
            name = new QString(component);
            names->insert(component, name);
        }
    }
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debug_line);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, name);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
}
