/*
 * Runs a callable in the thread an object lives in and blocks the caller until it has finished,
 * using Qt's blocking queued invocation. The functions check for the same thread first, because a
 * blocking queued call into one's own thread would deadlock.
 */
#include "objectthread.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QObject>
#include <QThread>

bool run_in_object_thread(QObject *object, const std::function<void()> &call)
{
    if (!object || QThread::currentThread() == object->thread())
        return false;
    QMetaObject::invokeMethod(object, call, Qt::BlockingQueuedConnection);
    return true;
}

int call_in_object_thread(QObject *object, const std::function<int()> &call)
{
    if (!object)
        return 0;
    if (QThread::currentThread() == object->thread())
        return call();
    int result = 0;
    // Capturing by reference works because the caller's stack frame stays blocked here until the
    // lambda is done.
    QMetaObject::invokeMethod(object, [&result, &call] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

void run_in_thread_of(QObject *object, const std::function<void()> &call)
{
    QThread *thread = object ? object->thread() : nullptr;
    if (!thread || QThread::currentThread() == thread) {
        call();
        return;
    }
    // The thread's event dispatcher lives in that thread and outlives `object`.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread);
    if (dispatcher && thread->isRunning())
        QMetaObject::invokeMethod(dispatcher, call, Qt::BlockingQueuedConnection);
}
