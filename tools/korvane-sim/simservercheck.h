#pragma once

#include "simresponse.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <optional>

// The recorder's answer to the server check ("wzctrl=apicheck"), posted to
// "/bin/wzservercheck.php" or, as the fallback, to "/cgi-bin/wzapictrl".
// Which paths answer and what they answer is set per test; thread-safe.
class SimServerCheck
{
public:
    static QString primaryPath() { return QStringLiteral("/bin/wzservercheck.php"); }
    static QString fallbackPath() { return QStringLiteral("/cgi-bin/wzapictrl"); }

    enum Path { None = 0, Primary = 1, Fallback = 2, Both = Primary | Fallback };

    struct Answer
    {
        int status = 200;
        QJsonObject object;
        std::optional<QByteArray> raw;  // sent as is in place of the JSON object

        QByteArray body() const;

        // {"korvane_err": ""}
        static Answer success();
        // {"korvane_err": "", "connection_type": …, "vpn_domain": …, "wzappprotection": …}
        static Answer vpn(const QString &domain, const QString &protection = QStringLiteral("1"),
                          const QString &connectionType = QStringLiteral("vpn"));
        // {"state": …}, the answer of a recorder that is being installed
        static Answer installation(const QString &state = QStringLiteral("installation en cours"));
        // {"korvane_err": text}: reachable, but the check itself failed
        static Answer failure(const QString &text = QStringLiteral("apicheck failure"));
        // {"korvane_err": text}: access refused
        static Answer denied(const QString &text = QStringLiteral("access denied"));
        // {"korvane_err": text}, any text
        static Answer error(const QString &text);
        static Answer json(const QJsonObject &object, int status = 200);
        static Answer rawBody(const QByteArray &bytes, int status = 200);
        // A JSON object cut by a zero byte inside the text.
        static Answer zeroByte();
    };

    SimServerCheck();

    void reset();
    void setAnswering(int paths);
    int answering() const;
    void setAnswer(const Answer &answer);
    void setAnswer(const QString &path, const Answer &answer);
    // Expected "key" field; empty accepts any 32 lower-case hexadecimal digits.
    void setApiKey(const QString &key);
    QString apiKey() const;
    // Answer for a request whose key is wrong; none answers as if it were right.
    void setWrongKeyAnswer(const std::optional<Answer> &answer);

    // Records "api_key_valid" in the request's notes.
    SimResponse handle(const SimRequest &request) const;

    static QString defaultApiKey();

private:
    mutable QMutex m_mutex;
    int m_answering = Both;
    Answer m_answer;
    QHash<QString, Answer> m_perPath;
    QString m_apiKey;
    std::optional<Answer> m_wrongKey;
};
