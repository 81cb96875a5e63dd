#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class KorvaneSim;
class SimResponder;
struct SimRequest;

// The recorder's multipart video stream: one long answer whose parts each
// carry one encoded frame and its headers, framed by "--myboundary".
// The frames are encoded once (ffmpeg command, test pattern) and reused.
//
// The request's query picks the behaviour (all optional):
//   codec=h264|hevc|mpeg4|jpeg   fps=25   paced=1|0   frames=N (then the answer ends)
//   size=WxH   gop=N   count=N (pattern length)   kbps=N (grainy pattern at that rate)   starttime=yyyyMMddHHmmss (time of the first part, else now)
//   ts=none|repeat|datetime   back=N (part N jumps 60 s back in time)
//   tag=TEXT   overlay=TEXT   textoverlay=TEXT   objdetected=TEXT   pause=N (a pause marker every N parts)
//   switch=N:CODEC (from part N on, another codec)   error=TEXT (an error page)
//   status=N (that status with a text body)   stall=N (after N parts, silence, connection kept)
//   drop=N (after N parts, the connection closes in the middle of a part)
//   oversize=N (part N announces 100 MB and is cut by the next boundary)
//   fpsheader=TEXT (Fps header value as given)   late=N (paced: the first part after N ms)
//   parttype=TEXT (the parts' Content-Type, else frame/<codec>)   bframes=N (h264: N B-frames in a row)
class SimVideoStream
{
public:
    struct Packet
    {
        QByteArray data;
        bool key = false;
    };

    static QString defaultPath() { return QStringLiteral("/wzstream"); }

    // Adds the route (any path under `path`, query as above).
    static void install(KorvaneSim &sim, const QString &path = defaultPath());
    // Answers one request with the stream its query describes (for routes of other units).
    static void serve(const SimRequest &request, SimResponder *responder);

    // The packets of a test pattern, encoded once per set of parameters.
    // codec: "h264", "hevc", "mpeg4" or "jpeg". kbps above 0: a moving, grainy
    // pattern encoded at that bit rate, as a camera's stream of ordinary rate.
    static QList<Packet> packets(const QString &codec, int width, int height, int frames, int gop,
                                 QString *error = nullptr, int kbps = 0, int bframes = 0);

    // The bytes of one part as the wire carries it.
    static QByteArray part(const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers);
};
