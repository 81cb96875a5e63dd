/*
 * Drives WZIndexController over whole recordings folders and SnapshotAsyncCancelable over single
 * days. background_generation() starts workers on other threads, or ends at once when there is
 * nothing to index, and allFinished marks the end of an accepted call in both cases. Tests
 * therefore set up their spies before the call and then run the event loop with QTRY_COMPARE until
 * the signal arrives. For cancelling and destruction, a Gate holds the background walk at a known
 * point, so the outcome does not hang on timing.
 */
#include "recordingsgenerator.h"
#include "snapshotasynccancelable.h"
#include "wzindexcontroller.h"
#include "wzindexmanager.h"

#include "../support/logcapture.h"

#include <QDir>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// The controller over a root of real days and folders that are none, and the
// asynchronous snapshot runner.
class TestWZIndexController : public QObject
{
    Q_OBJECT
private slots:
    void root_of_days();
    void workers_named_after_their_day();
    void second_call_refused();
    void single_day_and_no_day_data();
    void single_day_and_no_day();
    void missing_path();
    void destructor_waits();
    void many_days_share_the_cores();
    void runner_result();
    void runner_missing_folder();
    void runner_cancel();
    void runner_second_start_keeps_the_cancel();
    void runner_destroyed_mid_walk();
};

namespace {

// One generator writes all the dates, so they share one root, and the plan is reused with only the
// date changed. The folders outlive the generator and go with the test's QTemporaryDir.
QString make_root(const QString &parent, const QList<QDate> &dates, int minutes = 1)
{
    RecordingsGenerator generator(parent);
    RecDayPlan plan;
    plan.minutes = minutes;
    plan.previews = false;
    for (const QDate &date : dates) {
        plan.date = date;
        generator.add_day(plan);
    }
    return generator.root();
}

// The name of the thread each day's start line was logged on, with the line.
struct DayThreads
{
    // Qt has one message handler for the whole process, so this one keeps the former, passes each
    // message on to it and puts it back at the end. previous() is a single static: with two of
    // these objects alive at once, the handler would be its own predecessor and call itself
    // without end.
    DayThreads() { previous() = qInstallMessageHandler(&DayThreads::handler); }
    ~DayThreads() { qInstallMessageHandler(previous()); }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Qt calls the handler on the thread that logs, so currentThread() is the worker and not
        // the test's thread.
        if (message.contains(QLatin1String("start background generation in :: "))) {
            QMutexLocker lock(&mutex());
            // Keeps what follows the last " :: ", without quotes: a line ending in ::
            // "/r/2024-01-05/" gives "WZIndexWorker_2024-01-05 /r/2024-01-05/" when logged by that
            // day's worker.
            lines().append(QThread::currentThread()->objectName() + QLatin1Char(' ')
                           + message.section(QStringLiteral(" :: "), -1).remove(QLatin1Char('"')));
        }
        if (previous())
            previous()(type, context, message);
    }
    // Sorted, as the workers log in no fixed order. The list is never cleared, so a second test
    // that used it would also see the lines of the first.
    static QStringList taken()
    {
        QMutexLocker lock(&mutex());
        QStringList out = lines();
        out.sort();
        return out;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler p = nullptr;
        return p;
    }
};

} // namespace

