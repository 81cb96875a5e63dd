// Arbitrary files for the whole-file decryption, and the bytes behind it:
// whatever the writer puts in a file reads back, and a file that does not
// decrypt reads empty. The bytes go to the reading of a file's content
// directly: through files, each input cost a write that the writer's atomic
// save flushes to disk.
#include "encrypt.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // The input as a file's content.
    const QByteArray plain = Encrypt::decrypt(data, int(size));
    if (bytes.size() % Encrypt::BlockLength != 0 && !plain.isEmpty())
        __builtin_trap();
    if (plain.size() > bytes.size())
        __builtin_trap();

    // The input as the plain text of a file the writer made: enciphered with
    // the primary key set, as the writer does before its save.
    unsigned char key[Encrypt::KeyLength];
    unsigned char iv[Encrypt::IvLength];
    Encrypt::primaryKeySet(key, iv);
    QByteArray cipher(bytes.size() + Encrypt::BlockLength, Qt::Uninitialized);
    const int length =
        Encrypt::encryptBuffer(data, int(size), key, iv, reinterpret_cast<unsigned char *>(cipher.data()));
    if (length <= 0 || length > cipher.size())
        __builtin_trap();
    if (Encrypt::decrypt(reinterpret_cast<const unsigned char *>(cipher.constData()), length) != bytes)
        __builtin_trap();
    return 0;
}
