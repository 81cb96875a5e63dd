/*
 * Turns a byte stream into requests with a small state machine. feed() buffers the input and
 * alternates between Head and Body until the bytes run out; parseHead() fills m_current and sets
 * m_remaining, and finishRequest() moves the result to the m_ready queue. A failure is final: the
 * buffer is dropped and later input ignored, while requests completed before it stay in the queue.
 */
#include "simhttpparser.h"

namespace {

bool isTokenChar(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// End of the head (index just past the empty line), or -1 when not complete.
qsizetype headEnd(const QByteArray &buffer)
{
    // Line ends may be LF or CRLF, mixed freely. In "A: b\r\n\r\n" the first LF is at 5, CR and LF
    // follow, and the result is 8, the full size. A tail cut after "\r\n\r" matches neither test,
    // so the caller waits for more bytes.
    qsizetype from = 0;
    while (true) {
        const qsizetype nl = buffer.indexOf('\n', from);
        if (nl < 0)
            return -1;
        if (nl + 1 < buffer.size() && buffer.at(nl + 1) == '\n')
            return nl + 2;
        if (nl + 2 < buffer.size() && buffer.at(nl + 1) == '\r' && buffer.at(nl + 2) == '\n')
            return nl + 3;
        from = nl + 1;
    }
}

} // namespace

SimHttpParser::SimHttpParser(qint64 maxBody, int maxHead)
    : m_maxBody(maxBody), m_maxHead(maxHead)
{
}

// Needs a queued request, so check hasRequest() first; takeFirst() must not be called on an empty
// list.
SimRequest SimHttpParser::takeRequest()
{
    return m_ready.takeFirst();
}

bool SimHttpParser::takeContinueRequest()
{
    const bool c = m_continue;
    m_continue = false;
    return c;
}

void SimHttpParser::fail(int status, const QString &text)
{
    m_state = State::Failed;
    m_error = status;
    m_errorText = text;
    m_buffer.clear();
}

void SimHttpParser::feed(const QByteArray &bytes)
{
    if (m_state == State::Failed)
        return;
    m_buffer.append(bytes);
    while (m_state != State::Failed) {
        if (m_state == State::Head) {
            // Empty lines before a request line are ignored.
            while (m_buffer.startsWith("\r\n") || m_buffer.startsWith('\n'))
                m_buffer.remove(0, m_buffer.startsWith('\n') ? 1 : 2);
            if (m_buffer.isEmpty())
                return;
            const qsizetype end = headEnd(m_buffer);
            if (end < 0) {
                // An unfinished head is measured too, otherwise a client that never sends the
                // empty line could grow the buffer without limit. The second check below covers a
                // head that arrives complete but too long.
                if (m_buffer.size() > m_maxHead)
                    fail(431, QStringLiteral("head too large"));
                return;
            }
            if (end > m_maxHead) {
                fail(431, QStringLiteral("head too large"));
                return;
            }
            const QByteArray head = m_buffer.left(end);
            m_buffer.remove(0, end);
            if (!parseHead(head))
                return;
            // A request without a body has to be finished here: the Body branch returns on an
            // empty buffer, so the request would wait for bytes that belong to the next one.
            if (m_remaining == 0)
                finishRequest();
            else
                m_state = State::Body;
        } else {
            if (m_buffer.isEmpty())
                return;
            // Takes no more than the body still lacks. With 5 bytes missing and 8 buffered, 5 go
            // to the body and 3 remain as the start of the next head.
            const qint64 take = qMin<qint64>(m_remaining, m_buffer.size());
            m_current.body.append(m_buffer.constData(), take);
            m_buffer.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                return;
            finishRequest();
        }
    }
}

// Also clears m_continue: once the whole body is there, an interim "100-continue" answer has no
// purpose.
void SimHttpParser::finishRequest()
{
    m_ready.append(m_current);
    m_current = SimRequest();
    m_remaining = 0;
    m_continue = false;
    m_state = State::Head;
}

bool SimHttpParser::parseHead(const QByteArray &head)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) {
        fail(400, QStringLiteral("empty head"));
        return false;
    }

    // Pieces are split at single spaces, so a doubled space gives a fourth piece and is refused
    // with 400.
    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || !isToken(parts.at(0)) || parts.at(1).isEmpty()) {
        fail(400, QStringLiteral("malformed request line"));
        return false;
    }
    const QByteArray &version = parts.at(2);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        if (version.startsWith("HTTP/"))
            fail(505, QStringLiteral("unsupported version"));
        else
            fail(400, QStringLiteral("malformed request line"));
        return false;
    }
    m_current.method = parts.at(0);
    m_current.version = version;
    if (!parseTarget(parts.at(1)))
        return false;

    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.startsWith(' ') || line.startsWith('\t')) {
            fail(400, QStringLiteral("folded header line"));
            return false;
        }
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon, an empty name, and a space before the colon as in "Host
        // : x", because a space is no token character.
        if (colon <= 0 || !isToken(line.left(colon))) {
            fail(400, QStringLiteral("malformed header line"));
            return false;
        }
        m_current.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }

    if (version == "HTTP/1.1" && !m_current.hasHeader("Host")) {
        fail(400, QStringLiteral("missing Host"));
        return false;
    }
    // Only Content-Length delimits bodies here, so a chunked body would be read as the next
    // request's head.
    if (m_current.hasHeader("Transfer-Encoding")) {
        fail(501, QStringLiteral("transfer coding not supported"));
        return false;
    }

    m_remaining = 0;
    QByteArray length;
    for (const auto &h : m_current.headers) {
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        // length stays null until a Content-Length is seen. Repeats are accepted when their text
        // is identical; "5" and "05" count as a conflict.
        if (!length.isNull() && length != h.second) {
            fail(400, QStringLiteral("conflicting Content-Length"));
            return false;
        }
        length = h.second;
    }
    if (!length.isNull()) {
        bool ok = !length.isEmpty();
        for (char c : length)
            ok = ok && c >= '0' && c <= '9';
        // Eighteen digits always fit in a qint64, so the conversion cannot overflow; a longer
        // number becomes -1 and is answered with 400, not 413.
        const qint64 n = ok && length.size() <= 18 ? length.toLongLong(&ok) : -1;
        if (!ok || n < 0) {
            fail(400, QStringLiteral("malformed Content-Length"));
            return false;
        }
        if (n > m_maxBody) {
            fail(413, QStringLiteral("body too large"));
            return false;
        }
        m_remaining = n;
        // The reservation is capped at 16 MiB so that a large announced length alone does not
        // claim that memory; append() grows the body further as bytes arrive.
        m_current.body.reserve(qMin<qint64>(n, 16 * 1024 * 1024));
    }
    if (m_remaining > 0 && m_current.header("Expect").toLower() == "100-continue")
        m_continue = true;
    return true;
}

bool SimHttpParser::parseTarget(const QByteArray &target)
{
    m_current.target = target;
    QByteArray rest = target;
    if (rest.startsWith("http://") || rest.startsWith("https://")) {
        const qsizetype slash = rest.indexOf('/', rest.indexOf("//") + 2);
        rest = slash < 0 ? QByteArray("/") : rest.mid(slash);
    }
    if (rest == "*") {
        m_current.path = QStringLiteral("*");
        return true;
    }
    if (!rest.startsWith('/')) {
        fail(400, QStringLiteral("malformed target"));
        return false;
    }
    const qsizetype hash = rest.indexOf('#');
    if (hash >= 0)
        rest.truncate(hash);
    const qsizetype q = rest.indexOf('?');
    m_current.query = q < 0 ? QByteArray() : rest.mid(q + 1);
    // Decoding comes after the cut at '?', so an encoded question mark stays in the path:
    // "/a%3Fb?c=1" gives path "/a?b" and query "c=1". The query is left encoded.
    m_current.path = QString::fromUtf8(QByteArray::fromPercentEncoding(q < 0 ? rest : rest.left(q)));
    return true;
}
