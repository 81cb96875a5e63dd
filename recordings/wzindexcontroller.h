#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QThread;

// Regenerates the day indexes of one day folder, or of every day folder of a
// recordings root, each day on a worker thread of its own with its own
// WZIndexManager; allFinished() once every day of the run has finished. One
// run at a time; the destructor waits for the days under way.
class WZIndexController : public QObject
{
    Q_OBJECT
public:
    explicit WZIndexController(QObject *parent = nullptr);
    ~WZIndexController() override;

    void background_generation(QString path);
    bool is_running() const { return running; }

signals:
    void allFinished();
    void errorOccurred(QString message);

public slots:
    void onManagerFinished();

private:
    qint32 started = 0;
    qint32 finished_count = 0;
    bool running = false;
    QList<QPointer<QThread>> threads;
};
