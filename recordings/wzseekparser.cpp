#include "wzseekparser.h"

#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool leap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Whether the eight bytes at p are all decimal digits.
bool eight_digits(const char *p)
{
    quint64 x;
    std::memcpy(&x, p, sizeof x);
    constexpr quint64 high = 0xF0F0F0F0F0F0F0F0ull;
    constexpr quint64 zeros = 0x3030303030303030ull;
    return (x & high) == zeros && ((x + 0x0606060606060606ull) & high) == zeros;
}

// Whether the seventeen bytes at p are all decimal digits.
bool stamp_digits(const char *p)
{
    return eight_digits(p) && eight_digits(p + 8) && quint8(p[16] - '0') < 10;
}

bool valid_date(const char *p)
{
    static constexpr int days_in[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = digits(p, 4);
    const int month = digits(p + 4, 2);
    const int day = digits(p + 6, 2);
    return year != 0 && month >= 1 && month <= 12 && day >= 1
           && day <= days_in[month - 1] + (month == 2 && leap(year) ? 1 : 0);
}

// Whether the m bytes at a and at b are the same.
bool same_bytes(const char *a, const char *b, qsizetype m)
{
#if defined(__SSE2__)
    // Two loads a side, overlapping, for the usual field runs.
    if (m >= 16 && m <= 32) {
        const auto load = [](const char *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };
        const __m128i head = _mm_cmpeq_epi8(load(a), load(b));
        const __m128i tail = _mm_cmpeq_epi8(load(a + m - 16), load(b + m - 16));
        return _mm_movemask_epi8(_mm_and_si128(head, tail)) == 0xFFFF;
    }
#endif
    return std::memcmp(a, b, size_t(m)) == 0;
}

qsizetype line_breaks(const char *p, qsizetype n)
{
    qsizetype count = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Byte lanes count down by one per break, summed before any can wrap.
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        __m128i lanes = zero;
        for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, newline));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; i < n; ++i)
        count += p[i] == '\n';
    return count;
}

} // namespace

// Seventeen digits that name a real date (year 1 on) and time of day.
bool WZSeekParser::valid_stamp(const char *p, qsizetype n)
{
    return n == 17 && stamp_digits(p) && stamp_in_range(p);
}

