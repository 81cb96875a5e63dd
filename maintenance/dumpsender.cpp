/*
 * Builds a crash or log report, uploads it as one multipart POST and removes locally what the
 * endpoint confirmed. sendReport collects the files, opens and hashes them and posts;
 * slot_send_request_finished reads the answer, removes or keeps each file and calls finish, which
 * emits reportFinished and schedules the object's deletion. What was sent is remembered between
 * the two in m_files, m_sentDump, m_sentLogBytes and m_dumpSent, and the removal depends on it.
 * E-mail, comment and timeouts must be set before sendReport. removeDump is the path without an
 * upload.
 */
#include "dumpsender.h"

#include "crashhandler.h"
#include "crashreportanswer.h"
#include "downloadbinary.h"
#include "fileslice.h"
#include "http_singleton.h"
#include "logger.h"
#include "pagetext.h"
#include "sha256digest.h"

#include <QCoreApplication>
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
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough of the endpoint's answer for its JSON; the rest is not read.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;

// x.dmp gives x.meta, and the suffix may be in upper case. Any other name gives an empty string,
// which callers take as no metadata file to remove.
QString metaPathOf(const QString &dumpPath)
{
    if (!dumpPath.endsWith(QLatin1String(".dmp"), Qt::CaseInsensitive))
        return QString();
    return dumpPath.chopped(4) + QStringLiteral(".meta");
}

// The folder of a report lies in the crash database by its own path: below
// the database's root, with no link between the root and the file.
bool insideCrashDatabase(const QString &path)
{
    const QString root = QDir::cleanPath(crashDatabasePath());
    const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    // The added slash keeps a sibling out: with the root /a/db, the folder /a/db-old does not
    // pass.
    if (folder != root && !folder.startsWith(root + QLatin1Char('/')))
        return false;
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    // Links above the root are allowed, links below it are not. With root /a/db and folder
    // /a/db/new, a link at new leading to /tmp resolves to /tmp, which differs from the real root
    // plus /new. A missing root gives an empty path and is refused.
    return !realRoot.isEmpty() && QFileInfo(folder).canonicalFilePath() == realRoot + folder.mid(root.size());
}

// The SHA-256 of a slice read whole, in chunks; empty when it cannot be read.
QString sha256Of(FileSlice *slice)
{
    if (!slice->seek(0))
        return QString();
    const QByteArray hex = Sha256Digest::of_device(slice);
    // Reaching the end shows that the hash covers the whole slice. The last seek rewinds it, since
    // the same device is then streamed as the upload body.
    const bool read = !hex.isEmpty() && slice->pos() == slice->size() && slice->seek(0);
    return read ? QString::fromLatin1(hex) : QString();
}

} // namespace

DumpSender::DumpSender(QObject *parent) : QObject(parent), m_endpoint(Http_singleton::get_crash_report_url()) {}

DumpSender::~DumpSender() = default;

