/*
 * Checks, unpacks, names and verifies one archive in a fixed order driven by startExtraction().
 * extract() streams the entries through an ArchiveEntryFilter into numbered staging files and
 * records them as Staged items; name() moves these to their targets; checkDigests() reads the
 * targets back and compares them with the digests taken while streaming. A step runs only if the
 * one before it succeeded, and the lists of named files and created folders let a failure be
 * undone. m_refused separates a bad archive from a local disk problem.
 */
#include "archiveextractor.h"

#include "archiveentryfilter.h"
#include "logger.h"
#include "sha256digest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QSettings>
#include <QStorageInfo>
#include <QThread>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {
const char *kSkippedType = "[WARN] ArchiveExtractor :: entree ignoree (type non regulier) :: ";
const char *kSkippedOutside = "[WARN] ArchiveExtractor :: entree hors du dossier de destination, ignoree :: ";
const char *kInterrupted = "Lecture de l'archive interrompue avant la fin.";

// One hook for the whole process, shared by every extractor and read without a lock, which is why
// it must be set before an extraction starts.
ArchiveExtractor::StageHook &stage_hook()
{
    static ArchiveExtractor::StageHook hook;
    return hook;
}

void reach(ArchiveExtractor::Stage stage, int index)
{
    const ArchiveExtractor::StageHook &hook = stage_hook();
    if (hook)
        hook(stage, index);
}

// libarchive returns null when it has no message; the empty string lets a caller put its own text
// instead.
QString text_of(struct archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QString();
}

// The path must lie below root, since root.size() + 1 characters are cut off unseen. With root /d,
// the path /d/a/.b/c gives a, .b and c, so it is hidden; a dot in the root's own folders does not
// count.
bool hidden_below(const QString &root, const QString &path)
{
    for (const QString &part : path.mid(root.size() + 1).split(QLatin1Char('/'))) {
        if (part.startsWith(QLatin1Char('.')))
            return true;
    }
    return false;
}

// Owns both libarchive handles, so that every return from extract() closes and frees them.
struct Reader
{
    struct archive *in = ArchiveEntryFilter::new_reader();
    struct archive *out = archive_write_disk_new();
    ~Reader()
    {
        archive_read_close(in);
        archive_read_free(in);
        archive_write_close(out);
        archive_write_free(out);
    }
};

// The holes of a sparse entry count as zeros in its digest.
void add_zeros(Sha256Digest &sha, qint64 count)
{
    static const char zeros[65536] = {};
    // A zero or negative count adds nothing, and extract() relies on that for its last call. A
    // count of 70000 is fed as 65536 and then 4464 bytes.
    while (count > 0) {
        const qint64 n = std::min<qint64>(count, qint64(sizeof zeros));
        sha.add(zeros, n);
        count -= n;
    }
}

// False when the data could not reach the disk; a file system that cannot
// flush at all is not an error.
bool sync_path(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    // The result is worked out before close(), which may change errno. Only EIO, ENOSPC and EDQUOT
    // count as lost data; an EINVAL from a file system without flushing passes.
    const bool synced = (directory ? ::fsync(fd) : ::fdatasync(fd)) == 0 || (errno != EIO && errno != ENOSPC && errno != EDQUOT);
    ::close(fd);
    return synced;
}

// Never follows a link that stands where the folder should be.
void remove_folder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        QFile::remove(path);
    else if (info.isDir())
        QDir(path).removeRecursively();
}

// Creates the folders from the root down to folder, noting those it made.
bool make_folders(const QString &root, const QString &folder, QStringList *created)
{
    QString path = root;
    // When folder is the root itself, the remainder is empty and SkipEmptyParts leaves nothing to
    // create.
    for (const QString &part : folder.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (QFileInfo(path).isDir())
            continue;
        if (!QDir().mkdir(path))
            return false;
        // Parents are listed before their children; the undo in startExtraction() walks the list
        // backwards and depends on this order.
        created->append(path);
    }
    return true;
}
}

ArchiveExtractor::ArchiveExtractor(const QString &archivePath, const QString &destination, QObject *parent)
    : QObject(parent), m_archivePath(archivePath), m_destination(destination), m_maxBytes(default_max_bytes())
{
}

void ArchiveExtractor::set_stage_hook(StageHook hook)
{
    stage_hook() = std::move(hook);
}

