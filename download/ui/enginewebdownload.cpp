/*
 * Adapts a web-engine download request to the WebDownloadSource interface by forwarding its
 * signals and calls. The request can be null from the start or be destroyed later, which clears
 * the QPointer; from then on the getters give fixed fallback values, and accept() and cancel() do
 * nothing.
 */
#include "enginewebdownload.h"

EngineWebDownload::EngineWebDownload(QWebEngineDownloadRequest *request, QObject *parent)
    : WebDownloadSource(parent), m_request(request)
{
    if (!request)
        return;
    // Signals are connected straight to the base class signals, and Qt drops the connections when
    // either object is destroyed.
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, &WebDownloadSource::totalBytesChanged);
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            &WebDownloadSource::receivedBytesChanged);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, &WebDownloadSource::stateChanged);
}

WebDownloadSource::State EngineWebDownload::state() const
{
    // A request that is gone reads as cancelled, so a caller does not wait for further progress.
    if (!m_request)
        return Cancelled;
    switch (m_request->state()) {
    case QWebEngineDownloadRequest::DownloadRequested:
        return Requested;
    case QWebEngineDownloadRequest::DownloadInProgress:
        return InProgress;
    case QWebEngineDownloadRequest::DownloadCompleted:
        return Completed;
    case QWebEngineDownloadRequest::DownloadCancelled:
        return Cancelled;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        return Interrupted;
    }
    // Reached only for a state value that the switch does not list.
    return Interrupted;
}

qint64 EngineWebDownload::totalBytes() const
{
    // Without a request the total is -1, not 0, so it cannot be taken for an empty file.
    return m_request ? m_request->totalBytes() : -1;
}

qint64 EngineWebDownload::receivedBytes() const
{
    return m_request ? m_request->receivedBytes() : 0;
}

QUrl EngineWebDownload::url() const
{
    return m_request ? m_request->url() : QUrl();
}

QString EngineWebDownload::interruptReasonString() const
{
    return m_request ? m_request->interruptReasonString() : QString();
}

void EngineWebDownload::accept()
{
    if (m_request)
        m_request->accept();
}

void EngineWebDownload::cancel()
{
    if (m_request)
        m_request->cancel();
}
