#include "downloadheaders.h"

void DownloadHeaders::read_line(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line);
    if (text.startsWith(QLatin1String("HTTP/"))) {
        status = text.section(QLatin1Char(' '), 1, 1).toInt();
        content_type.clear();
        not_a_file = false;
        sha.clear();
    }
    if (text.contains(QLatin1String("Content-Type:"))) {
        content_type = text;
        not_a_file = !text.contains(QLatin1String("force-download")) && !text.contains(QLatin1String("application"));
    }
    if (text.contains(QLatin1String("Content-Digest:")))
        sha = QString(text).remove(QStringLiteral("Content-Digest: sha-256="));
}

QString DownloadHeaders::summary() const
{
    if (status == 0)
        return QString();
    const QString type = content_type.section(QLatin1Char(':'), 1).trimmed();
    return QStringLiteral("HTTP ") + QString::number(status) + (type.isEmpty() ? QString() : QStringLiteral(", ") + type);
}
