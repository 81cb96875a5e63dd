// Arbitrary bytes for the multipart stream framer, fed whole and in two pieces
// cut where the first byte says: the same parts must come out, each no larger
// than the part ceiling and beginning with its line feed.
#include "wzstreamframer.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

static QList<QByteArray> parts_of(const char *data, qsizetype size, qsizetype cut)
{
    WZStreamFramer framer;
    framer.set_max_part_size(4096);
    framer.set_max_header_line(256);
    QList<QByteArray> parts;
    framer.set_part_handler([&](const char *p, int n) {
        if (n < 1 || n > 4096 || p[0] != '\n')
            __builtin_trap();
        parts.append(QByteArray(p, n));
    });
    framer.feed(data, cut);
    framer.feed(data + cut, size - cut);
    return parts;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const char *bytes = reinterpret_cast<const char *>(data) + 1;
    const qsizetype length = qsizetype(size - 1);
    const qsizetype cut = length ? qsizetype(data[0]) % (length + 1) : 0;
    if (parts_of(bytes, length, 0) != parts_of(bytes, length, cut))
        __builtin_trap();
    return 0;
}
