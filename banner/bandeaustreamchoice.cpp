/*
 * Picks the stream of a camera for a wanted quality, builds the request for it, and takes server
 * addresses apart or extends them. The choice runs from quality to profile, from profile to
 * stream, and from stream to codec and picture size. The functions keep no state between calls and
 * report failure through empty or default results, so callers have to check usable or the empty
 * strings.
 */
#include "bandeaustreamchoice.h"

#include "bandeaucamera.h"
#include "httpaddress.h"
#include "logger.h"

#include <QStringList>

namespace {
const QString kHead = QStringLiteral("[INFO] Bandeau Display :: Native display :: ");

// The comparison is exact and case-sensitive: "H.264" gives "libx264", while "h264" gives an empty
// name.
QString codec_name(const QString &codec)
{
    if (codec == QLatin1String("MJPEG"))
        return QStringLiteral("mjpeg");
    if (codec == QLatin1String("H.264"))
        return QStringLiteral("libx264");
    if (codec == QLatin1String("H.265"))
        return QStringLiteral("hevc");
    if (codec == QLatin1String("MPEG4"))
        return QStringLiteral("mpeg4");
    return QString();
}

// A part that is not a number counts as 0; this alone does not make the choice unusable, which
// depends on the number of parts.
int size_part(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}
} // namespace

BandeauStreamChoice chooseBandeauStream(const BandeauCamera &camera, const QString &quality, bool motion,
                                        const QString &token)
{
    BandeauStreamChoice choice;
    QString wanted;
    for (const BandeauVideoProfile &profile : camera.camera_videoprofiles) {
        if (profile.video_profile_id == quality) {
            wanted = profile.video_stream_id;
            // What remains is a fragment to search for in the stream ids: "proxyvideo2" leaves
            // "2", which is found in "video2". If nothing remains, the first stream is taken, as
            // for a quality without a profile.
            wanted.remove(QStringLiteral("proxy"));
            wanted.remove(QStringLiteral("video"));
        }
    }
    logLine(kHead + QStringLiteral("current_stream_id    + ") + wanted);

    bool chosen = false;
    QString codec;
    QStringList size;
    if (!camera.camera_videostreams.isEmpty()) {
        if (wanted.isEmpty()) {
            const BandeauVideoStream &first = camera.camera_videostreams.first();
            wanted = first.video_stream_id;
            codec = first.video_stream_codec;
            // "1280x720" splits into "1280" and "720"; "1280" alone gives one part and leaves
            // usable false.
            size = first.video_stream_codec_size.split(QLatin1Char('x'));
            chosen = true;
        } else {
            for (const BandeauVideoStream &stream : camera.camera_videostreams) {
                if (!stream.video_stream_id.contains(wanted))
                    continue;
                logLine(kHead + QStringLiteral("id          + ") + stream.video_stream_id);
                logLine(kHead + QStringLiteral("codec       + ") + stream.video_stream_codec);
                logLine(kHead + QStringLiteral("codecsize   + ") + stream.video_stream_codec_size);
                // From here on wanted is the full stream id, the value sent as resolution.
                wanted = stream.video_stream_id;
                codec = stream.video_stream_codec;
                size = stream.video_stream_codec_size.split(QLatin1Char('x'));
                chosen = true;
            }
        }
    }

    choice.stream_id = wanted;
    choice.codec_name = codec_name(codec);
    // Built even when no stream was chosen, so a filled request does not mean that the choice is
    // usable.
    HttpAddress::Items query{{QStringLiteral("key"), token},
                             {QStringLiteral("id"), camera.camera_id},
                             {QStringLiteral("wzmultipart"), QStringLiteral("1")},
                             {QStringLiteral("wztextoverlay"), QStringLiteral("1")},
                             {QStringLiteral("resolution"), wanted}};
    if (motion)
        query.append({QStringLiteral("onlyobjframes"), QStringLiteral("1")});
    choice.request = HttpAddress::withQuery(QStringLiteral("/cgi-bin/camera"), query);
    // A size without "x" has no height to read: the tile is shown offline.
    if (chosen && size.size() >= 2) {
        choice.width = size_part(size.at(0));
        choice.height = size_part(size.at(1));
        choice.usable = true;
    }
    return choice;
}

QString bandeauQualityText(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("WAN");
    case 2:
        return QStringLiteral("MOBILE");
    case 3:
        return QStringLiteral("LAN");
    default:
        return QString();
    }
}

QString bandeauStreamPort(const QString &scheme, const QString &serverPort)
{
    return scheme.contains(QLatin1String("https")) ? serverPort : QStringLiteral("79");
}

// An address that is invalid or has no host gives three empty strings. QUrl::port() returns -1
// when no port is named, hence the test before the conversion.
BandeauServer bandeauServer(const QString &base_url)
{
    const QUrl url(base_url, QUrl::TolerantMode);
    BandeauServer server;
    if (!url.isValid() || url.host().isEmpty())
        return server;
    server.scheme = url.scheme();
    server.host = HttpAddress::authority(url.host(), QString());
    if (url.port() >= 0)
        server.port = QString::number(url.port());
    return server;
}

// The suffix is attached after the query is built, so it must bring its own separator and
// encoding: "&a=1" ends up as "?token=T&a=1".
QUrl bandeauServerRequest(const QString &base_url, const QString &path, const QString &token, const QString &suffix)
{
    return QUrl(HttpAddress::withQuery(base_url + path, {{QStringLiteral("token"), token}}) + suffix,
                QUrl::TolerantMode);
}
