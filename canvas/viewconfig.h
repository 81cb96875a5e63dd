#pragma once

#include "streamaddress.h"

#include <QString>
#include <QStringList>

// What a view is told to show and how, filled once by its creator (the page's
// overlay, a banner tile, the player host) and handed to the canvas with
// Canvas::set_config. A plain value: its fields are read and written directly,
// apart from the few helpers below that do more than a store.
struct ViewConfig
{
    // The stream: its address, the view's second port, the request's session,
    // token and proxy. The token is never logged.
    StreamAddress stream_address;
    QString videoport2;
    QString url;
    QString codec;
    QString session_id;
    QString auth_token;
    QString proxy_host;
    QString proxy_port;
    bool use_proxy = false;
    int buffer_size_in_ms = 0;
    bool loop = false;
    bool motion_mode = false;

    // The view's name in log lines; set_plugin_id makes it fit a log line.
    QString plugin_id;
    QString camera_name;
    QString overlay_text;
    QString event_snapshot_url;
    QString event_url;
    QStringList event_types;
    bool events_enabled = false;
    int video_id = -1;
    // Scaling flags for the display thread; -1 leaves the scaler's default.
    int video_quality = -1;

    // Display flags.
    bool bandeau_mode = false;
    bool text_overlay = false;
    bool tile_timestamp = false;
    bool time_overlay = false;
    bool draw_overlay = false;
    bool zoom_enabled = false;
    bool dewarp360 = false;
    bool video_infos = false;
    bool fullscreen_enable = true;
    bool send_timestamp = false;
    bool timestamp_signal_off = false;
    bool aspect_ratio = false;
    int text_point_size = 16;
    bool text_size_auto = false;

    // PTZ gestures: the speeds handed to the camera and whether a hold follows the pointer.
    double ptz_pantilt_speed = 1.0;
    double ptz_zoom_speed = 0.5;
    bool ptz_adaptative_vector = false;

    void set_plugin_id(const QString &id);
    // "auto" sizes the texts from the view's height; "tiny", "small", "normal"
    // and "large" give 8, 12, 16 and 20 points. Names are case-sensitive; any
    // other name only clears the automatic size.
    void set_text_size(const QString &name);
    QString codec_lower() const { return codec.toLower(); }
    // An empty text keeps the id; a text that is not a base-10 int gives 0.
    void set_video_id(const QString &text);
    // A negative value keeps the flags.
    void set_video_quality(int flags);

    // The stream address and the second port, logged part by part.
    void setup_stream(const StreamAddress &address, const QString &second_port);
    // One part of the address replaced, the others kept.
    void set_proto(const QString &scheme);
    void set_ip(const QString &host);
    void set_port(const QString &port_text);
    void set_request(const QString &request);
    void set_proxy(const QString &host, const QString &port_text, bool use);

    // The session id for a request to `address`: the view's own, or empty when
    // the address is not on the view's server (scheme, host and port).
    QString session_for(const QString &address) const;
    bool on_view_server(const QString &address) const;
};

// A byte rate per second as "%1 %2" with the units b, kb and Mb.
QString format_bit_rate(double bytes_per_second);
