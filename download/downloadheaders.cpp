/*
 * Gathers status, type and digest from the header lines, then turns them into short texts for the
 * user. read_line() has to see the lines in order, since each status line clears what came before;
 * error_text() and summary() rely on the state it leaves.
 */
#include "downloadheaders.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

void DownloadHeaders::read_line(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line);
    if (text.startsWith(QLatin1String("HTTP/"))) {
        // The second word: "HTTP/1.1 200 OK" gives 200.
        status = text.section(QLatin1Char(' '), 1, 1).toInt();
        content_type.clear();
        not_a_file = false;
        sha.clear();
    }
    if (text.contains(QLatin1String("Content-Type:"))) {
        content_type = text;
        // "text/html" is no file, but "application/json" passes here and counts as an error only
        // through its status.
        not_a_file = !text.contains(QLatin1String("force-download")) && !text.contains(QLatin1String("application"));
    }
    if (text.contains(QLatin1String("Content-Digest:")))
        sha = QString(text).remove(QStringLiteral("Content-Digest: sha-256="));
}

QString DownloadHeaders::summary() const
{
    return summary_of(status, content_type.section(QLatin1Char(':'), 1));
}

QString DownloadHeaders::summary_of(int status, const QString &type)
{
    if (status == 0)
        return QString();
    const QString bare = type.trimmed();
    return QStringLiteral("HTTP ") + QString::number(status)
           + (bare.isEmpty() ? QString() : QStringLiteral(", ") + bare);
}

DownloadHeaders::ErrorText DownloadHeaders::error_text(const QByteArray &chunk) const
{
    ErrorText error;
    // Only the first line of a page is searched.
    if (content_type.contains(QLatin1String("html"))) {
        QString text = QString::fromUtf8(chunk);
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        if (end >= 0)
            text.truncate(end);
        error.message = text.contains(QLatin1String("500 Internal Server Error")) ? QStringLiteral("Server error 500")
                                                                                  : QStringLiteral("IO FAILED");
        return error;
    }
    if (content_type.contains(QLatin1String("json"))) {
        const QJsonValue value = QJsonDocument::fromJson(chunk).object().value(QLatin1String("WZRETURN_CODE"));
        error.json = true;
        // A number is accepted as well as a text, so 12 becomes "12". Without a code, json stays
        // true and the general message below is used.
        error.code = value.isString() ? value.toString() : value.isDouble() ? QString::number(value.toDouble()) : QString();
        if (!error.code.isEmpty()) {
            error.message = error.code;
            return error;
        }
    }
    error.message = QStringLiteral("Erreur de téléchargement");
    return error;
}
