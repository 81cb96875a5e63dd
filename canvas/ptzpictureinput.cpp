// PTZ gestures on the picture: their state, the hold throttle and the stream
// positions of clicks, holds and areas.
#include "ptzpictureinput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Lies far outside the percent vectors of ordinary holds, so once last_hold_vector is set to it,
// the next hold vector counts as changed and gets through step_hold().
const QPoint kNoPoint(-9999, -9999);
} // namespace

void PtzPictureInput::press()
{
    pressed = true;
    hold_started = false;
}

// The anchor is press_pos, so set_press_position() has to come before the first drag.
QRect PtzPictureInput::drag_area(QPointF position, QSize widget)
{
    pressed = true;
    area_drag_active = true;
    return area_between(press_pos, position, widget);
}

void PtzPictureInput::end_area()
{
    area_drag_active = false;
    pressed = false;
}

void PtzPictureInput::hold_tick()
{
    pressed = false;
    hold_started = true;
}

void PtzPictureInput::end_hold()
{
    ptz_ready = true;
    ptz_wait_ticks = 0;
    hold_running = false;
    last_hold_at = kNoPoint;
    last_hold_vector = kNoPoint;
}

bool PtzPictureInput::begin_stop(bool retry)
{
    // A first stop resets the count to 0. Retries then raise it to 10 at most; the eleventh
    // returns false here and leaves all state as it was.
    if (retry && stop_retries > 9)
        return false;
    stop_retries = retry ? stop_retries + 1 : 0;
    hold_at = last_hold_at = last_hold_vector = kNoPoint;
    pressed = hold_started = hold_running = false;
    ptz_ready = true;
    ptz_wait_ticks = 0;
    return true;
}

void PtzPictureInput::request_answered()
{
    ptz_ready = true;
    ptz_wait_ticks = 0;
}

PtzPictureInput::HoldStep PtzPictureInput::step_hold(QPoint vector, bool timer_running)
{
    HoldStep step;
    if (ptz_ready) {
        // An unchanged vector sends nothing and leaves the throttle open, so a still pointer does
        // not repeat its command.
        if (vector == last_hold_vector)
            return step;
        last_hold_at = hold_at;
        // Closed until request_answered(), a stop or the tick limit below opens it. Vectors
        // arriving meanwhile are not recorded, so a changed one still goes out afterwards.
        ptz_ready = false;
        last_hold_vector = vector;
        step.send = timer_running;
        if (timer_running)
            step.interval = 150;
        return step;
    }
    // Waiting for the driver: tick faster, and give up waiting after 50 ticks.
    if (timer_running)
        step.interval = 20;
    // The 51st waiting call reopens the throttle but sends nothing itself; the next call may.
    if (++ptz_wait_ticks > 50) {
        ptz_wait_ticks = 0;
        ptz_ready = true;
    }
    return step;
}

QPointF PtzPictureInput::hold_in_stream(QPoint point, QSize widget, QSize codec)
{
    const float hx = point.x() * (float(codec.width()) / float(widget.width()));
    const float hy = point.y() * (float(codec.height()) / float(widget.height()));
    return QPointF(hx, hy);
}

bool PtzPictureInput::hold_vector(QPoint point, QSize widget, QSize codec, QPoint *vector)
{
    // The smaller side scales both axes, and testing it first keeps the division below from zero.
    // With a 1920x1080 stream in a 960x540 view, point (720,135) maps to (1440,270) and gives
    // (44,25): y is negated, so up is positive.
    const int m = std::min(codec.width(), codec.height());
    if (m <= 0)
        return false;
    const QPointF h = hold_in_stream(point, widget, codec);
    const float hx = float(h.x()), hy = float(h.y());
    // Rounded half away from zero; a small non-zero speed is at least 1.
    auto component = [](float raw) {
        const int v = int(std::lround(raw));
        // Speeds 1 to 4 become exactly 1, while 0 stays 0 and 5 stays 5.
        if (v > 0 && v < 5)
            return 1;
        if (v < 0 && v > -5)
            return -1;
        return v;
    };
    *vector = QPoint(component((hx - codec.width() / 2) * 100.0f / m),
                     component(-((hy - codec.height() / 2) * 100.0f / m)));
    return true;
}

