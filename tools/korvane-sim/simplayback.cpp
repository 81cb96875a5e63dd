/*
 * Streams an invented recording as multipart parts, computing each frame's time from its index.
 * The route copies the shared State into a Playback of its own under the mutex, so the setters
 * affect later requests and not one already running. A fill function then writes parts until
 * enough bytes are pending, and the responder's drained signal calls it again. The route holds
 * State through a shared_ptr, so the settings outlive the SimPlayback object if need be.
 */
#include "simplayback.h"

#include "korvanesim.h"
#include "simrequest.h"
#include "simresponder.h"
#include "simresponse.h"
#include "simvideostream.h"

#include <QMutex>
#include <QPointer>

#include <atomic>
#include <cmath>

// Settings shared between the setters and the route. The mutex guards everything but sent, which
// is atomic so that partsSent() can read it without locking. For stall and endAfter, -1 means off
// and 0 acts before the first part.
struct SimPlayback::State
{
    QMutex mutex;
    QDateTime start;
    QDateTime end;
    double fps = 10;
    bool none = false;
    int stall = -1;
    int endAfter = -1;
    std::atomic<int> sent{0};
};

namespace {
// Rebuilds the parsed date and time as UTC instead of converting them, so "20240305143000" stays
// 14:30 whatever the machine's time zone. Text of another form gives an invalid QDateTime, which
// the route treats as nothing recorded.
QDateTime utc_digits(const QString &text)
{
    const QDateTime local = QDateTime::fromString(text, QStringLiteral("yyyyMMddHHmmss"));
    return local.isValid() ? QDateTime(local.date(), local.time(), Qt::UTC) : QDateTime();
}

// Progress of one playback, kept alive by the fill function so that position and count survive
// from one call to the next.
struct Playback
{
    QList<SimVideoStream::Packet> packets;
    QByteArray type;
    QByteArray fps;
    qint64 first_ms = 0; // time of the recording's first frame
    qint64 step_num = 0; // frame n at first_ms + n * 1000 / fps
    double frame_ms = 100;
    qint64 next = 0;     // index of the next frame
    qint64 last = -1;    // index of the last frame to send
    int stall = -1;
    int endAfter = -1;
    int sent = 0;
};
}

SimPlayback::SimPlayback(KorvaneSim &sim) : m_state(std::make_shared<State>())
{
    reset();
    std::shared_ptr<State> state = m_state;
    sim.addStreamRoute("GET", QStringLiteral("/cgi-bin/playback"), [state](const SimRequest &request,
                                                                           SimResponder *responder) {
        const QMap<QString, QString> q = request.queryItems();
        auto session = std::make_shared<Playback>();
        const bool jpeg = q.value(QStringLiteral("resolution")).toLower() == QLatin1String("mjpeg");
        QString error;
        session->packets = SimVideoStream::packets(jpeg ? QStringLiteral("jpeg") : QStringLiteral("h264"), 320, 180,
                                                   50, 25, &error);
        if (session->packets.isEmpty()) {
            responder->respond(SimResponse::text("Error : " + error.toLatin1() + "\n", 500));
            return;
        }
        session->type = jpeg ? "frame/jpeg" : "frame/h264";
        const QDateTime from = utc_digits(q.value(QStringLiteral("starttime")));
        const QDateTime to = utc_digits(q.value(QStringLiteral("endtime")));
        bool none;
        {
            QMutexLocker lock(&state->mutex);
            none = state->none || !from.isValid() || !to.isValid();
            session->frame_ms = 1000.0 / state->fps;
            session->fps = QByteArray::number(state->fps, 'f', 2);
            session->first_ms = state->start.toMSecsSinceEpoch();
            // Index of the last recorded frame: one hour at 10 fps is 3600000 / 100 = 36000, so
            // frames 0 to 36000 exist. The 1e-6 keeps a quotient a hair below a whole number from
            // losing a frame.
            const qint64 recorded = qint64(std::floor((state->end.toMSecsSinceEpoch() - session->first_ms)
                                                      / session->frame_ms + 1e-6));
            if (!none) {
                // Range limits as fractional frame positions, rounded inwards and clamped to the
                // recording. From 5 s to 6 s after the start at 10 fps gives a = 50 and b = 60,
                // hence 11 frames, both ends included. A range outside the recording leaves next
                // above last, and only the closing boundary is sent.
                const double a = (from.toMSecsSinceEpoch() - session->first_ms) / session->frame_ms;
                const double b = (to.toMSecsSinceEpoch() - session->first_ms) / session->frame_ms;
                session->next = qMax<qint64>(0, qint64(std::ceil(a - 1e-6)));
                session->last = qMin<qint64>(recorded, qint64(std::floor(b + 1e-6)));
            }
            session->stall = state->stall;
            session->endAfter = state->endAfter;
        }
        if (none)
            session->last = -1;
        state->sent = 0;

        responder->sendHead(200, {{"Content-Type", "multipart/x-mixed-replace; boundary=--myboundary"},
                                  {"Cache-Control", "no-cache"}});
        // Becomes null when the responder is destroyed, which the loop tests before each part.
        QPointer<SimResponder> out(responder);
        auto fill = [out, session, state] {
            // Stops at 256 KiB pending, so a slow client does not make a long range pile up in
            // memory.
            while (out && out->isOpen() && out->pendingBytes() < 256 * 1024) {
                // Tested before the end conditions, so silence wins when both faults are set to
                // the same count.
                if (session->stall >= 0 && session->sent >= session->stall)
                    return; // silence, connection kept
                const bool early = session->endAfter >= 0 && session->sent >= session->endAfter;
                if (early || session->next > session->last) {
                    out->write("--myboundary--\r\n");
                    out->finish();
                    return;
                }
                const qint64 n = session->next++;
                // Computed from the index, not by adding up rounded steps, so the times do not
                // drift: at 30 fps, frames 1, 2 and 3 fall at 33, 67 and 100 ms.
                const qint64 ms = session->first_ms + qint64(std::llround(n * session->frame_ms));
                // The packets repeat in a cycle tied to the recording's frame index, so a given
                // instant has the same picture wherever the playback began.
                const SimVideoStream::Packet &p = session->packets.at(int(n % session->packets.size()));
                const QByteArray stamp =
                    QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmsszzz")).toLatin1();
                out->write(SimVideoStream::part(p.data, {{"Content-Type", session->type},
                                                         {"Timestamp", stamp},
                                                         {"Fps", session->fps},
                                                         {"Keyframe", p.key ? "1" : "0"}}));
                ++session->sent;
                state->sent = session->sent;
            }
        };
        QObject::connect(responder, &SimResponder::drained, responder, fill);
        // Writes the first batch directly; drained takes over from there.
        fill();
    });
}

// A rate of zero or less becomes 10, because the route divides by it.
void SimPlayback::setRecording(const QDateTime &start, const QDateTime &end, double fps)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->start = start.toUTC();
    m_state->end = end.toUTC();
    m_state->fps = fps > 0 ? fps : 10;
}

void SimPlayback::setNoRecording(bool on)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->none = on;
}

void SimPlayback::setStallAfter(int parts)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->stall = parts;
}

void SimPlayback::setEndAfter(int parts)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->endAfter = parts;
}

// Gives the constructor its starting values too: one hour from 14:30 UTC at 10 fps, without
// faults. The count of sent parts is kept.
void SimPlayback::reset()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->start = QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC);
    m_state->end = m_state->start.addSecs(3600);
    m_state->fps = 10;
    m_state->none = false;
    m_state->stall = -1;
    m_state->endAfter = -1;
}

int SimPlayback::partsSent() const
{
    return m_state->sent.load();
}
