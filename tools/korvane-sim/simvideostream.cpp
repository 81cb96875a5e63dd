/*
 * Turns a request's query into a multipart answer made of encoded test frames. serve_stream()
 * reads the query into a Session and takes its frames from SimVideoStream::packets(), which runs
 * ffmpeg, splits the resulting file with libavformat and caches the list for the whole process.
 * Session::next_part() then builds the bytes step by step, driven by a timer when paced or by the
 * responder's drained signal when not. Encoding is synchronous, so the first request for a set of
 * parameters waits for ffmpeg.
 */
#include "simvideostream.h"

#include "korvanesim.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// The format name serves three times: as the suffix of the temporary file, as ffmpeg's output
// format and as the demuxer name when the file is read back. A new entry needs a name that works
// for both muxing and demuxing.
struct Encoder
{
    const char *format;
    QStringList args;
};

// Any codec name not matched here is encoded as H.264. Keyframes come at a fixed distance because
// scene cuts are off: with a gop of 25, H.264 and HEVC packets 0, 25 and 50 are keyframes.
// Parameter sets are repeated in the stream so that a client can start decoding at a later
// keyframe.
Encoder encoder_for(const QString &codec, int gop)
{
    const QString g = QString::number(gop);
    if (codec == QLatin1String("hevc"))
        return {"hevc", {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                         "log-level=error:repeat-headers=1:bframes=0:scenecut=0:keyint=" + g + ":min-keyint=" + g}};
    // The global_header flag moves the codec headers out of the stream into extradata, and
    // dump_extra writes them back in front of each keyframe.
    if (codec == QLatin1String("mpeg4"))
        return {"m4v", {"-c:v", "mpeg4", "-g", g, "-bf", "0", "-q:v", "5", "-flags", "+global_header",
                        "-bsf:v", "dump_extra=freq=keyframe"}};
    if (codec == QLatin1String("jpeg") || codec == QLatin1String("mjpeg"))
        return {"mjpeg", {"-c:v", "mjpeg", "-q:v", "5", "-pix_fmt", "yuvj420p"}};
    return {"h264", {"-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-bf", "0", "-g", g,
                     "-x264-params", "repeat-headers=1:scenecut=0", "-pix_fmt", "yuv420p"}};
}

