/*
 * Translates the server's answer into two permissions, one for the dump and one for the log. A
 * body that isn't a JSON object reads as an empty one, and both stay false.
 */
#include "crashreportanswer.h"

#include "http_singleton.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

CrashReportAnswer CrashReportAnswer::read(const QByteArray &body, bool dumpSent, bool logSent)
{
    CrashReportAnswer answer;
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    const QJsonObject datas = root.value(QLatin1String("datas")).toObject();
    if (!datas.isEmpty()) {
        const bool confirmed =
            datas.value(QLatin1String("status")).toString().contains(QLatin1String("OK"), Qt::CaseInsensitive);
        const QJsonArray uploads =
            datas.value(QLatin1String("debug")).toObject().value(QLatin1String("uploads")).toArray();
        bool dumpListed = false;
        bool logListed = false;
        for (const QJsonValue &v : uploads) {
            const QString name = v.toString();
            dumpListed = dumpListed || name.endsWith(QLatin1String(".dmp"), Qt::CaseInsensitive);
            logListed = logListed || name.contains(Http_singleton::log_file_name(), Qt::CaseInsensitive);
        }
        // A confirmation without names covers whatever was sent. Once names are listed, each part
        // needs its own: with both files sent and only "x.dmp" listed, the dump may go and the log
        // stays.
        if (confirmed && uploads.isEmpty()) {
            answer.removeDump = dumpSent;
            answer.emptyLog = logSent;
        } else {
            answer.removeDump = dumpSent && dumpListed;
            answer.emptyLog = logSent && logListed;
        }
        return answer;
    }
    // A part also counts as accepted when its status is an ERROR with code 4. A missing code reads
    // as -1, so a bare ERROR is not accepted.
    auto accepted = [&root](const char *name) {
        const QJsonObject part = root.value(QLatin1String(name)).toObject();
        const QString status = part.value(QLatin1String("status")).toString();
        const int code =
            part.value(QLatin1String("status_info")).toObject().value(QLatin1String("error_code")).toInt(-1);
        return status.contains(QLatin1String("OK")) || (status.contains(QLatin1String("ERROR")) && code == 4);
    };
    answer.removeDump = dumpSent && accepted("upload_file_minidump");
    answer.emptyLog = logSent && accepted("upload_file_log");
    return answer;
}
