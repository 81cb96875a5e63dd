/*
 * Plays the engine's side of a web download: the code under test calls accept and cancel, the test
 * calls progress and setState. The new values are stored before a signal goes out, so a slot that
 * reads the getters sees them.
 */
#pragma once

#include "webdownloadsource.h"

// A web download driven by the test: no web engine.
class FakeWebDownload : public WebDownloadSource
{
    Q_OBJECT
public:
    explicit FakeWebDownload(const QUrl &address = QUrl(QStringLiteral("http://127.0.0.1/files/report.bin")),
                             QObject *parent = nullptr)
        : WebDownloadSource(parent), m_url(address)
    {
    }

    State state() const override { return m_state; }
    qint64 totalBytes() const override { return m_total; }
    qint64 receivedBytes() const override { return m_received; }
    QUrl url() const override { return m_url; }
    QString interruptReasonString() const override { return QStringLiteral("Network failed"); }
    void accept() override
    {
        accepted = true;
        setState(InProgress);
    }
    void cancel() override
    {
        cancelled = true;
        setState(Cancelled);
    }

    void progress(qint64 received, qint64 total)
    {
        // Both counts are stored before the first signal, so a slot on totalBytesChanged can't
        // pair the new total with the old count.
        m_received = received;
        m_total = total;
        emit totalBytesChanged();
        emit receivedBytesChanged();
    }
    void setState(State state)
    {
        m_state = state;
        emit stateChanged();
    }

    bool accepted = false;
    bool cancelled = false;

private:
    QUrl m_url;
    State m_state = Requested;
    // Minus one is a size not known, as opposed to a download of 0 bytes.
    qint64 m_total = -1;
    qint64 m_received = 0;
};
