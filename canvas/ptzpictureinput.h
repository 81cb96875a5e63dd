#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

// The PTZ gestures on one view's picture: the press, the hold with its move
// throttling, the area drag and the stops, as state and the stream positions
// the commands carry. The view owns the timers and the drivers and asks this
// what to send. GUI thread only.
class PtzPictureInput
{
public:
    // Where the picture lies in the view: with keep aspect, the letterbox
    // offsets; without, the whole view.
    struct Placement
    {
        QSize widget;
        QSize codec;
        bool aspect = false;
        QPoint offset;
    };

    // What the throttle decides for one hold vector.
    struct HoldStep
    {
        bool send = false;
        // The hold timer's next interval, -1: unchanged.
        int interval = -1;
    };

    // --- Press, hold and area state ---
    bool is_pressed() const { return pressed; }
    void set_pressed(bool on) { pressed = on; }
    bool is_hold_started() const { return hold_started; }
    void set_hold_started(bool on) { hold_started = on; }
    bool is_hold_running() const { return hold_running; }
    void set_hold_running(bool on) { hold_running = on; }
    bool is_area_drag_active() const { return area_drag_active; }
    QPointF press_position() const { return press_pos; }
    void set_press_position(QPointF position) { press_pos = position; }
    QPoint hold_point() const { return hold_at; }
    void set_hold_point(QPoint point) { hold_at = point; }
    QPoint last_hold_point() const { return last_hold_at; }
    void set_last_hold_point(QPoint point) { last_hold_at = point; }
    bool is_ready() const { return ptz_ready; }
    void set_ready(bool on) { ptz_ready = on; }
    bool is_wheel_ready() const { return wheel_ready; }
    void set_wheel_ready(bool on) { wheel_ready = on; }

    // A left press with PTZ events: pressed, no hold yet.
    void press();
    // The area drag goes on to `position`: the rectangle from the press, in view pixels.
    QRect drag_area(QPointF position, QSize widget);
    // The drag or the hold is over.
    void end_area();
    // The hold timer's tick: the hold has started, any area is dropped.
    void hold_tick();
    // The stop vector: the camera stops and the throttle is open again.
    void end_hold();
    // A stop of every move; false when a retry comes after the last one allowed.
    bool begin_stop(bool retry);
    // The driver answered: the next move may go.
    void request_answered();
    // The throttle for a hold vector while the hold timer runs or not.
    HoldStep step_hold(QPoint vector, bool timer_running);

    // --- Stream positions ---
    // The speed vector of a hold at `point`: the offset from the picture's
    // centre in percent of its smaller side, a small non-zero speed at least 1.
    // False when the stream has no size.
    static bool hold_vector(QPoint point, QSize widget, QSize codec, QPoint *vector);
    // The hold point in stream pixels.
    static QPointF hold_in_stream(QPoint point, QSize widget, QSize codec);
    // The click at `position` in stream pixels.
    static QPointF click_in_stream(QPointF position, const Placement &placement);
    // An area of the view in stream pixels (both corners included); false when
    // the letterboxed picture has no size.
    static bool area_in_stream(QRect area, const Placement &placement, QRect *stream_area);
    // The zoom of an area in percent: how much of the stream it fills, on its tighter side.
    static int area_zoom_percent(QRect stream_area, QSize codec);
    // The area rectangle between a press and the pointer, at least ten pixels a side.
    static QRect area_between(QPointF press, QPointF position, QSize widget);

private:
    bool pressed = false;
    bool hold_started = false;
    bool hold_running = false;
    bool area_drag_active = false;
    bool ptz_ready = true;
    bool wheel_ready = true;
    int ptz_wait_ticks = 0;
    int stop_retries = 0;
    QPointF press_pos;
    QPoint hold_at{-1, -1};
    QPoint last_hold_at{-1, -1};
    QPoint last_hold_vector{-1, -1};
};