QPointF PtzPictureInput::click_in_stream(QPointF position, const Placement &p)
{
    const float W = float(p.widget.width());
    const float H = float(p.widget.height());
    const float cw = float(p.codec.width()), ch = float(p.codec.height());
    float x, y;
    if (p.aspect) {
        const float px = float(p.offset.x());
        const float py = float(p.offset.y());
        // The bars are taken as equal on both sides. For a 1600x900 stream in an 800x600 view with
        // offset (0,75), a click at y 300 gives (300 - 75) * 900 / 450 = 450. Clicks on a bar fall
        // outside the stream, as nothing is clamped.
        x = float(position.x() - px) * (cw / (W - 2 * px));
        y = float(position.y() - py) * (ch / (H - 2 * py));
    } else {
        x = float(position.x()) * (cw / W);
        y = float(position.y()) * (ch / H);
    }
    return QPointF(x, y);
}

bool PtzPictureInput::area_in_stream(QRect r, const Placement &p, QRect *stream_area)
{
    const int W = p.widget.width(), H = p.widget.height();
    const int cw = p.codec.width(), ch = p.codec.height();
    int left, top, w, h;
    if (p.aspect) {
        const int ox = p.offset.x(), oy = p.offset.y();
        const int lw = W - 2 * ox, lh = H - 2 * oy;
        if (lw <= 0 || lh <= 0)
            return false;
        const double sx = double(cw) / lw, sy = double(ch) / lh;
        left = int((r.left() - ox) * sx);
        top = int((r.top() - oy) * sy);
        // QRect's right() is left + width - 1, hence the + 1 here and the - 1 when the result is
        // built.
        w = int((r.right() - r.left() + 1) * sx);
        h = int((r.bottom() - r.top() + 1) * sy);
    } else {
        const double sx = double(cw) / W, sy = double(ch) / H;
        left = int(r.left() * sx);
        top = int(r.top() * sy);
        w = int((r.right() - r.left() + 1) * sx);
        h = int((r.bottom() - r.top() + 1) * sy);
    }
    *stream_area = QRect(QPoint(left, top), QPoint(left + w - 1, top + h - 1));
    return true;
}

// The smaller ratio wins so that the whole area still fits: 400x200 in a 1600x900 stream gives
// min(4.5, 4), so 400. Smaller areas give larger values.
int PtzPictureInput::area_zoom_percent(QRect a, QSize codec)
{
    const int aw = a.right() - a.left() + 1, ah = a.bottom() - a.top() + 1;
    double ratio;
    if (aw == 0)
        ratio = double(codec.height()) / ah;
    else if (ah == 0)
        ratio = double(codec.width()) / aw;
    else
        ratio = std::min(double(codec.height()) / ah, double(codec.width()) / aw);
    return int(100 * ratio);
}

QRect PtzPictureInput::area_between(QPointF press, QPointF q, QSize widget)
{
    const int Px = int(press.x()), Py = int(press.y());
    const int dx = int(q.x() - press.x()), dy = int(q.y() - press.y());
    int left = Px, top = Py, w = dx, h = dy;
    // Normalizes the corners for drags in any direction except straight left or straight up, which
    // keep a negative w or h for the branches below.
    if ((dx != 0 && dy != 0) || (dx >= 0 && dy >= 0)) {
        left = std::min(Px, Px + dx);
        top = std::min(Py, Py + dy);
        w = std::abs(dx);
        h = std::abs(dy);
    }
    int right = left + w - 1, bottom = top + h - 1;
    // A height of 1 to 9 grows to ten rows: press (100,100) and pointer (150,104) give bottom 109.
    if (h >= 1 && h <= 9)
        bottom = top + 9;
    else if (h <= -2 && h >= -10)
        bottom = top - 11;
    if (w >= 1 && w <= 9)
        right = left + 9;
    else if (w <= -2 && w >= -10)
        right = left - 11;
    if (left + w > widget.width())
        right = widget.width() - 1;
    if (top + h > widget.height())
        bottom = widget.height() - 1;
    // Comes after right is computed, so the part outside the view is cut off instead of the area
    // being shifted.
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
