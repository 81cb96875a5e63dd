/*
 * Checks a recording day against its encrypted journal on a worker thread and reports each stage
 * by signal. The files are counted first, then the journal is decrypted, and the two numbers are
 * compared. Only when they agree are the files hashed, one by one; when they differ, the missing
 * and added files are logged instead. A verdict flag starts true and is only ever lowered, and the
 * stop flag is never cleared, so one object serves one check. Each way through the check ends with
 * a single end_check.
 */
#include "integritycheck.h"

#include "encrypt.h"
#include "logger.h"
#include "recordinglayout.h"
#include "sha256digest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSet>


namespace {

const QString kLog = QStringLiteral("Integrity check :: ");

void info(const QString &text)
{
    logLine(QStringLiteral("[INFO] ") + kLog + text);
}

void error(const QString &text)
{
    logLine(QStringLiteral("[ERROR] ") + kLog + text);
}

// A relative path that stays inside its folder.
bool safe_relative(const QString &path)
{
    // Backslashes are refused, so a name such as "..\x" cannot pass as one harmless part.
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.contains(QLatin1Char('\\')))
        return false;
    // Parts are compared whole: "a/../b" is refused, while "a..b/c" is accepted.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return !parts.isEmpty() && !parts.contains(QStringLiteral("..")) && !parts.contains(QStringLiteral("."));
}

} // namespace

IntegrityCheck::IntegrityCheck(QString day) : QThread(nullptr), day_folder(std::move(day)) {}

bool IntegrityCheck::is_ignored_file(const QFileInfo &file)
{
    // The journal cannot hold its own hash, and the index and cache names here are left out of the
    // count with it. count_files and list_files must apply the same rule, or the logged
    // differences would not explain the two numbers.
    const QString name = file.fileName();
    return name == QLatin1String("index.wznfo") || name == QLatin1String("hash.json")
           || name == QLatin1String("wzvideoindex.json") || name.startsWith(QLatin1String("wzindex_cache"))
           || name.startsWith(QLatin1Char('.')) || file.isHidden();
}

bool IntegrityCheck::is_ignored_dir(const QFileInfo &dir)
{
    return dir.fileName().startsWith(QLatin1Char('.')) || dir.isHidden();
}

void IntegrityCheck::run()
{
    info(QStringLiteral("start"));
    check_integrity();
}

void IntegrityCheck::user_stop()
{
    info(QStringLiteral("stopped by user"));
    // Only raises the flag, which the running check polls. It is atomic because this is called
    // from another thread than the one in run().
    stop_request = true;
}

int IntegrityCheck::count_files(const QString &folder) const
{
    // After a stop the sum is only partial, so the caller must look at stop_request before using
    // it.
    if (stop_request)
        return 0;
    const QDir dir(folder);
    int n = 0;
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase)) {
        if (!is_ignored_file(file))
            ++n;
    }
    // Linked folders are not followed: a link back up would never end.
    for (const QFileInfo &sub : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                  QDir::Name | QDir::IgnoreCase)) {
        if (!is_ignored_dir(sub))
            n += count_files(sub.absoluteFilePath());
    }
    return n;
}

// Walks the folders with the same filters as count_files, so that without a stop or a change on
// disk both see the same files.
QStringList IntegrityCheck::list_files(const QString &folder) const
{
    if (stop_request)
        return {};
    const QDir dir(folder);
    QStringList files;
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase)) {
        if (!is_ignored_file(file))
            files.append(file.absoluteFilePath());
    }
    for (const QFileInfo &sub : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                  QDir::Name | QDir::IgnoreCase)) {
        if (!is_ignored_dir(sub))
            files += list_files(sub.absoluteFilePath());
    }
    return files;
}

QJsonArray IntegrityCheck::get_json_array(const QString &path) const
{
    // A missing journal and an unreadable one both give an empty array; only the second is logged
    // here, and check_integrity reports the empty array in either case.
    if (!QFileInfo::exists(path))
        return {};
    const QByteArray plain = Encrypt().decryptFile(QFile::encodeName(path).constData());
    if (plain.isEmpty()) {
        error(QStringLiteral("get json array :: faild to openfile READ :: ") + path);
        return {};
    }
    return journal_entries(plain);
}

