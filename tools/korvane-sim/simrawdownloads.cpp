/*
 * Serves the listings and bytes of raw recordings out of one in-memory State. The constructor puts
 * its own handler in front of the one already registered for wzdownload and adds a stream route
 * for the files themselves. Both lambdas share ownership of the State, so the routes keep it alive
 * even after the object is gone. Setters fill it and the handlers read it under the same mutex;
 * listings are built anew at each request unless a fixed body was set in their place.
 */
#include "simrawdownloads.h"

#include "korvanesim.h"
#include "simsendbody.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

// Content and behaviour are keyed by entry alone, so an entry listed under two days has one
// content. The mutex is not recursive: days_reply and files_reply take no lock and expect the
// caller to hold it.
struct SimRawDownloads::State
{
    mutable QMutex mutex;
    QString key = QStringLiteral("rawkey");
    QString status = QStringLiteral("deviceok");
    QString systemId = QStringLiteral("SYS-0042");
    QStringList days;                        // in order of addition
    QMap<QString, QStringList> entries;      // day -> listed entries
    QMap<QString, QString> sizes;            // day -> size text
    QMap<QString, QByteArray> files;         // entry -> content
    QMap<QString, QString> behaviours;       // entry -> query text
    QByteArray daysReply;
    QMap<QString, QByteArray> filesReplies;
};

namespace {
using State = SimRawDownloads::State;

SimResponse days_reply(const State &state)
{
    // Tests null, not empty: an empty body that is not null is still sent as the reply.
    if (!state.daysReply.isNull())
        return SimResponse::text(state.daysReply, 200, "application/json");
    QJsonArray days;
    for (const QString &day : state.days) {
        QString size = state.sizes.value(day);
        // A null string means no size was set for the day; an empty one that is not null is sent
        // as it stands.
        if (size.isNull()) {
            qint64 bytes = 0;
            for (const QString &entry : state.entries.value(day))
                bytes += state.files.value(entry).size();
            // Rounds up to whole KiB: 1 byte gives 1024 / 1024 = 1, 1025 bytes give 2048 / 1024 =
            // 2, and a day without content stays 0.
            size = QString::number((bytes + 1023) / 1024);
        }
        days.append(QJsonObject{{QStringLiteral("day"), day}, {QStringLiteral("size"), size}});
    }
    return SimResponse::json(QJsonObject{{QStringLiteral("status"), state.status},
                                         {QStringLiteral("system_id"), state.systemId},
                                         {QStringLiteral("video_data"), days}});
}

SimResponse files_reply(const State &state, const QString &day)
{
    // Presence decides here, so even an empty body replaces the built list. Without one, an
    // unknown day gives an empty "files" array.
    if (state.filesReplies.contains(day))
        return SimResponse::text(state.filesReplies.value(day), 200, "application/json");
    return SimResponse::json(
        QJsonObject{{QStringLiteral("files"), QJsonArray::fromStringList(state.entries.value(day))}});
}

void serve_file(const std::shared_ptr<State> &state, const SimRequest &request, SimResponder *responder)
{
    const QString id = request.value(QStringLiteral("idfile"));
    const QString prefix = QStringLiteral("evideorec/");
    QByteArray content;
    QString behaviour;
    bool found = false;
    {
        // Copies what the answer needs and releases the lock before sending, so a slow or stalled
        // body does not block the setters or other requests.
        QMutexLocker lock(&state->mutex);
        // An id without the prefix becomes an empty entry name, which normally matches no stored
        // file and ends in the 404.
        const QString entry = id.startsWith(prefix) ? id.mid(prefix.size()) : QString();
        found = request.value(QStringLiteral("key")) == state->key && state->files.contains(entry);
        content = state->files.value(entry);
        behaviour = state->behaviours.value(entry);
    }
    if (!found) {
        responder->respond(SimResponse::text("not found", 404, "text/plain"));
        return;
    }
    // The behaviour text is read like a form: "status=503" sends the head with 503, and without a
    // status it is 200. Content-Length states the full size whatever the behaviour does to the
    // body.
    const QMap<QString, QString> query = SimRequest::decodeForm(behaviour.toUtf8());
    SimHeaders headers{{"Content-Type", "application/octet-stream"},
                       {"Content-Length", QByteArray::number(content.size())}};
    responder->sendHead(query.value(QStringLiteral("status"), QStringLiteral("200")).toInt(), headers);
    simSendBody(responder, content, query);
}
}

