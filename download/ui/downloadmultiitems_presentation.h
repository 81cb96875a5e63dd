#pragma once

#include "downloadfilerecord.h"
#include "filetransfer.h"
#include "presentation_interface.h"

#include <QHash>
#include <QList>

#include <functional>

class QLabel;
class QProgressBar;
class ArchiveFileTransfer;
class ArchiveUnpacker;

// One row of the download window for the files of an archive download: has
// them fetched one at a time (each checked against its SHA-256 by its
// transfer), journals them, and unpacks the packed ones inside their own
// folder. A packed file is finished in the journal only once unpacked; one
// found on disk at a new start is checked and unpacked again, or fetched again
// when damaged.
class DownloadMultiItems_Presentation : public Presentation_Interface
{
    Q_OBJECT
public:
    DownloadMultiItems_Presentation(QList<DownloadFileRecord> files, QString archive_path);
    // The window's finished copy: files still to fetch and the files that arrived.
    DownloadMultiItems_Presentation(QList<DownloadFileRecord> files, QList<DownloadFileRecord> doneFiles,
                                    QString archive_path);
    ~DownloadMultiItems_Presentation() override;

    void set_full_datasize(qint64 size);
    qint64 full_datasize() const { return m_fullDatasize; }
    QList<DownloadFileRecord> files() const { return m_files; }
    QString archive_path() const { return m_archivePath; }
    // The target path of the file being fetched, else the row's label.
    QString get_filename() const override { return m_current.isEmpty() ? fileNameLabel->text() : m_current; }
    QString get_archive_path() const { return m_archivePath; }
    QList<DownloadFileRecord> get_pending_files() const;
    QList<DownloadFileRecord> get_done_files() const;
    QList<DownloadFileRecord> get_failed_files() const;

    void init() override;
    void setFinished() override;
    // A fresh row from a failed copy: waiting, to be started by the window.
    void reset_state();
    bool isPaused() const override { return m_paused; }
    bool isSucceeded() const override { return !m_paused && Presentation_Interface::isSucceeded(); }
    void start_downloading_item() override;
    void updateInfoLabel() override;

    // Tests answer the confirmation boxes and shorten the retry delays.
    using Confirmer = std::function<bool(const QString &text)>;
    static void set_confirmer(Confirmer confirmer);
    static void set_retry_base_delay(int milliseconds);
    // Pending or running: files left and not stopped.
    bool is_active() const override { return !m_done && !m_files.isEmpty(); }
    QStringList failed_files() const { return m_failed; }
    // Why each failed file failed, by register path.
    QHash<QString, QString> failure_reasons() const { return m_reasons; }
    // A failed copy names the failed files and their causes; its folder is in
    // the tool tip.
    void show_failure_reasons(const QHash<QString, QString> &reasons);
    bool is_paused() const { return m_paused; }
    int extractions_running() const { return int(m_unpackers.size()); }

public slots:
    void start();
    // Ends the running transfer and keeps the rest for the next start, which
    // fetches the cut file again.
    void pause();
    void stop() override;
    void stop_button();
    void pause_button();
    void tryAgain() override;
    void openRep() override;
    void finished() override;
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal) override;

signals:
    // A failed copy asks the window for a fresh row with its files.
    void tryAgainFromError(QString type);
    // Every file fetched (or failed) and every archive unpacked.
    void all_finished();

private:
    void fetch_next();
    void fetch(const DownloadFileRecord &record);
    void transfer_ended(const TransferOutcome &outcome);
    void retrying(int retry, int delay, const QString &url);
    void file_done();
    void unpack(const DownloadFileRecord &record, bool check);
    bool unpacking(const QString &path) const;
    void failed(const QString &path, const QString &why);
    void check_all_done();
    void setupMultiRow();
    // The bar for the files that arrived and the current file's bytes.
    void show_progress(qint64 bytesReceived);

    QList<DownloadFileRecord> m_files;
    QString m_archivePath;
    qint64 m_fullDatasize = -1;
    QLabel *m_label = nullptr;
    QProgressBar *m_progress = nullptr;
    QString m_outputPath; // the last file a transfer wrote, for its folder
    QString m_current;
    int m_index = -1;
    ArchiveFileTransfer *m_transfer = nullptr;
    QList<ArchiveUnpacker *> m_unpackers;
    QString m_checking; // the packed file found on disk whose check this item waits for
    bool m_paused = false;
    bool m_active = false;
    bool m_fetching = false;
    bool m_done = false;
    QStringList m_failed;
    QHash<QString, QString> m_reasons;
    QList<DownloadFileRecord> m_doneBefore; // a copy's files that arrived earlier
    bool m_registered = false;
};
