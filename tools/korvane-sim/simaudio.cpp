/*
 * Encodes sine tones with the ffmpeg command and serves them over HTTP, whole as an MP3 or cut
 * into ADTS frames that a timer feeds to an open response; a third route stores uploads. A live
 * request goes from toneFile through toneFrames to a pump that writes until a limit, a stall or a
 * closed connection. The handlers that keep records hold State by shared pointer, so they stay
 * valid after the SimAudio object is gone. State's mutex guards the uploads and the open count,
 * while encoded tones sit in a process-wide cache with its own lock.
 */
#include "simaudio.h"

#include "korvanesim.h"
#include "simformparts.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

struct SimAudio::State
{
    mutable QMutex mutex;
    QList<Upload> uploads;
    int open = 0;
};

QByteArray SimAudio::toneFile(const QString &format, int rate, int channels, int freq, double seconds, QString *error)
{
    // The lock is held while ffmpeg runs, so two requests for the same new tone encode it once; a
    // request for another tone waits meanwhile.
    static QMutex mutex;
    static QHash<QString, QByteArray> cache;
    const QString key = QStringLiteral("%1/%2/%3/%4/%5").arg(format).arg(rate).arg(channels).arg(freq).arg(seconds);
    QMutexLocker lock(&mutex);
    if (cache.contains(key))
        return cache.value(key);
    // Removed with its contents on return, so the bytes must be read into memory before that.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tone.") + format);
    QStringList args = {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                        QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(freq).arg(rate).arg(seconds),
                        "-ac", QString::number(channels)};
    if (format == QLatin1String("mp3"))
        args += {"-c:a", "libmp3lame", "-b:a", "64k", "-f", "mp3"};
    else if (format == QLatin1String("mp4"))
        args += {"-c:a", "aac", "-b:a", "64k", "-f", "mp4"};
    else
        args += {"-c:a", "aac", "-b:a", "64k", "-f", "adts"};
    args += file;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // Also false when ffmpeg could not be started. A failure is not cached, so the next call tries
    // again.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("ffmpeg: ") + QString::fromLocal8Bit(ffmpeg.readAllStandardError());
        return {};
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    cache.insert(key, bytes);
    return bytes;
}

QList<QByteArray> SimAudio::toneFrames(int rate, int channels, int freq, QString *error)
{
    const QByteArray adts = toneFile(QStringLiteral("adts"), rate, channels, freq, 4.0, error);
    QList<QByteArray> frames;
    int pos = 0;
    // An ADTS header takes at least 7 bytes; a shorter rest cannot hold a frame.
    while (pos + 7 <= adts.size()) {
        const auto *b = reinterpret_cast<const uchar *>(adts.constData() + pos);
        // The first 12 bits must be the sync word 0xFFF; anything else ends the walk with the
        // frames found so far.
        if (b[0] != 0xFF || (b[1] & 0xF0) != 0xF0)
            break;
        // The 13-bit length spans three bytes and includes the header: low bits 0 in b[3], 0x17 in
        // b[4] and 0xFF in b[5] give 184 + 7 = 191 bytes.
        const int length = ((b[3] & 0x03) << 11) | (b[4] << 3) | (b[5] >> 5);
        // A length below 7 could leave pos standing still; a frame running past the end is
        // dropped.
        if (length < 7 || pos + length > adts.size())
            break;
        frames.append(adts.mid(pos, length));
        pos += length;
    }
    return frames;
}

QList<SimAudio::Part> SimAudio::parts(const QByteArray &contentType, const QByteArray &body)
{
    return simFormParts(contentType, body);
}

