#pragma once

#include <QObject>
#include <QString>

class ProcessUsage;
class QTimer;
class TestBandwidth;

// The analysis of one tab: a log file per server with the system's facts at
// its start, and the server's bandwidth measured every 30 s.
class AnalyseTools : public QObject
{
    Q_OBJECT
public:
    AnalyseTools();
    ~AnalyseTools() override;

    // The log file's name: the host without its dots, reduced to one safe
    // path component, with ".log".
    static QString logFileName(const QString &host);
    QString start(QString serverAddress);
    QString get_log_file() const { return m_logFile; }
    void set_bandwidth_url(QString url);
    void start_bandwidth_timer();
    void start_process_timer() {}
    void write_log(const QString &text);

    TestBandwidth *bandwidth_tester() const { return m_bandwidth; }
    void set_bandwidth_interval(int ms) { m_intervalMs = ms; }

public slots:
    void process_timer_finished() {}
    void bandwidth_timer_finished();

private:
    ProcessUsage *m_processUsage = nullptr;
    TestBandwidth *m_bandwidth = nullptr;
    QTimer *m_bandwidthTimer = nullptr;
    QString m_logFile;
    int m_intervalMs = 30000;
};
