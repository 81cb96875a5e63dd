#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

class QIODevice;
struct evp_md_ctx_st;

// SHA-256 through OpenSSL's EVP, fed in pieces. A digest that OpenSSL could
// not set up, or that failed on the way, reads as empty.
class Sha256Digest
{
public:
    // The piece a file or a device is read in.
    static constexpr qint64 kPiece = 1 << 20;

    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest &) = delete;
    Sha256Digest &operator=(const Sha256Digest &) = delete;

    void add(const char *data, qint64 size);
    void add(const QByteArray &bytes) { add(bytes.constData(), bytes.size()); }
    // 64 lower-case hexadecimal digits; the digest is spent afterwards.
    QByteArray hex();

    static QByteArray of(const QByteArray &bytes);
    // A file read in pieces; empty when it cannot be opened or read, or a
    // stop was asked. `opened` tells the first apart.
    static QByteArray of_file(const QString &path, bool *opened = nullptr,
                              const std::atomic_bool *stop = nullptr);
    // An open device read in pieces from its position to its end; empty when
    // a read fails or a stop was asked.
    static QByteArray of_device(QIODevice *device, const std::atomic_bool *stop = nullptr);

private:
    evp_md_ctx_st *m_context = nullptr;
    bool m_failed = false;
};
