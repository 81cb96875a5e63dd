#pragma once

#include "downloadfilerecord.h"
#include "presentation_interface.h"

#include <QFile>
#include <QPointer>
#include <QUrl>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;

// One row of the download window for a single file, fetched with the network
// access object it was given.
class DownloadItem_Presentation : public Presentation_Interface
{
    Q_OBJECT
public:
    DownloadItem_Presentation(QNetworkAccessManager *network, QString url, bool requestFileName, QObject *owner,
                              QString filepath, QString file_size);
    ~DownloadItem_Presentation() override;

    void set_file_record(const DownloadFileRecord &record);
    // A file without record (a package) still checked against its digest.
    void set_expected_sha256(const QString &sha256) { m_expectedSha = sha256.trimmed().toLower(); }
    QString getFileName() const override { return m_path; }
    bool is_active() const override { return !m_done; }
    bool failed() const { return m_failed; }

public slots:
    void start();
    void stop();

signals:
    void finished();

private:
    void on_ready_read();
    void on_finished();
    void end(bool ok);

    QPointer<QNetworkAccessManager> m_network;
    QUrl m_url;
    QString m_path;
    DownloadFileRecord m_record;
    bool m_hasRecord = false;
    QString m_expectedSha;
    QFile m_file;
    QNetworkReply *m_reply = nullptr;
    QLabel *m_label = nullptr;
    QProgressBar *m_progress = nullptr;
    bool m_done = false;
    bool m_failed = false;
};
