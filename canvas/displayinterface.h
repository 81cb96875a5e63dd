/*
 * Holds the settings and running state of one video view in a base class that the canvas derives
 * from. Callers set values through the public functions, and the canvas finds them in the
 * protected fields. Most setters only store: they send no signal and ask for no repaint, so a
 * change shows when the canvas next reads the field. A few keep related fields together, such as
 * the text size with its automatic mode, or the PTZ driver with its flag. The stream's address is
 * one StreamAddress value, and its scheme, host, port and request are views of that value rather
 * than fields of their own.
 */
#pragma once

#include "streamaddress.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>

// Only pointers to these two classes appear here, so a declaration is enough. Code that calls or
// deletes the driver needs the full type from nativeptzinterface.h.
class NativePTZInterface;
class QTimer;

// The parameter block of one video view. The creator of a view fills it after
// building the canvas and before the first paint; the canvas's own code reads
// and writes the fields directly. Plain stores and reads, apart from the few
// operations that say otherwise. GUI thread only.
class DisplayInterface
{
public:
    using TimePoint = std::chrono::system_clock::time_point;

    DisplayInterface();
    // A copy would hold the same ptz_driver pointer, and both objects would count as its owner.
    DisplayInterface(const DisplayInterface &) = delete;
    DisplayInterface &operator=(const DisplayInterface &) = delete;

    // These three are left to the derived class, which makes this class abstract. The fields
    // shapes_text, video_id and video_quality have no other setter here.
    virtual void set_shapes(QString text) = 0;
    virtual void set_video_id(QString text) = 0;
    virtual void set_video_quality(int flags) = 0;

