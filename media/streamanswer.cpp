#include "streamanswer.h"

#include "streamresponseheaders.h"

void StreamAnswer::clear()
{
    m_headers.clear();
    m_checked = 0;
    m_error_page = false;
}

void StreamAnswer::append(const char *data, size_t bytes)
{
    if (m_headers.size() < 256 * 1024)
        m_headers.append(data, qsizetype(bytes));
}

bool StreamAnswer::error_page()
{
    if (m_headers.isEmpty())
        return false;
    // Error page: a text Content-Type, or an HTTP status of 400 or more.
    if (m_headers.size() != m_checked) {
        m_checked = m_headers.size();
        m_error_page = StreamResponseHeaders::error_page(m_headers);
    }
    return m_error_page;
}
