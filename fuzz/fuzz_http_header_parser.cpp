// Arbitrary header blocks of the live audio answer, fed line by line as libcurl
// hands them over: complete once a status line, a type and a date came, and
// complete for good.
#include "http_header_parser.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Http_header_parser parser;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        end = end < 0 ? bytes.size() : end + 1;
        const bool was_complete = parser.is_complete();
        parser.parseHeaderData(bytes.mid(from, end - from));
        from = end;
        // Complete stays complete; it only becomes so with both values seen.
        if (was_complete && !parser.is_complete())
            __builtin_trap();
        if (!was_complete && parser.is_complete() && (parser.content_type().isEmpty() || parser.date().isEmpty()))
            __builtin_trap();
    }
    if (parser.content_type().contains(QLatin1String("\r\n")) || parser.date().contains(QLatin1String("\r\n")))
        __builtin_trap();
    return 0;
}
