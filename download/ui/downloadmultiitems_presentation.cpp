#include "downloadmultiitems_presentation.h"

#include "archiveunpacker.h"
#include "jsonparser.h"
#include "logger.h"
#include "maskquery.h"
#include "wzdownload_log.h"
#include "wzdownload_thread.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

DownloadMultiItems_Presentation::DownloadMultiItems_Presentation(QList<DownloadFileRecord> files,
                                                                 QString archive_path)
    : m_files(std::move(files)), m_archivePath(std::move(archive_path))
{
    setType(QStringLiteral("multi"));
    logText("[INFO] Download MultiItems Presentation :: Construct with manager");
    WZDownload_log::add_files(m_files);
    if (!m_files.isEmpty())
        m_current = m_files.first().get_register_path();
    m_output.setFileName(m_current);
    auto *layout = new QHBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(QStringLiteral("%1 fichiers").arg(m_files.size()));
    layout->addWidget(m_label);
    m_progress = new QProgressBar(this);
    layout->addWidget(m_progress);
}

DownloadMultiItems_Presentation::~DownloadMultiItems_Presentation()
{
    end_thread(true);
    // An archive being unpacked is finished first: its files and its journal
    // entries are never cut half-way.
    for (ArchiveUnpacker *unpacker : std::as_const(m_unpackers)) {
        unpacker->disconnect(this);
        delete unpacker;
    }
}

namespace {
bool is_packed(const DownloadFileRecord &record)
{
    return record.get_register_path().contains(QLatin1String(".wztar"));
}
}

void DownloadMultiItems_Presentation::set_full_datasize(qint64 size)
{
    m_fullDatasize = size;
    if (size > 0)
        m_progress->setMaximum(int(qMin<qint64>(size, INT_MAX)));
}

void DownloadMultiItems_Presentation::start()
{
    if (m_active)
        return;
    m_active = true;
    m_done = false;
    if (m_paused) {
        // The file that the pause cut is fetched again.
        m_paused = false;
        m_index = qMax(-1, m_index - 1);
    } else {
        m_index = -1;
        m_failed.clear();
    }
    fetch_next();
}

void DownloadMultiItems_Presentation::pause()
{
    if (!m_active || !m_fetching)
        return;
    m_checking.clear();
    end_thread(true);
    m_output.close();
    m_fetching = false;
    m_active = false;
    m_paused = true;
    emit statusChanged();
}

void DownloadMultiItems_Presentation::stop()
{
    m_paused = false;
    m_checking.clear();
    end_thread(true);
    m_output.close();
    m_fetching = false;
    m_active = false;
    m_done = true;
    WZDownload_log::delete_files(m_files.mid(qMax(0, m_index)));
    emit statusChanged();
}

void DownloadMultiItems_Presentation::end_thread(bool disconnect)
{
    if (!m_thread)
        return;
    if (disconnect)
        m_thread->disconnect(this);
    m_thread->set_stop();
    m_thread->wait();
    m_writtenSha = m_thread->written_sha256();
    delete m_thread;
    m_thread = nullptr;
}

void DownloadMultiItems_Presentation::fetch_next()
{
    m_writtenSha.clear();
    ++m_index;
    if (m_index >= m_files.size()) {
        m_fetching = false;
        check_all_done();
        return;
    }
    m_fetching = true;
    const DownloadFileRecord record = m_files.at(m_index);
    m_current = record.get_register_path();
    if (is_packed(record) && QFileInfo::exists(m_current)) {
        if (unpacking(m_current)) {
            // Being unpacked since before a pause.
            file_done();
            return;
        }
        if (!record.get_sha256().isEmpty()) {
            // Downloaded before the program stopped: checked, then unpacked again.
            logLine(QStringLiteral("[INFO] Download MultiItems Presentation :: unpack again :: ") + m_current);
            m_checking = m_current;
            unpack(record, true);
            return;
        }
    }
    fetch(record);
}

void DownloadMultiItems_Presentation::fetch(const DownloadFileRecord &record)
{
    logLine(QStringLiteral("[INFO] Download MultiItems Presentation :: fetch :: ") + maskQuery(record.get_file_url()));
    m_thread = new WZDownload_thread(this, record.get_file_url());
    m_thread->set_hash_output(true);
    connect(m_thread, &WZDownload_thread::downloadProgress, this, &DownloadMultiItems_Presentation::downloadProgress);
    connect(m_thread, &WZDownload_thread::download_finished, this, &DownloadMultiItems_Presentation::item_finished);
    connect(m_thread, &WZDownload_thread::download_error, this, &DownloadMultiItems_Presentation::error);
    connect(m_thread, &WZDownload_thread::statusChanged, this, &DownloadMultiItems_Presentation::statusChanged);
    m_thread->start();
}