QList<SimVideoStream::Packet> demux(const QString &file, const char *format, QString *error)
{
    QList<SimVideoStream::Packet> out;
    AVFormatContext *ctx = nullptr;
    const AVInputFormat *input = av_find_input_format(format);
    // On failure avformat_open_input() frees the context itself, so there is nothing to close on
    // this path.
    if (avformat_open_input(&ctx, file.toLocal8Bit().constData(), input, nullptr) < 0) {
        if (error)
            *error = QStringLiteral("cannot read ") + file;
        return out;
    }
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(ctx, packet) >= 0) {
        // The bytes are copied because av_packet_unref() releases the packet's buffer before the
        // next read.
        out.append({QByteArray(reinterpret_cast<const char *>(packet->data), packet->size),
                    (packet->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&ctx);
    return out;
}

QByteArray timestamp_of(qint64 ms)
{
    // Always 17 digits in UTC: 0 ms gives "19700101000000000".
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmsszzz")).toLatin1();
}

// One answer in progress.
struct Session
{
    QMap<QString, QString> query;
    QString codec;
    QList<SimVideoStream::Packet> packets;
    QList<SimVideoStream::Packet> other;  // after a codec switch
    QString other_codec;
    // For the positions below, -1 means off. They are compared with sent, the number of parts
    // built so far, whereas index only selects the packet and restarts at a codec switch.
    int switch_at = -1;
    int sent = 0;
    int limit = -1;
    int stall = -1;
    int drop = -1;
    int oversize = -1;
    int pause = 0;
    int back = -1;
    double fps = 25.0;
    bool paced = true;
    qint64 start_ms = 0;
    int index = 0;

    int number(const QString &name, int fallback) const
    {
        // A missing or non-numeric value gives the fallback, since toInt() reports failure for
        // both.
        bool ok = false;
        const int v = query.value(name).toInt(&ok);
        return ok ? v : fallback;
    }

    // Builds the bytes of one step and advances the session. The result can hold more than one
    // part: an oversized one before the frame, a pause marker or a truncated part after it. On
    // silence it returns nothing and leaves the counters alone; stop_after asks the caller to
    // finish once the bytes are written.
    QByteArray next_part(bool *stop_after, bool *silence)
    {
        *stop_after = false;
        *silence = false;
        // With stall=3, parts 0 to 2 go out and the fourth call returns silence. As sent no longer
        // grows, later calls stay silent too.
        if (stall >= 0 && sent >= stall) {
            *silence = true;
            return {};
        }
        // If the second codec could not be encoded, its list is empty and the stream stays on the
        // first one.
        const bool switched = switch_at >= 0 && sent >= switch_at && !other.isEmpty();
        const QList<SimVideoStream::Packet> &list = switched ? other : packets;
        const QString name = switched ? other_codec : codec;
        // The new codec starts at its own first packet rather than somewhere inside a group of
        // pictures. The equality holds for one call only, because sent grows afterwards.
        if (switched && sent == switch_at)
            index = 0;
        // The pattern loops: with 50 packets, part 50 carries packet 0 again. The list cannot be
        // empty here, as serve_stream() refuses an empty first list and a switch needs a filled
        // second one; otherwise the modulo would divide by zero.
        const SimVideoStream::Packet &p = list.at(index % list.size());
        ++index;

        // Computed from the start time instead of added up, so rounding does not accumulate: at 25
        // fps part 10 is stamped 400 ms after the start.
        qint64 ms = start_ms + qint64(sent * 1000.0 / (fps > 0 ? fps : 25.0));
        // Part N and all later ones are shifted, so the time steps back once and then advances at
        // the normal rate.
        if (back >= 0 && sent >= back)
            ms -= 60000;
        const QString ts = query.value(QStringLiteral("ts"));
        if (ts == QLatin1String("repeat"))
            ms = start_ms;

        QList<QPair<QByteArray, QByteArray>> headers;
        auto add = [&headers](const QByteArray &n, const QByteArray &v) { headers.append(qMakePair(n, v)); };
        // parttype: the parts labelled otherwise (image/jpeg lets a generic
        // multipart JPEG reader, ffmpeg's, take them as they are).
        const QString part_type = query.value(QStringLiteral("parttype"));
        add("Content-Type", part_type.isEmpty() ? "frame/" + name.toLatin1() : part_type.toLatin1());
        if (ts == QLatin1String("datetime")) {
            // The same instant written in another zone: one hour ahead.
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toOffsetFromUtc(3600);
            add("Datetime", local.toString(Qt::ISODateWithMs).toLatin1());
        } else if (ts != QLatin1String("none")) {
            add("Timestamp", timestamp_of(ms));
        }
        // Tests for presence, not for content, so an empty fpsheader yields an Fps header without
        // a value.
        const QByteArray fps_text = query.contains(QStringLiteral("fpsheader"))
                                        ? query.value(QStringLiteral("fpsheader")).toLatin1()
                                        : QByteArray::number(fps, 'f', 2);
        add("Fps", fps_text);
        if (p.key)
            add("Keyframe", "1");
        for (const char *name_ : {"tag", "overlay", "textoverlay", "objdetected"}) {
            const QString value = query.value(QLatin1String(name_));
            if (value.isEmpty())
                continue;
            const QByteArray header = QByteArray(name_) == "tag"       ? "Frametag"
                                      : QByteArray(name_) == "overlay" ? "WzDrawoverlay"
                                      : QByteArray(name_) == "textoverlay" ? "WzTextoverlay"
                                                                           : "Objdetected";
            add(header, value.toLatin1());
        }
        QByteArray bytes;
        // The extra part is not counted in sent; the real part N follows it in the same bytes.
        if (oversize >= 0 && sent == oversize) {
            // Announces far more than it carries; the next boundary follows.
            bytes += "--myboundary\r\nContent-Type: frame/" + name.toLatin1()
                     + "\r\nContent-Length: 104857600\r\n\r\n" + QByteArray(4096, 'x') + "\r\n";
        }
        bytes += SimVideoStream::part(p.data, headers);
        ++sent;
        // Tested after the increment, so pause=10 puts a marker after 10, 20 and 30 parts. The
        // marker is a single zero byte with "Framesize: null" and the time of the frame before it;
        // it does not count as a part.
        if (pause > 0 && sent % pause == 0) {
            bytes += SimVideoStream::part(QByteArray(1, '\0'),
                                          {qMakePair(QByteArray("Content-Type"), "frame/" + name.toLatin1()),
                                           qMakePair(QByteArray("Framesize"), QByteArray("null")),
                                           qMakePair(QByteArray("Timestamp"), timestamp_of(ms))});
        }
        if (drop >= 0 && sent >= drop) {
            // Cut in the middle of the next part.
            const SimVideoStream::Packet &n = list.at(index % list.size());
            // The Content-Length still states the full size while the bytes end early: for a
            // 1000-byte frame only the first 580 bytes of the part, header lines included, are
            // sent.
            bytes += SimVideoStream::part(n.data, headers).left(80 + n.data.size() / 2);
            *stop_after = true;
        }
        if (limit >= 0 && sent >= limit)
            *stop_after = true;
        return bytes;
    }
};

// The order matters: the status and error answers come before any encoding, and the multipart head
// is sent only once packets exist, so an encoding failure can still be reported as a plain 500.
void serve_stream(const SimRequest &request, SimResponder *responder)
{
    // Shared, because the callbacks that go on writing the stream outlive this function.
    auto session = std::make_shared<Session>();
    session->query = request.queryItems();
    const QMap<QString, QString> &q = session->query;
    if (q.contains(QStringLiteral("status"))) {
        const int status = q.value(QStringLiteral("status")).toInt();
        responder->respond(SimResponse::text("Error : statut " + QByteArray::number(status) + "\n", status));
        return;
    }
    if (q.contains(QStringLiteral("error"))) {
        responder->respond(SimResponse::text("Error : " + q.value(QStringLiteral("error")).toLatin1() + "\n<br>", 200,
                                             "text/html; charset=UTF-8"));
        return;
    }
    session->codec = q.value(QStringLiteral("codec"), QStringLiteral("h264"));
    int width = 320, height = 180;
    // "640x360" splits into two positive numbers; anything else, such as "640", keeps 320 by 180.
    const QStringList size = q.value(QStringLiteral("size")).split(QLatin1Char('x'));
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
        width = size[0].toInt();
        height = size[1].toInt();
    }
    const int gop = session->number(QStringLiteral("gop"), 25);
    const int count = session->number(QStringLiteral("count"), 50);
    QString error;
    const int kbps = session->number(QStringLiteral("kbps"), 0);
    const int bframes = session->number(QStringLiteral("bframes"), 0);
    session->packets = SimVideoStream::packets(session->codec, width, height, count, gop, &error, kbps, bframes);
    if (session->packets.isEmpty()) {
        responder->respond(SimResponse::text("Error : " + error.toLatin1() + "\n", 500));
        return;
    }
    // "switch=10:hevc" changes codec from part 10 on. The second list uses the same size, length
    // and gop, but neither kbps nor bframes.
    const QStringList sw = q.value(QStringLiteral("switch")).split(QLatin1Char(':'));
    if (sw.size() == 2) {
        session->switch_at = sw[0].toInt();
        session->other_codec = sw[1];
        session->other = SimVideoStream::packets(sw[1], width, height, count, gop, nullptr);
    }
    // Affects only pacing, timestamps and the Fps header; the pattern itself is always encoded at
    // 25 frames per second.
    session->fps = q.contains(QStringLiteral("fps")) ? q.value(QStringLiteral("fps")).toDouble() : 25.0;
    session->paced = q.value(QStringLiteral("paced"), QStringLiteral("1")) != QLatin1String("0");
    session->limit = session->number(QStringLiteral("frames"), -1);
    session->stall = session->number(QStringLiteral("stall"), -1);
    session->drop = session->number(QStringLiteral("drop"), -1);
    session->oversize = session->number(QStringLiteral("oversize"), -1);
    session->pause = session->number(QStringLiteral("pause"), 0);
    session->back = session->number(QStringLiteral("back"), -1);
    // fromString() yields local time, so the same date and clock time are wrapped again as UTC.
    // The first Timestamp then shows the digits of the query in any machine time zone.
    const QDateTime start = QDateTime::fromString(q.value(QStringLiteral("starttime")), QStringLiteral("yyyyMMddHHmmss"));
    session->start_ms = start.isValid() ? QDateTime(start.date(), start.time(), Qt::UTC).toMSecsSinceEpoch()
                                        : QDateTime::currentMSecsSinceEpoch();

    responder->sendHead(200, {{"Content-Type", "multipart/x-mixed-replace; boundary=--myboundary"},
                              {"Cache-Control", "no-cache"}});
    // Becomes null when the responder is deleted, which lets pump() notice that the client is
    // gone.
    QPointer<SimResponder> out(responder);
    auto pump = [out, session]() -> bool {  // false: nothing more to write now
        if (!out || !out->isOpen())
            return false;
        bool stop = false, silence = false;
        const QByteArray bytes = session->next_part(&stop, &silence);
        // Returns without finish(), so the connection stays open and simply carries nothing more.
        if (silence)
            return false;
        out->write(bytes);
        if (stop) {
            out->finish();
            return false;
        }
        return true;
    };
    if (session->paced) {
        // Owned by the responder, so the timer ends with the answer it feeds.
        auto *timer = new QTimer(responder);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, responder, [pump, timer] {
            if (!pump())
                timer->stop();
        });
        // Truncated to whole milliseconds: 30 fps gives 33.
        const int interval = int(1000.0 / (session->fps > 0 ? session->fps : 25.0));
        const int late = session->number(QStringLiteral("late"), 0);
        if (late > 0) {
            QTimer::singleShot(late, responder, [timer, pump, interval] {
                timer->start(interval);
                pump();
            });
        } else {
            timer->start(interval);
            // Sends the first part at once instead of one interval later.
            pump();
        }
    } else {
        // As fast as the connection takes it.
        auto fill = [out, pump] {
            // Stops queueing at 256 KiB, and the drained signal resumes it. Without this bound a
            // stream with no frames limit would never leave the loop and would fill memory.
            while (out && out->isOpen() && out->pendingBytes() < 256 * 1024) {
                if (!pump())
                    return;
            }
        };
        QObject::connect(responder, &SimResponder::drained, responder, fill);
        fill();
    }
}

} // namespace

