/*
 * Turns byte blocks into whole parts with a three-state machine that feed drives: a boundary match
 * opens the header lines, a blank line after a usable size opens the body, and a full body goes to
 * the part handler while the search starts again. Progress sits in members, so the next call
 * resumes wherever a block ended. The receive buffer is reused from part to part unless the
 * handler takes it.
 */
#include "wzstreamframer.h"

#include <cstring>

#include <sys/mman.h>

extern "C" {
#include <libavcodec/defs.h>
#include <libavutil/buffer.h>
}

static constexpr char kBoundary[] = "--myboundary";
static constexpr int kBoundaryLength = 12;
static_assert(WZStreamFramer::kPadding >= AV_INPUT_BUFFER_PADDING_SIZE, "a decoder reads past the end of a packet");

WZStreamFramer::~WZStreamFramer()
{
    av_buffer_unref(&m_receive);
}

namespace {

// The opaque pointer carries the mapping's length as a number, not an address, because munmap
// needs the size and the free callback gets nothing else but the data pointer.
void unmap_part(void *length, uint8_t *data)
{
    munmap(data, reinterpret_cast<size_t>(length));
}

// A body buffer. A large one (a key picture) has pages of its own, returned
// when it goes: it would otherwise leave a hole among the smaller bodies
// queued after it, that no later body fills.
AVBufferRef *allocate_part(size_t size)
{
    // The size includes kPadding, so a part of 65472 bytes already reaches the threshold of 65536.
    if (size < size_t(WZStreamFramer::kOwnPagesSize))
        return av_buffer_alloc(size);
    void *pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return av_buffer_alloc(size);
    AVBufferRef *part = av_buffer_create(static_cast<uint8_t *>(pages), size, &unmap_part,
                                         reinterpret_cast<void *>(size), 0);
    // Without a buffer reference nothing owns the pages, so they are unmapped here and the caller
    // gets null.
    if (!part)
        munmap(pages, size);
    return part;
}

} // namespace

int WZStreamFramer::receive_capacity() const
{
    return m_receive ? int(m_receive->size) : 0;
}

AVBufferRef *WZStreamFramer::take_part()
{
    if (!m_part_complete)
        return nullptr;
    // Clearing the flag makes a second call in the same handler return null, so ownership passes
    // once.
    m_part_complete = false;
    AVBufferRef *part = m_receive;
    m_receive = nullptr;
    return part;
}

int WZStreamFramer::part_size_for(const QString &content_length)
{
    bool ok = false;
    const int value = content_length.toInt(&ok);
    // "1000" gives 1001, the extra byte being the leading line feed; 2147483647 gives 1 because
    // adding one would overflow. "-5" gives -4, which end_line does not accept as a body size.
    if (!ok || value >= 2147483647)
        return 1;
    return value + 1;
}

bool WZStreamFramer::read_header_line(const QString &line)
{
    // The first colon splits, so "Timestamp: 12:30" keeps "12:30" as its value.
    const int colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QString name = line.left(colon);
    QString value = line.mid(colon + 1);
    if (value.startsWith(QLatin1Char(' ')))
        value.remove(0, 1);

    Headers &h = m_headers;
    if (name == QLatin1String("Content-Length")) {
        h.content_length = value;
        m_part_size = part_size_for(value);
    } else if (name == QLatin1String("Content-Type")) {
        h.content_type = value;
    } else if (name == QLatin1String("WzTextoverlay")) {
        h.textoverlay = value;
    } else if (name == QLatin1String("WzDrawoverlay")) {
        h.drawoverlay = value;
    } else if (name == QLatin1String("Timestamp")) {
        h.timestamp = value;
    } else if (name == QLatin1String("Frametag")) {
        h.frametag = value;
    } else if (name == QLatin1String("Framesize")) {
        h.framesize = value;
    } else if (name == QLatin1String("Fps")) {
        h.fps = value;
    } else if (name == QLatin1String("Keyframe")) {
        h.keyframe = value;
    } else if (name == QLatin1String("Objdetected")) {
        h.objdetected = value;
    } else if (name == QLatin1String("Datetime")) {
        h.datetime = value;
    } else {
        return false;
    }
    return true;
}

