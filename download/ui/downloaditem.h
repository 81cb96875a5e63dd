#pragma once

#include <QElapsedTimer>
#include <QUrl>
#include <QWidget>

class FileTransfer;
class QNetworkAccessManager;
class QNetworkReply;
class QWebEngineDownloadRequest;
struct TransferOutcome;
class Ui_DownloadItem;
class WebDownloadSource;

// One row of the Downloads dialog. A reply row shows the file transfer that
// writes the reply's body; a web row accepts a web-engine download when the
// manager starts it and follows its progress. The manager schedules rows
// through their flags and statusChanged().
class DownloadItem : public QWidget
{
    Q_OBJECT
public:
    // Reply row: running at once.
    DownloadItem(QNetworkReply *reply, bool requestFileName, QWidget *parent, QString targetPath);
    // Web row: waits for start_downloading_item().
    DownloadItem(QWebEngineDownloadRequest *download, bool requestFileName, QWidget *parent, QString targetPath);
    DownloadItem(WebDownloadSource *download, bool requestFileName, QWidget *parent, QString targetPath);
    ~DownloadItem() override;

    void init();
    void init_for_web();
    void start_downloading_item();
    void getFileName();
    QString uniqueFileName(const QString &folder) const;
    void updateInfoLabel();

    static QString sizeText(double bytes);
    static QString webSizeText(double bytes);

    QString targetPath() const { return m_targetPath; }
    QString outputFileName() const { return m_outputPath; }
    bool isFinished() const { return m_finished; }
    bool isStarted() const { return m_started; }
    bool succeeded() const;
    bool isRunning() const { return m_started && !m_finished; }
    bool isWaiting() const { return !m_started && !m_finished; }
    bool isWebRow() const { return m_webRequest != nullptr; }
    bool canStop() const;
    bool canRetry() const;
    QString infoText() const;
    QString progressText() const;
    Ui_DownloadItem *form() const { return ui; }

signals:
    void statusChanged();

public slots:
    void stop();
    void tryAgain();
    void open();
    void openRep();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void update_web_widget();
    void finished();

private:
    void setUp();
    void markStarted();
    void markFinished();
    void offerRetry();
    void setInfo(const QString &text);
    void prepare();
    FileTransfer *transfer();
    void opening();
    void opened();
    void wrote(qint64 bytes, qint64 announced);
    void ended(const TransferOutcome &outcome);

    Ui_DownloadItem *ui = nullptr;
    QUrl m_sourceUrl;
    QString m_outputPath;
    QNetworkReply *m_reply = nullptr; // handed over, until init() gives it to the transfer
    FileTransfer *m_transfer = nullptr;
    QNetworkAccessManager *m_networkManager = nullptr;
    WebDownloadSource *m_webRequest = nullptr;
    bool m_finished = false;
    bool m_started = false;
    bool m_askFileName = false;
    qint64 m_received = 0;
    qint64 m_total = 0;
    QElapsedTimer m_clock;
    QString m_targetPath;
    QString m_failure; // what ended the last transfer, when it failed
};