// Adds Content-Length itself from the body, after the given headers, so callers should not pass
// one. The closing line break belongs to the framing and is not counted: a three-byte body
// announces 3.
QByteArray SimVideoStream::part(const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QByteArray bytes = "--myboundary\r\n";
    for (const auto &h : headers)
        bytes += h.first + ": " + h.second + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    bytes += body;
    bytes += "\r\n";
    return bytes;
}

QList<SimVideoStream::Packet> SimVideoStream::packets(const QString &codec, int width, int height, int frames, int gop,
                                                      QString *error, int kbps, int bframes)
{
    static QMutex mutex;
    static QHash<QString, QList<Packet>> cache;
    // Has to contain every argument that changes the encoded result, or a call would get another
    // call's packets. The defaults of serve_stream() give "h264/320x180/50/25/0/0".
    const QString key =
        QStringLiteral("%1/%2x%3/%4/%5/%6/%7").arg(codec).arg(width).arg(height).arg(frames).arg(gop).arg(kbps).arg(bframes);
    // Held during the ffmpeg run too, so simultaneous requests for the same pattern encode it
    // once. Requests for other patterns wait meanwhile.
    QMutexLocker lock(&mutex);
    if (cache.contains(key))
        return cache.value(key);

    // The directory is removed on return, which is fine because demux() has copied all packets
    // into memory by then.
    QTemporaryDir dir;
    const Encoder enc = encoder_for(codec, gop);
    const QString file = dir.filePath(QStringLiteral("pattern.") + QLatin1String(enc.format));
    QStringList args = {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                        QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(width).arg(height), "-frames:v",
                        QString::number(frames)};
    args += enc.args;
    if (kbps > 0) {
        const QString rate = QString::number(kbps) + QLatin1Char('k');
        // Placed after the encoder's own options because ffmpeg uses the last value given, so
        // veryfast replaces ultrafast. With kbps=2000 both rates are 2000k and the buffer is
        // 4000k, two seconds of video. The noise gives the encoder detail to spend that rate on.
        args += {"-preset", "veryfast", "-vf", "noise=alls=8:allf=t", "-b:v", rate, "-maxrate", rate, "-bufsize", QString::number(2 * kbps) + 'k'};
    }
    if (bframes > 0 && enc.format == QLatin1String("h264"))
        args += {"-bf", QString::number(bframes)};  // frames no other frame refers to
    args += {"-f", QLatin1String(enc.format), file};
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // waitForFinished() also returns false if ffmpeg could not be started or needs more than 120
    // seconds.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("ffmpeg: ") + QString::fromLocal8Bit(ffmpeg.readAllStandardError());
        return {};
    }
    const QList<Packet> list = demux(file, enc.format, error);
    // Only a usable list is cached, so a failed encoding is tried again on the next call.
    if (!list.isEmpty())
        cache.insert(key, list);
    return list;
}

void SimVideoStream::install(KorvaneSim &sim, const QString &path)
{
    QString route = path;
    // "/wzstream" becomes "/wzstream*"; a path that already ends in the wildcard is kept.
    if (!route.endsWith(QLatin1Char('*')))
        route += QLatin1Char('*');
    sim.addStreamRoute("GET", route, serve_stream);
}

void SimVideoStream::serve(const SimRequest &request, SimResponder *responder)
{
    serve_stream(request, responder);
}