void DownloadMultiItems_Presentation::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    Q_UNUSED(bytesTotal);
    if (m_fullDatasize <= 0)
        return;
    qint64 done = 0;
    for (int i = 0; i < m_index && i < m_files.size(); ++i)
        done += m_files.at(i).get_file_size().toLongLong();
    m_progress->setValue(int(qMin<qint64>(done + bytesReceived / 1024, m_progress->maximum())));
}

void DownloadMultiItems_Presentation::item_finished(QString file_sha)
{
    end_thread(false);
    m_output.close();
    if (m_index < 0 || m_index >= m_files.size())
        return;
    DownloadFileRecord record = m_files.at(m_index);
    file_sha.remove(QStringLiteral("\r\n"));
    file_sha = file_sha.trimmed();

    // The digest of what the transfer wrote, else of the file on disk.
    QString actual = m_writtenSha;
    QFile file(record.get_register_path());
    if (actual.isEmpty() && file.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (hash.addData(&file))
            actual = QString::fromLatin1(hash.result().toHex());
    }
    const QString expected = record.get_sha256().toLower();
    const bool announced = file_sha.size() == 64;
    if (actual.isEmpty() || (!expected.isEmpty() && actual != expected)
        || (announced && actual != file_sha.toLower())) {
        logLine(QStringLiteral("[ERROR] Download MultiItems Presentation :: digest mismatch :: ") + record.get_file_name());
        QFile::remove(record.get_register_path());
        failed(record.get_register_path(), QStringLiteral("Empreinte SHA-256 différente de celle du serveur"));
        WZDownload_log::set_video_downloading(record.get_register_path(), false);
        file_done();
        return;
    }
    record.set_sha256(actual);
    JSONparser().log_file_hash(record);
    // A packed file is finished once unpacked, by its unpacker.
    if (is_packed(record))
        unpack(record, false);
    else
        WZDownload_log::set_video_downloading(record.get_register_path(), false);
    file_done();
}

void DownloadMultiItems_Presentation::error(QString url, QString code)
{
    logLine(QStringLiteral("[ERROR] Download MultiItems Presentation :: ") + maskQuery(url) + QStringLiteral(" :: ")
            + code);
    end_thread(false);
    m_output.close();
    if (m_index >= 0 && m_index < m_files.size()) {
        failed(m_files.at(m_index).get_register_path(), code);
        WZDownload_log::set_video_downloading(m_files.at(m_index).get_register_path(), false);
    }
    file_done();
}

void DownloadMultiItems_Presentation::failed(const QString &path, const QString &why)
{
    m_failed << path;
    m_label->setText(QStringLiteral("%1 fichiers, %2 en erreur").arg(m_files.size()).arg(m_failed.size()));
    m_label->setToolTip(QFileInfo(path).fileName() + QStringLiteral(" : ") + why);
}

void DownloadMultiItems_Presentation::file_done()
{
    emit statusChanged();
    if (m_active)
        QMetaObject::invokeMethod(this, &DownloadMultiItems_Presentation::fetch_next, Qt::QueuedConnection);
}

void DownloadMultiItems_Presentation::unpack(const DownloadFileRecord &record, bool check)
{
    auto *unpacker = new ArchiveUnpacker(record);
    m_unpackers.append(unpacker);
    const QString path = record.get_register_path();
    connect(unpacker, &ArchiveUnpacker::checked, this, [this, path](bool intact) {
        const bool waiting = m_checking == path;
        if (waiting)
            m_checking.clear();
        if (intact) {
            if (waiting)
                file_done(); // the next file comes while this one unpacks
            return;
        }
        logLine(QStringLiteral("[WARN] Download MultiItems Presentation :: damaged, fetched again :: ") + path);
        if (waiting && m_active && m_index >= 0 && m_index < m_files.size())
            fetch(m_files.at(m_index));
        else
            failed(path, QStringLiteral("Archive endommagée, à télécharger au prochain démarrage"));
    });
    connect(unpacker, &ArchiveUnpacker::finished, this, [this, unpacker, path](bool success) {
        if (!success && !unpacker->damaged())
            failed(path, unpacker->errorString());
        m_unpackers.removeOne(unpacker);
        unpacker->deleteLater();
        check_all_done();
    });
    unpacker->start(check);
}

bool DownloadMultiItems_Presentation::unpacking(const QString &path) const
{
    for (const ArchiveUnpacker *unpacker : m_unpackers) {
        if (unpacker->record().get_register_path() == path)
            return true;
    }
    return false;
}

void DownloadMultiItems_Presentation::check_all_done()
{
    if (m_fetching || !m_unpackers.isEmpty() || !m_active)
        return;
    m_active = false;
    m_done = true;
    emit statusChanged();
    emit all_finished();
}
