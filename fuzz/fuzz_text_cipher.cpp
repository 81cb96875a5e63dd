// Arbitrary input for the text cipher: the base64 text form and the bytes behind it.
#include "textcipher.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool silenced = (qInstallMessageHandler(quiet), true);
    (void)silenced;

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TextCipher cipher(TextCipher::settingsKey());
    cipher.decryptFromBase64(QString::fromLatin1(bytes));
    // The byte level directly: flags without an integrity field reach the uncompression.
    cipher.decryptBytes(bytes);

    // Whatever is written reads back.
    if (size <= 4096 && cipher.decryptBytes(cipher.encryptBytes(bytes)) != bytes)
        __builtin_trap();
    return 0;
}
