#pragma once

#include "ptzjob.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <optional>

typedef void CURL;

// Runs the HTTP jobs of one PTZ driver with libcurl, one at a time, on the
// driver's job thread. Jobs arriving while one runs wait by the queue policy:
// LatestWins keeps only the newest (the others are dropped without a result),
// Fifo keeps them all in order. One easy handle, reset and reused for every
// job, so connections to the camera are kept from one job to the next.
// Exactly one of jobFinished or jobError per job performed; an answer of any
// HTTP status is a finished job, the status travels with it.
class PtzJobWorker : public QObject
{
    Q_OBJECT
public:
    explicit PtzJobWorker(QObject *parent = nullptr);
    ~PtzJobWorker() override;

    void setVerbose(bool flag) { verbose = flag; }
    // Run on the worker's thread (the driver queues a call that does it).
    void setPolicy(PtzQueuePolicy value);

    // Shorter time-outs for tests; 2000 and 8000 ms otherwise.
    void setTimeouts(int connectMs, int totalMs);
    // For tests, before a driver is made: every later connection of every
    // worker goes to 127.0.0.1 at this port whatever host its address names,
    // while the request still names its own host (an IPv6 camera reaches a
    // loopback simulator). 0, the default, ends it.
    static void setLoopbackPort(quint16 port);

public slots:
    void enqueueJob(int typeInt, QString url, QByteArray data, QString username, QString password,
                    QString command, QString contentType, PtzHeaders headers);
    void requestCancel();
    void processActive();

signals:
    void jobFinished(QString command, QString response, int httpStatus);
    void jobError(QString command, QString errorMessage);

private:
    PtzJobResult perform(const PtzJob &job);
    static int checkCancel(void *data, long long, long long, long long, long long);
    static size_t writeBody(char *ptr, size_t size, size_t count, void *data);

    mutable QMutex mutex;
    bool busy = false;
    bool cancelRequested = false;
    PtzJob activeJob;
    std::optional<PtzJob> pendingJob;
    QList<PtzJob> queue;
    PtzQueuePolicy policy = PtzQueuePolicy::LatestWins;
    int connectTimeoutMs = 2000;
    int totalTimeoutMs = 8000;
    bool verbose = false;
    CURL *curl = nullptr;
};
