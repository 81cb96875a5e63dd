#pragma once

#include <QObject>
#include <QString>

class QTimer;

// The analysis of one tab: a log file with the bandwidth measured every 30 s.
class AnalyseTools : public QObject
{
    Q_OBJECT
public:
    AnalyseTools();

    QString start(QString serverAddress);
    QString get_log_file() const { return m_logFile; }
    void set_bandwidth_url(QString url) { m_bandwidthUrl = url; }
    void start_bandwidth_timer();
    void start_process_timer() {}

private:
    QString m_logFile;
    QString m_bandwidthUrl;
    QTimer *m_bandwidthTimer = nullptr;
};
