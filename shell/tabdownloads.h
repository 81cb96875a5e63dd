#pragma once

#include "downloadmanagerwidget.h"

#include <QObject>

class QWebEngineDownloadRequest;
class TabWidget;

// The downloads the pages of a window's tabs start: after the save question
// they go to the program's download manager ("wzdownload" addresses are
// fetched by the manager itself); in kiosk mode they are ignored. The list
// of web downloads is kept, hidden, and never receives one.
class TabDownloads : public QObject
{
    Q_OBJECT
public:
    explicit TabDownloads(TabWidget *tabs);

public slots:
    void downloadRequested(QWebEngineDownloadRequest *download);

private:
    TabWidget *m_tabs = nullptr;
    DownloadManagerWidget m_downloadsList;
};
