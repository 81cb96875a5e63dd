#include "wzseekparser.h"

#include <QDate>
#include <QTime>

#include <cstring>
#include <limits>

namespace {

constexpr qint64 kLargestBlockEnd = std::numeric_limits<qint32>::max();

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool read_byte_count(const char *p, qsizetype n, qint64 *count)
{
    while (n > 0 && is_space(*p)) {
        ++p;
        --n;
    }
    while (n > 0 && is_space(p[n - 1]))
        --n;
    if (n == 0)
        return false;
    qint64 value = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<qint32>::max())
            return false;
    }
    *count = value;
    return true;
}

int digits(const char *p, int n)
{
    int value = 0;
    for (int i = 0; i < n; ++i)
        value = value * 10 + (p[i] - '0');
    return value;
}

bool valid_stamp(const char *p, qsizetype n)
{
    if (n != 17)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
    }
    return QDate::isValid(digits(p, 4), digits(p + 4, 2), digits(p + 6, 2))
           && QTime::isValid(digits(p + 8, 2), digits(p + 10, 2), digits(p + 12, 2), digits(p + 14, 3));
}

} // namespace

WZSeekParser::WZSeekParser(RecordingLayout::StreamType type, qint64 data_size)
    : type(type),
      stream_word(type == RecordingLayout::StreamType::Audio ? "audio" : "video"),
      required_fields(type == RecordingLayout::StreamType::Audio ? 4 : 6),
      data_size(data_size),
      stream_type_text(RecordingLayout::stream_type_text(type))
{
}

bool WZSeekParser::ended() const
{
    return broken_line > 0 || type == RecordingLayout::StreamType::None
           || (stop_flag && stop_flag->load());
}

void WZSeekParser::feed(const char *data, qsizetype length)
{
    if (length <= 0)
        return;
    // Room for the records of the lines this piece ends, grown as a list grows.
    qsizetype breaks = 0;
    for (const char *p = data, *end = data + length;
         (p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))); ++p)
        ++breaks;
    const qsizetype wanted = list.size() + breaks + 1;
    if (list.capacity() < wanted) {
        list.reserve(qMax(wanted, 2 * list.capacity()));
        offsets.reserve(list.capacity());
    }
    qsizetype i = 0;
    while (i < length && !ended()) {
        const qsizetype room = (LineBuffer - 1) - pending.size();
        const qsizetype available = qMin(length - i, room);
        const void *newline = std::memchr(data + i, '\n', size_t(available));
        if (newline) {
            const qsizetype end = static_cast<const char *>(newline) - data + 1;
            if (pending.isEmpty()) {
                take_line(data + i, end - i);
            } else {
                pending.append(data + i, end - i);
                take_piece();
            }
            i = end;
        } else {
            pending.append(data + i, available);
            i += available;
            if (pending.size() == LineBuffer - 1)
                take_piece();
        }
    }
}

void WZSeekParser::finish()
{
    if (!pending.isEmpty() && !ended())
        take_piece();
    pending.clear();
}

QList<qint64> WZSeekParser::take_offsets()
{
    QList<qint64> out;
    out.swap(offsets);
    return out;
}

QList<WZFrame> WZSeekParser::take_records()
{
    QList<WZFrame> out;
    out.swap(list);
    return out;
}

const QString &WZSeekParser::Texts::of(const char *p, qsizetype n, const QByteArray &removed)
{
    const QByteArrayView raw(p, n);
    if (used[last] && QByteArrayView(bytes[last]) == raw)
        return text[last];
    for (int i = 0; i < Size; ++i) {
        if (used[i] && QByteArrayView(bytes[i]) == raw) {
            last = i;
            return text[i];
        }
    }
    const int i = next;
    next = (next + 1) % Size;
    last = i;
    used[i] = true;
    bytes[i] = raw.toByteArray();
    QByteArray cleaned = bytes[i];
    if (!removed.isEmpty())
        cleaned.replace(removed, QByteArray());
    text[i] = QString::fromUtf8(cleaned);
    return text[i];
}

void WZSeekParser::take_piece()
{
    QByteArray line;
    line.swap(pending);
    take_line(line.constData(), line.size());
}

void WZSeekParser::take_line(const char *p, qsizetype n)
{
    ++lines;
    if (n > 0 && p[n - 1] == '\n')
        --n;

    // The first required_fields fields, split at ':'; later ones are ignored.
    struct Field
    {
        const char *p;
        qsizetype n;
    } fields[6];
    int count_of_fields = 0;
    const char *at = p;
    const char *const line_end = p + n;
    while (count_of_fields < required_fields) {
        const void *colon = std::memchr(at, ':', size_t(line_end - at));
        const char *field_end = colon ? static_cast<const char *>(colon) : line_end;
        fields[count_of_fields++] = {at, field_end - at};
        if (!colon)
            break;
        at = field_end + 1;
    }
    qint64 count = 0;
    if (count_of_fields < required_fields
        || !read_byte_count(fields[required_fields - 1].p, fields[required_fields - 1].n, &count)) {
        broken_line = lines;
        return;
    }

    const Field &stamp = fields[0];
    if (stamp.n == 0 || !valid_stamp(stamp.p, stamp.n)) {
        offset += count;
        return;
    }

    const qint64 block_at = offset;
    offset += count;
    if ((offset > kLargestBlockEnd && !large_files) || (data_size >= 0 && offset > data_size)) {
        ++past_end;
        return;
    }

    // Lines repeat their stream, codec, size and key flag: one text for each.
    WZFrame frame;
    frame.set_timestamp(QString::fromLatin1(stamp.p, stamp.n));
    frame.set_streamid(stream_texts.of(fields[1].p, fields[1].n, stream_word));
    frame.set_content_type(codec_texts.of(fields[2].p, fields[2].n));
    if (type == RecordingLayout::StreamType::Video) {
        frame.set_framesize(size_texts.of(fields[3].p, fields[3].n));
        frame.set_keyframe(key_texts.of(fields[4].p, fields[4].n));
    }
    frame.set_stream_type(stream_type_text);
    frame.set_size(qint32(count));
    frame.set_offset(block_at <= kLargestBlockEnd ? qint32(block_at) : 0);
    frame.set_in_range(1);
    list.append(std::move(frame));
    offsets.append(block_at);
}