    void set_url(const QString &v) { url = v; }
    QString get_url() const { return url; }
    void set_codec(const QString &v) { codec = v; }
    // Lowered on each read for comparisons; the stored text keeps its case.
    QString get_codec_lower() const { return codec.toLower(); }
    void set_event_snapshot_url(const QString &v) { event_snapshot_url = v; }
    QString get_event_snapshot_url() const { return event_snapshot_url; }
    void set_event_url(const QString &v) { event_url = v; }
    QString get_event_url() const { return event_url; }
    void set_events_enabled(bool v) { events_enabled = v; }
    bool is_events_enabled() const { return events_enabled; }
    // The view's name in log lines, from the page: kept as a log line can carry it.
    void set_plugin_id(const QString &v);
    QString get_plugin_id() const { return plugin_id; }
    void set_bandeau_mode(bool v) { bandeau_mode = v; }
    bool is_bandeau_mode() const { return bandeau_mode; }
    void set_fullscreen(bool v) { fullscreen = v; }
    bool is_fullscreen() const { return fullscreen; }
    // There is a getter only: the state is changed from inside the canvas, not by the creator of
    // the view.
    bool is_paused() const { return paused; }
    void set_text_overlay(bool v) { text_overlay = v; }
    bool is_text_overlay() const { return text_overlay; }
    void set_tile_timestamp(bool v) { tile_timestamp = v; }
    bool is_tile_timestamp() const { return tile_timestamp; }
    void set_time_overlay(bool v) { time_overlay = v; }
    bool is_time_overlay() const { return time_overlay; }
    // A size given in points ends the automatic mode, just as a named size does. The value is not
    // checked for range.
    void set_text_point_size(int v)
    {
        text_point_size = v;
        text_size_auto = false;
    }
    int get_text_point_size() const { return text_point_size; }
    void set_text_size(const QString &name);
    bool is_text_size_auto() const { return text_size_auto; }
    void set_draw_overlay(bool v) { draw_overlay = v; }
    bool is_draw_overlay() const { return draw_overlay; }
    void set_zoom_enabled(bool v) { zoom_enabled = v; }
    bool is_zoom_enabled() const { return zoom_enabled; }
    void set_motion_mode(bool v) { motion_mode = v; }
    bool is_motion_mode() const { return motion_mode; }
    // Has no getter; the canvas reads the field itself.
    void set_overlay_text(const QString &v) { overlay_text = v; }
    void set_camera_name(const QString &v) { camera_name = v; }
    QString get_camera_name() const { return camera_name; }
    void set_dewarp360(bool v) { dewarp360 = v; }
    bool is_dewarp360() const { return dewarp360; }
    void set_video_infos(bool v) { video_infos = v; }
    bool is_video_infos() const { return video_infos; }
    void set_send_timestamp(bool v) { send_timestamp = v; }
    bool is_send_timestamp() const { return send_timestamp; }
    void set_timestamp_signal_off(bool v) { timestamp_signal_off = v; }
    bool is_timestamp_signal_off() const { return timestamp_signal_off; }
    void set_timestamp(const QString &v) { timestamp = v; }
    QString get_timestamp() const { return timestamp; }
    void set_keyframe_timestamp(const QString &v) { keyframe_timestamp = v; }
    QString get_keyframe_timestamp() const { return keyframe_timestamp; }
    // Changes the flag alone. Use update_ending() when a running ending_timer must be stopped as
    // well.
    void set_ending(bool v) { ending = v; }
    bool is_ending() const { return ending; }
    void set_loop(bool v) { loop = v; }
    bool is_loop() const { return loop; }
    void set_fullscreen_enable(bool v) { fullscreen_enable = v; }
    bool is_fullscreen_enable() const { return fullscreen_enable; }
    void set_buffer_size_in_ms(int v) { buffer_size_in_ms = v; }
    int get_buffer_size_in_ms() const { return buffer_size_in_ms; }
    // Stores the size for later use; setup_resize() is what copies width and height to the
    // overlay's source size.
    void set_codec_width(int v) { codec_width = v; }
    int get_codec_width() const { return codec_width; }
    void set_codec_height(int v) { codec_height = v; }
    int get_codec_height() const { return codec_height; }
    void set_dewarp_view(bool v) { dewarp_view = v; }
    bool is_dewarp_view() const { return dewarp_view; }
    // The stream's address; the part accessors read and replace its parts.
    void set_stream_address(const StreamAddress &address) { stream_address = address; }
    // Refers to the member itself, so its content changes with the next address setter. Copy it if
    // the old address is still needed.
    const StreamAddress &get_stream_address() const { return stream_address; }
    void set_proto(const QString &v);
    QString get_proto() const { return stream_address.scheme(); }
    void set_ip(const QString &v);
    QString get_ip() const { return stream_address.host_text(); }
    void set_port(const QString &v);
    QString get_port() const { return stream_address.port_text(); }
    void set_videoport2(const QString &v) { videoport2 = v; }
    QString get_videoport2() const { return videoport2; }
    // The other parts are carried over by with_request(), so this can be called in any order with
    // the scheme, host and port setters.
    void set_request(const QString &v) { stream_address = stream_address.with_request(v); }
    QString get_request() const { return stream_address.request(); }
    void set_session_id(const QString &v) { session_id_text = v; }
    // Also a reference to the member: it follows later calls of set_session_id() and must not
    // outlive the view.
    const QString &session_id() const { return session_id_text; }
    void set_auth_token(const QString &v) { auth_token = v; }
    QString get_auth_token() const { return auth_token; }
    void set_aspect_ratio(bool v) { aspect_ratio = v; }
    bool is_aspect_ratio() const { return aspect_ratio; }
    void set_ptz_adaptative_vector(bool v) { ptz_adaptative_vector = v; }
    void set_event_types(const QStringList &list) { event_types = list; }
    QStringList get_event_types() const { return event_types; }
    bool is_native_ptz() const { return native_ptz; }
    // Lent, not given: the pointer is null without a driver and dangles once set_ptz_driver() has
    // replaced the driver. Fetch it anew for each use.
    NativePTZInterface *get_ptz_driver() const { return ptz_driver; }
    int get_ptz_channel() const;
    double get_ptz_zoom_speed() const { return ptz_zoom_speed; }
    // Takes the camera's PTZ connection; the first call with a known driver
    // type builds that driver, which the view owns.
    void set_native_ptz(const QString &type, const QString &scheme, const QString &host,
                        const QString &port_text, const QString &user, double pantilt_speed,
                        double zoom_speed, const QString &password, const QString &channel);
    // Hands the view a driver it owns (null: none); replaces and deletes the previous one.
    void set_ptz_driver(NativePTZInterface *driver);

