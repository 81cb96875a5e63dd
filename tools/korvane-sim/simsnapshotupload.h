#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

class KorvaneSim;
struct SimRequest;
struct SimResponse;

// The recorder's snapshot store: a multipart/form-data POST whose part
// "image" holds a JPEG and whose other parts are form fields (among them
// "PHPSESSID"); the request's Cookie header may carry the session too. The
// parts are split by the boundary of the Content-Type header. Thread-safe.
class SimSnapshotUpload
{
public:
    static QString path() { return QStringLiteral("/bin/wzsnapshot.php"); }

    struct Upload
    {
        QByteArray cookie;
        QByteArray imageContentType;
        QByteArray imageFileName;
        QByteArray image;
        QMap<QString, QString> fields;
    };

    void install(KorvaneSim &sim);
    QList<Upload> uploads() const;
    void reset();

    SimResponse handle(const SimRequest &request);

private:
    mutable QMutex m_mutex;
    QList<Upload> m_uploads;
};
