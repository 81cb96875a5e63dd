#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>

// Regenerates the day indexes of one day folder, or of every day folder of a
// recordings root, each day with its own WZIndexManager on a pool of as many
// threads as the machine has cores; allFinished() once every day of the run
// has finished. One run at a time; the destructor waits for the days queued.
class WZIndexController : public QObject
{
    Q_OBJECT
public:
    explicit WZIndexController(QObject *parent = nullptr);
    ~WZIndexController() override;

    void background_generation(QString path);
    bool is_running() const { return running; }
    // Days of the current (or last) run, the threads they share, and the most
    // days that were indexed at once in that run.
    int day_count() const { return started; }
    int max_workers() const { return pool.maxThreadCount(); }
    int peak_workers() const { return peak.load(); }

signals:
    void allFinished();
    void errorOccurred(QString message);

public slots:
    void onManagerFinished();

private:
    void index_day(const QString &folder);

    qint32 started = 0;
    qint32 finished_count = 0;
    bool running = false;
    QThreadPool pool;
    std::atomic<int> active{0};
    std::atomic<int> peak{0};
};
