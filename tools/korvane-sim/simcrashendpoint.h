#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

class KorvaneSim;
struct SimRequest;
struct SimResponse;

// The maker's crash-report endpoint: a multipart POST of "/traitement" whose
// parts it reads by name. Each report is kept with its parts, the file names
// of its file parts, and whether "sha_log" and "sha_dump" (lower-case hex
// SHA-256) equal the digests of the file parts as received ("sha_dump"
// covers the log when no dump came). It answers the scripted body (JSON
// form A or B, or anything); "no answer" is a stall fault of the simulator.
// Thread-safe.
class SimCrashEndpoint
{
public:
    struct Report
    {
        QMap<QString, QByteArray> parts;
        QMap<QString, QString> fileNames;  // file parts only
        QByteArray contentType;
        QByteArray referer;
        qint64 contentLength = -1;
        qint64 bodySize = 0;
        bool shaLogMatches = false;
        bool shaDumpMatches = false;
    };

    static QString path() { return QStringLiteral("/traitement"); }
    void install(KorvaneSim &sim);

    // Form A: {"datas": {"status": status, "debug": {"uploads": [...]}}}
    static QByteArray formA(const QString &status, const QStringList &uploads);
    // Form B: {"upload_file_minidump": {...}, "upload_file_log": {...}}; an
    // error code below 0 leaves "status_info" out; an empty status leaves the part out.
    static QByteArray formB(const QString &dumpStatus, int dumpCode, const QString &logStatus, int logCode);

    void setAnswer(const QByteArray &body, int status = 200);
    QList<Report> reports() const;
    void reset();

    SimResponse handle(const SimRequest &request);

private:
    mutable QMutex m_mutex;
    QByteArray m_answer = formA(QStringLiteral("OK"), {});
    int m_status = 200;
    QList<Report> m_reports;
};
