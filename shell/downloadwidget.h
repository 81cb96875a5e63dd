#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>
#include <QString>

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QWebEngineDownloadRequest;

// One row of the web downloads list: file name, progress with state and rate,
// and a stop/remove button.
class DownloadWidget : public QFrame
{
    Q_OBJECT
public:
    DownloadWidget(QWebEngineDownloadRequest *download, QWidget *parent = nullptr);

    static QString sizeText(double bytes);
    QProgressBar *progress_bar() const { return m_progressBar; }

public slots:
    void updateWidget();

signals:
    void removeClicked(DownloadWidget *self);

private:
    QGridLayout *m_topLevelLayout = nullptr;
    QLabel *m_dstName = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_srcUrl = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPointer<QWebEngineDownloadRequest> m_download;
    QElapsedTimer m_timeAdded;
};
