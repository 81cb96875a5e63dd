#pragma once

#include <QByteArray>
#include <QtGlobal>

// Whole-file AES-256-CBC with PKCS#7 padding: a file is the ciphertext and
// nothing else. Files are written with the primary key set; reading tries the
// primary set, then the fallback set. Holds no state: create one where needed.
//
// Paths are native 8-bit file names (QFile::encodeName).
class Encrypt
{
public:
    static constexpr int KeyLength = 32;
    static constexpr int IvLength = 16;
    static constexpr int BlockLength = 16;

    // The plain content, or an empty byte string on any failure.
    QByteArray decryptFile(const char *path) const;
    // The same for a whole file's bytes (length of them at cipher).
    static QByteArray decrypt(const unsigned char *cipher, int length);
    // 1 when the file was written, -1 on any failure (the previous file stays).
    int encryptToFile(const QByteArray &plain, const char *path) const;

    // Bytes read into *out (allocated with new[], released by the caller with
    // delete[]), 0 for an empty file (no buffer), -1 on failure.
    int readFile(const char *path, unsigned char **out) const;
    // Atomic write: 1 on success, -1 on failure with the target untouched.
    int writeToFile(const char *path, const unsigned char *data, qint64 length) const;

    // AES-256-CBC with PKCS#7 padding. out must hold length + BlockLength bytes.
    // Returns the output length or -1.
    static int encryptBuffer(const unsigned char *in, int length, const unsigned char *key,
                             const unsigned char *iv, unsigned char *out);
    static int decryptBuffer(const unsigned char *in, int length, const unsigned char *key,
                             const unsigned char *iv, unsigned char *out);

    // Key and vector of the build; the fallback one is false when its settings
    // are not hexadecimal of the right length.
    static void primaryKeySet(unsigned char key[KeyLength], unsigned char iv[IvLength]);
    static bool fallbackKeySet(unsigned char key[KeyLength], unsigned char iv[IvLength]);

    // True when text holds exactly 2 * outLength hexadecimal digits; out then
    // holds the decoded bytes, high digit first.
    static bool hexToBytes(const char *text, int length, unsigned char *out, int outLength);
};
