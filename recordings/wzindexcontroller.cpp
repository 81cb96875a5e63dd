/*
 * Spreads the indexing of day folders over a thread pool and tells the owner when the last day is
 * done. background_generation turns the path into a list of days and queues index_day for each;
 * the queued signals of each day's manager then lead to onManagerFinished on the controller's
 * thread, which needs a running event loop for that. Workers leave the run's counters and flag
 * alone and share only the atomics active and peak.
 */
#include "wzindexcontroller.h"
#include "recordingdays.h"

#include "logger.h"
#include "recordinglayout.h"
#include "wzindexmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

WZIndexController::WZIndexController(QObject *parent) : QObject(parent)
{
    pool.setMaxThreadCount(QThread::idealThreadCount());
}

WZIndexController::~WZIndexController()
{
    // Workers use active and peak, which are destroyed before pool because they are declared after
    // it, so the wait has to happen here.
    pool.waitForDone();
    logLine(QStringLiteral("[INFO] WZIndex Controller:: destroy"));
}

void WZIndexController::background_generation(QString path)
{
    if (running) {
        logLine(QStringLiteral("[WARNING] WZIndex Controller :: Une indexation est déjà en cours. Ignoré."));
        return;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        // Said to the owner too, so that nobody waits for an end that never comes.
        const QString message = QStringLiteral("Le chemin n'existe pas : ") + path;
        logLine(QStringLiteral("[ERROR] WZIndex Controller :: ") + message);
        emit errorOccurred(message);
        emit allFinished();
        return;
    }

    QFileInfoList days;
    if (RecordingLayout::is_day_folder(info))
        days.append(info);
    else if (info.isDir())
        days = RecordingDays::days(path);

    started = 0;
    finished_count = 0;
    running = true;
    peak = 0;

    for (const QFileInfo &day : std::as_const(days)) {
        const QString folder = QDir::cleanPath(day.absoluteFilePath());
        logLine(QStringLiteral("[INFO] WZIndex Controller :: background generation :: day :: ") + folder);
        // A day that ends early cannot close the run too soon: its queued signal is handled after
        // this loop, when started is complete.
        ++started;
        pool.start([this, folder] { index_day(folder); });
    }

    if (started == 0) {
        running = false;
        emit allFinished();
    }
}

// One day on a pool thread; the manager's signals reach the controller queued,
// its error before its end.
void WZIndexController::index_day(const QString &folder)
{
    const int now = ++active;
    // A failed exchange reloads seen: with now at 3, a peak raised to 4 by another worker ends the
    // loop and stays.
    for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
    // The pool's thread carries the day's name while it works on it.
    QThread *thread = QThread::currentThread();
    const QString pooled_name = thread->objectName();
    thread->setObjectName(QStringLiteral("WZIndexWorker_") + QFileInfo(folder).fileName());
    {
        WZIndexManager manager;
        connect(&manager, &WZIndexManager::errorOccurred, this, &WZIndexController::errorOccurred, Qt::QueuedConnection);
        connect(&manager, &WZIndexManager::finished, this, &WZIndexController::onManagerFinished, Qt::QueuedConnection);
        manager.background_generation(folder);
    }
    thread->setObjectName(pooled_name);
    --active;
}

void WZIndexController::onManagerFinished()
{
    ++finished_count;
    logLine(QStringLiteral("[INFO] WZIndex Controller :: manager finished :: ") + QString::number(finished_count)
            + QStringLiteral(" / ") + QString::number(started));
    if (finished_count == started) {
        // Cleared before the signal, so that a directly connected slot can start the next run.
        running = false;
        emit allFinished();
    }
}
