#pragma once

#include "filetransfer.h"

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// One raw file of a recorder: a GET whose answer, whatever it holds, is the
// file (an empty answer an empty file), written into "<path>.part" and given
// its name once the last byte came. A failure, a stop or a file that will not
// open leaves no file behind; each end is logged. Tried again on request
// through the same network access object. Runs on the thread it was made on.
class RawFileDownload : public QObject
{
    Q_OBJECT
public:
    // The network access object is not owned; without one the download makes
    // its own for the file's server, once.
    RawFileDownload(const QUrl &url, const QString &path, QNetworkAccessManager *network = nullptr,
                    QObject *parent = nullptr);
    ~RawFileDownload() override;

    // The GET, with the form Content-Type the recorder's requests carry.
    void start();
    // The file under its name is removed and the file asked for again,
    // without that header.
    void try_again();
    // Logged; a running transfer ends as stopped.
    void stop();

    QUrl url() const { return m_url; }
    QString path() const { return m_path; }
    // Taken by the next start or try.
    void set_path(const QString &path) { m_path = path; }
    bool running() const { return m_transfer && m_transfer->running(); }
    qint64 bytes_received() const { return m_received; }
    qint64 bytes_total() const { return m_total; }
    // Bytes per second from the start of the try to the last progress, 0
    // before any time elapsed.
    int rate() const { return m_rate; }
    // How the last try ended (stopped before any end).
    const TransferOutcome &outcome() const { return m_outcome; }

signals:
    // The file was opened; its first bytes follow.
    void opened();
    void progress(qint64 received, qint64 total);
    void ended(const TransferOutcome &outcome);

private:
    void send(const QNetworkRequest &request);
    void on_progress(qint64 received, qint64 total);
    void on_ended(const TransferOutcome &outcome);
    QNetworkAccessManager *network();

    QUrl m_url;
    QString m_path;
    QNetworkAccessManager *m_network = nullptr;
    bool m_own_network = false;
    FileTransfer *m_transfer = nullptr;
    qint64 m_received = 0;
    qint64 m_total = 0;
    int m_rate = 0;
    TransferOutcome m_outcome;
};
