/*
 * Turns each crash-report POST into a Report and answers it with one scripted body. handle()
 * parses and hashes the upload on local data, then stores the record and reads the script in a
 * single locked section. The upload never changes the answer: a wrong digest is only noted in the
 * Report. setAnswer() and reset() affect requests handled afterwards, and reports() returns a copy
 * of the list.
 */
#include "simcrashendpoint.h"

#include "korvanesim.h"
#include "simformparts.h"
#include "simrequest.h"
#include "simresponse.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>

void SimCrashEndpoint::install(KorvaneSim &sim)
{
    // The route keeps the bare this pointer, so the endpoint must stay alive for as long as the
    // simulator can call it.
    sim.addRoute("POST", path(), [this](const SimRequest &r) { return handle(r); });
}

QByteArray SimCrashEndpoint::formA(const QString &status, const QStringList &uploads)
{
    QJsonObject datas{{"status", status}, {"debug", QJsonObject{{"uploads", QJsonArray::fromStringList(uploads)}}}};
    return QJsonDocument(QJsonObject{{"datas", datas}}).toJson(QJsonDocument::Compact);
}

QByteArray SimCrashEndpoint::formB(const QString &dumpStatus, int dumpCode, const QString &logStatus, int logCode)
{
    auto part = [](const QString &status, int code) {
        QJsonObject o{{"status", status}};
        // Zero is still sent: part("KO", 0) carries error_code 0, part("OK", -1) holds the status
        // alone.
        if (code >= 0)
            o.insert(QStringLiteral("status_info"), QJsonObject{{"error_code", code}});
        return o;
    };
    QJsonObject root;
    if (!dumpStatus.isEmpty())
        root.insert(QStringLiteral("upload_file_minidump"), part(dumpStatus, dumpCode));
    if (!logStatus.isEmpty())
        root.insert(QStringLiteral("upload_file_log"), part(logStatus, logCode));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void SimCrashEndpoint::setAnswer(const QByteArray &body, int status)
{
    QMutexLocker lock(&m_mutex);
    m_answer = body;
    m_status = status;
}

QList<SimCrashEndpoint::Report> SimCrashEndpoint::reports() const
{
    QMutexLocker lock(&m_mutex);
    return m_reports;
}

void SimCrashEndpoint::reset()
{
    QMutexLocker lock(&m_mutex);
    m_answer = formA(QStringLiteral("OK"), {});
    m_status = 200;
    m_reports.clear();
}

SimResponse SimCrashEndpoint::handle(const SimRequest &request)
{
    static const QRegularExpression filename(QStringLiteral("filename=\"([^\"]*)\""));
    Report report;
    report.contentType = request.header("Content-Type");
    report.referer = request.header("Referer");
    bool ok = false;
    const qint64 length = request.header("Content-Length").toLongLong(&ok);
    // -1 marks a missing or unparsable header, which keeps it apart from a declared length of 0.
    report.contentLength = ok ? length : -1;
    report.bodySize = request.body.size();
    for (const SimFormPart &part : simFormParts(report.contentType, request.body)) {
        report.parts.insert(part.name, part.body);
        const QRegularExpressionMatch m = filename.match(QString::fromUtf8(part.disposition));
        if (m.hasMatch())
            report.fileNames.insert(part.name, m.captured(1));
    }
    auto digest = [](const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); };
    const bool hasLog = report.parts.contains(QStringLiteral("upload_file_log"));
    const bool hasDump = report.parts.contains(QStringLiteral("upload_file_minidump"));
    // A missing part reads as empty bytes, which have a digest of their own, so the part's
    // presence is checked as well.
    report.shaLogMatches = hasLog && report.parts.value(QStringLiteral("sha_log")) == digest(report.parts.value("upload_file_log"));
    const QByteArray dumpSource = hasDump ? report.parts.value(QStringLiteral("upload_file_minidump"))
                                          : report.parts.value(QStringLiteral("upload_file_log"));
    report.shaDumpMatches = (hasDump || hasLog) && report.parts.value(QStringLiteral("sha_dump")) == digest(dumpSource);

    // One lock covers both steps, so a concurrent setAnswer() cannot pair the old body with the
    // new status.
    QMutexLocker lock(&m_mutex);
    m_reports.append(report);
    return SimResponse::text(m_answer, m_status, "application/json");
}
