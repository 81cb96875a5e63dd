/*
 * Each start hands one snapshot to the thread pool and brings its outcome back through a future
 * watcher owned by the runner. Progress returns as queued calls through a relay object, the result
 * through the watcher's finished signal. The flag list has no lock, so start and cancel belong on
 * the runner's own thread.
 */
#include "snapshotasynccancelable.h"

#include "wzdirectorysnapshot.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

SnapshotAsyncCancelable::SnapshotAsyncCancelable(QObject *parent) : QObject(parent)
{
    // Lets the result type travel through queued signal connections.
    qRegisterMetaType<SnapshotResult>();
}

SnapshotAsyncCancelable::~SnapshotAsyncCancelable()
{
    for (const auto &flag : std::as_const(flags))
        flag->store(true);
}

void SnapshotAsyncCancelable::cancel()
{
    for (const auto &flag : std::as_const(flags))
        flag->store(true);
}

void SnapshotAsyncCancelable::start(const QString &path)
{
    auto flag = std::make_shared<std::atomic_bool>(false);
    flags.append(flag);
    const QPointer<SnapshotAsyncCancelable> self(this);
    // Progress is posted to a relay on this thread that the task keeps alive,
    // so a post never targets a deleted object; the relay then emits only
    // while the runner exists.
    std::shared_ptr<QObject> relay(new QObject, [](QObject *o) { o->deleteLater(); });

    auto *watcher = new QFutureWatcher<SnapshotResult>(this);
    connect(watcher, &QFutureWatcher<SnapshotResult>::finished, this, [this, watcher, flag] {
        // Dropped before the emit, so a slot that calls cancel() from finished no longer touches
        // this run.
        flags.removeOne(flag);
        const SnapshotResult result = watcher->future().result();
        watcher->deleteLater();
        emit finished(result);
    });
    watcher->setFuture(QtConcurrent::run([path, flag, self, relay, hook = task_hook]() {
        SnapshotResult result;
        result.path = path;
        QElapsedTimer timer;
        timer.start();
        WZDirectorySnapshot snapshot;
        // The snapshot gets a bare pointer; the task's captured copy of the shared flag keeps it
        // valid for the whole walk.
        snapshot.setCancelFlag(flag.get());
        snapshot.setProgressCallback([self, relay, hook](const QString &dir, int done, int total) {
            if (hook)
                hook();
            QMetaObject::invokeMethod(
                relay.get(),
                [self, dir, done, total] {
                    if (self)
                        emit self->progress(dir, done, total);
                },
                Qt::QueuedConnection);
        });
        QStringList deep;
        result.hash = snapshot.twoPhase(path, &deep, true);
        result.elapsedMs = timer.elapsed();
        // Read after the walk: a cancel that comes late still makes the run cancelled and not ok,
        // even with a hash filled in.
        result.cancelled = flag->load();
        result.ok = !result.cancelled && !result.hash.isEmpty();
        result.deepVerified = deep;
        if (!result.ok && !result.cancelled && result.hash.isEmpty())
            result.error = QStringLiteral("empty hash (directory missing?)");
        return result;
    }));
}
