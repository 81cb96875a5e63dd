/*
 * Runs one analysis session: start() picks the log file and writes a block of system facts, and
 * later calls append timestamped lines through write_log(). m_logFile is the switch they share:
 * while it is empty write_log() drops its text, so start() has to come before anything that is to
 * be recorded. The bandwidth timer calls the owned tester at each tick, whether or not a log is
 * open.
 */
#include "analysetools.h"

#include "http_singleton.h"
#include "logger.h"
#include "privatefolders.h"
#include "processusage.h"
#include "testbandwidth.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>
#include <QTimer>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace {
constexpr qint64 kMaxAnalyseLogSize = 15000000;

} // namespace

AnalyseTools::AnalyseTools()
{
    m_processUsage = new ProcessUsage(this);
    m_bandwidth = new TestBandwidth(this);
}

// The timer is created without a parent, so it has to be released here. m_logFile is cleared last
// because the stop line still needs it.
AnalyseTools::~AnalyseTools()
{
    delete m_processUsage;
    m_processUsage = nullptr;
    delete m_bandwidth;
    m_bandwidth = nullptr;
    if (m_bandwidthTimer) {
        m_bandwidthTimer->stop();
        m_bandwidthTimer->deleteLater();
        m_bandwidthTimer = nullptr;
    }
    write_log(QStringLiteral("[INFO] Analyse tools :: stop"));
    m_logFile.clear();
}

// Dots are dropped first, then each other character outside the allowed set becomes "_":
// "rec-1.local:8443" gives "rec-1local_8443.log". An empty host, or one made of dots only, gives
// "server.log".
QString AnalyseTools::logFileName(const QString &host)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    QString name = host;
    name.remove(QLatin1Char('.'));
    name.replace(unsafe, QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("server");
    return name + QStringLiteral(".log");
}

QString AnalyseTools::start(QString serverAddress)
{
    Http_singleton *context = Http_singleton::instance();
    // The user path counts only in kiosk mode and when it is set; otherwise the log goes to a dot
    // folder under the home directory.
    const QString directory = context->is_kiosk_mode() && !context->get_user_path().isEmpty()
                                  ? context->get_user_path()
                                  : QDir::homePath() + QStringLiteral("/.") + Http_singleton::product_label();
    m_logFile = directory + QLatin1Char('/') + logFileName(serverAddress);
    write_log(QStringLiteral("[INFO] Analyse tools :: START "));
    write_log(QStringLiteral("[INFO] Analyse tools :: INFORMATIONS"));
    write_log(QStringLiteral("[INFO] Analyse tools :: product        ") + QSysInfo::prettyProductName());
    write_log(QStringLiteral("[INFO] Analyse tools :: arch           ") + QSysInfo::currentCpuArchitecture());
    write_log(QStringLiteral("[INFO] Analyse tools :: kernel         ") + QSysInfo::kernelType());
    write_log(QStringLiteral("[INFO] Analyse tools :: kernel version ") + QSysInfo::kernelVersion());
    write_log(QStringLiteral("[INFO] Analyse tools :: abi            ") + QSysInfo::buildAbi());
    write_log(QStringLiteral("[INFO] Analyse tools :: INFORMATIONS"));
    return m_logFile;
}

void AnalyseTools::set_bandwidth_url(QString url)
{
    write_log(QStringLiteral("[INFO] Analyse tools :: BANDWITH TEST ON URL ") + url);
    m_bandwidth->set_url(url);
}

void AnalyseTools::start_bandwidth_timer()
{
    // Created once, so timeout is connected once; a further call only restarts the countdown. The
    // interval is read at start(), so a changed value applies from the next call, and the first
    // measurement comes one full interval later.
    if (!m_bandwidthTimer) {
        m_bandwidthTimer = new QTimer();
        connect(m_bandwidthTimer, &QTimer::timeout, this, &AnalyseTools::bandwidth_timer_finished);
    }
    m_bandwidthTimer->start(m_intervalMs);
}

void AnalyseTools::bandwidth_timer_finished()
{
    if (m_bandwidth)
        m_bandwidth->test_bandwidth();
}

void AnalyseTools::write_log(const QString &text)
{
    if (m_logFile.isEmpty())
        return;
    const QString line = QStringLiteral("[%1] ").arg(QDateTime::currentDateTime().toString(
                             QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz")))
                         + QStringLiteral("{ analyse } %1").arg(text);
    std::fprintf(stderr, "Debug: %s\n", line.toUtf8().constData());
    const QString folder = QFileInfo(m_logFile).absolutePath();
    if (!QFileInfo::exists(folder))
        make_private_folders(folder);
    QFile file(m_logFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(line.toUtf8() + '\n');
        file.close();
    } else {
        logLine(QStringLiteral("[WARN] Analyse tools :: failed to create output file :: ") + m_logFile);
    }
    // Checked after the append, so the line just written may cross the limit; the file is then
    // emptied, that line included.
    if (QFileInfo(m_logFile).size() > kMaxAnalyseLogSize)
        QFile::resize(m_logFile, 0);
}
