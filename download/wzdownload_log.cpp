/*
 * Keeps a JSON object on disk, one entry per target path, recording which files are still to
 * fetch. The public operations that touch the file hold a JournalLock from the read to the write,
 * so no other thread can slip a change in between. The mutex is not recursive: code holding the
 * lock must use the private read and write or the helpers that take a QJsonObject, since calling
 * another locking method would deadlock. Whether an entry counts as downloading or finished
 * depends on its is_downloading member alone.
 */
#include "wzdownload_log.h"

#include "http_singleton.h"
#include "logger.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLockFile>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

namespace {
// Allocated once and never deleted, so the mutex stays valid for code that runs while static
// objects are being destroyed.
QMutex &log_mutex()
{
    static QMutex *mutex = new QMutex;
    return *mutex;
}

// The process-wide mutex, then the lock file beside the journal.
class JournalLock
{
public:
    JournalLock() : m_locker(&log_mutex()), m_file(WZDownload_log::download_log_path() + QStringLiteral(".lock"))
    {
        // The directory has to exist before lock(), which creates its file there.
        QDir().mkpath(WZDownload_log::download_dir());
        // A lock file older than 30 seconds may be taken over, so a holder that crashed does not
        // block the others for good; work done under the lock must stay well below that.
        m_file.setStaleLockTime(30000);
        if (!m_file.lock())
            logLine(QStringLiteral("[WARN] WZDownload_log:: lock file not taken: ") + m_file.fileName());
    }

private:
    // Members are built in this order and destroyed in reverse: the mutex is taken before the lock
    // file and released after it, so threads of one process do not compete for the file.
    QMutexLocker<QMutex> m_locker;
    QLockFile m_file;
};

// Permissions are set on every call, so a directory that already exists is brought back to
// owner-only too. This applies to the last directory of the path, not to its parents.
void make_private_dir(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Empty values are left out rather than stored as "", so downloading_records keeps what it derived
// from the path for them. The flag starts as true, hence adding a known key again makes it pending
// once more.
QJsonObject entry_of(const DownloadFileRecord &record, bool withArchive)
{
    QJsonObject entry;
    const auto put = [&entry](const char *key, const QString &value) {
        if (!value.isEmpty())
            entry.insert(QLatin1String(key), value);
    };
    put("file_name", record.get_file_name());
    put("file_size", record.get_file_size());
    put("file_url", record.get_file_url());
    if (withArchive)
        put("archive_path", record.get_archive_path());
    put("sha256", record.get_sha256());
    entry.insert(QStringLiteral("is_downloading"), true);
    return entry;
}

// Accepts the flag as a boolean, a number or text: true, 1 and "True" read as downloading. 0,
// "yes", null, a missing flag and an entry that is no object all read as finished.
bool reads_downloading(const QJsonValue &entry)
{
    const QJsonValue flag = entry.toObject().value(QLatin1String("is_downloading"));
    if (flag.isBool())
        return flag.toBool();
    if (flag.isDouble())
        return flag.toDouble() != 0.0;
    if (flag.isString()) {
        const QString text = flag.toString().toLower();
        return text == QLatin1String("1") || text == QLatin1String("true");
    }
    return false;
}

// The present flag tells an absent member from an empty one. A member of another type, such as a
// file_size stored as the number 1200, is present but reads as empty text.
QString text_member(const QJsonObject &entry, const char *key, bool *present)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    *present = entry.contains(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}
}

QString WZDownload_log::download_dir()
{
    return QDir::homePath() + QStringLiteral("/.") + Http_singleton::product_label() + QStringLiteral("/WZDOWNLOAD");
}

QString WZDownload_log::download_log_path()
{
    return download_dir() + QStringLiteral("/.download_log.json");
}

QJsonDocument WZDownload_log::read_download_log()
{
    make_private_dir(download_dir());
    QFile file(download_log_path());
    if (!file.exists())
        return QJsonDocument(QJsonObject());
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(QStringLiteral("WZDownload_log:: Couldn't open file for read: ") + file.fileName());
        return QJsonDocument(QJsonObject());
    }
    QJsonParseError error;
    QJsonObject journal;
    if (!parse_journal(file.readAll(), &journal, &error)) {
        logLine(QStringLiteral("WZDownload_log:: JSON parse error: ") + error.errorString() + QStringLiteral(" @offset ")
                + QString::number(error.offset));
        file.close();
        // Kept aside for a look, since the next write replaces the journal.
        const QString bad = download_log_path() + QStringLiteral(".bad");
        // QFile::copy does not overwrite, so the older copy has to go first; only the latest
        // unreadable journal is kept.
        QFile::remove(bad);
        QFile::copy(download_log_path(), bad);
        return QJsonDocument(QJsonObject());
    }
    return QJsonDocument(journal);
}

