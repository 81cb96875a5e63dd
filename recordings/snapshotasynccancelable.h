#pragma once

#include "snapshotresult.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// Runs WZDirectorySnapshot::twoPhase (cache in use) on the global thread pool
// and reports progress and result on the runner's own thread. Each start has
// its own cancellation flag, shared with its task so that it outlives the
// runner: cancel() and the destructor set the flags of every run under way,
// and a later start never clears them.
class SnapshotAsyncCancelable : public QObject
{
    Q_OBJECT
public:
    explicit SnapshotAsyncCancelable(QObject *parent = nullptr);
    ~SnapshotAsyncCancelable() override;

    void start(const QString &path);
    void cancel();
    // Called on the pool thread at every progress step of the runs started
    // from now on (tests hold a walk there).
    void set_task_hook(std::function<void()> hook) { task_hook = std::move(hook); }

signals:
    void progress(QString path, int done, int total);
    void finished(SnapshotResult r);

private:
    QList<std::shared_ptr<std::atomic_bool>> flags;
    std::function<void()> task_hook;
};
