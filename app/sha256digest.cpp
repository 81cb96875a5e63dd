/*
 * Hashes bytes, files and devices with SHA-256 through one OpenSSL context per digest. A single
 * failure flag runs from set-up through the updates to the final read, so callers need no check
 * between steps and test only for an empty result.
 */
#include "sha256digest.h"

#include <openssl/evp.h>

#include <QFile>

#include <memory>

Sha256Digest::Sha256Digest() : m_context(EVP_MD_CTX_new())
{
    m_failed = !m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1;
}

Sha256Digest::~Sha256Digest()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256Digest::add(const char *data, qint64 size)
{
    if (!m_failed && size > 0 && EVP_DigestUpdate(m_context, data, size_t(size)) != 1)
        m_failed = true;
}

QByteArray Sha256Digest::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (m_failed || EVP_DigestFinal_ex(m_context, digest, &length) != 1) {
        m_failed = true;
        return QByteArray();
    }
    // A finalised context takes no more data. Raising the flag turns later add calls into no-ops
    // and makes a second hex call return empty.
    m_failed = true;
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

QByteArray Sha256Digest::of(const QByteArray &bytes)
{
    Sha256Digest digest;
    digest.add(bytes);
    return digest.hex();
}

QByteArray Sha256Digest::of_file(const QString &path, bool *opened, const std::atomic_bool *stop)
{
    QFile file(path);
    const bool open = file.open(QIODevice::ReadOnly);
    if (opened)
        *opened = open;
    return open ? of_device(&file, stop) : QByteArray();
}

QByteArray Sha256Digest::of_device(QIODevice *device, const std::atomic_bool *stop)
{
    Sha256Digest digest;
    std::unique_ptr<char[]> buffer(new char[kPiece]);
    for (;;) {
        // The stop flag is read once per piece, so a request waits for at most one read of 1 MiB
        // and its hashing.
        if (stop && *stop)
            return QByteArray();
        const qint64 n = device->read(buffer.get(), kPiece);
        if (n < 0)
            return QByteArray();
        if (n == 0)
            break;
        digest.add(buffer.get(), n);
    }
    return digest.hex();
}