qint64 ArchiveExtractor::default_max_bytes()
{
    QSettings settings(QStringLiteral("downloadmanager"), QStringLiteral("downloadmanager"));
    // Without the setting the ceiling is 64 GiB. It is read once per extractor, in the
    // constructor, and setMaxBytes() replaces it.
    return settings.value(QStringLiteral("downloadmanager/extractMaxBytes"), 64LL * 1024 * 1024 * 1024).toLongLong();
}

QString ArchiveExtractor::staging_folder(const QString &destination, const QString &archivePath)
{
    // The folder lies inside the destination so that rename() can normally move the files without
    // crossing file systems. For /data/x and /tmp/a.tar it is /data/x/.a.tar.unpacking.
    // startExtraction() and extract() each work it out, so it must depend on the arguments alone.
    return QDir::cleanPath(QFileInfo(destination).absoluteFilePath()) + QStringLiteral("/.")
           + QFileInfo(archivePath).fileName() + QStringLiteral(".unpacking");
}

void ArchiveExtractor::fail(const QString &text)
{
    m_errorString = text;
    logLine(QStringLiteral("[ERROR] ArchiveExtractor :: ") + text);
}

void ArchiveExtractor::startExtraction()
{
    m_errorString.clear();
    m_damaged = false;
    m_complete = false;
    m_refused = false;
    reach(Stage::Begin, 0);
    // The digest is checked before the staging folder is touched. A mismatch leaves m_refused
    // false and returns early, so the archive stays where it is.
    if (!m_expectedSha.isEmpty()) {
        const bool intact = checkArchive();
        emit archiveChecked(intact);
        if (!intact) {
            emit extractionFinished(false);
            return;
        }
        reach(Stage::Checked, 0);
    }
    // What an extraction that was cut left behind goes first.
    const QString staging = staging_folder(m_destination, m_archivePath);
    remove_folder(staging);

    QList<Staged> staged;
    QStringList named;
    QStringList created;
    // The && keeps name() from running until extract() has staged every accepted entry; no target
    // appears or is replaced before that.
    bool done = extract(&staged) && name(staged, &named, &created);
    if (done && m_hashFiles)
        done = checkDigests(staged);
    // Done on success and on failure alike. After a full name() the staged files have moved out,
    // and after a failure this clears those that have not.
    remove_folder(staging);
    if (!done) {
        for (const QString &path : std::as_const(named))
            QFile::remove(path);
        // Backwards, so children go before their parents. rmdir() removes only empty folders, so
        // one that has received other files meanwhile stays.
        for (auto it = created.crbegin(); it != created.crend(); ++it)
            QDir().rmdir(*it);
        // Only an archive refused for its content is deleted. After a full disk or a failed rename
        // it stays, so the extraction can be run again.
        if (m_refused && m_removeArchive) {
            if (QFile::remove(m_archivePath))
                logLine(QStringLiteral("[INFO] ArchiveExtractor :: archive refusee, supprimee :: ") + m_archivePath);
            else
                logLine(QStringLiteral("[WARN] ArchiveExtractor :: archive refusee, suppression impossible :: ")
                        + m_archivePath);
        }
        emit extractionFinished(false);
        return;
    }
    // Set before the archive is removed: filesComplete() stays true even if
    // extractionFinished(false) then reports that the removal failed.
    m_complete = true;
    const bool result = m_removeArchive ? removeTheArchive() : true;
    reach(Stage::Removed, 0);
    emit extractionFinished(result);
}

bool ArchiveExtractor::checkArchive()
{
    // Plain string comparison works because setExpectedSha256() has already trimmed and
    // lower-cased the expected value.
    if (QString::fromLatin1(Sha256Digest::of_file(m_archivePath)) == m_expectedSha)
        return true;
    m_damaged = true;
    fail(QStringLiteral("Archive endommagée : son empreinte SHA-256 diffère de celle du serveur."));
    return false;
}