QString DumpSender::logFile()
{
    // This path also tells the log from the dump: openPart, sendReport and the answer handler
    // compare file paths with it, so it must stay the same during a report.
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
        // lstat looks at the entry itself, so a link named like a dump is refused as not regular.
        // A refused file stays in the list with its reason, so the outcome can name it; a missing
        // one is left out.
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
FileSlice *DumpSender::openPart(const ReportFile &file, QObject *owner, Identity *identity) const
{
    const bool dump = file.path != logFile();
    if (!file.refusal.isEmpty()) {
        logLine(QStringLiteral("WZDumpSender :: file not sent :: %1 :: %2 bytes :: %3")
                    .arg(file.path, QString::number(file.size), file.refusal));
        return nullptr;
    }
    // O_NONBLOCK keeps the call from waiting if the path has become a pipe. O_NOFOLLOW makes it
    // fail on a link in the last component; the log is exempt and may be a link.
    const int fd = ::open(QFile::encodeName(file.path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | (dump ? O_NOFOLLOW : 0));
    if (fd < 0)
        return nullptr;
    struct stat info;
    // Checked on the open descriptor: the path may have been replaced since reportFiles looked at
    // it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || qint64(info.st_size) > MaxFileBytes) {
        logLine(QStringLiteral("WZDumpSender :: file not sent :: %1").arg(file.path));
        ::close(fd);
        return nullptr;
    }
    auto *opened = new QFile;
    // AutoCloseHandle hands the descriptor to the QFile only when open succeeds; on failure it
    // must be closed here.
    if (!opened->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        delete opened;
        return nullptr;
    }
    // Device and inode identify the file whatever its path does later; removeFromDatabase compares
    // them before deleting the dump.
    if (identity)
        *identity = Identity{info.st_dev, info.st_ino};
    return new FileSlice(opened, file.path, qint64(info.st_size), owner);
}

void DumpSender::sendReport(const QString &dumpPath)
{
    m_dumpPath = dumpPath;
    m_outcome.crashReport = !dumpPath.isEmpty();
    const QString product = Http_singleton::product_name();
    QString version = Http_singleton::app_version();
    if (version.isEmpty())
        version = QStringLiteral("1.0.0");
    m_applicationPath = QCoreApplication::applicationDirPath() + QLatin1Char('/') + Http_singleton::product_label();

    // Tested before any file is opened. finish then emits reportFinished inside this call, so
    // receivers must be connected before sendReport.
    if (m_endpoint.scheme() != QLatin1String("https")) {
        logLine(QStringLiteral("WZDumpSender :: endpoint refused (https only) :: ") + m_endpoint.toString());
        finish(false);
        return;
    }

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multiPart->setBoundary(boundary());
    FileSlice *dump = nullptr;
    FileSlice *log = nullptr;
    m_files = reportFiles(dumpPath);
    for (const ReportFile &file : std::as_const(m_files)) {
        if (file.path == logFile())
            log = openPart(file, multiPart, nullptr);
        else
            dump = openPart(file, multiPart, &m_sentDump);
        m_outcome.refused = m_outcome.refused || !file.refusal.isEmpty();
    }
    const QString shaLog = log ? sha256Of(log) : QString();
    if (log && shaLog.isEmpty())
        log = nullptr;
    const QString shaDump = dump ? sha256Of(dump) : QString();
    if (dump && shaDump.isEmpty())
        dump = nullptr;
    // -1 means no log was sent; 0 is a log that was sent empty.
    m_sentLogBytes = log ? log->size() : -1;
    m_dumpSent = dump != nullptr;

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
    // Without a dump, sha_dump repeats the log's hash, so a log report carries the same value in
    // sha_dump and sha_log. With neither file both fields are absent.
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
    // The upload name stops at the first dot: ab.cd.dmp is sent as ab.dmp.
    if (dump)
        appendFile("upload_file_minidump",
                   QFileInfo(dumpPath).fileName().section(QLatin1Char('.'), 0, 0) + QStringLiteral(".dmp"), dump);
    // The raw bytes: the endpoint checks them against "sha_log".
    if (log)
        appendFile("upload_file_log", log->fileName(), log);

    m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(m_endpoint);
    request.setRawHeader("Referer", m_endpoint.toString().toUtf8());
    // Must carry the same boundary as setBoundary above, or the receiver cannot split the parts.
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary());
    request.setTransferTimeout(m_transferTimeoutMs);
    request.setSslConfiguration(DownloadBinary::tlsConfiguration());
    m_reply = m_network->post(request, multiPart);
    // Chains the lifetimes: the reply owns the multipart, which owns the file slices, so they last
    // while the upload reads them and are freed with the reply.
    multiPart->setParent(m_reply);
    connect(m_reply, &QNetworkReply::finished, this, &DumpSender::slot_send_request_finished);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &DumpSender::slot_uploadprogress);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &DumpSender::slot_error);
    // The inactivity timer never ends an endpoint that sends a byte now and then.
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &DumpSender::deadlinePassed);
    m_deadline->start(m_deadlineMs);
}

void DumpSender::deadlinePassed()
{
    if (!m_reply)
        return;
    logLine(QStringLiteral("WZDumpSender :: upload deadline of %1 ms passed, upload abandoned").arg(m_deadlineMs));
    // Set before abort, which can emit finished before it returns; slot_send_request_finished
    // reads this flag to discard the answer.
    m_outcome.deadlinePassed = true;
    m_reply->abort();
}

