#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>

class LiveStream;
class QBrush;
class QPainter;

// The picture a view shows: what the pictures handed over leave for the
// paint (the first one shown, the highest frame id, the draw-overlay text,
// the frame times), where the last paint drew the picture, and the rules
// that place a picture in the view and tell what a paint covers. It reads the view through the function it is built with.
// GUI thread only.
class CanvasPicture
{
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // What the rules need of the view, read as they apply.
    struct View
    {
        QSize widget;
        bool fullscreen = false;
        bool aspect_ratio = false;
        bool dewarp_shown = false;  // the dewarped view is painted
        bool error_shown = false;
        int zoom_level = 0;
        LiveStream *stream = nullptr;  // the pictures kept: for what a paint covers and draws
    };

    // A picture drawn: the part of the image (source) and where it goes in the view (target).
    struct Placement
    {
        QRect target;
        QRect source;
    };

    explicit CanvasPicture(std::function<View()> view);

    // Placement rules.
    QRect fit_picture_rect(QSize size) const;
    // An image of the stream's `codec` size, under the digital zoom's level and crop.
    Placement place(QSize image, QSize codec, int zoom_level, const QRect &zoom_crop) const;
    // Where the shape zones lie: on the last image drawn, else on the stream's
    // picture, else over the whole view.
    QRect zones_picture_rect(QSize codec) const;
    // What a picture drawn now covers pixel for pixel; null when it covers nothing exactly.
    QRect opaque_picture_rect() const;
    // Without a running stream a view that is not full screen shows "No Video".
    bool shows_no_video() const;

    // The last paint: the image size, where the picture went and what of it.
    QRect picture_placement() const { return placement; }
    QRect last_target_rect() const { return target_rect; }
    QRect last_source_rect() const { return source_rect; }
    QSize last_image_size() const { return image_size; }
    void set_image_size(QSize size) { image_size = size; }
    void set_placement(const QRect &target) { placement = target; }
    void set_drawn(const Placement &drawn);

    // The pictures handed over since the stream started.
    void restart();
    bool first_frame_shown() const { return first_shown; }
    void set_first_frame_shown() { first_shown = true; }
    bool draw_logged() const { return logged; }
    void set_draw_logged() { logged = true; }
    int max_frame_id() const { return highest_id; }
    void raise_frame_id(int frame_id);
    const QString &get_draw_overlay_text() const { return overlay_text; }
    // The overlay commands of the last picture, which their reader edits in place.
    QString &draw_overlay_text() { return overlay_text; }

    // Frame times.
    void stream_started(TimePoint now);
    void frame_received(TimePoint now) { frame_received_at = now; }
    void paint_started(TimePoint now) { paint_started_at = now; }
    // The time from the last picture received to now, in microseconds.
    qint64 paint_finished(TimePoint now);
    qint64 paint_latency() const { return paint_latency_us; }

    // Painting.
    void draw_black(QPainter *painter) const;
    // A window paints every pixel itself: what the picture leaves uncovered gets `background`.
    void fill_background(QPainter *painter, bool picture_drawn, const QBrush &background) const;
    // The held decoded picture converted straight into the window at `target`.
    bool paint_source(QPainter *painter, const QRect &target, const QRect &source);

private:
    std::function<View()> view;
    QRect placement{0, 0, 0, 0};
    QRect target_rect;
    QRect source_rect;
    QSize image_size{-1, -1};
    bool first_shown = false;
    bool logged = false;
    int highest_id = -1;
    QString overlay_text;
    TimePoint frame_received_at{};
    TimePoint paint_started_at{};
    qint64 paint_latency_us = 0;
};
