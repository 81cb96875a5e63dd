#include "dumpsender.h"

#include "crashhandler.h"
#include "crashreportanswer.h"
#include "downloadbinary.h"
#include "fileslice.h"
#include "http_singleton.h"
#include "logger.h"
#include "pagetext.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProcess>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough of the endpoint's answer for its JSON; the rest is not read.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;

QString metaPathOf(const QString &dumpPath)
{
    if (!dumpPath.endsWith(QLatin1String(".dmp"), Qt::CaseInsensitive))
        return QString();
    return dumpPath.chopped(4) + QStringLiteral(".meta");
}

bool insideCrashDatabase(const QString &path)
{
    const QString root = QFileInfo(crashDatabasePath()).canonicalFilePath();
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !root.isEmpty() && !folder.isEmpty() && (folder == root || folder.startsWith(root + QLatin1Char('/')));
}

// The SHA-256 of a slice read whole, in chunks; empty when it cannot be read.
QString sha256Of(FileSlice *slice)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const bool read = slice->seek(0) && hash.addData(slice) && slice->pos() == slice->size() && slice->seek(0);
    return read ? QString::fromLatin1(hash.result().toHex()) : QString();
}

} // namespace

DumpSender::DumpSender(QObject *parent) : QObject(parent), m_endpoint(Http_singleton::get_crash_report_url()) {}

DumpSender::~DumpSender() = default;

QString DumpSender::logFile()
{
    return QDir::homePath() + QStringLiteral("/.") + Http_singleton::product_label() + QLatin1Char('/')
           + Http_singleton::log_file_name();
}

QString DumpSender::osText()
{
    return QSysInfo::productType() + QLatin1Char('_') + QSysInfo::kernelVersion() + QLatin1Char('_')
           + QSysInfo::currentCpuArchitecture();
}

void DumpSender::removeMetaFile(const QString &dumpPath)
{
    const QString meta = metaPathOf(dumpPath);
    if (!meta.isEmpty())
        QFile::remove(meta);
}

QList<DumpSender::ReportFile> DumpSender::reportFiles(const QString &dumpPath)
{
    QList<ReportFile> files;
    if (!dumpPath.isEmpty()) {
        struct stat info;
        if (::lstat(QFile::encodeName(dumpPath).constData(), &info) == 0) {
            ReportFile dump{dumpPath, qint64(info.st_size), QString()};
            if (!S_ISREG(info.st_mode) || !insideCrashDatabase(dumpPath))
                dump.refusal = tr("pas un rapport du dossier des rapports, non envoyé");
            else if (dump.size > MaxFileBytes)
                dump.refusal = tr("trop volumineux, non envoyé");
            files.append(dump);
        }
    }
    const QFileInfo log(logFile());
    if (log.exists()) {
        ReportFile entry{log.filePath(), log.size(), QString()};
        if (entry.size > MaxFileBytes)
            entry.refusal = tr("trop volumineux, non envoyé");
        files.append(entry);
    }
    return files;
}

// Opened once and measured once: the part is the file as it is now. A dump is
// opened without following a link, and only as a regular file.
FileSlice *DumpSender::openPart(const ReportFile &file, QObject *owner) const
{
    const bool dump = file.path != logFile();
    if (!file.refusal.isEmpty()) {
        logLine(QStringLiteral("WZDumpSender :: file not sent :: %1 :: %2 bytes :: %3")
                    .arg(file.path, QString::number(file.size), file.refusal));
        return nullptr;
    }
    const int fd = ::open(QFile::encodeName(file.path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | (dump ? O_NOFOLLOW : 0));
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || qint64(info.st_size) > MaxFileBytes) {
        logLine(QStringLiteral("WZDumpSender :: file not sent :: %1").arg(file.path));
        ::close(fd);
        return nullptr;
    }
    auto *opened = new QFile;
    if (!opened->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        delete opened;
        return nullptr;
    }
    return new FileSlice(opened, file.path, qint64(info.st_size), owner);
}

