// Arbitrary files for the whole-file decryption, and the bytes behind it:
// whatever the writer puts in a file reads back, and a file that does not
// decrypt reads empty.
#include "encrypt.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QByteArray writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        __builtin_trap();
    return QFile::encodeName(path);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("file.bin"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Encrypt encrypt;

    // The input as a file's content.
    const QByteArray native = writeRaw(path, bytes);
    const QByteArray plain = encrypt.decryptFile(native.constData());
    if (bytes.size() % Encrypt::BlockLength != 0 && !plain.isEmpty())
        __builtin_trap();
    if (plain.size() > bytes.size())
        __builtin_trap();

    // The input as the plain text of a file the writer made.
    if (encrypt.encryptToFile(bytes, native.constData()) != 1)
        __builtin_trap();
    if (encrypt.decryptFile(native.constData()) != bytes)
        __builtin_trap();
    return 0;
}