    // Can be called before a driver exists; the speeds are then just kept, and a driver built
    // later does not receive them from here.
    void set_ptz_speed(double pantilt, double zoom);
    void set_proxy(const QString &host, const QString &port_text, bool use);
    void update_ending(bool value);
    // Stores the stream's address and the view's second port, and logs them.
    void setup_stream(const StreamAddress &address, const QString &second_port);
    // The same from the address's parts (StreamAddress's constructor).
    void setup_parameters(const QString &scheme, const QString &host, const QString &port_text,
                          const QString &second_port, const QString &request_text);
    // Takes the new size of the view and, with it, the codec size for the overlay. The codec size
    // should therefore be set first.
    void setup_resize(int width, int height);

protected:
    // Protected and not virtual: a view cannot be deleted through a DisplayInterface pointer, only
    // as its derived type.
    ~DisplayInterface();

    // The three times start at the clock's epoch, so a difference taken before the first real
    // value would be huge.
    TimePoint frame_received_at{};
    TimePoint paint_started_at{};
    TimePoint fps_window_start{};
    qint64 paint_latency_us = 0;
    // Null until the canvas sets it, so test it before use as update_ending() does.
    QTimer *ending_timer = nullptr;
    // Zero until the first setup_resize(), whereas the codec size it is copied from starts at -1.
    int overlay_source_width = 0;
    int overlay_source_height = 0;
    int view_width = 0;
    int view_height = 0;
    // setup_resize() only logs the two scales; it does not compute them from the new size.
    float view_scale_x = 0;
    float view_scale_y = 0;
    QRect area_rect;
    int max_frame_id = -1;
    int go_retries = 0;
    bool paused = false;
    bool initial_repaint = true;
    QString stream_speed = QStringLiteral("0");
    QStringList event_types;
    StreamAddress stream_address;
    QString videoport2;
    QString url;
    QString codec;
    QString event_snapshot_url;
    QString event_url;
    // Write it through set_plugin_id() alone: log lines insert it without filtering it again.
    QString plugin_id;
    QString camera_name;
    QString timestamp;
    QString keyframe_timestamp;
    QString session_id_text;
    QString auth_token;
    bool events_enabled = false;
    bool bandeau_mode = false;
    bool fullscreen = false;
    bool text_overlay = false;
    bool tile_timestamp = false;
    bool time_overlay = false;
    bool draw_overlay = false;
    bool zoom_enabled = false;
    bool motion_mode = false;
    bool dewarp360 = false;
    bool video_infos = false;
    bool ending = false;
    bool loop = false;
    // The one flag in this group that starts as true, so full screen has to be switched off
    // explicitly.
    bool fullscreen_enable = true;
    bool dewarp_view = false;
    bool send_timestamp = false;
    bool timestamp_signal_off = false;
    bool aspect_ratio = false;
    // The default equals the size named "normal".
    int text_point_size = 16;
    bool text_size_auto = false;
    int buffer_size_in_ms = 0;
    // -1 means no size has been set yet; check for it before using either value in a division or
    // as an image size.
    int codec_width = -1;
    int codec_height = -1;
    // Owned by the view. Change it through set_ptz_driver(), which deletes the old driver and
    // makes native_ztz match; a plain assignment would leak it.
    NativePTZInterface *ptz_driver = nullptr;
    // Of the camera's PTZ connection only the channel is kept: the driver holds the rest.
    QString ptz_channel;
    QString proxy_host;
    QString proxy_port;
    QString overlay_text;
    QString ptz_message_command;
    QString ptz_message_fault;
    QString ptz_message_driver;
    QString shapes_text;
    int video_quality = -1;
    int video_id = -1;
    // Written by set_ptz_speed(). The speeds passed to set_native_ptz() go to the new driver only
    // and are not kept here, so get_ptz_zoom_speed() does not report them.
    double ptz_pantilt_speed = 1.0;
    double ptz_zoom_speed = 0.5;
    // Becomes true when set_native_ptz() accepts a type, and follows the pointer in
    // set_ptz_driver().
    bool native_ptz = false;
    bool use_proxy = false;
    bool ptz_adaptative_vector = false;
};

// A byte rate per second as "%1 %2" with the units b, kb and Mb.
QString format_bit_rate(double bytes_per_second);
