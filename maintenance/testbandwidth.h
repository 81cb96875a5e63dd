#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class AnalyseTools;

// One measured download of the server's "/lib/256k.bytes", on a thread of
// its own with connect and transfer time limits, so a stalled server never
// holds the window. Only an HTTP 200 is measured; TLS stays verified. The
// result line goes to the owner's analysis log. Destroying the tester aborts
// a transfer under way without waiting for it: the transfer's thread ends on
// its own at libcurl's next progress call and deletes itself. When the
// application's event loop returns, every transfer still under way is aborted
// and joined, before the program releases libcurl.
class TestBandwidth : public QObject
{
    Q_OBJECT
public:
    explicit TestBandwidth(AnalyseTools *owner);
    ~TestBandwidth() override;

    void set_url(const QString &address) { m_address = address; }
    void set_time_limits(int connectMs, int totalMs);
    void test_bandwidth();
    bool is_running() const { return m_running; }

    // "[INFO] Bandwidth Usage [ DATA … / TIME … / SPEED … ]"
    static QString usageLine(qint64 bytes, qint64 microseconds, qint64 bytesPerSecond);

signals:
    void finished();

private:
    QString m_address;
    std::atomic<bool> m_running{false};
    AnalyseTools *m_owner = nullptr;
    QPointer<QThread> m_thread;
    // Read by the transfer's progress callback; shared so that it outlives the tester.
    std::shared_ptr<std::atomic<bool>> m_abort;
    int m_connectMs = 10000;
    int m_totalMs = 25000;
};
