#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct AVBufferRef;

// The byte side of the multipart video stream: finds "--myboundary", reads the
// part header lines into their eleven values and collects each body (behind
// the line feed that ends the headers). Pure and fed with blocks of any size;
// a boundary, a header line or a body may be split anywhere.
//
// Outside input has ceilings: a header line longer than the line ceiling is
// ignored, and a part whose size passes the part ceiling is skipped, the
// reader looking for the next boundary.
//
// A body lies in a counted buffer, zero-padded as a decoder reads it, that the
// part handler may take over (take_part) instead of copying it; the next body
// then gets a buffer of its own size.
class WZStreamFramer
{
public:
    WZStreamFramer() = default;
    ~WZStreamFramer();
    WZStreamFramer(const WZStreamFramer &) = delete;
    WZStreamFramer &operator=(const WZStreamFramer &) = delete;

    enum State { BoundarySearch, HeaderLines, Body };

    struct Headers
    {
        QString content_length;
        QString content_type;
        QString textoverlay;
        QString drawoverlay;
        QString timestamp;
        QString frametag;
        QString framesize;
        QString fps;
        QString keyframe;
        QString objdetected;
        QString datetime;
    };

    static constexpr int kDefaultMaxPartSize = 64 * 1024 * 1024;
    static constexpr int kDefaultMaxHeaderLine = 64 * 1024;
    // Zeroed bytes kept behind every body: the decoders read a little past the end.
    static constexpr int kPadding = 64;
    // Bodies from this size on get pages of their own.
    static constexpr int kOwnPagesSize = 64 * 1024;

    // Called with the part buffer (line feed + body) and its size; the buffer
    // stays valid until the next feed, or as long as its taker keeps it.
    using PartHandler = std::function<void(const char *part, int size)>;
    // Called when a part's headers end (size) and when its body is complete.
    using Notice = std::function<void(int part_size, bool complete)>;

    void set_part_handler(PartHandler handler) { m_on_part = std::move(handler); }
    void set_notice(Notice notice) { m_notice = std::move(notice); }
    void set_max_part_size(int bytes) { m_max_part = bytes; }
    void set_max_header_line(int bytes) { m_max_line = bytes; }

    // Feeds a block; stops early (returning the bytes used) when keep_going
    // answers false between bytes or parts.
    qsizetype feed(const char *data, qsizetype length, const std::function<bool()> &keep_going = {});

    // A new connection: byte state and every value but Content-Type cleared.
    void reset_connection();
    // A pause: buffers freed, byte state and every value cleared (Content-Type kept).
    void release();
    // In the part handler: the counted buffer holding the part (size + kPadding
    // bytes, the padding zeroed), now the caller's; null outside the handler.
    AVBufferRef *take_part();

    Headers &headers() { return m_headers; }
    const Headers &headers() const { return m_headers; }
    State state() const { return m_state; }
    int part_size() const { return m_part_size; }
    int receive_capacity() const;

    // Header line → value (name matched exactly; one leading space removed).
    bool read_header_line(const QString &line);
    // Content-Length + 1, or 1 when it does not read as a 32-bit number.
    static int part_size_for(const QString &content_length);

private:
    void boundary_found();
    void end_line();

    PartHandler m_on_part;
    Notice m_notice;
    Headers m_headers;
    State m_state = BoundarySearch;
    int m_match = 0;
    QByteArray m_line;
    bool m_line_overflow = false;
    AVBufferRef *m_receive = nullptr;
    bool m_part_complete = false;
    int m_body_bytes = 0;
    int m_part_size = 0;
    int m_max_part = kDefaultMaxPartSize;
    int m_max_line = kDefaultMaxHeaderLine;
};
