// Arbitrary answers listing the recorder's operating-software packages: only
// a JSON array gives anything, one entry or label per element at most.
#include "packagelistreply.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const PackageListReply reply = PackageListReply::read(body);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const qsizetype elements = document.isArray() ? document.array().size() : 0;
    if (reply.entries.size() + reply.plain.size() > elements)
        __builtin_trap();
    for (const PackageListReply::Entry &e : reply.entries) {
        if (e.url.isValid() && e.url_text.isEmpty())
            __builtin_trap();
    }
    return 0;
}
