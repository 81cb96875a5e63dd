// Arbitrary application-list answers: the three lists stay index-aligned, and
// with the platform filter only "linux/64" entries are kept.
#include "applistreply.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (bool filter : {false, true}) {
        AppListReply reply;
        const AppListReply::Outcome outcome = AppListReply::read(bytes, filter, &reply);
        if (reply.entries.size() != reply.links.size() || reply.entries.size() != reply.urls.size())
            __builtin_trap();
        if (outcome != AppListReply::Outcome::Read && !reply.entries.isEmpty())
            __builtin_trap();
        for (const UpdateAsset &e : reply.entries) {
            if (filter && e.arch.compare(QLatin1String("linux/64"), Qt::CaseInsensitive) != 0)
                __builtin_trap();
        }
    }
    return 0;
}
