#pragma once

#include "filetransfer.h"

#include <QString>
#include <QUrl>
#include <QWidget>

class RawFileDownload;

// One raw file: shows the RawFileDownload that fetches it, which writes
// "<target>.part" and gives it the target's name once whole; a stop, an error
// or a file that will not open leaves no file behind. Never shown; created on
// the GUI thread.
class Raw_download_item : public QWidget
{
    Q_OBJECT
public:
    Raw_download_item();
    Raw_download_item(const QUrl &url, bool ask_for_name, QWidget *parent, const QString &path);
    ~Raw_download_item() override;

    void set_path(const QString &path);
    QString path() const;
    QUrl url() const { return m_url; }
    qint64 bytes_received() const;
    qint64 bytes_total() const;
    // Lower-case hexadecimal SHA-256 of a completed file; empty otherwise.
    QString sha256() const;
    // Whether the transfer ended with the whole file under its name.
    bool completed() const;

    int download_type() const { return 1; }
    int download_state() const { return 0; }
    bool byte_flag() const { return m_byteFlag; }
    void set_byte_flag(bool flag) { m_byteFlag = flag; }

    static QString part_path(const QString &path) { return FileTransfer::part_path(path); }

signals:
    void statusChanged();
    void download_finished();
    void update_status(int rate);

public slots:
    void stop();
    void tryAgain();
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void metaDataChanged() {}

private:
    void ended(const TransferOutcome &outcome);

    QUrl m_url;
    RawFileDownload *m_download = nullptr;
    bool m_askForName = false;
    bool m_byteFlag = false;
};
