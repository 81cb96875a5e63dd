#include "archiveextractor.h"

#include "logger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>
#include <QThread>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>

namespace {
const char *kSkippedType = "[WARN] ArchiveExtractor :: entree ignoree (type non regulier) :: ";
const char *kSkippedOutside = "[WARN] ArchiveExtractor :: entree hors du dossier de destination, ignoree :: ";

QString text_of(struct archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QString();
}

// No folder between the root and the target is a symbolic link on disk.
bool no_link_on_the_way(const QString &root, const QString &target)
{
    const QStringList parts = target.mid(root.size() + 1).split(QLatin1Char('/'));
    QString path = root;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        if (info.isSymLink())
            return false;
        if (!info.exists())
            return true;
    }
    return true;
}

struct Reader
{
    struct archive *in = archive_read_new();
    struct archive *out = archive_write_disk_new();
    ~Reader()
    {
        archive_read_close(in);
        archive_read_free(in);
        archive_write_close(out);
        archive_write_free(out);
    }
};
}

ArchiveExtractor::ArchiveExtractor(const QString &archivePath, const QString &destination, QObject *parent)
    : QObject(parent), m_archivePath(archivePath), m_destination(destination), m_maxBytes(default_max_bytes())
{
}

qint64 ArchiveExtractor::default_max_bytes()
{
    QSettings settings(QStringLiteral("downloadmanager"), QStringLiteral("downloadmanager"));
    return settings.value(QStringLiteral("downloadmanager/extractMaxBytes"), 64LL * 1024 * 1024 * 1024).toLongLong();
}

void ArchiveExtractor::startExtraction()
{
    m_errorString.clear();
    QStringList written;
    if (!extract(&written)) {
        emit extractionFinished(false);
        return;
    }
    const bool result = m_removeArchive ? removeTheArchive() : true;
    if (m_hashFiles)
        hashWritten(written);
    emit extractionFinished(result);
}

bool ArchiveExtractor::extract(QStringList *written)
{
    Reader r;
    archive_read_support_format_all(r.in);
    archive_read_support_filter_all(r.in);
    archive_write_disk_set_options(r.out, ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

    if (archive_read_open_filename(r.in, m_archivePath.toUtf8().constData(), 10240) != ARCHIVE_OK) {
        m_errorString = text_of(r.in);
        return false;
    }
    const QString root = QDir::cleanPath(QFileInfo(m_destination).absoluteFilePath());
    const qint64 available = QStorageInfo(root).bytesAvailable();
    qint64 ceiling = m_maxBytes;
    if (available >= 0)
        ceiling = std::min(ceiling, std::max<qint64>(0, available - m_reserve));
    qint64 total = 0;

    for (;;) {
        struct archive_entry *entry = nullptr;
        const int status = archive_read_next_header(r.in, &entry);
        if (status == ARCHIVE_EOF)
            return true;
        if (status != ARCHIVE_OK) {
            m_errorString = text_of(r.in);
            if (m_errorString.isEmpty())
                m_errorString = QStringLiteral("Lecture de l'archive interrompue avant la fin.");
            return false;
        }
        const QString name = QString::fromUtf8(archive_entry_pathname(entry));
        // A hard link is reported as a regular file carrying a link target.
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry)) {
            logLine(QLatin1String(kSkippedType) + name);
            continue;
        }
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
        if (!target.startsWith(root + QLatin1Char('/')) || !no_link_on_the_way(root, target)) {
            logLine(QLatin1String(kSkippedOutside) + name);
            continue;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QByteArray targetUtf8 = target.toUtf8();
        archive_entry_set_pathname(entry, targetUtf8.constData());
        if (archive_write_header(r.out, entry) != ARCHIVE_OK) {
            m_errorString = text_of(r.out);
            return false;
        }
        written->append(target);
        qint64 entryEnd = 0;
        for (;;) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            if (archive_read_data_block(r.in, &block, &size, &offset) != ARCHIVE_OK)
                break;
            const qint64 end = offset + qint64(size);
            if (end > entryEnd) {
                total += end - entryEnd;
                entryEnd = end;
            }
            if (total > ceiling) {
                archive_write_finish_entry(r.out);
                QFile::remove(target);
                written->removeLast();
                m_errorString = QStringLiteral("Extraction arrêtée : l'archive dépasse la taille autorisée (%1 octets).")
                                    .arg(ceiling);
                logLine(QStringLiteral("[ERROR] ArchiveExtractor :: ") + m_errorString);
                return false;
            }
            if (archive_write_data_block(r.out, block, size, offset) != ARCHIVE_OK) {
                m_errorString = text_of(r.out);
                archive_write_finish_entry(r.out);
                return false;
            }
        }
        archive_write_finish_entry(r.out);
    }
}

bool ArchiveExtractor::removeTheArchive()
{
    if (QFile::remove(m_archivePath))
        return true;
    QThread::msleep(500);
    if (QFile::remove(m_archivePath))
        return true;
    const QFileInfo info(m_archivePath);
    if (QFile::rename(m_archivePath, info.absolutePath() + QStringLiteral("/.") + info.fileName()))
        m_errorString = QStringLiteral("Extraction réussie. Archive non supprimable (verrouillée ?), neutralisée en « .")
                        + info.fileName() + QStringLiteral(" ».");
    else
        m_errorString = QStringLiteral("Extraction réussie, mais suppression de l’archive échouée.");
    return false;
}

void ArchiveExtractor::hashWritten(const QStringList &written)
{
    const QString root = QDir::cleanPath(QFileInfo(m_destination).absoluteFilePath());
    const QString shown = QDir::cleanPath(m_destination);
    QStringList files = written;
    files.removeDuplicates();
    std::sort(files.begin(), files.end());
    for (const QString &path : files) {
        const QString relative = path.mid(root.size() + 1);
        if (QFileInfo(path).suffix().compare(QLatin1String("wztar"), Qt::CaseInsensitive) == 0)
            continue;
        bool hidden = false;
        for (const QString &part : relative.split(QLatin1Char('/')))
            hidden = hidden || part.startsWith(QLatin1Char('.'));
        if (hidden)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file) || !file.atEnd())
            continue;
        emit fileHashed(shown + QLatin1Char('/') + relative, QString::fromLatin1(hash.result().toHex()));
    }
}
