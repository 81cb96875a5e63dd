/*
 * Collects the content type and date from header lines fed in one by one and raises a flag once
 * everything needed was seen.
 */
#include "http_header_parser.h"

#include "logger.h"

void Http_header_parser::parseHeaderData(const QByteArray &line)
{
    const QString text = QString::fromLatin1(line);
    logLine(QStringLiteral("[INFO] HTTP header parser :: header data :: ") + text);
    if (!text.isEmpty()) {
        if (text.contains(QLatin1String("200")))
            m_status_seen = true;
        const QString lower = text.toLower();
        if (lower.contains(QLatin1String("content-type: "))) {
            // "Content-Type: Audio/AAC\r\n" is lower-cased, then loses its name and line end,
            // which leaves "audio/aac".
            m_content_type = lower;
            m_content_type.remove(QStringLiteral("content-type: "));
            m_content_type.remove(QStringLiteral("\r\n"));
            logLine(QStringLiteral("[INFO] HTTP header parser :: content type found ") + m_content_type);
        }
        if (lower.contains(QLatin1String("date: "))) {
            m_date = lower;
            m_date.remove(QStringLiteral("date: "));
            m_date.remove(QStringLiteral("\r\n"));
            logLine(QStringLiteral("[INFO] HTTP header parser :: date found ") + m_date);
        }
    }
    // Tested after each line, so the order of the headers does not matter. The flag is not reset
    // here.
    if (m_status_seen && !m_content_type.isEmpty() && !m_date.isEmpty()) {
        logText("[INFO] HTTP header parser :: set header found ");
        m_complete = true;
    }
}
