// Arbitrary answers to the single-file row of the download window: a status
// line and header lines up to the empty line, then the data. The row reads the
// content type as its reply gives it (the value of the first "Content-Type"
// header, whatever its case) and, for an HTML page or a JSON answer, the data
// that arrived: a page's text stops at its first NUL byte, and nothing after
// that byte changes the page's text or the JSON answer's code.
#include "downloaditemreply.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString type;
    bool typed = false;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(from, end - from);
        from = end;
        if (line.trimmed().isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        if (!typed && colon > 0 && line.left(colon).trimmed().compare("content-type", Qt::CaseInsensitive) == 0) {
            type = QString::fromLatin1(line.mid(colon + 1).trimmed());
            typed = true;
        }
    }
    const QByteArray body = bytes.mid(from);
    const qsizetype nul = body.indexOf('\0');
    const QByteArray before = nul < 0 ? body : body.left(nul);

    switch (DownloadItemReply::kind(type)) {
    case DownloadItemReply::Kind::Page: {
        const QString text = DownloadItemReply::page_text(body);
        if (text.contains(QChar(u'\0')) || text != DownloadItemReply::page_text(before))
            __builtin_trap();
        break;
    }
    case DownloadItemReply::Kind::Code:
        if (DownloadItemReply::return_code(body) != DownloadItemReply::return_code(before))
            __builtin_trap();
        break;
    case DownloadItemReply::Kind::Data:
        break;
    }
    return 0;
}
