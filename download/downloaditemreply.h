#pragma once

#include <QByteArray>
#include <QString>

// How the single-file row reads its answer: by its content type, an HTML page
// or a JSON code in place of the file, else the file's data. Pure: no reply,
// no file.
struct DownloadItemReply
{
    enum class Kind { Data, Page, Code };

    static Kind kind(const QString &contentType);
    // An HTML page's text, up to its first NUL byte.
    static QString page_text(const QByteArray &body);
    // A JSON answer's "WZRETURN_CODE", empty when it is absent or not a text.
    static QString return_code(const QByteArray &body);
};
