/*
 * Holds the record of a file and rebuilds its folder fields from a path alone. from_path() splits
 * the absolute path into names, looks for a recordings root followed by a day, and falls back to
 * the root alone when no such pattern is found.
 */
#include "downloadfilerecord.h"

#include "recordinglayout.h"

#include <QFileInfo>

DownloadFileRecord::DownloadFileRecord() = default;

namespace {

bool is_separator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// The folder names of a path as [start, end) ranges, "/" and "\" both
// separating them.
QList<std::pair<qsizetype, qsizetype>> names_of(const QString &path)
{
    QList<std::pair<qsizetype, qsizetype>> out;
    qsizetype begin = 0;
    // Runs one step past the end so that the last name is closed too; "/a//b" gives [1, 2) and [4,
    // 5), the empty name being skipped.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !is_separator(path.at(i)))
            continue;
        if (i > begin)
            out.append({begin, i});
        begin = i + 1;
    }
    return out;
}

bool all_digits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

DownloadFileRecord DownloadFileRecord::from_path(const QString &path)
{
    DownloadFileRecord record;
    QString name = path;
    const int cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    record.file_name = cut >= 0 ? name.mid(cut + 1) : name;
    record.register_path = QFileInfo(path).absoluteFilePath();

    // A recordings root, a volume folder of digits or not, a day, and a name
    // that begins with the six digits of the time folder.
    const QString &p = record.register_path;
    const auto names = names_of(p);
    const auto text = [&p](const std::pair<qsizetype, qsizetype> &r) { return p.mid(r.first, r.second - r.first); };
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!RecordingLayout::is_recordings_root_name(text(names.at(i))))
            continue;
        // The day comes right after the root or one volume folder later. For
        // root/2/2024-01-31/101500/x the archive path ends at "2"; without the volume it ends at
        // the root.
        for (qsizetype day = i + 1; day <= i + 2 && day + 1 < names.size(); ++day) {
            if (day == i + 2 && !all_digits(text(names.at(i + 1))))
                break;
            const QString day_name = text(names.at(day));
            const QString next = text(names.at(day + 1));
            // The next name may be longer than the time: only its first six digits are kept.
            if (!RecordingLayout::is_day_name(day_name) || next.size() < 6 || !all_digits(QStringView(next).left(6)))
                continue;
            record.date = day_name;
            record.time = next.left(6);
            record.archive_path = p.left(names.at(day - 1).second);
            return record;
        }
    }
    record.archive_path = RecordingLayout::recordings_root_of(p);
    return record;
}
