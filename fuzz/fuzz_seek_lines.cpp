// Arbitrary bytes for the seek line reader, fed whole, in two pieces cut
// where the first byte says (its low bit picks picture or sound lines, a data
// size comes from the second byte) and a byte at a time: the same records must
// come out, at offsets that never go back and blocks that end inside the data
// and 2 GiB.
#include "wzseekparser.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <limits>

// cut < 0: fed a byte at a time.
static QStringList records_of(const char *data, qsizetype size, qsizetype cut, RecordingLayout::StreamType type,
                              qint64 data_size)
{
    WZSeekParser parser(type, data_size);
    if (cut < 0) {
        for (qsizetype i = 0; i < size; ++i)
            parser.feed(data + i, 1);
    } else {
        parser.feed(data, cut);
        parser.feed(data + cut, size - cut);
    }
    parser.finish();
    QStringList out;
    qint64 last_end = 0;
    for (const WZFrame &f : parser.records()) {
        const qint64 end = qint64(f.get_offset()) + f.get_size();
        if (f.get_size() < 0 || f.get_offset() < last_end || end > std::numeric_limits<qint32>::max()
            || (data_size >= 0 && end > data_size) || f.get_timestamp().size() != 17)
            __builtin_trap();
        last_end = end;
        out << QStringLiteral("%1+%2@%3|%4|%5")
                   .arg(f.get_offset())
                   .arg(f.get_size())
                   .arg(f.get_streamid(), f.get_content_type(), f.get_timestamp());
    }
    if (parser.broken())
        out << QStringLiteral("broken %1").arg(parser.broken_line_number());
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const auto type = (data[0] & 1) ? RecordingLayout::StreamType::Audio : RecordingLayout::StreamType::Video;
    const qint64 data_size = data[1] == 0 ? -1 : qint64(data[1]) * 97;
    const char *bytes = reinterpret_cast<const char *>(data) + 2;
    const qsizetype length = qsizetype(size - 2);
    const qsizetype cut = length ? qsizetype(data[0] >> 1) % (length + 1) : 0;
    const QStringList whole = records_of(bytes, length, 0, type, data_size);
    if (whole != records_of(bytes, length, cut, type, data_size) || whole != records_of(bytes, length, -1, type, data_size))
        __builtin_trap();
    return 0;
}
