#pragma once

#include "filetransfer.h"

#include <QElapsedTimer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;

// One raw file: shows the transfer that fetches it into "<target>.part",
// which takes the target's name after the last byte of a transfer that ended
// without error. A stop, an error or a file that will not open aborts the
// transfer and leaves no file behind. Never shown; created on the GUI thread.
class Raw_download_item : public QWidget
{
    Q_OBJECT
public:
    Raw_download_item();
    Raw_download_item(const QUrl &url, bool ask_for_name, QWidget *parent, const QString &path);
    ~Raw_download_item() override;

    void set_path(const QString &path) { m_path = path; }
    QString path() const { return m_path; }
    QUrl url() const { return m_url; }
    qint64 bytes_received() const { return m_bytesReceived; }
    qint64 bytes_total() const { return m_bytesTotal; }
    // Lower-case hexadecimal SHA-256 of a completed file; empty otherwise.
    QString sha256() const { return m_sha256; }
    // Whether the transfer ended with the whole file under its name.
    bool completed() const { return m_completed; }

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
    void begin();
    void ended(const TransferOutcome &outcome);

    QUrl m_url;
    FileTransfer *m_transfer = nullptr;
    bool m_askForName = false;
    qint64 m_bytesReceived = 0;
    qint64 m_bytesTotal = 0;
    QString m_path;
    bool m_byteFlag = false;
    bool m_completed = false;
    QString m_sha256;
};
