#pragma once

#include <QByteArray>
#include <QString>

// What a file transfer learns from the header lines of its answer, read one
// line at a time as libcurl hands them over. A status line starts a new answer
// (an interim one may come first) and forgets what the previous one said.
struct DownloadHeaders
{
    int status = 0;
    QString content_type;  // the whole "Content-Type:" line
    bool not_a_file = false;  // a type that is neither a download nor an application type
    QString sha;  // the "Content-Digest: sha-256=" value, line end included

    void read_line(const QByteArray &line);
    // An answer in place of the file: a type that is no file's, or an error
    // status. None of its body is written.
    bool error_answer() const { return not_a_file || status >= 400; }

    // What an error answer whose body starts with chunk tells the user; a
    // JSON one also gives its "WZRETURN_CODE" as text (empty when it has none).
    struct ErrorText
    {
        QString message;
        bool json = false;
        QString code;
    };
    ErrorText error_text(const QByteArray &chunk) const;
    // What the answer was, for the user: "HTTP 503, text/html"; empty before
    // any status line.
    QString summary() const;
    // The same text from a status and a bare content type ("text/html").
    static QString summary_of(int status, const QString &type);
};
