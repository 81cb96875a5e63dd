// Arbitrary header blocks of a stream answer: only a status line or a type line
// can make it an error page, and the last answer decides.
#include "streamresponseheaders.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray headers(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool error = StreamResponseHeaders::error_page(headers);
    const QByteArray lower = headers.toLower();
    if (error && !lower.contains("http/") && !lower.contains("content-type:"))
        __builtin_trap();
    // A further answer of the stream itself wins over what came before.
    if (StreamResponseHeaders::error_page(headers + "\nHTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace\r\n"))
        __builtin_trap();
    // An error status that follows wins too.
    if (!StreamResponseHeaders::error_page(headers + "\nHTTP/1.0 404 Not Found\r\n"))
        __builtin_trap();
    return 0;
}
