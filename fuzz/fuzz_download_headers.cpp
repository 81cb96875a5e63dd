// Arbitrary header blocks of a file transfer's answer, fed line by line as
// libcurl hands them over: what a status line forgets stays forgotten, and a
// type is only ever taken from a "Content-Type:" line.
#include "downloadheaders.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    DownloadHeaders headers;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(from, end - from);
        headers.read_line(line);
        from = end;
        if (!headers.content_type.isEmpty() && !headers.content_type.contains(QLatin1String("Content-Type:")))
            __builtin_trap();
        if (headers.not_a_file && headers.content_type.isEmpty())
            __builtin_trap();
    }
    return 0;
}
