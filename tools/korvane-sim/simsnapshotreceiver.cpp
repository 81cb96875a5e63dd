#include "simsnapshotreceiver.h"

#include "korvanesim.h"

#include <QMutex>

struct SimSnapshotReceiver::State
{
    mutable QMutex mutex;
    QList<Upload> uploads;
};

QMap<QString, QByteArray> SimSnapshotReceiver::formParts(const QByteArray &contentType, const QByteArray &body)
{
    QMap<QString, QByteArray> out;
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return out;
    QByteArray boundary = contentType.mid(at + 9).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray marker = "--" + boundary;
    int pos = body.indexOf(marker);
    while (pos >= 0) {
        pos += marker.size();
        if (body.mid(pos, 2) == "--")
            break;
        const int head_end = body.indexOf("\r\n\r\n", pos);
        const int next = body.indexOf("\r\n" + marker, pos);
        if (head_end < 0 || next < 0 || head_end > next)
            break;
        const QByteArray head = body.mid(pos, head_end - pos);
        const int name_at = head.indexOf("name=\"");
        if (name_at >= 0) {
            const int name_end = head.indexOf('"', name_at + 6);
            if (name_end > 0)
                out.insert(QString::fromLatin1(head.mid(name_at + 6, name_end - name_at - 6)),
                           body.mid(head_end + 4, next - head_end - 4));
        }
        pos = next + 2;
    }
    return out;
}

SimSnapshotReceiver::SimSnapshotReceiver(KorvaneSim &sim) : m_state(std::make_shared<State>())
{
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
