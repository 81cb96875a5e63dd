#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QWebEngineDownloadRequest;
class Ui_DownloadItem;
class WebDownloadSource;

// One row of the Downloads dialog. A reply row reads a network reply and
// writes the file itself; a web row accepts a web-engine download when the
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
    QString outputFileName() const { return m_output.fileName(); }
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
    void downloadReadyRead();
    void error(QNetworkReply::NetworkError code);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void metaDataChanged();
    void update_web_widget();
    void finished();

private:
    void setUp();
    void markStarted();
    void markFinished();
    void offerRetry();
    bool isHtmlReply() const;
    void setInfo(const QString &text);

    Ui_DownloadItem *ui = nullptr;
    QUrl m_sourceUrl;
    QFile m_output;
    QPointer<QNetworkReply> m_reply;
    QNetworkAccessManager *m_networkManager = nullptr;
    WebDownloadSource *m_webRequest = nullptr;
    bool m_finished = false;
    bool m_started = false;
    bool m_askFileName = false;
    qint64 m_received = 0;
    qint64 m_total = 0;
    QElapsedTimer m_clock;
    QString m_targetPath;
    bool m_wroteNothing = true;
};
