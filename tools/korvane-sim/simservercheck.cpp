/*
 * Builds the replies to the server check and picks one for each request. The Answer factories all
 * end in json() or rawBody(), and body() turns the result into bytes when it is sent. handle()
 * first checks whether the path is switched on, then judges the key, then chooses between the
 * wrong-key, per-path and common answers. The settings it reads are changed by the setters under
 * the same mutex, so they may change between requests.
 */
#include "simservercheck.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>

#ifndef KORVANE_SIM_API_KEY
#define KORVANE_SIM_API_KEY ""
#endif

QByteArray SimServerCheck::Answer::body() const
{
    // Tests presence, not content: an empty raw body is sent as an empty body, not as the JSON
    // object.
    if (raw)
        return *raw;
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

SimServerCheck::Answer SimServerCheck::Answer::success()
{
    return json(QJsonObject{{QStringLiteral("korvane_err"), QString()}});
}

SimServerCheck::Answer SimServerCheck::Answer::vpn(const QString &domain, const QString &protection,
                                                   const QString &connectionType)
{
    return json(QJsonObject{{QStringLiteral("korvane_err"), QString()},
                              {QStringLiteral("connection_type"), connectionType},
                              {QStringLiteral("vpn_domain"), domain},
                              {QStringLiteral("wzappprotection"), protection}});
}

SimServerCheck::Answer SimServerCheck::Answer::installation(const QString &state)
{
    return json(QJsonObject{{QStringLiteral("state"), state}});
}

// Same JSON shape as denied(); a client can tell the two apart only by the text.
SimServerCheck::Answer SimServerCheck::Answer::failure(const QString &text)
{
    return error(text);
}

SimServerCheck::Answer SimServerCheck::Answer::denied(const QString &text)
{
    return error(text);
}

SimServerCheck::Answer SimServerCheck::Answer::error(const QString &text)
{
    return json(QJsonObject{{QStringLiteral("korvane_err"), text}});
}

SimServerCheck::Answer SimServerCheck::Answer::json(const QJsonObject &object, int status)
{
    Answer a;
    a.status = status;
    a.object = object;
    return a;
}

SimServerCheck::Answer SimServerCheck::Answer::rawBody(const QByteArray &bytes, int status)
{
    Answer a;
    a.status = status;
    a.raw = bytes;
    return a;
}

SimServerCheck::Answer SimServerCheck::Answer::zeroByte()
{
    static const char text[] = "{\"korvane_err\":\"\",\0\"vpn_domain\":\"x\"}";
    // The explicit length keeps the bytes after the embedded zero, where a plain C string would
    // end; the -1 drops only the literal's own terminator.
    return rawBody(QByteArray(text, sizeof(text) - 1));
}

SimServerCheck::SimServerCheck()
{
    reset();
}

QString SimServerCheck::defaultApiKey()
{
    // QStringLiteral needs the macro to expand to a string literal.
    return QStringLiteral(KORVANE_SIM_API_KEY);
}

void SimServerCheck::reset()
{
    QMutexLocker lock(&m_mutex);
    m_answering = Both;
    m_answer = Answer::success();
    m_perPath.clear();
    m_apiKey = defaultApiKey();
    m_wrongKey.reset();
}

void SimServerCheck::setAnswering(int paths)
{
    QMutexLocker lock(&m_mutex);
    m_answering = paths;
}

int SimServerCheck::answering() const
{
    QMutexLocker lock(&m_mutex);
    return m_answering;
}

void SimServerCheck::setAnswer(const Answer &answer)
{
    QMutexLocker lock(&m_mutex);
    m_answer = answer;
    // The common answer replaces the per-path ones as well, so set it first and the exceptions
    // after it.
    m_perPath.clear();
}

void SimServerCheck::setAnswer(const QString &path, const Answer &answer)
{
    QMutexLocker lock(&m_mutex);
    m_perPath.insert(path, answer);
}

void SimServerCheck::setApiKey(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_apiKey = key;
}

QString SimServerCheck::apiKey() const
{
    QMutexLocker lock(&m_mutex);
    return m_apiKey;
}

void SimServerCheck::setWrongKeyAnswer(const std::optional<Answer> &answer)
{
    QMutexLocker lock(&m_mutex);
    m_wrongKey = answer;
}

SimResponse SimServerCheck::handle(const SimRequest &request) const
{
    static const QRegularExpression keyFormat(QStringLiteral("^[0-9a-f]{32}$"));
    QMutexLocker lock(&m_mutex);
    const int bit = request.path == primaryPath() ? Primary : request.path == fallbackPath() ? Fallback : None;
    // An unknown path gives None, whose bit is 0, so it is not found whatever the mask. With
    // m_answering = Fallback (2), the primary path gives 2 & 1 = 0 and is refused too.
    if (!(m_answering & bit))
        return SimResponse::notFound();

    const QString key = request.value(QStringLiteral("key"));
    const bool keyValid = m_apiKey.isEmpty() ? keyFormat.match(key).hasMatch() : key == m_apiKey;
    Answer answer = m_perPath.value(request.path, m_answer);
    // Outranks a per-path answer. Without a wrong-key answer a bad key changes only the note
    // below.
    if (!keyValid && m_wrongKey)
        answer = *m_wrongKey;

    SimResponse response = SimResponse::text(answer.body(), answer.status, "application/json");
    // Noted whichever answer is sent, so a test can check the key even when the reply is a
    // success.
    response.notes.insert(QStringLiteral("api_key_valid"), keyValid);
    return response;
}
