// Arbitrary addresses and log texts: what SafeUrl lets through holds no user
// information that a second pass would still find, and an address it hands on
// has no user information.
#include "safeurl.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString bare = SafeUrl::withoutUserInfo(text);
    if (SafeUrl::withoutUserInfo(bare) != bare)
        __builtin_trap();
    // Masking a value may join what it separated, so only the user information
    // step is checked for a second pass.
    SafeUrl::forLog(text);

    const QUrl url(text);
    if (!SafeUrl::withoutUserInfo(url).userInfo().isEmpty())
        __builtin_trap();
    return 0;
}