void WZStreamFramer::boundary_found()
{
    m_state = HeaderLines;
    m_line.clear();
    m_line_overflow = false;
    m_part_size = 0;
    // These three are cleared for each part; another header that a part omits keeps its value from
    // an earlier part.
    m_headers.content_length.clear();
    m_headers.keyframe.clear();
    m_headers.objdetected.clear();
}

void WZStreamFramer::end_line()
{
    if (!m_line.isEmpty()) {
        if (!m_line_overflow)
            read_header_line(QString::fromLatin1(m_line));
        m_line.clear();
        m_line_overflow = false;
        return;
    }
    m_line_overflow = false;
    // The line feed that closes the boundary line itself arrives here with size 0; the reader then
    // stays in the header lines.
    if (m_part_size <= 0)
        return;
    if (m_part_size > m_max_part) {
        // Not trusted with that much memory: look for the next part instead.
        m_state = BoundarySearch;
        m_match = 0;
        return;
    }
    if (!m_receive || m_receive->size < size_t(m_part_size) + kPadding) {
        av_buffer_unref(&m_receive);
        m_receive = allocate_part(size_t(m_part_size) + kPadding);
        if (!m_receive) {
            m_state = BoundarySearch;
            m_match = 0;
            return;
        }
    }
    m_receive->data[0] = '\n';
    // The line feed already counts, so Content-Length 10 gives a part of 11 with 10 bytes still
    // missing.
    m_body_bytes = 1;
    m_state = Body;
    if (m_notice)
        m_notice(m_part_size, false);
}

qsizetype WZStreamFramer::feed(const char *data, qsizetype length, const std::function<bool()> &keep_going)
{
    qsizetype i = 0;
    while (i < length) {
        // Asked once per turn of the loop: one boundary scan, one header line or one piece of
        // body, which is copied without interruption.
        if (keep_going && !keep_going())
            break;
        switch (m_state) {
        case BoundarySearch: {
            // Scan in a tight loop: only the framing is read byte by byte.
            while (i < length) {
                const char c = data[i++];
                if (c == kBoundary[m_match]) {
                    if (++m_match == kBoundaryLength) {
                        m_match = 0;
                        boundary_found();
                        break;
                    }
                } else {
                    m_match = 0;
                }
            }
            break;
        }
        case HeaderLines: {
            while (i < length && m_state == HeaderLines) {
                const char c = data[i++];
                if (c == '\r')
                    continue;
                if (c == '\n') {
                    end_line();
                    break;
                }
                if (m_line.size() < m_max_line)
                    m_line.append(c);
                else
                    m_line_overflow = true;
            }
            break;
        }
        case Body: {
            const qsizetype missing = m_part_size - m_body_bytes;
            const qsizetype take = qMin(missing, length - i);
            std::memcpy(m_receive->data + m_body_bytes, data + i, size_t(take));
            m_body_bytes += int(take);
            i += take;
            if (m_body_bytes == m_part_size) {
                // A reused buffer may hold bytes of a longer earlier body here, so the padding is
                // zeroed for each part.
                std::memset(m_receive->data + m_part_size, 0, kPadding);
                m_state = BoundarySearch;
                m_match = 0;
                if (m_notice)
                    m_notice(m_part_size, true);
                if (m_on_part) {
                    // take_part works only while this flag is set; the handler may leave m_receive
                    // null, so it is not read afterwards.
                    m_part_complete = true;
                    m_on_part(reinterpret_cast<const char *>(m_receive->data), m_part_size);
                    m_part_complete = false;
                }
            }
            break;
        }
        }
    }
    return i;
}

void WZStreamFramer::reset_connection()
{
    // The part buffer survives a reconnect; release is what gives it up.
    const QString type = m_headers.content_type;
    m_headers = Headers();
    m_headers.content_type = type;
    m_state = BoundarySearch;
    m_match = 0;
    m_line.clear();
    m_line_overflow = false;
    m_body_bytes = 0;
    m_part_size = 0;
}

void WZStreamFramer::release()
{
    reset_connection();
    av_buffer_unref(&m_receive);
}
