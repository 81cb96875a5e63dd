#pragma once

#include "simrequest.h"
#include "simresponse.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

// The import interface of a destination server, "/cgi-bin/wzrecimport": the
// check of a transmission code ("action=checkkey") and the upload of recording
// minutes, kept per code and reassembled by frame time stamp.
class KorvaneSim;

class SimRecImport
{
public:
    // Adds the two routes to the simulator; the object must outlive it.
    void install(KorvaneSim &sim);

    static QString path() { return QStringLiteral("/cgi-bin/wzrecimport"); }

    // One frame as the upload carried it.
    struct Frame
    {
        QString streamid;
        QString contentType;
        QString framesize;
        QString keyframe;
        QString timestamp;
        QByteArray data;
        bool operator==(const Frame &o) const
        {
            return streamid == o.streamid && contentType == o.contentType && framesize == o.framesize
                && keyframe == o.keyframe && timestamp == o.timestamp && data == o.data;
        }
    };

    // One accepted (or refused) upload.
    struct Upload
    {
        QString code;
        QString datetime;
        QString buffertime;
        qint64 buffersize = -1;
        QString sha;
        bool shaValid = false;
        bool sizeValid = false;
        int frames = 0;
        QString answer;
        // The wzframe part as it came, when payloads are kept.
        QByteArray payload;
    };

    SimRecImport();

    void reset();
    // WZRETURN_CODE of the key check for that code (default for any other code:
    // "ERR_UNKNOWN_TRANSMIT_CODE").
    void setKeyAnswer(const QString &code, const QString &returnCode);
    void acceptCode(const QString &code) { setKeyAnswer(code, QStringLiteral("OK")); }
    void setDefaultKeyAnswer(const QString &returnCode);
    // Keeps each upload's payload in its record (off by default: minutes are large).
    void setKeepPayloads(bool keep);
    // A body sent as it is for every key check (empty: none).
    void setKeyRawAnswer(const QByteArray &body);
    // Answers of the next uploads, in order, before the usual ones.
    void scriptUploadAnswers(const QStringList &returnCodes);

    // Images answered from "/cgi-bin/wzdataimport" (a 307 redirect sends them
    // there) with "wzreturncode" and "wzerrcode".
    static QString dataImportPath() { return QStringLiteral("/cgi-bin/wzdataimport"); }
    void setImageRedirect(bool redirect);
    // WZRETURN_CODE (or wzreturncode/wzerrcode) of the next image uploads.
    void scriptImageAnswers(const QStringList &returnCodes);

    SimResponse handle(const SimRequest &request);
    SimResponse handleDataImport(const SimRequest &request);

    // One image as the upload carried it.
    struct Image
    {
        QString code;
        QString timestamp;
        QString datetime;
        QByteArray jpeg;
    };
    QList<Image> images() const;

    QList<Upload> uploads() const;
    // The frames received for a code, in time-stamp order.
    QList<Frame> frames(const QString &code) const;
    // The data bytes of a code's frames, in time-stamp order.
    QByteArray reassembled(const QString &code) const;
    // Frames re-sent with the same time stamp but other bytes.
    int conflicts(const QString &code) const;

    // The payload of one upload, read from its wire form; false when it does not read.
    static bool parsePayload(const QByteArray &payload, QList<Frame> *frames);

private:
    SimResponse checkKey(const SimRequest &request);
    SimResponse upload(const SimRequest &request);
    SimResponse image(const SimRequest &request, bool data_import);
    QString keyAnswer(const QString &code) const;

    mutable QMutex m_mutex;
    QHash<QString, QString> m_keyAnswers;
    QString m_defaultKeyAnswer;
    QByteArray m_keyRaw;
    QStringList m_uploadScript;
    QList<Upload> m_uploads;
    bool m_keepPayloads = false;
    QHash<QString, QMap<QString, Frame>> m_store;
    QHash<QString, int> m_conflicts;
    bool m_imageRedirect = false;
    QStringList m_imageScript;
    QList<Image> m_images;
};
