/*
 * Runs one extraction on a worker thread and ties its steps to the journals. start() builds the
 * thread and the extractor and connects them; hashing and journal writes then happen on the
 * worker, while checked() and finished() are delivered on the unpacker's own thread. The worker
 * ends its own event loop after the extraction, and the result is picked up from there.
 */
#include "archiveunpacker.h"

#include "archiveextractor.h"
#include "jsonparser.h"
#include "logger.h"
#include "wzdownload_log.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

ArchiveUnpacker::ArchiveUnpacker(const DownloadFileRecord &record, QObject *parent)
    : QObject(parent), m_record(record)
{
}

ArchiveUnpacker::~ArchiveUnpacker()
{
    if (!m_thread)
        return;
    // Cut first, so that finished() is not emitted from an object being destroyed.
    disconnect(m_thread, nullptr, this, nullptr);
    // Quits once the extraction has returned, never before.
    m_thread->quit();
    // The extractor lives on that thread and its handlers write to this object, so neither may go
    // before the thread has ended.
    m_thread->wait();
    delete m_extractor;
    delete m_thread;
}

void ArchiveUnpacker::start(bool check)
{
    // The thread pointer is never reset, so an unpacker runs once; a second call does nothing.
    if (m_thread)
        return;
    const QString archive = m_record.get_register_path();
    const QString key = archive;
    m_thread = new QThread;
    m_extractor = new ArchiveExtractor(archive, QFileInfo(archive).absolutePath());
    m_extractor->setRemoveArchive(true);
    // Files from an archive with ".zip" in its name are not hashed.
    m_extractor->setHashFiles(!QFileInfo(archive).fileName().contains(QLatin1String(".zip")));
    if (check)
        m_extractor->setExpectedSha256(m_record.get_sha256());
    m_extractor->moveToThread(m_thread);
    ArchiveExtractor *extractor = m_extractor;

    // On the extracting thread, in this order: the journals are written
    // before the extraction is reported, whatever becomes of this object.
    connect(extractor, &ArchiveExtractor::archiveChecked, extractor, [archive](bool intact) {
        if (!intact)
            QFile::remove(archive);
    }, Qt::DirectConnection);
    connect(extractor, &ArchiveExtractor::fileHashed, extractor, [](const QString &path, const QString &sha256) {
        DownloadFileRecord extracted = DownloadFileRecord::from_path(path);
        extracted.set_sha256(sha256);
        JSONparser().log_file_hash(extracted);
    }, Qt::DirectConnection);
    connect(extractor, &ArchiveExtractor::extractionFinished, extractor, [this, extractor, key](bool success) {
        m_result = success;
        // A damaged archive stays to be fetched again; any other end is final.
        if (!extractor->archiveDamaged())
            WZDownload_log::set_video_downloading(key, false);
        // Called last, so m_result and the journal are written before the thread's finished
        // signal.
        QThread::currentThread()->quit();
    }, Qt::DirectConnection);

    connect(extractor, &ArchiveExtractor::archiveChecked, this, &ArchiveUnpacker::checked);
    connect(m_thread, &QThread::started, extractor, &ArchiveExtractor::startExtraction);
    // Having this object as context queues the handler to its thread.
    connect(m_thread, &QThread::finished, this, [this] {
        m_error = m_extractor->errorString();
        m_damaged = m_extractor->archiveDamaged();
        if (!m_result)
            logLine(QStringLiteral("[ERROR] ArchiveUnpacker :: extraction :: ") + m_record.get_file_name()
                    + QStringLiteral(" :: ") + m_error);
        emit finished(m_result);
    });
    m_thread->start();
}
