#pragma once

#include <QByteArray>

// The header block of a stream transfer's HTTP answer, as libcurl collected it
// (interim answers included): whether the last answer is an error page (a
// status of 400 or more, or a text type) rather than the multipart stream.
class StreamResponseHeaders
{
public:
    static bool error_page(const QByteArray &headers);
};