// The error pointer must not be null, as it is read unconditionally. Valid JSON that is not an
// object, such as [1,2], is refused as well, with the error still at NoError.
bool WZDownload_log::parse_journal(const QByteArray &bytes, QJsonObject *journal, QJsonParseError *error)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes, error);
    if (error->error != QJsonParseError::NoError || !document.isObject()) {
        *journal = QJsonObject();
        return false;
    }
    *journal = document.object();
    return true;
}

void WZDownload_log::write_download_log(const QJsonDocument &document)
{
    make_private_dir(download_dir());
    // QSaveFile writes a temporary file and renames it over the journal in commit(), so an
    // interruption midway leaves the previous journal whole. It remembers a failed write() and
    // then fails the commit, which is why the result of write() is not tested.
    QSaveFile file(download_log_path());
    if (!file.open(QIODevice::WriteOnly)) {
        logLine(QStringLiteral("WZDownload_log:: Couldn't open file for write: ") + file.fileName());
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(document.toJson(QJsonDocument::Compact));
    if (!file.commit())
        logLine(QStringLiteral("WZDownload_log:: Failed to commit save file: ") + file.fileName());
}

void WZDownload_log::clear_download_log()
{
    logText("[INFO] WZDownload_log :: clear download log ");
    JournalLock lock;
    write_download_log(QJsonDocument(QJsonObject()));
}

// Keys come out sorted, the order of QJsonObject. Each key has exactly one of the two states, so
// the lists for true and false together cover the whole journal.
QStringList WZDownload_log::keys_with_state(const QJsonObject &journal, bool downloading)
{
    QStringList keys;
    for (auto it = journal.constBegin(); it != journal.constEnd(); ++it) {
        if (reads_downloading(it.value()) == downloading)
            keys.append(it.key());
    }
    return keys;
}

QList<DownloadFileRecord> WZDownload_log::get_downloading_files()
{
    JournalLock lock;
    return downloading_records(read_download_log().object());
}

QList<DownloadFileRecord> WZDownload_log::downloading_records(const QJsonObject &journal)
{
    QList<DownloadFileRecord> records;
    for (const QString &key : keys_with_state(journal, true)) {
        logLine(QStringLiteral("WZDownload_log::jsonObject :: key  ") + key);
        const QJsonObject entry = journal.value(key).toObject();
        // The path supplies the starting values; members present in the entry then overwrite them
        // one by one.
        DownloadFileRecord record = DownloadFileRecord::from_path(key);
        record.set_register_path(key);
        bool present = false;
        QString value = text_member(entry, "file_name", &present);
        if (present)
            record.set_file_name(value);
        value = text_member(entry, "file_size", &present);
        if (present)
            record.set_file_size(value);
        value = text_member(entry, "file_url", &present);
        if (present)
            record.set_file_url(value);
        value = text_member(entry, "archive_path", &present);
        if (present)
            record.set_archive_path(value);
        // Set even when the member is absent, so a missing checksum ends as empty text whatever
        // the path gave.
        record.set_sha256(text_member(entry, "sha256", &present));
        records.append(record);
    }
    return records;
}

void WZDownload_log::clear_finished()
{
    JournalLock lock;
    QJsonObject journal = read_download_log().object();
    // The keys are collected before anything is removed, because removing during the iteration
    // would invalidate its iterators. With 5 entries of which 2 are finished, the log reads
    // removed 2, kept 3.
    const QStringList finished = keys_with_state(journal, false);
    for (const QString &key : finished)
        journal.remove(key);
    logLine(QStringLiteral("[INFO] WZDownload_log :: clear finished :: removed %1 entries, kept %2")
                .arg(finished.size())
                .arg(journal.size()));
    write_download_log(QJsonDocument(journal));
}

QStringList WZDownload_log::get_downloading_keys()
{
    JournalLock lock;
    return keys_with_state(read_download_log().object(), true);
}

QStringList WZDownload_log::get_finished_keys()
{
    JournalLock lock;
    return keys_with_state(read_download_log().object(), false);
}

void WZDownload_log::add_file(const QString &file_name, const QString &file_size, const QString &file_url,
                              const QString &key)
{
    JournalLock lock;
    QJsonObject journal = read_download_log().object();
    DownloadFileRecord record;
    record.set_file_name(file_name);
    record.set_file_size(file_size);
    record.set_file_url(file_url);
    // Replaces the whole entry when the key is already there, so an archive_path it held is
    // dropped.
    journal.insert(key, entry_of(record, false));
    write_download_log(QJsonDocument(journal));
}

void WZDownload_log::add_files(const QList<DownloadFileRecord> &records)
{
    logLine(QStringLiteral("[INFO] WZDownload_log:: file list count ") + QString::number(records.size()));
    JournalLock lock;
    QJsonObject journal = read_download_log().object();
    // When two records share a path the later one wins. The journal is written once, after the
    // whole list.
    for (const DownloadFileRecord &record : records) {
        if (record.get_register_path().isEmpty()) {
            logText("[WARN] WZDownload_log:: empty register_path, skipping");
            continue;
        }
        journal.insert(record.get_register_path(), entry_of(record, true));
    }
    write_download_log(QJsonDocument(journal));
}

void WZDownload_log::delete_files(const QList<DownloadFileRecord> &records)
{
    if (records.isEmpty())
        return;
    JournalLock lock;
    QJsonObject journal = read_download_log().object();
    // Counts real removals only: of three records, one with an empty path, one unknown and one
    // found, the log says 1/3. A path listed twice is removed the first time and reported as not
    // found the second.
    int removed = 0;
    for (const DownloadFileRecord &record : records) {
        const QString key = record.get_register_path();
        if (key.isEmpty()) {
            logText("[WARN] WZDownload_log:: empty register_path, skipping");
        } else if (!journal.contains(key)) {
            logLine(QStringLiteral("[INFO] WZDownload_log:: key not found, nothing to delete: ") + key);
        } else {
            journal.remove(key);
            ++removed;
        }
    }
    logLine(QStringLiteral("[INFO] WZDownload_log:: deleted %1/%2 entries").arg(removed).arg(records.size()));
    write_download_log(QJsonDocument(journal));
}

void WZDownload_log::set_video_downloading(const QString &key, bool downloading)
{
    logLine(QStringLiteral("[INFO] WZDownload_log :: set video downloading ") + key + QStringLiteral(" // ")
            + (downloading ? QStringLiteral("1") : QStringLiteral("0")));
    JournalLock lock;
    QJsonObject journal = read_download_log().object();
    // An unknown key is not created, so a late state change cannot bring back an entry that was
    // deleted.
    if (!journal.contains(key))
        return;
    // value() returns a copy, which must be inserted again to take effect; the other members of
    // the entry are kept.
    QJsonObject entry = journal.value(key).toObject();
    entry.insert(QStringLiteral("is_downloading"), downloading);
    journal.insert(key, entry);
    write_download_log(QJsonDocument(journal));
}
