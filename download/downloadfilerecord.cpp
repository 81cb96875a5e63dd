#include "downloadfilerecord.h"

#include <QFileInfo>
#include <QRegularExpression>

DownloadFileRecord::DownloadFileRecord() = default;

DownloadFileRecord DownloadFileRecord::from_path(const QString &path)
{
    static const QRegularExpression dayTime(
        QStringLiteral("korvane_[a-zA-Z0-9\\-]+(?:[\\\\/]\\d+)?[\\\\/](\\d{4}-\\d{2}-\\d{2})[\\\\/](\\d{6})"));
    static const QRegularExpression root(QStringLiteral("(.*[\\\\/])?(korvane_[a-zA-Z0-9\\-]+)"));

    DownloadFileRecord record;
    QString name = path;
    const int cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    record.file_name = cut >= 0 ? name.mid(cut + 1) : name;
    record.register_path = QFileInfo(path).absoluteFilePath();

    const QRegularExpressionMatch match = dayTime.match(record.register_path);
    if (match.hasMatch()) {
        record.date = match.captured(1);
        record.time = match.captured(2);
        QString base = record.register_path.left(match.capturedStart(1));
        while (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\')))
            base.chop(1);
        record.archive_path = base;
        return record;
    }
    const QRegularExpressionMatch rootMatch = root.match(record.register_path);
    if (rootMatch.hasMatch())
        record.archive_path = rootMatch.captured(1) + rootMatch.captured(2);
    return record;
}