bool ArchiveExtractor::extract(QList<Staged> *staged)
{
    Reader r;
    // A second guard behind the filter: the writer itself refuses ".." and symbolic links in a
    // path. No time or owner flag is given, so the archive's timestamps and owners are not
    // restored.
    archive_write_disk_set_options(r.out, ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

    if (archive_read_open_filename(r.in, m_archivePath.toUtf8().constData(), 10240) != ARCHIVE_OK) {
        m_errorString = text_of(r.in);
        // A file that reads but is no archive libarchive knows is refused.
        m_refused = QFile(m_archivePath).open(QIODevice::ReadOnly);
        return false;
    }
    const QString root = QDir::cleanPath(QFileInfo(m_destination).absoluteFilePath());
    const QString staging = staging_folder(m_destination, m_archivePath);
    if (!QDir().mkpath(staging)) {
        fail(QStringLiteral("Dossier d'extraction impossible à créer : ") + staging);
        return false;
    }
    // The staging folder was created just above, so the root exists by now. A negative answer
    // means the volume is unknown, and then m_maxBytes alone is the limit.
    const qint64 available = QStorageInfo(root).bytesAvailable();
    qint64 ceiling = m_maxBytes;
    if (available >= 0)
        ceiling = std::min(ceiling, std::max<qint64>(0, available - m_reserve));
    const auto tooBig = [this, ceiling] {
        m_refused = true;
        fail(QStringLiteral("Extraction arrêtée : l'archive dépasse la taille autorisée (%1 octets).").arg(ceiling));
        return false;
    };
    ArchiveEntryFilter filter(root, staging, ceiling);

    // index counts skipped entries too, so it can run ahead of the number in the staged file's
    // name.
    for (int index = 0;; ++index) {
        struct archive_entry *entry = nullptr;
        const int status = archive_read_next_header(r.in, &entry);
        if (status == ARCHIVE_EOF)
            return true;
        // Even a warning from libarchive ends the extraction here, since the list of entries can
        // no longer be relied on to be whole.
        if (status != ARCHIVE_OK) {
            m_refused = true;
            m_errorString = text_of(r.in);
            if (m_errorString.isEmpty())
                m_errorString = QLatin1String(kInterrupted);
            return false;
        }
        QString target;
        switch (filter.check(entry, &target)) {
        case ArchiveEntryFilter::Verdict::NotRegular:
            logLine(QLatin1String(kSkippedType) + QString::fromUtf8(archive_entry_pathname(entry)));
            continue;
        case ArchiveEntryFilter::Verdict::Outside:
            logLine(QLatin1String(kSkippedOutside) + QString::fromUtf8(archive_entry_pathname(entry)));
            continue;
        case ArchiveEntryFilter::Verdict::TooBig:
            return tooBig();
        case ArchiveEntryFilter::Verdict::Write:
            break;
        }
        const qint64 declared = filter.declared();

        // Staged files are called 0, 1, 2 and so on, so names from the archive play no part in the
        // staging folder and two entries with the same target do not overwrite each other there.
        Staged file{staging + QLatin1Char('/') + QString::number(staged->size()), target, QString()};
        const QByteArray stagedUtf8 = file.staged.toUtf8();
        archive_entry_set_pathname(entry, stagedUtf8.constData());
        if (archive_write_header(r.out, entry) != ARCHIVE_OK) {
            m_errorString = text_of(r.out);
            return false;
        }
        std::unique_ptr<Sha256Digest> sha(m_hashFiles ? new Sha256Digest : nullptr);
        qint64 hashed = 0;
        for (;;) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            // The block belongs to libarchive and is valid only until the next read, so it is
            // hashed and written at once. The offset jumps over the holes of a sparse entry.
            const int read = archive_read_data_block(r.in, &block, &size, &offset);
            if (read == ARCHIVE_EOF)
                break;
            if (read != ARCHIVE_OK) {
                m_refused = true;
                const QString detail = text_of(r.in);
                fail(QLatin1String(kInterrupted) + (detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)));
                return false;
            }
            const qint64 end = offset + qint64(size);
            // Counted before the write, because the declared size can be missing or too small. If
            // 100 bytes were declared and a block ends at 150, another 50 are charged to the
            // ceiling.
            if (!filter.add_block(end))
                return tooBig();
            // hashed is the position up to which the digest is fed. If it is 4096 and the next
            // block starts at 8192, 4096 zeros go in first, just as the file will read back.
            if (sha && offset >= hashed) {
                add_zeros(*sha, offset - hashed);
                sha->add(static_cast<const char *>(block), qint64(size));
                hashed = end;
            } else if (sha) {
                sha.reset(); // blocks out of order: only the digest read back is taken
            }
            if (archive_write_data_block(r.out, block, size, offset) != ARCHIVE_OK) {
                m_errorString = text_of(r.out);
                return false;
            }
            reach(Stage::Data, index);
        }
        // Closes the staged file and gives it its final size. ARCHIVE_WARN is still accepted; the
        // codes below it, ARCHIVE_FAILED and ARCHIVE_FATAL, are errors.
        if (archive_write_finish_entry(r.out) < ARCHIVE_WARN) {
            m_errorString = text_of(r.out);
            return false;
        }
        if (sha) {
            // Covers a hole at the end: with 10000 declared and data up to 8192, 1808 zeros are
            // added. The difference is negative when the data ran past the declared size, and then
            // nothing is added.
            add_zeros(*sha, declared - hashed);
            file.sha256 = QString::fromLatin1(sha->hex());
        }
        staged->append(file);
        reach(Stage::EntryDone, index);
    }
}

