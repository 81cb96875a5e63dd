#pragma once

#include <QString>
#include <QUrl>

struct BandeauCamera;

// The live stream a banner tile asks for: the camera's stream that the
// profile of the wanted quality names (the first stream for an empty or
// unmatched-id quality), its codec name for the decoder and its picture size.
// usable is false when the camera has no stream, when the profile names a
// stream that does not exist, or when the chosen size is not "<w>x<h>".
struct BandeauStreamChoice
{
    bool usable = false;
    QString stream_id;   // the resolution value sent
    QString codec_name;  // "mjpeg", "libx264", "hevc", "mpeg4" or empty
    int width = 0;
    int height = 0;
    QString request;     // "/cgi-bin/camera?key=...&id=...&..."
};

// quality: "WAN", "MOBILE", "LAN" or empty; token goes as the key value.
BandeauStreamChoice chooseBandeauStream(const BandeauCamera &camera, const QString &quality, bool motion,
                                        const QString &token);

// "WAN", "MOBILE", "LAN" for the codes 1, 2, 3; empty for any other.
QString bandeauQualityText(int code);

// The parts of the server address base_url ("https://host:port"): the scheme,
// the host as an address writes it (an IPv6 address in brackets) and the port,
// empty when the address names none.
struct BandeauServer
{
    QString scheme;
    QString host;
    QString port;
};
BandeauServer bandeauServer(const QString &base_url);

// A request of the banner to its server: base_url + path + "?token=" + token
// (percent-encoded) + suffix, read in tolerant mode.
QUrl bandeauServerRequest(const QString &base_url, const QString &path, const QString &token,
                          const QString &suffix = QString());

// The port of the tile streams: "79" for a plain server, the server's own
// port when the scheme contains "https".
QString bandeauStreamPort(const QString &scheme, const QString &serverPort);