void DumpSender::slot_uploadprogress(qlonglong sent, qlonglong total)
{
    logLine(QStringLiteral("WZDumpSender :: upload progress %1 / %2").arg(sent).arg(total));
}

void DumpSender::slot_error(QNetworkReply::NetworkError error)
{
    // Only logged: finished follows an error, and the outcome is settled there.
    logLine(QStringLiteral("WZDumpSender :: slot_error %1").arg(int(error)));
}

void DumpSender::slot_manager_request_finished(QNetworkReply *) {}

void DumpSender::slot_send_request_finished()
{
    if (m_deadline)
        m_deadline->stop();
    // An answer cut at the deadline confirms nothing, whatever part of it came.
    const bool cut = m_outcome.deadlinePassed;
    // Qt reports an expired transfer timeout as a cancelled operation. The deadline's own abort
    // gives the same code, so cut tells the two apart.
    if (!cut && m_reply && m_reply->error() == QNetworkReply::OperationCanceledError)
        logLine(QStringLiteral("WZDumpSender :: no transfer for %1 ms, upload abandoned").arg(m_transferTimeoutMs));
    const QByteArray bytes = m_reply && !cut ? m_reply->read(kMaxAnswerBytes) : QByteArray();
    logLine(QStringLiteral("WZDumpSender :: send_request_finished + ") + PageText::for_log(QString::fromUtf8(bytes)));
    const CrashReportAnswer answer = CrashReportAnswer::read(bytes, m_dumpSent, m_sentLogBytes >= 0);
    if (answer.removeDump)
        removeConfirmedDump();
    if (answer.emptyLog)
        emptyLog();
    for (const ReportFile &file : std::as_const(m_files)) {
        // Each file goes by its own confirmation: a confirmed dump with an unconfirmed log gives
        // one entry in sentFiles and one in keptFiles.
        const bool confirmed = file.path == logFile() ? answer.emptyLog : answer.removeDump;
        if (confirmed)
            m_outcome.sentFiles << QDir::toNativeSeparators(file.path);
        else
            m_outcome.keptFiles << QDir::toNativeSeparators(file.path)
                                       + (file.refusal.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(file.refusal));
    }
    // deleteLater, because this slot runs from the reply's own signal. With the pointer cleared,
    // deadlinePassed has nothing left to abort.
    if (m_reply)
        m_reply->deleteLater();
    m_reply = nullptr;
    finish(m_dumpPath.isEmpty() ? answer.emptyLog : answer.removeDump);
}

void DumpSender::finish(bool sent)
{
    // The outcome is complete before the signal, so a receiver can read outcome() in its slot; it
    // should copy what it needs later, as the object deletes itself afterwards. The object must
    // therefore be created with new.
    m_outcome.sent = sent;
    if (sent)
        logLine(QStringLiteral("WZDumpSender :: report sent"));
    else if (!m_dumpPath.isEmpty() && QFileInfo::exists(m_dumpPath))
        logLine(QStringLiteral("WZDumpSender :: report kept for the next start :: ") + m_dumpPath);
    else
        logLine(QStringLiteral("WZDumpSender :: report not sent"));
    emit reportFinished(sent);
    deleteLater();
}

QString DumpSender::Outcome::title() const
{
    if (crashReport)
        return sent ? tr("Rapport envoyé") : tr("Rapport non envoyé");
    return sent ? tr("Journaux envoyés") : tr("Journaux non envoyés");
}

