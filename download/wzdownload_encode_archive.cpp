// The descriptor file and the zip archive around an exported video.
#include "wzdownload_encode_data.h"

#include "logger.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

// Writes the decoded descriptor to a new file. If writing fails after the file was opened, the
// partial file is removed, so it can neither be archived nor block another attempt, which also
// insists on a new file.
ArchiveOutcome WZDownload_encode_data::write_descriptor()
{
    logText("[INFO] Raw data downloader :: descriptor");
    emit generic_message(QStringLiteral("Création du descripteur [") + descriptor_file_name + QLatin1Char(']'));
    // fromBase64() skips characters outside the alphabet, so bad input does not fail as such; an
    // empty result is what counts as not decoded.
    const QString text = QString::fromUtf8(QByteArray::fromBase64(descriptor_file_content64.toLatin1()));
    if (text.isEmpty()) {
        logText("[ERROR] Raw data downloader :: descriptor :: failed to decode data");
        return ArchiveOutcome::DescriptorNotDecoded;
    }
    // A new file only: a file of the page's choice is never appended to, then zipped and deleted.
    QFile file(descriptor_file_name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        logText("[ERROR] Raw data downloader :: descriptor :: failed to open file");
        return ArchiveOutcome::DescriptorNotOpened;
    }
    // Sizes are compared in bytes of UTF-8, not characters: "é" plus the newline is 3 bytes.
    const QByteArray bytes = text.toUtf8() + '\n';
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    // Buffered data may only reach the disk in close(), so the error state is read after it.
    if (!ok || file.error() != QFileDevice::NoError) {
        logText("[ERROR] Raw data downloader :: descriptor :: failed to open file");
        file.remove();
        return ArchiveOutcome::DescriptorNotOpened;
    }
    return ArchiveOutcome::Done;
}

namespace {
bool add_entry(zip_t *archive, const QString &path)
{
    const QByteArray source_path = path.toUtf8();
    // 0 and -1 take the whole file. libzip reads it in zip_close() and not here, so the file has
    // to stay in place until then.
    zip_source_t *source = zip_source_file(archive, source_path.constData(), 0, -1);
    if (!source) {
        logLine(QStringLiteral("[ERROR] Raw data downloader :: archive :: Failed to add file to zip : ") + path);
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    // The entry has the bare file name, without folders. Once added, the source belongs to the
    // archive; only after a failure is it freed here.
    if (zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        logLine(QStringLiteral("[ERROR] Raw data downloader :: archive :: Failed to add file to zip : ") + name);
        return false;
    }
    return true;
}
}

ArchiveOutcome WZDownload_encode_data::create_archive()
{
    logLine(QStringLiteral("[INFO] Raw data downloader :: archive data :: ") + archive_file_name);
    logLine(QStringLiteral("[INFO] Raw data downloader :: archive data :: descriptor :: ") + descriptor_file_name);
    logLine(QStringLiteral("[INFO] Raw data downloader :: archive data :: video      :: ") + register_filepath);
    emit generic_message(QStringLiteral("Archivage des fichiers en cours ... [") + archive_file_name + QLatin1Char(']'));
    if (descriptor_file_name.isEmpty() || !QFileInfo(descriptor_file_name).isFile()) {
        logText("[ERROR] Raw data downloader :: archive :: descriptor file missing");
        return ArchiveOutcome::DescriptorMissing;
    }
    if (!QFileInfo(register_filepath).isFile()) {
        logText("[ERROR] Raw data downloader :: archive :: video file missing");
        return ArchiveOutcome::VideoMissing;
    }
    const QByteArray archive_path = archive_file_name.toUtf8();
    int zip_error = 0;
    // ZIP_EXCL refuses a file that is already there, even one that appeared after the test in
    // run().
    zip_t *archive = zip_open(archive_path.constData(), ZIP_CREATE | ZIP_EXCL, &zip_error);
    if (!archive) {
        logText("[ERROR] Raw data downloader :: archive :: Failed to create archive");
        return ArchiveOutcome::ArchiveNotCreated;
    }
    // The order fixes the indexes: descriptor 0, video 1, which the check below relies on.
    if (!add_entry(archive, descriptor_file_name)) {
        zip_discard(archive);
        return ArchiveOutcome::DescriptorNotArchived;
    }
    if (!add_entry(archive, register_filepath)) {
        zip_discard(archive);
        return ArchiveOutcome::VideoNotArchived;
    }
    // The archive is written here. A failed close leaves the handle open, so it still has to be
    // discarded.
    if (zip_close(archive) < 0) {
        logText("[ERROR] Raw data downloader :: archive :: Failed to create archive");
        zip_discard(archive);
        return ArchiveOutcome::ArchiveNotCreated;
    }

    zip_t *check = zip_open(archive_path.constData(), ZIP_RDONLY, &zip_error);
    if (!check) {
        logLine(QStringLiteral("[ERROR] Raw data downloader :: archive :: Failed to open archive : ") + archive_file_name);
        return ArchiveOutcome::ArchiveNotOpened;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Index 1 is the second entry, so finding it shows that both were stored.
    const bool readable = zip_stat_index(check, 1, 0, &stat) == 0;
    zip_discard(check);
    if (!readable) {
        logLine(QStringLiteral("[ERROR] Raw data downloader :: archive :: Failed to read archive : ") + archive_file_name);
        return ArchiveOutcome::ArchiveNotVerified;
    }
    // The originals go only after the archive has been reopened and checked; the earlier returns
    // leave them in place. A file that cannot be removed is logged and the result stays Done.
    for (const QString &path : {descriptor_file_name, register_filepath}) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (!QFile::remove(absolute))
            logLine(QStringLiteral("[WARN] Raw data downloader :: archive :: Failed to remove file ") + absolute);
    }
    return ArchiveOutcome::Done;
}
