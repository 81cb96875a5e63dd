/*
 * Registers a POST route that turns each snapshot request into an Upload and appends it to a list.
 * The route's handler and the receiver share that list through a State with its own mutex, and
 * uploads() returns a copy of it.
 */
#include "simsnapshotreceiver.h"

#include "korvanesim.h"
#include "simformparts.h"

#include <QMutex>

struct SimSnapshotReceiver::State
{
    mutable QMutex mutex;
    QList<Upload> uploads;
};

QMap<QString, QByteArray> SimSnapshotReceiver::formParts(const QByteArray &contentType, const QByteArray &body)
{
    QMap<QString, QByteArray> out;
    for (const SimFormPart &part : simFormParts(contentType, body)) {
        // Parts without a quoted name are skipped; of two parts with the same name the later one
        // stays.
        if (part.disposition.contains("name=\""))
            out.insert(part.name, part.body);
    }
    return out;
}

SimSnapshotReceiver::SimSnapshotReceiver(KorvaneSim &sim) : m_state(std::make_shared<State>())
{
    // The handler holds the state and not this, so the route still works after the receiver is
    // gone.
    std::shared_ptr<State> state = m_state;
    sim.addRoute("POST", path(), [state](const SimRequest &r) {
        Upload u;
        u.query = QString::fromLatin1(r.query);
        for (const QByteArray &p : r.header("Cookie").split(';')) {
            const QByteArray t = p.trimmed();
            if (t.startsWith("PHPSESSID="))
                u.cookieSession = QString::fromLatin1(t.mid(10));
        }
        u.fields = formParts(r.header("Content-Type"), r.body);
        // A missing image part yields an empty value, hence false.
        u.jpeg = u.fields.value(QStringLiteral("image")).startsWith("\xFF\xD8");
        QMutexLocker lock(&state->mutex);
        state->uploads.append(u);
        return SimResponse::text("ok", 200, "text/plain");
    });
}

QList<SimSnapshotReceiver::Upload> SimSnapshotReceiver::uploads() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->uploads;
}
