#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// What a download row needs of a web-engine download: its progress, its state
// and the two actions. The engine's request sits behind EngineWebDownload;
// tests drive rows through a plain implementation without a web engine.
class WebDownloadSource : public QObject
{
    Q_OBJECT
public:
    enum State { Requested, InProgress, Completed, Cancelled, Interrupted };
    Q_ENUM(State)

    using QObject::QObject;

    virtual State state() const = 0;
    virtual qint64 totalBytes() const = 0;
    virtual qint64 receivedBytes() const = 0;
    virtual QUrl url() const = 0;
    virtual QString interruptReasonString() const = 0;
    virtual void accept() = 0;
    virtual void cancel() = 0;

signals:
    void totalBytesChanged();
    void receivedBytesChanged();
    void stateChanged();
};
