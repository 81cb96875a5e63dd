// Arbitrary answers to a file transfer, as libcurl hands them to the transfer
// thread: header lines up to the empty line that ends the final head (interim
// 1xx heads come first), then the body, of which an error answer's first chunk
// is read. The message of an error answer is never empty, and the code of a
// JSON answer, when it has one, is that message; other answers have no code.
// What the failed file's row then tells of the answer names its status once a
// status line came, and nothing before.
#include "downloadheaders.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {
// The transfer's buffer: libcurl hands the body over in chunks of at most this.
constexpr qsizetype kChunk = 100 * 1024;

void check(const DownloadHeaders &headers, const QByteArray &chunk)
{
    const DownloadHeaders::ErrorText error = headers.error_text(chunk);
    if (error.message.isEmpty())
        __builtin_trap();
    if (!error.json && !error.code.isEmpty())
        __builtin_trap();
    if (!error.code.isEmpty() && error.message != error.code)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    DownloadHeaders headers;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(from, end - from);
        from = end;
        headers.read_line(line);
        if (line.trimmed().isEmpty() && (headers.status < 100 || headers.status >= 200))
            break;
    }
    // The first chunk of the body, as readStream gets it, and the end of an
    // error status that came without a body.
    check(headers, bytes.mid(from, kChunk));
    if (headers.status >= 400)
        check(headers, QByteArray());
    const QString summary = headers.summary();
    if (summary.isEmpty() != (headers.status == 0))
        __builtin_trap();
    if (!summary.isEmpty() && !summary.startsWith(QStringLiteral("HTTP ") + QString::number(headers.status)))
        __builtin_trap();
    return 0;
}
