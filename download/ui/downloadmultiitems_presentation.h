#pragma once

#include "downloadfilerecord.h"
#include "presentation_interface.h"
#include "wzdownload_owner.h"

#include <QFile>
#include <QList>

class QLabel;
class QProgressBar;
class ArchiveUnpacker;
class WZDownload_thread;

// One row of the download window for the files of an archive download: fetches
// them one at a time, checks each against its SHA-256, journals it, and unpacks
// the packed ones inside their own folder. A packed file is finished in the
// journal only once unpacked; one found on disk at a new start is checked and
// unpacked again, or fetched again when damaged.
class DownloadMultiItems_Presentation : public Presentation_Interface, public WZDownload_owner
{
    Q_OBJECT
public:
    DownloadMultiItems_Presentation(QList<DownloadFileRecord> files, QString archive_path);
    ~DownloadMultiItems_Presentation() override;

    void set_full_datasize(qint64 size);
    qint64 full_datasize() const { return m_fullDatasize; }
    QList<DownloadFileRecord> files() const { return m_files; }
    QString archive_path() const { return m_archivePath; }
    // The target path of the file being fetched.
    QString getFileName() const override { return m_current; }
    QFile *get_output() override { return &m_output; }
    // Pending or running: files left and not stopped.
    bool is_active() const override { return !m_done && !m_files.isEmpty(); }
    QStringList failed_files() const { return m_failed; }
    bool is_paused() const { return m_paused; }
    int extractions_running() const { return int(m_unpackers.size()); }

public slots:
    void start();
    // Ends the running transfer and keeps the rest for the next start, which
    // fetches the cut file again.
    void pause();
    void stop();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void item_finished(QString file_sha);
    void error(QString url, QString code);

signals:
    void statusChanged();
    // Every file fetched (or failed) and every archive unpacked.
    void all_finished();

private:
    void fetch_next();
    void fetch(const DownloadFileRecord &record);
    void end_thread(bool disconnect);
    void file_done();
    void unpack(const DownloadFileRecord &record, bool check);
    bool unpacking(const QString &path) const;
    void failed(const QString &path, const QString &why);
    void check_all_done();

    QList<DownloadFileRecord> m_files;
    QString m_archivePath;
    qint64 m_fullDatasize = -1;
    QLabel *m_label = nullptr;
    QProgressBar *m_progress = nullptr;
    QFile m_output;
    QString m_current;
    int m_index = -1;
    WZDownload_thread *m_thread = nullptr;
    QString m_writtenSha;
    QList<ArchiveUnpacker *> m_unpackers;
    QString m_checking; // the packed file found on disk whose check this item waits for
    bool m_paused = false;
    bool m_active = false;
    bool m_fetching = false;
    bool m_done = false;
    QStringList m_failed;
};