bool ArchiveExtractor::name(const QList<Staged> &staged, QStringList *named, QStringList *created)
{
    // The contents are flushed before the first rename. Otherwise a crash could leave a final name
    // on disk whose data never got there.
    if (m_sync) {
        for (const Staged &file : staged) {
            if (!sync_path(file.staged, false)) {
                fail(QStringLiteral("Ecriture sur disque impossible : ") + file.target);
                return false;
            }
        }
    }
    const QString root = QDir::cleanPath(QFileInfo(m_destination).absoluteFilePath());
    QSet<QString> folders;
    for (int i = 0; i < staged.size(); ++i) {
        const Staged &file = staged.at(i);
        const QString folder = QFileInfo(file.target).absolutePath();
        if (!make_folders(root, folder, created)) {
            fail(QStringLiteral("Dossier impossible à créer : ") + folder);
            return false;
        }
        // rename() replaces an existing target in one step, which QFile::rename() refuses to do.
        // If two entries share a target, the later one wins.
        if (::rename(QFile::encodeName(file.staged).constData(), QFile::encodeName(file.target).constData()) != 0) {
            fail(QStringLiteral("Fichier impossible à nommer : %1 (%2)")
                     .arg(file.target, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        // Added only after the rename worked, so the undo removes only files this run has put in
        // place.
        named->append(file.target);
        folders.insert(folder);
        reach(Stage::Named, i);
    }
    if (m_sync) {
        // A rename is a change to the folder, not to the file, so the folders need their own
        // flush. The set keeps it to one per folder.
        for (const QString &folder : std::as_const(folders))
            sync_path(folder, true);
    }
    return true;
}

bool ArchiveExtractor::checkDigests(const QList<Staged> &staged)
{
    const QString root = QDir::cleanPath(QFileInfo(m_destination).absoluteFilePath());
    // Paths are compared in absolute form but reported in the caller's spelling: with destination
    // pkg under /w, the file /w/pkg/a.bin is announced as pkg/a.bin.
    const QString shown = QDir::cleanPath(m_destination);
    // A name written twice holds the later entry.
    QMap<QString, QString> expected;
    for (const Staged &file : staged)
        expected.insert(file.target, file.sha256);
    QList<QPair<QString, QString>> hashes;
    int index = 0;
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it, ++index) {
        const QString &path = it.key();
        // Files with the suffix wztar, in any letter case, and files with a hidden part in their
        // path are neither compared nor announced.
        if (QFileInfo(path).suffix().compare(QLatin1String("wztar"), Qt::CaseInsensitive) == 0
            || hidden_below(root, path))
            continue;
        reach(Stage::Hashing, index);
        const QString actual = QString::fromLatin1(Sha256Digest::of_file(path));
        // An empty expected digest means the blocks came out of order; the file then only has to
        // give a digest when read back. An empty actual digest is a failure in either case.
        if (actual.isEmpty() || (!it.value().isEmpty() && actual != it.value())) {
            fail(QStringLiteral("Fichier extrait altéré : ") + path);
            return false;
        }
        hashes.append({shown + QLatin1Char('/') + path.mid(root.size() + 1), actual});
    }
    // Sent only once the whole list has passed, so no receiver is told of a file that a later
    // mismatch would remove.
    for (const auto &hash : std::as_const(hashes))
        emit fileHashed(hash.first, hash.second);
    return true;
}

bool ArchiveExtractor::removeTheArchive()
{
    if (QFile::remove(m_archivePath))
        return true;
    // Gives another holder of the file half a second to let go. This blocks the calling thread.
    QThread::msleep(500);
    if (QFile::remove(m_archivePath))
        return true;
    const QFileInfo info(m_archivePath);
    // The last resort turns a.tar into .a.tar in the same folder. The result is still false, with
    // the reason in m_errorString, although the extracted files are kept.
    if (QFile::rename(m_archivePath, info.absolutePath() + QStringLiteral("/.") + info.fileName()))
        m_errorString = QStringLiteral("Extraction réussie. Archive non supprimable (verrouillée ?), neutralisée en « .")
                        + info.fileName() + QStringLiteral(" ».");
    else
        m_errorString = QStringLiteral("Extraction réussie, mais suppression de l’archive échouée.");
    return false;
}
