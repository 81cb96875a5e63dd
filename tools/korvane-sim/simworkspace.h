#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

class KorvaneSim;
struct SimRequest;
struct SimResponse;

// The recorder's store of user workspaces. A POST of "wzctrl=save" to
// "/config/bin/wzworkspace-json.php" carries the session id ("key"), the
// installation ("app_uuid"), the terminal ("app_terminal") and the workspace
// ("app_position", URL-safe Base64 of a JSON object); the recorder keeps it
// per installation and answers {"wzreturncode", "wzerrmesg", "wzerrcode"}.
// workspacesText() is the list that the recorder's pages hand back.
// Thread-safe.
class SimWorkspace
{
public:
    static QString path() { return QStringLiteral("/config/bin/wzworkspace-json.php"); }

    struct Saved
    {
        QString key;
        QString appUuid;
        QString appTerminal;
        QString vpnDomain;
        QByteArray positionText; // the decoded JSON text
        QJsonObject position;
    };

    void install(KorvaneSim &sim);

    // The session id a save must carry; empty accepts any non-empty key.
    void setSessionId(const QString &id);
    // The answer to a well-formed save; a return code other than 0 stores nothing.
    void setAnswer(int returnCode, const QString &message = {}, const QString &errorCode = {});
    void reset();

    QList<Saved> saved() const;
    // {"workspaces": [{"app_uuid": …, "app_position": {…}}, …]}
    QByteArray workspacesText() const;

    SimResponse handle(const SimRequest &request);

private:
    mutable QMutex m_mutex;
    QString m_sessionId;
    int m_returnCode = 0;
    QString m_message;
    QString m_errorCode;
    QList<Saved> m_saved;
};
