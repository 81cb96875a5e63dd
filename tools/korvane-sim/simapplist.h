#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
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
// token=<ok|bad>". Packages given with setPackages are served under
// "/dl/<name>" (GET, any query), each with the size and digest the list
// gives. Thread-safe.
class SimAppList
{
public:
    enum class Mode { List, ReturnCode, InvalidJson, EmptyBody };

    struct Package
    {
        QString name;   // also the last part of its download link
        QString arch;   // "linux/64", "windows/64", "macos/64"
        QByteArray bytes;
    };

    static QString path() { return QStringLiteral("/cgi-bin/dadaz"); }
    static QString packagePath(const QString &name) { return QStringLiteral("/dl/") + name; }
    // The build's salt, unless one is given.
    static QString defaultSalt();

    void install(KorvaneSim &sim);

    // By default: "1" player.zip (download link "/dl/player.zip"), "2"
    // setup.exe, "3" Player.dmg (an absolute "url", no link).
    void setEntries(const QJsonObject &entries);
    static QJsonObject defaultEntries();
    // The list becomes these packages ("1", "2", ... in order, each with its
    // download link on this server), and this server serves each of them.
    void setPackages(const QList<Package> &packages);
    void setMode(Mode mode, int returnCode = 7);
    // Stages answered with an empty list ({"wzreturncode": 0} and no entry).
    void setEmptyStages(const QStringList &stages);
    void setSalt(const QString &salt);

    QStringList requests() const;
    void reset();

    SimResponse handle(const SimRequest &request);

private:
    SimResponse serve(const SimRequest &request) const;

    mutable QMutex m_mutex;
    QJsonObject m_entries = defaultEntries();
    QList<Package> m_packages;
    Mode m_mode = Mode::List;
    int m_returnCode = 7;
    QStringList m_emptyStages;
    QString m_salt = defaultSalt();
    QStringList m_requests;
};