namespace {

// The C locale keeps day and month names English, as HTTP dates need, whatever the system
// language.
QByteArray http_date()
{
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

} // namespace

SimAudio::SimAudio(KorvaneSim &sim) : m_state(std::make_shared<State>())
{
    std::shared_ptr<State> state = m_state;
    sim.addStreamRoute("GET", livePath(), [state](const SimRequest &r, SimResponder *responder) {
        const QMap<QString, QString> q = r.queryItems();
        auto number = [&q](const char *name, int def) {
            bool ok = false;
            const int v = q.value(QLatin1String(name)).toInt(&ok);
            return ok ? v : def;
        };
        const int rate = number("rate", 16000);
        QString error;
        const QList<QByteArray> frames = toneFrames(rate, number("channels", 1), number("freq", 1000), &error);
        if (frames.isEmpty()) {
            responder->respond(SimResponse::text("tone: " + error.toLatin1(), 500));
            return;
        }
        SimHeaders headers;
        const QString ctype = q.value(QStringLiteral("ctype"), QStringLiteral("audio/aac"));
        if (ctype != QLatin1String("none"))
            headers.append(qMakePair(QByteArray("Content-Type"), ctype.toLatin1()));
        if (q.value(QStringLiteral("date")) != QLatin1String("0"))
            headers.append(qMakePair(QByteArray("Date"), http_date()));
        headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));
        responder->sendHead(number("status", 200), headers);
        {
            QMutexLocker lock(&state->mutex);
            ++state->open;
        }
        // The count falls when the responder is destroyed, not when the last frame is written, so
        // a stalled stream still counts as open.
        QObject::connect(responder, &QObject::destroyed, [state] {
            QMutexLocker lock(&state->mutex);
            --state->open;
        });
        const int limit = number("frames", -1);
        const int stall = number("stall", -1);
        const bool paced = q.value(QStringLiteral("paced")) != QLatin1String("0");
        auto sent = std::make_shared<qint64>(0);
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        QPointer<SimResponder> out(responder);
        // Sends what is due; false when nothing more will be sent.
        auto pump = [out, frames, sent, clock, rate, limit, stall, paced]() -> bool {
            while (out && out->isOpen()) {
                // Tested before the stall, so with equal values the answer ends instead of going
                // silent. A limit of 0 ends it without a frame.
                if (limit >= 0 && *sent >= limit) {
                    out->finish();
                    return false;
                }
                if (stall >= 0 && *sent >= stall)
                    return false;
                // 1024 samples a frame; 100 ms ahead of the clock.
                if (paced && *sent * 1024 * 1000 / rate > clock->elapsed() + 100)
                    return true;
                // Unpaced sending is bounded by the unsent bytes, so a slow reader does not make
                // the buffer grow without end.
                if (!paced && out->pendingBytes() > 64 * 1024)
                    return true;
                // The frames cover about 4 seconds and repeat from the first one for longer
                // streams.
                out->write(frames.at(int(*sent % frames.size())));
                ++*sent;
            }
            return false;
        };
        // A child of the responder, so the ticks end with the connection.
        auto *timer = new QTimer(responder);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, responder, [pump, timer] {
            if (!pump())
                timer->stop();
        });
        timer->start(paced ? 20 : 5);
        pump();
    });
    sim.addRoute("GET", soundPath(), [](const SimRequest &r) {
        const QMap<QString, QString> q = r.queryItems();
        QString error;
        const QByteArray mp3 = toneFile(QStringLiteral("mp3"), 22050, 1, q.value(QStringLiteral("freq"), "441").toInt(),
                                        q.value(QStringLiteral("seconds"), "1").toDouble(), &error);
        if (mp3.isEmpty())
            return SimResponse::text("tone: " + error.toLatin1(), 500);
        return SimResponse::text(mp3, 200, "audio/mpeg");
    });
    sim.addRoute("POST", uploadPath(), [state](const SimRequest &r) {
        Upload u;
        u.cookie = r.header("Cookie");
        u.contentType = r.header("Content-Type");
        u.parts = parts(u.contentType, r.body);
        {
            // Stored before the status is chosen, so a refused upload is recorded too.
            QMutexLocker lock(&state->mutex);
            state->uploads.append(u);
        }
        const int status = r.queryItems().value(QStringLiteral("status"), QStringLiteral("200")).toInt();
        return SimResponse::text(status == 200 ? "ok" : "refused", status, "text/plain");
    });
}

QList<SimAudio::Upload> SimAudio::uploads() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->uploads;
}

int SimAudio::openStreams() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->open;
}