void DumpSender::sendReport(const QString &dumpPath)
{
    m_dumpPath = dumpPath;
    const QString product = Http_singleton::product_name();
    QString version = Http_singleton::app_version();
    if (version.isEmpty())
        version = QStringLiteral("1.0.0");
    m_applicationPath = QCoreApplication::applicationDirPath() + QLatin1Char('/') + Http_singleton::product_label();

    if (m_endpoint.scheme() != QLatin1String("https")) {
        logLine(QStringLiteral("WZDumpSender :: endpoint refused (https only) :: ") + m_endpoint.toString());
        finish(false);
        return;
    }

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multiPart->setBoundary(boundary());
    FileSlice *dump = nullptr;
    FileSlice *log = nullptr;
    for (const ReportFile &file : reportFiles(dumpPath)) {
        if (file.path == logFile())
            log = openPart(file, multiPart);
        else
            dump = openPart(file, multiPart);
    }
    const QString shaLog = log ? sha256Of(log) : QString();
    if (log && shaLog.isEmpty())
        log = nullptr;
    const QString shaDump = dump ? sha256Of(dump) : QString();
    if (dump && shaDump.isEmpty())
        dump = nullptr;
    m_sentLogBytes = log ? log->size() : -1;

    QHash<QString, QString> parts;
    parts.insert(QStringLiteral("os"), QStringLiteral("OS ") + osText());
    parts.insert(QStringLiteral("product_name"), product);
    parts.insert(QStringLiteral("version"), version);
    if (dump)
        parts.insert(QStringLiteral("dumpdate"),
                     QFileInfo(dumpPath).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!m_email.isEmpty())
        parts.insert(QStringLiteral("email"), m_email);
    if (!m_comment.isEmpty())
        parts.insert(QStringLiteral("comment"), m_comment);
    if (log)
        parts.insert(QStringLiteral("sha_log"), shaLog);
    if (dump || log)
        parts.insert(QStringLiteral("sha_dump"), dump ? shaDump : shaLog);

    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + it.key().toUtf8() + '"');
        part.setBody(it.value().toUtf8());
        multiPart->append(part);
        logLine(QStringLiteral("add to header    :: ") + it.key() + QLatin1Char('/') + it.value());
    }
    auto appendFile = [multiPart](const QByteArray &name, const QString &fileName, FileSlice *body) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=\"" + name + "\"; filename=\"" + fileName.toUtf8() + '"');
        part.setRawHeader("Content-Type", "application/octet-stream");
        part.setBodyDevice(body);
        multiPart->append(part);
    };
    if (dump)
        appendFile("upload_file_minidump",
                   QFileInfo(dumpPath).fileName().section(QLatin1Char('.'), 0, 0) + QStringLiteral(".dmp"), dump);
    // The raw bytes: the endpoint checks them against "sha_log".
    if (log)
        appendFile("upload_file_log", log->fileName(), log);

    m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(m_endpoint);
    request.setRawHeader("Referer", m_endpoint.toString().toUtf8());
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary());
    request.setTransferTimeout(m_transferTimeoutMs);
    request.setSslConfiguration(DownloadBinary::tlsConfiguration());
    m_reply = m_network->post(request, multiPart);
    multiPart->setParent(m_reply);
    connect(m_reply, &QNetworkReply::finished, this, &DumpSender::slot_send_request_finished);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &DumpSender::slot_uploadprogress);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &DumpSender::slot_error);
}

void DumpSender::slot_uploadprogress(qlonglong sent, qlonglong total)
{
    logLine(QStringLiteral("WZDumpSender :: upload progress %1 / %2").arg(sent).arg(total));
}

void DumpSender::slot_error(QNetworkReply::NetworkError error)
{
    logLine(QStringLiteral("WZDumpSender :: slot_error %1").arg(int(error)));
}

void DumpSender::slot_manager_request_finished(QNetworkReply *) {}

void DumpSender::slot_send_request_finished()
{
    if (m_reply && m_reply->error() == QNetworkReply::OperationCanceledError)
        logLine(QStringLiteral("WZDumpSender :: no transfer for %1 ms, upload abandoned").arg(m_transferTimeoutMs));
    const QByteArray bytes = m_reply ? m_reply->read(kMaxAnswerBytes) : QByteArray();
    logLine(QStringLiteral("WZDumpSender :: send_request_finished + ") + PageText::for_log(QString::fromUtf8(bytes)));
    const bool crashReport = !m_dumpPath.isEmpty();
    const CrashReportAnswer answer = CrashReportAnswer::read(bytes, crashReport);
    if (answer.removeDump)
        removeConfirmedDump();
    if (answer.emptyLog)
        emptyLog();
    if (m_reply)
        m_reply->deleteLater();
    m_reply = nullptr;
    finish(crashReport ? answer.removeDump : answer.emptyLog);
}

void DumpSender::finish(bool sent)
{
    if (sent)
        logLine(QStringLiteral("WZDumpSender :: report sent"));
    else if (!m_dumpPath.isEmpty() && QFileInfo::exists(m_dumpPath))
        logLine(QStringLiteral("WZDumpSender :: report kept for the next start :: ") + m_dumpPath);
    else
        logLine(QStringLiteral("WZDumpSender :: report not sent"));
    emit reportFinished(sent);
    deleteLater();
}

void DumpSender::removeConfirmedDump()
{
    logLine(QStringLiteral("WZDumpSender :: send_request_finished :: DUMPFILE IS OK + ") + m_dumpPath);
    if (!m_dumpPath.isEmpty() && QFileInfo::exists(m_dumpPath))
        QFile::remove(m_dumpPath);
    removeMetaFile(m_dumpPath);
}

void DumpSender::emptyLog()
{
    // The logger's own file: what was sent goes, what was written since stays.
    if (logFile() == logFilePath()) {
        logTruncateSent(m_sentLogBytes);
        return;
    }
    QFile log(logFile());
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.resize(0);
}

void DumpSender::removeDump(const QString &dumpPath)
{
    logLine(QStringLiteral("WZDumpSender :: remove dump :: check file ") + dumpPath);
    if (!dumpPath.isEmpty() && QFileInfo::exists(dumpPath)) {
        logLine(QStringLiteral("WZDumpSender :: remove dump :: remove file ") + dumpPath);
        QFile::remove(dumpPath);
    }
    removeMetaFile(dumpPath);
    m_sentLogBytes = -1;
    emptyLog();
}

void DumpSender::restartApplication()
{
    QProcess::startDetached(m_applicationPath, {});
}

void DumpSender::restartApplicationAndQuit()
{
    restartApplication();
    QCoreApplication::quit();
}