bool WZSeekParser::stamp_in_range(const char *p)
{
    // Lines of one minute differ in their seconds and milliseconds only.
    if (std::memcmp(p, stamp_minute, sizeof stamp_minute) != 0) {
        if (!valid_date(p) || digits(p + 8, 2) >= 24 || digits(p + 10, 2) >= 60)
            return false;
        std::memcpy(stamp_minute, p, sizeof stamp_minute);
    }
    return digits(p + 12, 2) < 60;
}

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
    qsizetype i = 0;
    while (i < length && !ended()) {
        const qsizetype room = (LineBuffer - 1) - pending.size();
        const qsizetype available = qMin(length - i, room);
        if (pending.isEmpty()) {
            if (const qsizetype used = take_known_line(data + i, available)) {
                i += used;
                continue;
            }
        }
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

void WZSeekParser::reserve_for(const QByteArray &bytes)
{
    const qsizetype records = line_breaks(bytes.constData(), bytes.size()) + 1;
    list.reserve(records);
    if (large_files)
        offsets.reserve(records);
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

void WZSeekParser::forget_kinds()
{
    kind_count = 0;
    next_kind = 0;
    last_kind = 0;
}

void WZSeekParser::set_record_texts(const QString &path, const QString &camera)
{
    filepath = path;
    camera_name = camera;
    forget_kinds();
}

void WZSeekParser::set_decoder_names(bool on)
{
    decoder_names = on;
    forget_kinds();
}

void WZSeekParser::set_wanted_stream(const QString &stream)
{
    wanted_stream = stream;
    forget_kinds();
}

const WZSeekParser::Kind &WZSeekParser::kind_of(const char *p, qsizetype n)
{
    const QByteArrayView raw(p, n);
    const auto same = [&raw](const Kind &k) {
        return k.bytes.size() == raw.size() && std::memcmp(k.bytes.constData(), raw.data(), size_t(raw.size())) == 0;
    };
    if (kind_count > 0 && same(kinds[last_kind]))
        return kinds[last_kind];
    for (int i = 0; i < kind_count; ++i) {
        if (same(kinds[i])) {
            last_kind = i;
            return kinds[i];
        }
    }
    const int i = next_kind;
    next_kind = (next_kind + 1) % Kinds;
    kind_count = qMax(kind_count, i + 1);
    last_kind = i;
    Kind &kind = kinds[i];
    kind.bytes = raw.toByteArray();

    // The fields between the timestamp and the byte count.
    QByteArrayView fields[4];
    int count = 0;
    for (qsizetype from = 0; count < 4;) {
        const qsizetype colon = raw.indexOf(':', from);
        fields[count++] = raw.sliced(from, (colon < 0 ? raw.size() : colon) - from);
        if (colon < 0)
            break;
        from = colon + 1;
    }
    const bool video = type == RecordingLayout::StreamType::Video;
    WZFrame record;
    QByteArray id = fields[0].toByteArray();
    id.replace(stream_word, QByteArray());
    record.set_streamid(QString::fromUtf8(id));
    const QString content_type = QString::fromUtf8(fields[1]);
    record.set_content_type(video && decoder_names ? RecordingLayout::decoder_name(content_type) : content_type);
    if (video) {
        record.set_framesize(QString::fromUtf8(fields[2]));
        record.set_keyframe(QString::fromUtf8(fields[3]));
    }
    record.set_stream_type(stream_type_text);
    record.set_filepath(filepath);
    record.set_camera_name(camera_name);
    record.set_in_range(1);
    const QString stream = record.get_streamid();
    if (!stream.isEmpty() && !stream_ids.contains(stream))
        stream_ids.append(stream);
    kind.wanted = wanted_stream.isNull() || stream == wanted_stream;
    kind.record = std::move(record);
    return kind;
}

void WZSeekParser::take_piece()
{
    QByteArray line;
    line.swap(pending);
    take_line(line.constData(), line.size());
}

const WZSeekParser::Kind *WZSeekParser::known_kind(const char *p, qsizetype n, const char **count_at)
{
    if (kind_count == 0 || n <= 17 || p[17] != ':')
        return nullptr;
    for (int k = 0, i = last_kind; k < kind_count; ++k, i = i + 1 == kind_count ? 0 : i + 1) {
        const Kind &kind = kinds[i];
        const qsizetype m = kind.bytes.size();
        if (18 + m < n && p[18 + m] == ':' && same_bytes(p + 18, kind.bytes.constData(), m)) {
            last_kind = i;
            *count_at = p + 19 + m;
            return &kind;
        }
    }
    return nullptr;
}

qsizetype WZSeekParser::take_known_line(const char *p, qsizetype n)
{
    // Seventeen digits first: the stamp holds no line break.
    if (n <= 17 || !stamp_digits(p))
        return 0;
    const char *at = nullptr;
    const Kind *known = known_kind(p, n, &at);
    if (!known)
        return 0;
    const char *const end = p + n;
    qint64 value = 0;
    const char *q = at;
    for (; q != end && quint8(*q - '0') < 10 && value <= std::numeric_limits<qint32>::max(); ++q)
        value = value * 10 + (*q - '0');
    if (q == end || *q != '\n' || q == at || value > std::numeric_limits<qint32>::max())
        return 0;
    ++lines;
    // The stamp's digits are read: its date and time are checked.
    qint64 block_at = 0;
    if (place_block(stamp_in_range(p), value, &block_at))
        list_record(*known, p, value, block_at);
    return q - p + 1;
}

void WZSeekParser::take_line(const char *p, qsizetype n)
{
    ++lines;
    if (n > 0 && p[n - 1] == '\n')
        --n;

    // The general way, every field split (a line of a recent kind seen whole
    // is taken by take_known_line): the first required_fields fields, split at
    // ':'; later ones are ignored.
    struct Field
    {
        const char *p;
        qsizetype n;
    } fields[6];
    int count_of_fields = 0;
    const char *at = p;
    const char *const line_end = p + n;
    while (count_of_fields < required_fields) {
        const char *field_end = static_cast<const char *>(std::memchr(at, ':', size_t(line_end - at)));
        if (!field_end)
            field_end = line_end;
        fields[count_of_fields++] = {at, field_end - at};
        if (field_end == line_end)
            break;
        at = field_end + 1;
    }
    qint64 count = 0;
    if (count_of_fields < required_fields
        || !read_byte_count(fields[required_fields - 1].p, fields[required_fields - 1].n, &count)) {
        broken_line = lines;
        return;
    }
    qint64 block_at = 0;
    if (place_block(valid_stamp(fields[0].p, fields[0].n), count, &block_at))
        list_record(kind_of(fields[1].p, fields[required_fields - 2].p + fields[required_fields - 2].n - fields[1].p),
                    fields[0].p, count, block_at);
}

bool WZSeekParser::place_block(bool stamp_read, qint64 count, qint64 *block_at)
{
    *block_at = offset;
    offset += count;
    if (!stamp_read)
        return false;
    if ((offset > kLargestBlockEnd && !large_files) || (data_size >= 0 && offset > data_size)) {
        ++past_end;
        return false;
    }
    return true;
}

void WZSeekParser::list_record(const Kind &kind, const char *stamp, qint64 count, qint64 block_at)
{
    if (!kind.wanted)
        return;
    list.emplace_back(kind.record, stamp, qint32(count), block_at <= kLargestBlockEnd ? qint32(block_at) : 0);
    if (large_files)
        offsets.append(block_at);
}