SimRawDownloads::SimRawDownloads(KorvaneSim &sim) : m_state(std::make_shared<State>())
{
    const std::shared_ptr<State> state = m_state;
    const QString api = QStringLiteral("/cgi-bin/wzapictrl");
    // Fetched before the new handler is registered, so that it refers to the earlier one and other
    // datatypes can be passed on to it.
    const SimHandler before = sim.apiOperation(api, QStringLiteral("wzdownload"));
    sim.addApiOperation(api, QStringLiteral("wzdownload"), [state, before](const SimRequest &request) {
        const QString type = request.value(QStringLiteral("datatype"));
        if (type != QLatin1String("evideorec") && type != QLatin1String("evideorecfiles")) {
            if (before)
                return before(request);
            return SimResponse::json(QJsonObject{{QStringLiteral("korvane_err"), QStringLiteral("unknown datatype")}},
                                     400);
        }
        // Held until the reply is built, as the helpers need. The key is checked before any fixed
        // reply is used, and a wrong one is told in the JSON status, where serve_file answers 404.
        QMutexLocker lock(&state->mutex);
        if (request.value(QStringLiteral("key")) != state->key)
            return SimResponse::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("badkey")}});
        if (type == QLatin1String("evideorec"))
            return days_reply(*state);
        return files_reply(*state, request.value(QStringLiteral("dataday")));
    });
    sim.addStreamRoute("GET", QStringLiteral("/cgi-bin/wzdownload"),
                       [state](const SimRequest &request, SimResponder *responder) {
                           serve_file(state, request, responder);
                       });
}

void SimRawDownloads::setKey(const QString &key)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->key = key;
}

void SimRawDownloads::setStatus(const QString &status)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->status = status;
}

void SimRawDownloads::setSystemId(const QString &systemId)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->systemId = systemId;
}

void SimRawDownloads::addDay(const QString &day)
{
    QMutexLocker lock(&m_state->mutex);
    // A day added again keeps its first place in the list.
    if (!m_state->days.contains(day))
        m_state->days.append(day);
}

void SimRawDownloads::addFile(const QString &day, const QString &entry, const QByteArray &content)
{
    // Must come before the lock below, because addListedEntry takes the same mutex itself.
    addListedEntry(day, entry);
    QMutexLocker lock(&m_state->mutex);
    m_state->files.insert(entry, content);
}

void SimRawDownloads::addListedEntry(const QString &day, const QString &entry)
{
    addDay(day);
    QMutexLocker lock(&m_state->mutex);
    m_state->entries[day].append(entry);
}

void SimRawDownloads::setDaySize(const QString &day, const QString &size)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->sizes.insert(day, size);
}

void SimRawDownloads::setBehaviour(const QString &entry, const QString &query)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->behaviours.insert(entry, query);
}

void SimRawDownloads::setDaysReply(const QByteArray &body)
{
    QMutexLocker lock(&m_state->mutex);
    // Passing a null array brings the built list back.
    m_state->daysReply = body;
}

void SimRawDownloads::setFilesReply(const QString &day, const QByteArray &body)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->filesReplies.insert(day, body);
}

QByteArray SimRawDownloads::file(const QString &entry) const
{
    QMutexLocker lock(&m_state->mutex);
    // Gives an empty array for an unknown entry as well as for one stored empty.
    return m_state->files.value(entry);
}
