#pragma once

#include "downloadfilerecord.h"
#include "filetransfer.h"
#include "presentation_interface.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;

// One row of the download window for a single file: shows the transfer that
// fetches it with the network access object it was given (written as
// "<name>.part", named once the last byte has arrived) and journals its
// digest.
class DownloadItem_Presentation : public Presentation_Interface
{
    Q_OBJECT
public:
    DownloadItem_Presentation(QNetworkAccessManager *network, QString url, bool requestFileName, QObject *owner,
                              QString filepath, QString file_size);
    // The window's finished copy.
    explicit DownloadItem_Presentation(QString fileName);
    ~DownloadItem_Presentation() override;

    void set_file_record(const DownloadFileRecord &record);
    // A file without record (a package) still checked against its digest.
    void set_expected_sha256(const QString &sha256) { m_expectedSha = sha256.trimmed().toLower(); }

    void init() override;
    bool isPaused() const override { return isFinished(); }
    void start_downloading_item() override;
    QString get_filename() const override { return m_path; }
    void updateInfoLabel() override;
    bool failed() const { return isStopped(); }

public slots:
    void start() { start_downloading_item(); }
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal) override;
    void stop() override;
    void tryAgain() override;
    void open() override;
    void openRep() override;
    void finished() override;

private:
    void setupSingleRow();
    void begin();
    void opened();
    void ended(const TransferOutcome &outcome);
    void fail(const QString &text);
    void recordFileHash();

    QPointer<QNetworkAccessManager> m_network;
    QString m_urlText;
    QUrl m_url;
    QString m_path;
    QString m_sizeText;
    DownloadFileRecord m_record;
    bool m_hasRecord = false;
    QString m_expectedSha;
    QString m_actualSha;
    FileTransfer *m_transfer = nullptr;
    TransferOutcome m_outcome;
    bool m_transferred = false; // a transfer ran since the last end
    QElapsedTimer m_elapsed;
    qint64 m_bytesReceived = 0;
};
