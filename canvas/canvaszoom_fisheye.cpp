// The navigation of a fisheye picture: the pan, tilt and field of view that
// the dewarp unrolls, and what the press, drag, click and wheel do to them.
#include "canvaszoom.h"

#include "logger.h"

#include <cmath>
#include <utility>

// Corrects by one turn at most, so 370 becomes 10 and -20 becomes 340. Callers must pass an angle
// between -360 and 720.
void CanvasZoom::set_pan_angle(float angle)
{
    if (angle >= 360)
        angle -= 360;
    else if (angle < 0)
        angle += 360;
    dewarp_pan = angle;
}

// Starting point for the first fisheye_drag(), which measures its step from the rounded position
// kept here.
void CanvasZoom::fisheye_press(QPointF pos)
{
    dewarp_last_point = QPoint(int(std::lround(pos.x())), int(std::lround(pos.y())));
    drag_armed = true;
    logLine(QStringLiteral("[INFO] Plugin:: DEWARP mousePressEvent :: ") + QString::number(pos.x())
            + QLatin1Char('x') + QString::number(pos.y()));
}

// Turns the step since the last event into pan and tilt. It emits no changed(), unlike
// fisheye_nudge() and fisheye_wheel().
void CanvasZoom::fisheye_drag(QPointF pos)
{
    dewarp_dragged = true;
    const QPoint p(int(std::lround(pos.x())), int(std::lround(pos.y())));
    float a = (p.x() - dewarp_last_point.x()) * -0.5f;
    float b = (p.y() - dewarp_last_point.y()) * -0.5f;
    // Each limit above the field of view halves the step, so a narrow view moves more slowly. With
    // a field of view of 25, a 40 pixel move gives -20 degrees, halved twice to -5.
    for (float limit : {50.0f, 30.0f, 15.0f})
        if (dewarp_fov < limit) {
            a *= 0.5f;
            b *= 0.5f;
        }
    set_pan_angle(dewarp_pan + a);
    float tilt = dewarp_tilt + b;
    if (tilt >= 100)
        tilt = 100;
    else if (tilt <= 0)
        tilt = 0.1f;
    dewarp_tilt = tilt;
    // The next event must measure from here, or the distance already covered would be applied
    // again.
    dewarp_last_point = p;
}

namespace {
float clamp_tilt(float t)
{
    return t >= 100 ? 100.0f : (t <= 0 ? 0.1f : t);
}
} // namespace

// Turns the direction from the centre into the pan and the distance from it into the tilt.
bool CanvasZoom::fisheye_aim(QPointF pos, QSizeF picture)
{
    const float pw = float(picture.width()), ph = float(picture.height());
    const float cx = pw * 0.5f, cy = ph * 0.5f;
    const float d = std::hypot(float(pos.x()) - cx, float(pos.y()) - cy);
    const float c = std::hypot(cx, cy);
    // Both distances are divisors below, so a click on the centre or an empty picture leaves the
    // view as it was.
    if (d <= 1e-6f || c <= 1e-6f)
        return false;
    // In an 800x600 picture c is 500. A click 150 pixels from the centre gives r = 60 and tilt 40;
    // from 250 pixels on, the tilt stays at its minimum of 0.1.
    const float r = 100 * d / (c * 0.5f);
    const float angle = std::acos((float(pos.y()) - cy) / d) * 57.3f;
    // acos() cannot tell left from right, so the sign of x picks the half. The pan then runs
    // clockwise on screen: right about 0, below 90, left 180, above 270.
    set_pan_angle(float(pos.x()) - cx <= 0 ? angle + 90 : 90 - angle);
    dewarp_fov = 70;
    dewarp_tilt = clamp_tilt(100 - r);
    return true;
}

// False means a plain click; drag_armed then stays set, and fisheye_nudge() clears it itself.
bool CanvasZoom::fisheye_end_drag()
{
    if (!dewarp_dragged)
        return false;
    dewarp_dragged = false;
    drag_armed = false;
    return true;
}

void CanvasZoom::fisheye_nudge(QPointF pos, QSizeF picture)
{
    const float pw = float(picture.width()), ph = float(picture.height());
    const float cx = pw * 0.5f, cy = ph * 0.5f;
    const float X = float(pos.x()) - cx, Y = float(pos.y()) - cy;
    const float perc_x = cx != 0 ? X * 100 / cx : 0;
    const float perc_y = cy != 0 ? Y * 100 / cy : 0;
    // A click at the edge pans 45 degrees or tilts by 50. At x = 600 of 800, perc_x is 50 and the
    // pan 22.5, halved to 11.25 at a field of view of 45.
    const float start_change = perc_x / 100 * 45;
    const float translate_change = perc_y / 100 * 50;
    float start_scaled = start_change, translate_scaled = translate_change;
    if (dewarp_fov < 50) {
        start_scaled *= 0.5f;
        translate_scaled *= 0.5f;
    }
    if (dewarp_fov < 30) {
        start_scaled *= 0.5f;
        translate_scaled *= 0.5f;
    }
    // Taken before the move because the log lists the values on both sides of it.
    const float start_before = dewarp_pan, translate_before = dewarp_tilt;
    set_pan_angle(dewarp_pan + start_scaled);
    dewarp_tilt = clamp_tilt(dewarp_tilt + translate_scaled);
    const std::pair<const char *, double> lines[] = {
        {"center_x ", cx}, {"center_y ", cy}, {"event_position.x() ", pos.x()}, {"event_position.y() ", pos.y()},
        {"X ", X}, {"Y ", Y}, {"perc_X ", perc_x}, {"perc_Y ", perc_y}, {"start_change ", start_change},
        {"translate_change ", translate_change}, {"translate_change prorata ", translate_scaled},
        {"start ", start_before}, {"zoom ", dewarp_fov}, {"translate ", translate_before},
        {"after start ", dewarp_pan}, {"after translate ", dewarp_tilt}};
    for (const auto &line : lines)
        logLine(QStringLiteral("[INFO] Plugin::mouseReleaseEvent ") + QLatin1String(line.first)
                + QString::number(line.second, 'g', 6));
    emit changed();
    drag_armed = false;
}

// Steps by 5 within 15 to 90, and emits changed() even when already at a limit.
void CanvasZoom::fisheye_wheel(bool closer)
{
    float fov = closer ? dewarp_fov - 5 : dewarp_fov + 5;
    if (fov >= 90)
        fov = 90;
    else if (fov <= 15)
        fov = 15;
    dewarp_fov = fov;
    emit changed();
}
