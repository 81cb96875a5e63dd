#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QStringList>

class KorvaneSim;
struct SimRequest;
struct SimResponse;

// The recorder's application list: a form-encoded POST of "/cgi-bin/dadaz"
// with "app_id", "app_version", "app_stage" and "token" (in the body, and in
// the query too) answers a JSON object: "wzreturncode" and one object per
// digit key ("name", "url", "size", "arch", "sha256", "id", "id_sha256",
// "download_link"). The token must be the lower-case hex SHA-256 of the salt
// followed by the three texts; another token, or a missing field, answers
// "wzreturncode" 3 (entries may script a code of their own). Each request is recorded as "<stage> <app_id> <app_version>
// token=<ok|bad>". Thread-safe.
class SimAppList
{
public:
    enum class Mode { List, ReturnCode, InvalidJson, EmptyBody };

    static QString path() { return QStringLiteral("/cgi-bin/dadaz"); }
    // The build's salt, unless one is given.
    static QString defaultSalt();

    void install(KorvaneSim &sim);

    // By default: "1" player.zip (download link "/dl/player.zip"), "2"
    // setup.exe, "3" Player.dmg (an absolute "url", no link).
    void setEntries(const QJsonObject &entries);
    static QJsonObject defaultEntries();
    void setMode(Mode mode, int returnCode = 7);
    // Stages answered with an empty list ({"wzreturncode": 0} and no entry).
    void setEmptyStages(const QStringList &stages);
    void setSalt(const QString &salt);

    QStringList requests() const;
    void reset();

    SimResponse handle(const SimRequest &request);

private:
    mutable QMutex m_mutex;
    QJsonObject m_entries = defaultEntries();
    Mode m_mode = Mode::List;
    int m_returnCode = 7;
    QStringList m_emptyStages;
    QString m_salt = defaultSalt();
    QStringList m_requests;
};