QJsonArray IntegrityCheck::journal_entries(const QByteArray &plain)
{
    // Text that does not parse gives a null document, whose array is empty as well.
    return QJsonDocument::fromJson(plain).array();
}

bool IntegrityCheck::under_day(const QString &path) const
{
    const QString day = QDir::cleanPath(QDir(day_folder).absolutePath());
    // An absolute path is kept and a relative one is taken from the day folder. Cleaning comes
    // before the comparison, so "<day>/../x" is seen as lying beside the day and is refused.
    const QString file = QDir::cleanPath(QDir(day_folder).absoluteFilePath(path));
    // Below the day as written, and a link inside it does not lead out of it.
    return file != day && RecordingLayout::is_under_text(file, day) && RecordingLayout::is_inside(file, day);
}

QString IntegrityCheck::entry_file(const QJsonObject &entry) const
{
    const QString absolute = entry.value(QStringLiteral("absolutepath")).toString();
    // The journalled absolute path wins only when it is a file of this very day. In a day copied
    // elsewhere it still points at the first place, and the relative path below finds the copy.
    if (QDir::isAbsolutePath(absolute) && under_day(absolute) && QFileInfo(absolute).isFile())
        return QDir::cleanPath(absolute);
    const QString relative = entry.value(QStringLiteral("path")).toString();
    if (safe_relative(relative)) {
        const QString file = QDir::cleanPath(QDir(day_folder).absoluteFilePath(relative));
        if (under_day(file) && QFileInfo(file).isFile())
            return file;
    }
    return QString();
}

void IntegrityCheck::log_file_differences(const QJsonArray &entries, const QStringList &files) const
{
    // Both sets hold cleaned paths, so they can be compared as text. Two entries for one file
    // become one here: the counts may then differ without any file being logged as missing or
    // added.
    QSet<QString> journalled;
    for (const QJsonValue &value : entries) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        QString file = entry_file(entry);
        if (file.isEmpty()) {
            const QString relative = entry.value(QStringLiteral("path")).toString();
            // A file that is gone has no entry_file, so the path it should have is used, and the
            // log can name it as missing.
            file = safe_relative(relative) ? QDir::cleanPath(QDir(day_folder).absoluteFilePath(relative))
                                           : entry.value(QStringLiteral("absolutepath")).toString();
        }
        journalled.insert(file);
    }
    QSet<QString> on_disk;
    for (const QString &file : files)
        on_disk.insert(QDir::cleanPath(file));
    for (const QString &file : std::as_const(journalled)) {
        if (!on_disk.contains(file))
            error(QStringLiteral("invalid integrity :: file missing :: ") + file);
    }
    for (const QString &file : std::as_const(on_disk)) {
        if (!journalled.contains(file))
            error(QStringLiteral("invalid integrity :: file added :: ") + file);
    }
}

QString IntegrityCheck::file_sha256(const QString &path, bool *opened) const
{
    // The stop flag goes along, so a long file can be given up midway.
    return QString::fromLatin1(Sha256Digest::of_file(path, opened, &stop_request));
}

