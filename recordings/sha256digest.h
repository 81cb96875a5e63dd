#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

struct evp_md_ctx_st;

// SHA-256 through OpenSSL's EVP, fed in pieces. A digest that OpenSSL could
// not set up, or that failed on the way, reads as empty.
class Sha256Digest
{
public:
    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest &) = delete;
    Sha256Digest &operator=(const Sha256Digest &) = delete;

    void add(const char *data, qint64 size);
    void add(const QByteArray &bytes) { add(bytes.constData(), bytes.size()); }
    // 64 lower-case hexadecimal digits; the digest is spent afterwards.
    QByteArray hex();

    static QByteArray of(const QByteArray &bytes);
    // A file read in chunks; empty when it cannot be opened or read, or a
    // stop was asked. `opened` tells the first apart.
    static QByteArray of_file(const QString &path, bool *opened = nullptr,
                              const std::atomic_bool *stop = nullptr);

private:
    evp_md_ctx_st *m_context = nullptr;
    bool m_failed = false;
};
