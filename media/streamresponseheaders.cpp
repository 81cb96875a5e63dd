/*
 * Reads the header lines in order; each status line starts the verdict afresh, so the last answer
 * in the block decides.
 */
#include "streamresponseheaders.h"

#include <QList>
#include <QString>

bool StreamResponseHeaders::error_page(const QByteArray &headers)
{
    bool error_page = false;
    bool error_status = false;
    for (const QByteArray &raw : headers.split('\n')) {
        const QString line = QString::fromLatin1(raw);
        if (line.startsWith(QLatin1String("HTTP/"), Qt::CaseInsensitive)) {
            const int status = line.section(QLatin1Char(' '), 1, 1).toInt();
            // Kept apart from the verdict so that a later Content-Type cannot lift it: a 404 with
            // an image type stays an error page.
            error_status = status >= 400;
            error_page = error_status;
        } else if (line.contains(QLatin1String("Content-Type:"), Qt::CaseInsensitive)) {
            error_page = error_status || line.contains(QLatin1String("text/html"), Qt::CaseInsensitive)
                         || line.contains(QLatin1String("text/plain"), Qt::CaseInsensitive);
        }
    }
    return error_page;
}
