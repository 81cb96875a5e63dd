#include "jsonparser.h"

#include "downloadfilerecord.h"
#include "logger.h"

#include <QHash>
#include <QJsonValue>
#include <QSet>

namespace {

// A name the download may use as one component of a target path.
bool is_safe_file_name(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar(0));
}

// The records of one file array; names that cannot be a file of their own are
// refused, and a name already used in the list is refused or renamed.
QList<DownloadFileRecord> read_file_records(const QJsonObject &reply, const QString &key,
                                            bool rename_duplicates)
{
    QList<DownloadFileRecord> records;
    QHash<QString, int> base_counts;
    QSet<QString> used;
    const QJsonArray files = JSONparser::read_array(reply, key);
    for (const QJsonValue &element : files) {
        const QJsonObject file = element.toObject();
        const QString file_id = JSONparser::read_text(file, QStringLiteral("file_id"));
        QString name = file_id.mid(file_id.lastIndexOf(QLatin1Char('/')) + 1);
        if (!is_safe_file_name(name)) {
            logLine(QStringLiteral("[ERROR] JSONparser :: wzdownload file parse :: nom de fichier refusé :: ")
                    + file_id);
            continue;
        }

        if (rename_duplicates) {
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            const QString base = dot >= 0 ? name.left(dot) : name;
            const QString suffix = dot >= 0 ? name.mid(dot) : QString();
            int n = base_counts.value(base, 0);
            QString candidate = n > 0 ? QStringLiteral("%1_%2%3").arg(base, QString::number(n), suffix) : name;
            // A name generated earlier may equal this one: count on until free.
            while (used.contains(candidate)) {
                ++n;
                candidate = QStringLiteral("%1_%2%3").arg(base, QString::number(n), suffix);
            }
            base_counts.insert(base, n + 1);
            if (candidate != name) {
                name = candidate;
                logLine(QStringLiteral("[INFO ]JSONparser :: wzdownload file parse :: doublon détecté, renommage en :: ")
                        + name);
            }
        } else if (used.contains(name)) {
            logLine(QStringLiteral("[ERROR] JSONparser :: wzdownload file parse :: fichier en double refusé :: ")
                    + file_id);
            continue;
        }
        used.insert(name);

        DownloadFileRecord record;
        record.set_file_name(name);
        record.set_file_size(JSONparser::read_text(file, QStringLiteral("file_size")));
        record.set_file_url(JSONparser::read_text(file, QStringLiteral("download_uri")));
        record.set_sha256(JSONparser::read_text(file, QStringLiteral("sha256")));
        records.append(record);
    }
    return records;
}

} // namespace

QString JSONparser::get_download_nbfiles(const QJsonObject &reply)
{
    return read_text(reply, QStringLiteral("wzdownload_nbfiles"));
}

QString JSONparser::get_download_datasize(const QJsonObject &reply)
{
    return read_text(reply, QStringLiteral("wzdownload_datasize"));
}

QList<DownloadFileRecord> JSONparser::get_download_files(const QJsonObject &reply)
{
    return read_file_records(reply, QStringLiteral("wzdownload_files"), false);
}

QList<DownloadFileRecord> JSONparser::get_download_tar_files(const QJsonObject &reply)
{
    return read_file_records(reply, QStringLiteral("wzdownload_tar_files"), true);
}