void TestWZIndexController::root_of_days()
{
    QTemporaryDir dir;
    // The dates are given latest first, while the log checked below must list them in rising
    // order.
    const QString root = make_root(dir.path(), {QDate(2024, 1, 6), QDate(2024, 1, 5)});
    // Has the form of a date but names no real day, so it must be left out of the count just like
    // notes.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/2024-02-30")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/notes")));

    LogCapture log;
    WZIndexController controller;
    QSignalSpy all(&controller, &WZIndexController::allFinished);
    QSignalSpy errors(&controller, &WZIndexController::errorOccurred);
    controller.background_generation(root);
    QVERIFY(controller.is_running());
    QCOMPARE(controller.day_count(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(all.count(), 1, 60000);
    QVERIFY(!controller.is_running());
    QCOMPARE(errors.count(), 0);
    QCOMPARE(log.matching(QStringLiteral("WZIndex Controller :: background generation :: day :: ")),
             (QStringList{"[INFO] WZIndex Controller :: background generation :: day :: " + root + "/2024-01-05",
                          "[INFO] WZIndex Controller :: background generation :: day :: " + root + "/2024-01-06"}));
    // The counter follows the order in which days end, whichever day that is, so these lines are
    // the same on each run.
    QCOMPARE(log.matching(QStringLiteral("manager finished")),
             (QStringList{"[INFO] WZIndex Controller :: manager finished :: 1 / 2",
                          "[INFO] WZIndex Controller :: manager finished :: 2 / 2"}));
    for (const char *day : {"2024-01-05", "2024-01-06"}) {
        const QString stored = WZIndexManager().get_wzvideo_indexfile_lastmodified_hash(QFileInfo(root + "/" + day));
        QCOMPARE(stored.size(), 64);
    }
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/.wzindex/2024-02-30")));
    // Lets a second allFinished, if one were queued, arrive before the count is checked again.
    QCoreApplication::processEvents();
    QCOMPARE(all.count(), 1);
}

// A pooled thread carries the name of the day it works on.
void TestWZIndexController::workers_named_after_their_day()
{
    QTemporaryDir dir;
    const QString root = make_root(dir.path(), {QDate(2024, 1, 6), QDate(2024, 1, 5)});
    LogCapture log;
    DayThreads threads;
    WZIndexController controller;
    QSignalSpy all(&controller, &WZIndexController::allFinished);
    controller.background_generation(root);
    QTRY_COMPARE_WITH_TIMEOUT(all.count(), 1, 60000);
    QCOMPARE(DayThreads::taken(), (QStringList{"WZIndexWorker_2024-01-05 " + root + "/2024-01-05/",
                                               "WZIndexWorker_2024-01-06 " + root + "/2024-01-06/"}));
}

void TestWZIndexController::second_call_refused()
{
    QTemporaryDir dir;
    const QString root = make_root(dir.path(), {QDate(2024, 1, 5)});
    LogCapture log;
    WZIndexController controller;
    QSignalSpy all(&controller, &WZIndexController::allFinished);
    controller.background_generation(root);
    // No event loop runs between the two calls, so nothing queued to this thread can end the first
    // run in between.
    controller.background_generation(root);
    QCOMPARE(log.count(QStringLiteral("[WARNING] WZIndex Controller :: Une indexation est déjà en cours. Ignoré.")), 1);
    QCOMPARE(log.count(QStringLiteral("background generation :: day :: ")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(all.count(), 1, 60000);
    // Idle again: the next call is taken.
    controller.background_generation(root + QStringLiteral("/2024-01-05"));
    QCOMPARE(controller.day_count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(all.count(), 2, 60000);
    // One line for each accepted run: the count of finished days starts again at 1 for the second.
    QCOMPARE(log.count(QStringLiteral("manager finished :: 1 / 1")), 2);
}

void TestWZIndexController::single_day_and_no_day_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("workers");
    // True when allFinished must have been sent before background_generation() returns; the test
    // looks at the spy before it runs any event loop.
    QTest::addColumn<bool>("at_once");
    QTest::addColumn<QString>("error");
    QTest::newRow("a folder without date folders") << "empty" << 0 << true << "";
    QTest::newRow("a file") << "file" << 0 << true << "";
    // The date in the folder name is enough to count it as a day, so the end does not come at once
    // and the error is waited for.
    QTest::newRow("a day outside any recordings root") << "outside" << 1 << false
                                                       << "n'est pas un dossier korvane.";
}

void TestWZIndexController::single_day_and_no_day()
{
    QFETCH(QString, target);
    QFETCH(int, workers);
    QFETCH(bool, at_once);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString path = dir.path() + QLatin1Char('/') + target;
    if (target == QLatin1String("empty"))
        QVERIFY(QDir().mkpath(path + QStringLiteral("/notes")));
    else if (target == QLatin1String("file"))
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    else
        QVERIFY(QDir().mkpath(path = dir.path() + QStringLiteral("/plain/2024-01-05")));
    WZIndexController controller;
    QSignalSpy all(&controller, &WZIndexController::allFinished);
    QSignalSpy errors(&controller, &WZIndexController::errorOccurred);
    controller.background_generation(path);
    QCOMPARE(all.count(), at_once ? 1 : 0);
    QCOMPARE(controller.day_count(), workers);
    QTRY_COMPARE_WITH_TIMEOUT(all.count(), 1, 60000);
    QCOMPARE(errors.count(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty())
        QVERIFY(errors.first().first().toString().endsWith(error));
    QVERIFY(!controller.is_running());
}

void TestWZIndexController::missing_path()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/none");
    LogCapture log;
    WZIndexController controller;
    QSignalSpy all(&controller, &WZIndexController::allFinished);
    QSignalSpy errors(&controller, &WZIndexController::errorOccurred);
    controller.background_generation(path);
    QVERIFY(log.has(QStringLiteral("[ERROR] WZIndex Controller :: Le chemin n'existe pas : ") + path));
    // A waiting owner hears of it: the message, then the end.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("Le chemin n'existe pas : ") + path);
    QCOMPARE(all.count(), 1);
    QVERIFY(!controller.is_running());
}

void TestWZIndexController::destructor_waits()
{
    QTemporaryDir dir;
    const QString root = make_root(dir.path(), {QDate(2024, 1, 5), QDate(2024, 1, 6), QDate(2024, 1, 7)}, 4);
    LogCapture log;
    {
        WZIndexController controller;
        // No event loop runs before the scope ends, so the checks below can count on all three
        // days only if the destructor waits for its workers.
        controller.background_generation(root);
    }
    // Every day was finished before the destructor returned.
    QCOMPARE(log.count(QStringLiteral("WZIndex Manager :: create wzindexfile :: index written at ")), 3);
    QVERIFY(log.has(QStringLiteral("[INFO] WZIndex Controller:: destroy")));
    for (const char *day : {"2024-01-05", "2024-01-06", "2024-01-07"})
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/.wzindex/") + day + QStringLiteral("/wzvideoindex.json")));
}

// A root of 2,000 day folders without any recording: every day is indexed
// and reported, on no more threads at once than the machine has cores.
void TestWZIndexController::many_days_share_the_cores()
{
    QTemporaryDir dir;
    // Built by hand in the form of a recordings root; a day outside such a root ends in a
    // different error, as single_day_and_no_day() shows.
    const QString root = dir.path() + QStringLiteral("/korvane_0a1b-2c3d-4e5f-6a7b");
    const int days = 2000;
    // The last folder is 1999 days after 2020-01-01. The years 2020 to 2024 take 1827 of them, and
    // the other 172 lead from 2025-01-01 to 2025-06-22, the day whose index file is checked at the
    // end.
    for (int i = 0; i < days; ++i)
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + QDate(2020, 1, 1).addDays(i).toString(Qt::ISODate)));
    LogCapture log;
    WZIndexController controller;
    QSignalSpy all(&controller, &WZIndexController::allFinished);
    QSignalSpy errors(&controller, &WZIndexController::errorOccurred);
    controller.background_generation(root);
    QCOMPARE(controller.day_count(), days);
    QTRY_COMPARE_WITH_TIMEOUT(all.count(), 1, 240000);
    // A day without recordings gives one error, yet it still counts as finished and still gets an
    // index file.
    QCOMPARE(errors.count(), days);
    QVERIFY(errors.first().first().toString().startsWith(QStringLiteral("Aucun enregistrement trouvé dans le dossier ")));
    QVERIFY2(controller.peak_workers() >= 1 && controller.peak_workers() <= QThread::idealThreadCount(),
             qPrintable(QString::number(controller.peak_workers())));
    QCOMPARE(controller.max_workers(), QThread::idealThreadCount());
    QCOMPARE(log.count(QStringLiteral("[INFO] WZIndex Controller :: background generation :: day :: ")), days);
    QVERIFY(log.has(QStringLiteral("[INFO] WZIndex Controller :: manager finished :: 2000 / 2000")));
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/.wzindex/2025-06-22/wzvideoindex.json")));
}

void TestWZIndexController::runner_result()
{
    QTemporaryDir dir;
    const QString root = make_root(dir.path(), {QDate(2024, 1, 5)});
    const QString day = root + QStringLiteral("/2024-01-05");
    SnapshotAsyncCancelable runner;
    QSignalSpy finished(&runner, &SnapshotAsyncCancelable::finished);
    QSignalSpy progress(&runner, &SnapshotAsyncCancelable::progress);
    runner.start(day);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    SnapshotResult r = finished.first().first().value<SnapshotResult>();
    QVERIFY(r.ok);
    QCOMPARE(r.path, day);
    QCOMPARE(r.hash.size(), 64);
    // The first run has to verify the day deeply; the second, with nothing changed in between,
    // must list no folder here.
    QCOMPARE(r.deepVerified, QStringList{day});
    QVERIFY(progress.count() > 0);
    QCOMPARE(progress.first().at(0).toString(), day);

    runner.start(day);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 30000);
    r = finished.at(1).first().value<SnapshotResult>();
    QVERIFY(r.ok);
    QVERIFY(r.deepVerified.isEmpty());
}

void TestWZIndexController::runner_missing_folder()
{
    QTemporaryDir dir;
    SnapshotAsyncCancelable runner;
    QSignalSpy finished(&runner, &SnapshotAsyncCancelable::finished);
    QSignalSpy progress(&runner, &SnapshotAsyncCancelable::progress);
    runner.start(dir.path() + QStringLiteral("/none"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    const SnapshotResult r = finished.first().first().value<SnapshotResult>();
    QVERIFY(!r.ok);
    // A missing folder is a failure with a text of its own, not a cancelled run, and it ends
    // without a single progress step.
    QVERIFY(!r.cancelled);
    QVERIFY(r.hash.isEmpty());
    QCOMPARE(r.error, QStringLiteral("empty hash (directory missing?)"));
    QCOMPARE(progress.count(), 0);
}

namespace {

// Holds the walk of a run at its first progress step until released.
struct Gate
{
    // The walk releases reached when it gets to the hook, then blocks on go until the test lets it
    // continue.
    QSemaphore reached;
    QSemaphore go;
    std::atomic_int calls{0};
    // The returned function holds a pointer to this Gate, so the Gate must outlive each run that
    // uses it.
    std::function<void()> hook()
    {
        return [this] {
            // fetch_add returns the value before the addition, so just the first call sees 0 and
            // waits; later steps pass straight through.
            if (calls.fetch_add(1) == 0) {
                reached.release();
                go.acquire();
            }
        };
    }
};

} // namespace

void TestWZIndexController::runner_cancel()
{
    QTemporaryDir dir;
    const QString root = make_root(dir.path(), {QDate(2024, 1, 5)}, 3);
    Gate gate;
    SnapshotAsyncCancelable runner;
    runner.set_task_hook(gate.hook());
    QSignalSpy finished(&runner, &SnapshotAsyncCancelable::finished);
    runner.start(root + QStringLiteral("/2024-01-05"));
    // From here to go.release() the walk stands still. No check that can leave the function may be
    // put in between, or the pool thread would be left waiting.
    gate.reached.acquire();
    runner.cancel();
    gate.go.release();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    const SnapshotResult r = finished.first().first().value<SnapshotResult>();
    QVERIFY(r.cancelled);
    QVERIFY(!r.ok);
    QVERIFY(r.hash.isEmpty());
    // A cancel is not an error, so the text stays empty; the broken-off walk leaves neither a hash
    // nor a cache file.
    QVERIFY(r.error.isEmpty());
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/2024-01-05/.wzindex/wzindex_cache.v1.bin")));
}

void TestWZIndexController::runner_second_start_keeps_the_cancel()
{
    QTemporaryDir dir;
    const QString root = make_root(dir.path(), {QDate(2024, 1, 5), QDate(2024, 1, 6)}, 3);
    Gate gate;
    SnapshotAsyncCancelable runner;
    QSignalSpy finished(&runner, &SnapshotAsyncCancelable::finished);
    runner.set_task_hook(gate.hook());
    runner.start(root + QStringLiteral("/2024-01-05"));
    gate.reached.acquire();
    runner.cancel();
    runner.set_task_hook(nullptr);
    // Starts while the first run is held with its cancel already asked for. A single flag that
    // start() reset for all runs would let the first one go on and finish as ok.
    runner.start(root + QStringLiteral("/2024-01-06"));
    gate.go.release();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 30000);
    // The two runs may end in either order, so the results are looked up by path.
    QHash<QString, SnapshotResult> by_path;
    for (const QList<QVariant> &signal : finished) {
        const SnapshotResult r = signal.first().value<SnapshotResult>();
        by_path.insert(r.path, r);
    }
    QVERIFY(by_path.value(root + QStringLiteral("/2024-01-05")).cancelled);
    QVERIFY(by_path.value(root + QStringLiteral("/2024-01-06")).ok);
}

void TestWZIndexController::runner_destroyed_mid_walk()
{
    QTemporaryDir dir;
    const QString root = make_root(dir.path(), {QDate(2024, 1, 5)}, 3);
    const QString cache = root + QStringLiteral("/2024-01-05/.wzindex/wzindex_cache.v1.bin");
    Gate gate;
    auto *runner = new SnapshotAsyncCancelable;
    runner->set_task_hook(gate.hook());
    runner->start(root + QStringLiteral("/2024-01-05"));
    gate.reached.acquire();
    // Has to return while the task is still blocked, as go is released only afterwards; a
    // destructor that waited for the task would hang here. The controller's destructor, in
    // contrast, does wait.
    delete runner;
    gate.go.release();
    // The task ends at its next check and writes no cache; what it posts
    // finds no runner (the sanitizer build catches any touch of the object).
    QThreadPool::globalInstance()->waitForDone();
    // Comes after waitForDone(), so that whatever the task posted is in the queue by now. That
    // wait also keeps gate alive until the task has stopped using it.
    QCoreApplication::sendPostedEvents();
    QVERIFY(gate.calls.load() >= 1);
    QVERIFY(!QFileInfo::exists(cache));
}

QTEST_GUILESS_MAIN(TestWZIndexController)
#include "tst_wzindexcontroller.moc"
