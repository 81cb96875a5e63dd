#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class KorvaneSim;

// The recorder's snapshot upload: a multipart form POST to path() whose part
// "image" carries a JPEG, with further text parts (PHPSESSID among them) and
// the session in the "Cookie" header. Every upload is kept, 200 "ok" answered.
class SimSnapshotReceiver
{
public:
    struct Upload
    {
        QString query;                     // raw query of the request
        QString cookieSession;             // PHPSESSID of the Cookie header
        QMap<QString, QByteArray> fields;  // form parts by name, "image" included
        bool jpeg = false;                 // the image part starts like a JPEG
    };

    explicit SimSnapshotReceiver(KorvaneSim &sim);

    static QString path() { return QStringLiteral("/cgi-bin/snapshot.php"); }
    QList<Upload> uploads() const;

    // The parts of a multipart/form-data body by name (tests use it on their own fixtures).
    static QMap<QString, QByteArray> formParts(const QByteArray &contentType, const QByteArray &body);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
