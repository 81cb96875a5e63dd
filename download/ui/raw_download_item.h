#pragma once

#include "sha256digest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class QNetworkAccessManager;

// One raw file: a GET whose body goes into "<target>.part", which takes the
// target's name after the last byte of a transfer that ended without error.
// A stop, an error or a file that will not open aborts the transfer and
// leaves no file behind. The content is hashed once, chunk by chunk, as it is
// written. Never shown; created on the GUI thread.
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

    static QString part_path(const QString &path) { return path + QStringLiteral(".part"); }

signals:
    void statusChanged();
    void download_finished();
    void update_status(int rate);

public slots:
    void stop();
    void tryAgain();
    void downloadReadyRead();
    void error(QNetworkReply::NetworkError code);
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void metaDataChanged() {}
    void finished();

private:
    void attach(QNetworkReply *reply);
    void discard_part();
    bool whole_body() const;

    QUrl m_url;
    QFile m_output;
    QPointer<QNetworkReply> m_reply;
    bool m_askForName = false;
    qint64 m_bytesReceived = 0;
    qint64 m_bytesTotal = 0;
    qint64 m_written = 0;
    QElapsedTimer m_clock;
    QString m_path;
    QString m_chosenName;
    bool m_byteFlag = false;
    bool m_failed = false;
    bool m_ended = false;
    bool m_completed = false;
    std::unique_ptr<Sha256Digest> m_hash;
    QString m_sha256;
};
