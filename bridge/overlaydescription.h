#pragma once

#include <QString>

// What a page says of one native video overlay ("video_overlay_load"): the
// stream, the page rectangle, the display flags, the two PTZ sets and the
// best stream, with the page's session. The reader fills it; the overlay is
// built from it and reads it. A plain value.
struct OverlayDescription
{
    QString codec;
    QString ip;
    QString proto;
    // Path and query of the stream request.
    QString url;
    QString best_videostream_url;
    QString best_stream_codec;
    // Stored and logged only.
    QString best_stream_resolution;
    int best_stream_id = -1;
    QString eventsnapshoturl;
    QString overlaytext;
    // A text-size name.
    QString wztextoverlay;
    // Base64 JSON of the shape zones.
    QString wzshapes;
    // Comma-separated event types.
    QString eventtype;
    QString eventurl;
    QString onvif_proto, onvif_ip, onvif_port, onvif_user, onvif_password;
    double onvif_speed_ratio = 0;
    double onvif_zoomspeed_ratio = 0;
    QString direct_driver, direct_proto, direct_ip, direct_port, direct_user, direct_password;
    double direct_speed_ratio = 0;
    double direct_zoomspeed_ratio = 0;
    // Shared by both PTZ sets.
    QString ptz_channel = QStringLiteral("0");
    QString session_id;
    // Never from the page: given to the overlay, and kept by its shadow.
    QString auth_token;
    int video_id = -1;
    int videoport = -1;
    // Milliseconds.
    int videobuffer = -1;
    // Scaling flags (1024, 4 or 1).
    int videoquality = -1;
    double ptz_pantilt_speed = 1.0;
    double ptz_zoom_speed = 0.5;
    double height = -1;
    double width = -1;
    double left = -1;
    double top = -1;
    bool send_timestamp = false;
    bool videoloop = false;
    bool zoom = false;
    bool fullscreen_enable = true;
    bool dewarp360_enable = false;
    bool ptz_adaptative_vector = false;
    bool aspect_ratio = false;
    bool videoinfos = false;

    bool has_best_stream() const { return !best_videostream_url.isEmpty(); }

    // A port of 0 or less is the scheme's: 443 for exactly "https", 80 for
    // exactly "http"; any other scheme keeps it.
    static int default_port(const QString &proto, int port);
};
