#pragma once

#include <QWidget>

class DownloadWidget;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWebEngineDownloadRequest;

// A scrollable list of web-engine downloads, one row each. Every tab widget
// holds one, hidden and empty: page downloads go to the download manager.
class DownloadManagerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadManagerWidget(QWidget *parent = nullptr);

    void downloadRequested(QWebEngineDownloadRequest *download);
    void addDownload(DownloadWidget *downloadWidget);
    void removeDownload(DownloadWidget *downloadWidget);
    int row_count() const { return m_numDownloads; }

private:
    QVBoxLayout *m_topLevelLayout = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_items = nullptr;
    QVBoxLayout *m_itemsLayout = nullptr;
    QLabel *m_zeroItemsLabel = nullptr;
    int m_numDownloads = 0;
};
