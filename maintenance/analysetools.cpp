#include "analysetools.h"

#include "logger.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>

AnalyseTools::AnalyseTools() = default;

QString AnalyseTools::start(QString serverAddress)
{
    QString name = serverAddress;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    m_logFile = QDir::homePath() + QStringLiteral("/.Lumora/analyse_") + name + QStringLiteral(".log");
    logLine(QStringLiteral("[INFO] Analyse tools :: start :: ") + m_logFile);
    return m_logFile;
}

void AnalyseTools::start_bandwidth_timer()
{
    if (!m_bandwidthTimer) {
        m_bandwidthTimer = new QTimer(this);
        m_bandwidthTimer->setInterval(30000);
    }
    m_bandwidthTimer->start();
}