bool IntegrityCheck::verify_entry(const QJsonValue &value, int index)
{
    // A value that is no object gives an empty one here and fails below as naming no file.
    const QJsonObject entry = value.toObject();
    const QString file = entry.value(QStringLiteral("file")).toString();
    const QString absolute = entry.value(QStringLiteral("absolutepath")).toString();
    const QString relative = entry.value(QStringLiteral("path")).toString();
    const QString sha256 = entry.value(QStringLiteral("sha256")).toString();

    // The name to show is the "file" field, else the file name of "path" or "absolutepath", else
    // the place in the journal counted from one: index 2 shows as entry 3.
    QString shown = file;
    if (shown.isEmpty())
        shown = QFileInfo(relative.isEmpty() ? absolute : relative).fileName();
    if (shown.isEmpty())
        shown = QStringLiteral("entrée %1 du journal").arg(index + 1);

    // Lowers the verdict and closes the begin_check_file sent below; the false it returns ends the
    // loop in check_integrity.
    auto fail = [&] {
        integrity = false;
        emit end_check_file(shown, false);
        return false;
    };

    emit begin_check_file(shown);
    if (absolute.isEmpty() && relative.isEmpty()) {
        error(QStringLiteral("check integrity :: entry names no file :: ") + shown);
        return fail();
    }
    // Only a warning: the entry may still be verified through its relative path.
    if (!absolute.isEmpty() && QFileInfo::exists(absolute) && !under_day(absolute))
        logLine(QStringLiteral("[WARN] ") + kLog + QStringLiteral("check integrity :: absolutepath outside the day, "
                                                                  "not verified there :: ")
                + absolute);

    const QString target = entry_file(entry);
    if (target.isEmpty()) {
        error(QStringLiteral("check integrity :: couldn't find file :: ") + shown);
        return fail();
    }
    // True when the file was found through "path" and not through "absolutepath".
    if (QDir::cleanPath(absolute) != target)
        info(QStringLiteral("check integrity :: path file :: ") + target + QStringLiteral(" exist"));

    if (sha256.isEmpty()) {
        // The entry fails either way; opening the file only decides which reason is logged.
        bool opened = false;
        QFile probe(target);
        opened = probe.open(QIODevice::ReadOnly);
        if (!opened) {
            error(QStringLiteral("check integrity :: failed to open file :: ") + target);
            return fail();
        }
        error(QStringLiteral("check integrity :: no hash log for file ") + target);
        return fail();
    }

    bool opened = false;
    const QString computed = file_sha256(target, &opened);
    if (!opened) {
        error(QStringLiteral("check integrity :: failed to open file :: ") + target);
        return fail();
    }
    // Must come before the comparison: a digest cut short by a stop is no mismatch. The file then
    // gets no end_check_file, but the verdict is lowered.
    if (stop_request) {
        integrity = false;
        return false;
    }
    // The comparison is exact, so the journal must hold lower-case digits. A file that opened but
    // could not be read to its end gives an empty digest and fails here too.
    if (computed != sha256) {
        error(QStringLiteral("check integrity :: failed ") + sha256 + QStringLiteral(" != ") + computed);
        return fail();
    }
    emit end_check_file(shown, true);
    return true;
}

void IntegrityCheck::check_integrity()
{
    info(QStringLiteral("check integrity in directory ") + day_folder);
    const int n = count_files(day_folder);
    // The count is partial after a stop and must not be compared with the journal.
    if (stop_request) {
        info(QStringLiteral("stopped by user during file count"));
        integrity = false;
        emit end_check(false);
        return;
    }
    info(QStringLiteral("files count in root directory ") + day_folder + QStringLiteral(" : ") + QString::number(n));

    const QString journal = day_folder + QStringLiteral("/hash.json");
    const QJsonArray entries = get_json_array(journal);
    // Lowers the verdict but goes on, so listeners still get the counts. An empty day with an
    // empty journal has equal counts and still ends unconfirmed.
    if (entries.isEmpty()) {
        error(QStringLiteral("check integrity :: array empty :: ") + journal);
        integrity = false;
        emit hash_file_found(false);
    } else {
        emit hash_file_found(true);
    }
    emit file_count(int(entries.size()));
    emit start_check();

    if (n == entries.size()) {
        emit file_count_check(true);
    } else {
        error(QStringLiteral("check integrity :: size not valid :: ") + QString::number(entries.size())
              + QStringLiteral("(size) != ") + QString::number(n) + QStringLiteral("(count)"));
        integrity = false;
        const QStringList files = list_files(day_folder);
        // The list is incomplete after a stop, and files not reached would be logged as missing.
        if (stop_request) {
            info(QStringLiteral("stopped by user during file listing"));
            emit file_count_check(false);
            emit end_check(false);
            return;
        }
        log_file_differences(entries, files);
        emit file_count_check(false);
    }

    // Hashing is the slow part and is skipped once the verdict is lost.
    if (integrity) {
        for (int i = 0; i < entries.size(); ++i) {
            if (stop_request) {
                integrity = false;
                break;
            }
            // The first failure settles the verdict, so later entries are not read and get no
            // signals.
            if (!verify_entry(entries.at(i), i))
                break;
        }
    }

    if (integrity) {
        info(QStringLiteral("INTEGRITY OK"));
        emit end_check(true);
        return;
    }
    // A stop during the hashing ends here as well, since it lowered the verdict.
    error(QStringLiteral("INTEGRITY NOT CONFIRMED"));
    emit end_check(false);
}
