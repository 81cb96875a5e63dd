#include "wzseekparser.h"

#include <QDate>
#include <QTime>

#include <cstring>
#include <limits>

namespace {

constexpr qint64 kLargestBlockEnd = std::numeric_limits<qint32>::max();

bool read_byte_count(QByteArray text, qint64 *count)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    qint64 value = 0;
    for (const char c : std::as_const(text)) {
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

} // namespace

WZSeekParser::WZSeekParser(RecordingLayout::StreamType type, qint64 data_size)
    : type(type),
      stream_word(type == RecordingLayout::StreamType::Audio ? "audio" : "video"),
      required_fields(type == RecordingLayout::StreamType::Audio ? 4 : 6),
      data_size(data_size)
{
}

bool WZSeekParser::ended() const
{
    return broken_line > 0 || type == RecordingLayout::StreamType::None
           || (stop_flag && stop_flag->load());
}

void WZSeekParser::feed(const char *data, qsizetype length)
{
    qsizetype i = 0;
    while (i < length && !ended()) {
        const qsizetype room = (LineBuffer - 1) - pending.size();
        const qsizetype available = qMin(length - i, room);
        const void *newline = std::memchr(data + i, '\n', size_t(available));
        if (newline) {
            const qsizetype end = static_cast<const char *>(newline) - data + 1;
            pending.append(data + i, end - i);
            i = end;
            take_piece();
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

bool WZSeekParser::valid_timestamp(const QByteArray &text)
{
    if (text.size() != 17)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    const char *p = text.constData();
    return QDate::isValid(digits(p, 4), digits(p + 4, 2), digits(p + 6, 2))
           && QTime::isValid(digits(p + 8, 2), digits(p + 10, 2), digits(p + 12, 2), digits(p + 14, 3));
}

void WZSeekParser::take_piece()
{
    QByteArray line;
    line.swap(pending);
    ++lines;
    if (line.endsWith('\n'))
        line.chop(1);

    const QList<QByteArray> fields = line.split(':');
    qint64 count = 0;
    if (fields.size() < required_fields || !read_byte_count(fields.at(required_fields - 1), &count)) {
        broken_line = lines;
        return;
    }

    const QByteArray &stamp = fields.at(0);
    if (stamp.isEmpty() || !valid_timestamp(stamp)) {
        offset += count;
        return;
    }

    const qint64 at = offset;
    offset += count;
    if ((offset > kLargestBlockEnd && !large_files) || (data_size >= 0 && offset > data_size)) {
        ++past_end;
        return;
    }

    WZFrame frame;
    frame.set_timestamp(QString::fromLatin1(stamp));
    QByteArray stream = fields.at(1);
    stream.replace(stream_word, QByteArray());
    frame.set_streamid(QString::fromUtf8(stream));
    frame.set_content_type(QString::fromUtf8(fields.at(2)));
    if (type == RecordingLayout::StreamType::Video) {
        frame.set_framesize(QString::fromUtf8(fields.at(3)));
        frame.set_keyframe(QString::fromUtf8(fields.at(4)));
    }
    frame.set_stream_type(RecordingLayout::stream_type_text(type));
    frame.set_size(qint32(count));
    frame.set_offset(at <= kLargestBlockEnd ? qint32(at) : 0);
    frame.set_in_range(1);
    list.append(frame);
    offsets.append(at);
}
