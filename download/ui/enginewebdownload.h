#pragma once

#include "webdownloadsource.h"

#include <QPointer>
#include <QWebEngineDownloadRequest>

// A web-engine download request as a row sees it. The request is not owned.
class EngineWebDownload : public WebDownloadSource
{
    Q_OBJECT
public:
    explicit EngineWebDownload(QWebEngineDownloadRequest *request, QObject *parent = nullptr);

    State state() const override;
    qint64 totalBytes() const override;
    qint64 receivedBytes() const override;
    QUrl url() const override;
    QString interruptReasonString() const override;
    void accept() override;
    void cancel() override;

private:
    QPointer<QWebEngineDownloadRequest> m_request;
};