// The refused case is tested before the general failure because that one promises a new offer at
// the next start. After a passed deadline the general text is used, refused or not, with the delay
// put in front.
QString DumpSender::Outcome::text() const
{
    QString text;
    if (crashReport && sent)
        text = tr("Le rapport d'incident a été envoyé au support. Merci.");
    else if (!crashReport && sent)
        text = tr("Les journaux ont été envoyés au support. Merci.");
    else if (crashReport && refused && !deadlinePassed)
        text = tr("Le rapport d'incident n'a pas été envoyé.");
    else if (crashReport)
        text = tr("Le rapport d'incident n'a pas pu être envoyé. Il est conservé et vous sera proposé de nouveau "
                  "au prochain démarrage.");
    else
        text = tr("Les journaux n'ont pas pu être envoyés au support. Vous pourrez réessayer plus tard.");
    if (deadlinePassed)
        text.prepend(tr("Délai d'envoi dépassé.") + QLatin1Char('\n'));
    // The files one by one, when the headline does not tell them all.
    if (refused || (!sentFiles.isEmpty() && !keptFiles.isEmpty())) {
        for (const QString &file : sentFiles)
            text += QLatin1Char('\n') + tr("Envoyé : %1").arg(file);
        for (const QString &file : keptFiles)
            text += QLatin1Char('\n') + tr("Conservé : %1").arg(file);
    }
    return text;
}

// Removes a report's file and its metadata file from the crash database by
// their folder, opened once and checked to be the database's own: never
// through a link. With sent, the report is removed only while it is still
// the very file that was sent.
void DumpSender::removeFromDatabase(const QString &dumpPath, const Identity *sent)
{
    if (dumpPath.isEmpty() || !insideCrashDatabase(dumpPath))
        return;
    const QFileInfo info(dumpPath);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    // Entries are later removed relative to this descriptor, so renaming or replacing the folder's
    // path cannot send the removal elsewhere.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    struct stat opened;
    struct stat checked;
    const QByteArray real = QFile::encodeName(QFileInfo(info.absolutePath()).canonicalFilePath());
    // The folder could have been swapped between the first check and open. Equal device and inode
    // show that the descriptor is the folder the path resolves to, and the second
    // insideCrashDatabase that this path is still in the database.
    if (::fstat(dir, &opened) != 0 || ::stat(real.constData(), &checked) != 0 || opened.st_dev != checked.st_dev
        || opened.st_ino != checked.st_ino || !insideCrashDatabase(dumpPath)) {
        ::close(dir);
        return;
    }
    auto removeEntry = [dir](const QString &name, const Identity *expected) {
        const QByteArray entry = QFile::encodeName(name);
        struct stat found;
        // A link is examined as the link it is, and unlinkat removes the link, not its target.
        // Directories are left alone.
        if (entry.isEmpty() || ::fstatat(dir, entry.constData(), &found, AT_SYMLINK_NOFOLLOW) != 0
            || S_ISDIR(found.st_mode))
            return;
        // A file that took this name after the upload began has not been sent, so it stays when
        // its device or inode differs.
        if (expected
            && (!S_ISREG(found.st_mode) || found.st_dev != expected->device || found.st_ino != expected->inode))
            return;
        ::unlinkat(dir, entry.constData(), 0);
    };
    removeEntry(info.fileName(), sent);
    const QString meta = metaPathOf(info.fileName());
    if (!meta.isEmpty())
        removeEntry(meta, nullptr);
    ::close(dir);
}

void DumpSender::removeConfirmedDump()
{
    logLine(QStringLiteral("WZDumpSender :: send_request_finished :: DUMPFILE IS OK + ") + m_dumpPath);
    removeFromDatabase(m_dumpPath, &m_sentDump);
}

void DumpSender::emptyLog()
{
    // The logger's own file: what was sent goes, what was written since stays.
    if (logFile() == logFilePath()) {
        // With 5000 bytes sent and 5200 in the file, the last 200 are kept.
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
    if (!dumpPath.isEmpty() && QFileInfo::exists(dumpPath))
        logLine(QStringLiteral("WZDumpSender :: remove dump :: remove file ") + dumpPath);
    // No identity is given: the discard takes the file that now has this name, sent or not.
    removeFromDatabase(dumpPath, nullptr);
    m_sentLogBytes = -1;
    emptyLog();
}

void DumpSender::restartApplication()
{
    // The path comes from sendReport, so this must follow such a call.
    QProcess::startDetached(m_applicationPath, {});
}

void DumpSender::restartApplicationAndQuit()
{
    // Started first and detached, so that the new process outlives this one.
    restartApplication();
    QCoreApplication::quit();
}
