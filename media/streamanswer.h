#pragma once

#include <QByteArray>

#include <cstddef>

// The HTTP answer of a reader's current transfer: the header block as libcurl
// hands it over (with a ceiling), and whether it is an error page, looked at
// again whenever the block has grown.
class StreamAnswer
{
public:
    void clear();
    // A block of header bytes; beyond 256 KiB the lines are not kept.
    void append(const char *data, size_t bytes);
    // Whether the answer is an error page (never before any header came).
    bool error_page();
    // The verdict of the last look.
    bool was_error_page() const { return m_error_page; }

private:
    QByteArray m_headers;
    qsizetype m_checked = 0;
    bool m_error_page = false;
};
