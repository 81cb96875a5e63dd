#include "dumpsender.h"

#include "downloadbinary.h"
#include "http_singleton.h"
#include "logger.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProcess>
#include <QSysInfo>

namespace {

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QString metaPathOf(const QString &dumpPath)
{
    if (!dumpPath.endsWith(QLatin1String(".dmp"), Qt::CaseInsensitive))
        return QString();
    return dumpPath.chopped(4) + QStringLiteral(".meta");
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

void DumpSender::sendReport(const QString &dumpPath)
{
    m_dumpPath = dumpPath;
    const QString product = Http_singleton::product_name();
    QString version = Http_singleton::app_version();
    if (version.isEmpty())
        version = QStringLiteral("1.0.0");
    m_applicationPath = QCoreApplication::applicationDirPath() + QLatin1Char('/') + Http_singleton::product_label();

    QFile dump(dumpPath);
    QFile log(logFile());
    const bool dumpOpen = !dumpPath.isEmpty() && dump.open(QIODevice::ReadOnly);
    const bool logOpen = log.open(QIODevice::ReadOnly);
    const QByteArray dumpBytes = dumpOpen ? dump.readAll() : QByteArray();
    const QByteArray logBytes = logOpen ? log.readAll() : QByteArray();
    m_sentLogBytes = logOpen ? logBytes.size() : -1;

    QHash<QString, QString> parts;
    parts.insert(QStringLiteral("os"), QStringLiteral("OS ") + osText());
    parts.insert(QStringLiteral("product_name"), product);
    parts.insert(QStringLiteral("version"), version);
    if (dumpOpen)
        parts.insert(QStringLiteral("dumpdate"),
                     QFileInfo(dumpPath).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!m_email.isEmpty())
        parts.insert(QStringLiteral("email"), m_email);
    if (!m_comment.isEmpty())
        parts.insert(QStringLiteral("comment"), m_comment);
    if (logOpen)
        parts.insert(QStringLiteral("sha_log"), QString::fromLatin1(sha256(logBytes)));
    if (dumpOpen || logOpen)
        parts.insert(QStringLiteral("sha_dump"), QString::fromLatin1(sha256(dumpOpen ? dumpBytes : logBytes)));

    const QByteArray b = boundary();
    QByteArray body;
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it) {
        body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + it.key().toUtf8() + "\"\r\n\r\n"
                + it.value().toUtf8() + "\r\n";
        logLine(QStringLiteral("add to header    :: ") + it.key() + QLatin1Char('/') + it.value());
    }
    if (dumpOpen) {
        const QString base = QFileInfo(dumpPath).fileName().section(QLatin1Char('.'), 0, 0);
        body += "--" + b + "\r\nContent-Disposition: form-data; name=\"upload_file_minidump\"; filename=\""
                + base.toUtf8() + ".dmp\"\r\nContent-Type: application/octet-stream\r\n\r\n" + dumpBytes + "\r\n";
    }
    if (logOpen) {
        // The raw bytes: the endpoint checks them against "sha_log".
        body += "--" + b + "\r\nContent-Disposition: form-data; name=\"upload_file_log\"; filename=\""
                + log.fileName().toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + logBytes + "\r\n";
    }
    body += "--" + b + "--\r\n";

    m_network = new QNetworkAccessManager(this);
    if (m_endpoint.scheme() != QLatin1String("https")) {
        logLine(QStringLiteral("WZDumpSender :: endpoint refused (https only) :: ") + m_endpoint.toString());
        deleteLater();
        return;
    }
    QNetworkRequest request(m_endpoint);
    request.setRawHeader("Referer", m_endpoint.toString().toUtf8());
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + b);
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    request.setSslConfiguration(DownloadBinary::tlsConfiguration());
    m_reply = m_network->post(request, body);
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
    const QByteArray bytes = m_reply ? m_reply->readAll() : QByteArray();
    logLine(QStringLiteral("WZDumpSender :: send_request_finished + ") + QString::fromUtf8(bytes));
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    const QJsonObject datas = root.value(QLatin1String("datas")).toObject();
    bool removeDumpFile = false;
    bool empty = false;
    if (!datas.isEmpty()) {
        const bool confirmed = datas.value(QLatin1String("status")).toString().contains(QLatin1String("OK"), Qt::CaseInsensitive);
        const QJsonArray uploads =
            datas.value(QLatin1String("debug")).toObject().value(QLatin1String("uploads")).toArray();
        bool dumpListed = false;
        bool logListed = false;
        for (const QJsonValue &v : uploads) {
            const QString name = v.toString();
            dumpListed = dumpListed || name.endsWith(QLatin1String(".dmp"), Qt::CaseInsensitive);
            logListed = logListed || name.contains(Http_singleton::log_file_name(), Qt::CaseInsensitive);
        }
        if (confirmed && uploads.isEmpty()) {
            removeDumpFile = !m_dumpPath.isEmpty();
            empty = true;
        } else {
            removeDumpFile = dumpListed;
            empty = logListed;
        }
    } else {
        auto accepted = [&root](const char *name) {
            const QJsonObject part = root.value(QLatin1String(name)).toObject();
            const QString status = part.value(QLatin1String("status")).toString();
            const int code = part.value(QLatin1String("status_info")).toObject().value(QLatin1String("error_code")).toInt(-1);
            return status.contains(QLatin1String("OK")) || (status.contains(QLatin1String("ERROR")) && code == 4);
        };
        removeDumpFile = accepted("upload_file_minidump");
        empty = accepted("upload_file_log");
    }
    if (removeDumpFile)
        removeConfirmedDump();
    if (empty)
        emptyLog();
    if (m_reply)
        m_reply->deleteLater();
    m_reply = nullptr;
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
