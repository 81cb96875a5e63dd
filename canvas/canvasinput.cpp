// Mouse, wheel, double click, enter, leave and key events, dispatched by the
// view's mode: PTZ, digital zoom, dewarp navigation, zones, full screen.
#include "canvasinput.h"

#include "canvas.h"
#include "canvasdewarp.h"
#include "canvasoverlays.h"
#include "canvaszoom.h"
#include "logger.h"
#include "viewconfig.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsEllipseItem>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>
#include <utility>

// Routes pointer and key events to the part that owns the current mode: PTZ, digital zoom, dewarp
// or shape zones. Each mouse handler takes a fresh View through the hooks and drops the event when
// the stream state or position rules it out, so the order of the checks decides which mode wins. A
// press records what its later moves and release depend on, and pointer_outside and
// synthetic_release_sent make those ignore a gesture that is already over. Full screen is a
// geometry change with the previous rectangle kept for the way back.
CanvasInput::CanvasInput(QWidget *widget, QWidget *keys_to, const ViewConfig &config, Parts parts, Hooks hooks,
                         QObject *parent)
    : QObject(parent), widget(widget), keys_to(keys_to), cfg(config), parts(parts), hooks(std::move(hooks))
{
}

void CanvasInput::log_info(const QString &step) const
{
    // The bracket opened here is closed by the caller, so step has to begin with "] ::".
    logLine(QStringLiteral("[INFO] Plugin [") + cfg.plugin_id + step);
}

bool CanvasInput::listed(const char *type) const
{
    return cfg.event_types.contains(QLatin1String(type));
}

bool CanvasInput::on_picture(QPointF p, const View &view) const
{
    // Without a fixed aspect ratio every position counts as on the picture.
    if (!cfg.aspect_ratio)
        return true;
    const int px = view.picture.x();
    const int py = view.picture.y();
    // The margins are taken as equal on both sides: a 600 high widget with the picture at y = 75
    // leaves 600 - 150 = 450 rows. Margins that use up the widget leave no picture to hit.
    const int w = widget->width() - 2 * px;
    const int h = widget->height() - 2 * py;
    if (w <= 0 || h <= 0)
        return false;
    return QRectF(px, py, w, h).contains(p);
}

bool CanvasInput::in_centre(QPointF position) const
{
    return parts.centre && parts.centre->contains(position);
}

PtzPictureInput::Placement CanvasInput::ptz_placement() const
{
    const View view = hooks.view();
    PtzPictureInput::Placement p;
    p.widget = widget->size();
    p.codec = view.codec;
    p.aspect = cfg.aspect_ratio;
    p.offset = view.picture.topLeft();
    return p;
}

CanvasPtz::View CanvasInput::ptz_view() const
{
    CanvasPtz::View v;
    v.placement = ptz_placement();
    v.event_url = cfg.event_url;
    v.session = cfg.session_for(cfg.event_url);
    v.log_name = cfg.plugin_id;
    v.zoom_speed = cfg.ptz_zoom_speed;
    return v;
}

bool CanvasInput::press(QMouseEvent *event)
{
    CanvasPtz *ptz = parts.ptz;
    CanvasZoom *zoom = parts.zoom;
    const View view = hooks.view();
    // Presses are swallowed until the first frame has arrived, while the stream is in error, and
    // while a hold is already in progress.
    if (!view.first_frame || view.error || ptz->is_holding())
        return true;
    const QPointF pos = event->position();
    if (!on_picture(pos, view))
        return true;
    // A new press starts a new gesture; flags left from an earlier leave or synthetic release
    // would make its moves and release return early.
    pointer_outside = false;
    synthetic_release_sent = false;
    PtzPictureInput &gestures = ptz->gestures();
    if (event->button() == Qt::LeftButton) {
        gestures.set_press_position(pos);
        if (cfg.events_enabled) {
            gestures.press();
            if (listed("holdclic")) {
                ptz->start_hold();
                gestures.set_hold_point(QPoint(int(pos.x()), int(pos.y())));
                // A hold that begins inside the centre circle is moved to the exact middle, (400,
                // 300) in an 800 x 600 widget, so a slightly off-centre press gives no offset.
                if (ptz->native_ptz_usable() && in_centre(gestures.hold_point()))
                    gestures.set_hold_point(QPoint(int(widget->width() * 0.5), int(widget->height() * 0.5)));
            }
        }
        if (cfg.dewarp360)
            parts.dewarp->press(pos);
        int zone = -1;
        if (view.zones && !zoom->is_zoomed()) {
            zone = parts.overlays->zone_at(pos);
            if (parts.overlays->set_hovered_zone(zone))
                widget->update();
        }
        // Digital zoom gets the left button last: PTZ events, the dewarp view, disabled zoom or a
        // zone under the pointer all keep the press from reaching it.
        if (cfg.events_enabled || cfg.dewarp360 || !cfg.zoom_enabled || zone >= 0) {
            widget->update();
            return false;
        }
        zoom->press(pos);
        event->accept();
        return true;
    }
    if (event->button() == Qt::RightButton) {
        if (cfg.events_enabled && !view.paused)
            ptz->right_click(listed("rightclic"));
        // Looked up before right_press runs, so the answer describes the windows as they were when
        // the button went down.
        const bool over_window = zoom->window_at(pos.toPoint()) >= 0;
        if (cfg.zoom_enabled)
            zoom->right_press(pos, !cfg.events_enabled);
        if (!over_window || !cfg.zoom_enabled) {
            widget->update();
            return false;
        }
        return true;
    }
    widget->update();
    return false;
}

bool CanvasInput::release(QMouseEvent *event)
{
    CanvasPtz *ptz = parts.ptz;
    CanvasZoom *zoom = parts.zoom;
    // Done ahead of the checks below, so a selection band is finished even when the button comes
    // up off the picture or after a stream error.
    if (zoom->is_band_active())
        zoom->band_release(hooks.shown_image());
    const View view = hooks.view();
    if (!view.first_frame || view.error || synthetic_release_sent || pointer_outside)
        return true;
    const QPointF pos = event->position();
    if (!on_picture(pos, view))
        return true;
    if (cfg.dewarp360) {
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
            parts.dewarp->release(event->button(), pos, view.picture.size());
        return true;
    }
    PtzPictureInput &gestures = ptz->gestures();
    if (event->button() != Qt::LeftButton) {
        gestures.set_hold_started(false);
        widget->update();
        return true;
    }
    // A hold that has started ends by stopping the camera. If only its timer was running, the
    // timer is stopped and the release continues as an ordinary click.
    if (ptz->is_holding()) {
        if (gestures.is_hold_started()) {
            ptz->stop_ptz(QStringLiteral("mouseRelease"));
            return true;
        }
        ptz->stop_hold_timer();
    }
    if (zoom->is_click_pending() && !cfg.events_enabled && cfg.zoom_enabled && zoom->windows().isEmpty()) {
        zoom->click();
        event->accept();
        return true;
    }
    if (zoom->end_window_drag())
        return true;
    bool base = false;
    // An active area drag is completed first. Otherwise the click is posted with a delay, which
    // gives double_click the chance to cancel it. With events off, what remains is the end of a
    // zoom pan.
    if (gestures.is_area_drag_active() && cfg.events_enabled && !gestures.is_hold_started()) {
        ptz->release_area();
    } else if (cfg.events_enabled && !gestures.is_hold_started()) {
        gestures.set_press_position(pos);
        ptz->post_click_later();
    } else if (!cfg.events_enabled && zoom->is_drag_armed()) {
        zoom->disarm_drag();
        base = true;
    }
    if (view.zones && !zoom->is_zoomed()) {
        const int zone = parts.overlays->zone_at(pos);
        // A zone whose camera is -1 has nothing to switch to, so a click on it sends no signal.
        if (zone >= 0 && parts.overlays->zone_camera(zone) != -1) {
            const int camera = parts.overlays->zone_camera(zone);
            emit change_camera_id(cfg.video_id, camera);
            logLine(QStringLiteral("[INFO] Plugin::mouse release event :: send id ") + QString::number(camera));
        }
    }
    gestures.set_hold_started(false);
    widget->update();
    // False is returned only after a zoom pan has been disarmed above; the other paths return
    // true.
    return !base;
}

void CanvasInput::move(QMouseEvent *event)
{
    CanvasPtz *ptz = parts.ptz;
    CanvasZoom *zoom = parts.zoom;
    const View view = hooks.view();
    if (!view.first_frame || view.error || synthetic_release_sent)
        return;
    const QPointF pos = event->position();
    // These three drags go on when the pointer leaves the picture or the widget, whereas other
    // moves are dropped there.
    const bool dragging =
        zoom->is_band_active() || zoom->is_window_drag_active() || (zoom->is_zoomed() && zoom->is_drag_armed());
    // With no button down the pointer can only highlight zones; everything below belongs to a
    // drag.
    if (event->buttons() == Qt::NoButton) {
        if (!pointer_outside && view.zones && !zoom->is_zoomed())
            update_zone_hover(pos);
        return;
    }
    if (pointer_outside && !dragging)
        return;
    if (!on_picture(pos, view) && !dragging)
        return;
    if (cfg.dewarp360) {
        if (event->buttons() & Qt::LeftButton)
            parts.dewarp->drag(pos, view.picture.size());
        return;
    }
    // While a click is still pending, the zoom first tests whether this move turns it into a drag.
    if (zoom->is_click_pending() && zoom->drag_test(pos))
        return;
    if (zoom->is_window_drag_active()) {
        zoom->window_drag(pos);
        return;
    }
    if (zoom->is_band_active()) {
        zoom->band_move(QPoint(int(std::lround(pos.x())), int(std::lround(pos.y()))));
        return;
    }
    const int width = widget->width(), height = widget->height();
    PtzPictureInput &gestures = ptz->gestures();
    // During a running hold with adaptive vector the hold point follows the pointer, so the pull
    // can be changed without a new press.
    if (cfg.ptz_adaptative_vector && gestures.is_hold_running()) {
        if (listed("holdclic") && ptz->is_holding() && ptz->native_ptz_usable()) {
            const QPoint hold_point(int(pos.x()), int(pos.y()));
            gestures.set_hold_point(hold_point);
            // Leaving the widget ends the hold. In an 800 wide widget x = 801 is outside while 800
            // still counts as inside. sendEvent runs the leave handling at once, before the two
            // flags are cleared.
            if (hold_point.x() > width || hold_point.y() > height || hold_point.x() < 0 || hold_point.y() < 0) {
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(widget, &leave);
                gestures.set_pressed(false);
                gestures.set_hold_started(false);
            }
            // The snap to the middle is repeated for each new hold point, as in press.
            if (in_centre(gestures.hold_point()))
                gestures.set_hold_point(QPoint(int(width * 0.5), int(height * 0.5)));
        }
        return;
    }
    // An invalid rectangle has no width or height, and both are divisors below.
    if (!widget->rect().isValid())
        return;
    // The selected area is converted from widget to codec pixels. With a 1920 wide codec in a 960
    // wide widget sx is 2: an area from 10 to 14, 5 pixels wide, becomes 20 to 29. The + 1 and - 1
    // are there because QRect's right and bottom edges are inclusive.
    const double sx = double(view.codec.width()) / width, sy = double(view.codec.height()) / height;
    const QRect a = ptz->area();
    const int left = int(a.left() * sx), top = int(a.top() * sy);
    const int right = left + int((a.right() - a.left() + 1) * sx) - 1;
    const int bottom = top + int((a.bottom() - a.top() + 1) * sy) - 1;
    // Once the area is more than 4 codec pixels across in both directions, the gesture is a
    // selection, so the waiting hold is cancelled.
    if (ptz->is_holding() && gestures.is_pressed() && right - left > 4 && bottom - top > 4) {
        ptz->stop_hold_timer();
        logLine(QStringLiteral("[INFO] Plugin::Timer Hold stop"));
    }
    if ((event->buttons() & Qt::LeftButton) && cfg.events_enabled && !gestures.is_hold_started() && listed("area")) {
        if (!ptz->is_holding() && gestures.is_pressed() && right - left <= 3 && bottom - top <= 3) {
            QMouseEvent release(QEvent::MouseButtonRelease, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
            QCoreApplication::sendEvent(widget, &release);
            // Set after sendEvent has returned, because release ignores events while the flag is
            // true and would drop the synthetic one. From here the real release and further moves
            // are ignored until the next press.
            synthetic_release_sent = true;
        } else if (!in_centre(gestures.hold_point())) {
            ptz->set_area(gestures.drag_area(pos, widget->size()));
            widget->update();
        }
        return;
    }
    // With events off a left or other button drag pans the zoomed picture; with events on the same
    // move can only update the zone highlight.
    if (!cfg.events_enabled && zoom->is_zoomed() && zoom->is_drag_armed())
        zoom->pan(pos);
    else if (cfg.events_enabled && view.zones && !zoom->is_zoomed())
        update_zone_hover(pos);
}

bool CanvasInput::wheel(QWheelEvent *event)
{
    const View view = hooks.view();
    const QPointF pos = event->position();
    if (!view.first_frame || view.error || !on_picture(pos, view))
        return true;
    const bool zoom_in = event->angleDelta().y() > 0 && !view.paused;
    if (cfg.dewarp360) {
        parts.dewarp->wheel(event->angleDelta().y() > 0, view.paused);
        return true;
    }
    if (cfg.events_enabled) {
        // Notches that arrive before the gestures are ready again are consumed without reaching
        // the camera.
        if (!listed("zoom") || !parts.ptz->gestures().is_wheel_ready())
            return true;
        parts.ptz->wheel(zoom_in);
        return true;
    }
    if (!cfg.zoom_enabled)
        return true;
    // When the zoom does not take the notch, the event stays unaccepted and false is returned.
    if (!parts.zoom->wheel(pos, event->angleDelta()))
        return false;
    event->accept();
    return true;
}

void CanvasInput::double_click(QMouseEvent *event)
{
    const View view = hooks.view();
    if (view.error)
        return;
    // The clock is invalid until the first double click, which therefore passes. An ignored one
    // does not restart it: after one at 0 ms, another at 300 ms is dropped and one at 600 ms is
    // handled.
    if (double_click_clock.isValid() && double_click_clock.elapsed() < 500) {
        log_info(QStringLiteral("] :: mouse double click ignored (debounce ")
                 + QString::number(double_click_clock.elapsed()) + QStringLiteral("ms)"));
        event->accept();
        return;
    }
    double_click_clock.restart();
    const QPointF pos = event->position();
    if (cfg.aspect_ratio && !cfg.bandeau_mode && !on_picture(pos, view))
        return;
    int code = -1;
    if (event->button() == Qt::LeftButton)
        code = 0;
    else if (event->button() == Qt::RightButton)
        code = 1;
    else if (event->button() == Qt::MiddleButton)
        code = 2;
    // Sent before the first-frame and zone checks, so the signal goes out even when the double
    // click has no further effect here. Buttons other than left, right and middle are reported as
    // -1.
    emit send_clic_event(QStringLiteral("double_clic"), int(std::lround(pos.x())), int(std::lround(pos.y())),
                         code);
    if (!view.first_frame || view.zones)
        return;
    // Drops the click that the first release posted with a delay, so a double click does not also
    // move the camera.
    parts.ptz->cancel_click();
    log_info(QStringLiteral("] :: mouse double click event"));
    if (event->button() == Qt::RightButton) {
        const int k = parts.zoom->window_at(pos.toPoint());
        if (k >= 0) {
            parts.zoom->remove_window(k);
            widget->update();
        }
        return;
    }
    // With events on, only the native PTZ centre circle lets a double click through to full
    // screen; elsewhere the picture belongs to the camera control.
    if (cfg.events_enabled && !(parts.ptz->native_ptz_usable() && in_centre(pos)))
        return;
    if (event->button() != Qt::LeftButton)
        return;
    if (cfg.bandeau_mode)
        emit emitBandeau(cfg.plugin_id);
    if (!toggle_fullscreen())
        return;
    event->accept();
}

bool CanvasInput::toggle_fullscreen()
{
    if (cfg.fullscreen_enable && fullscreen) {
        log_info(QStringLiteral("] :: mouse double click event :: show normal display"));
        // In shadow mode only the signal is sent: the geometry, the fullscreen flag and the zoom
        // stay untouched here.
        if (shadow) {
            emit exited_fullscreen();
            return true;
        }
        if (normal_geometry.isValid()) {
            fullscreen = false;
            widget->setGeometry(normal_geometry);
            log_info(QStringLiteral("] :: mouse double click event :: show normal display :: set geometry :: ")
                     + QString::number(normal_geometry.x()) + QLatin1Char('x') + QString::number(normal_geometry.y())
                     + QStringLiteral(" - ") + QString::number(normal_geometry.width()) + QLatin1Char('x')
                     + QString::number(normal_geometry.height()));
            normal_geometry = QRect();
            emit exited_fullscreen();
        }
    } else if (cfg.fullscreen_enable && !fullscreen && !cfg.dewarp360) {
        log_info(QStringLiteral("] :: mouse double click event :: show fullscreen"));
        // Saved before the resize, since this rectangle is what the later exits restore.
        normal_geometry = widget->geometry();
        // The geometry is relative to the parent, so the centre is mapped to global coordinates
        // before the screen is looked up; a view at (100, 50) sized 640 x 480 gives (420, 290). A
        // widget without a parent already has global coordinates.
        const QPoint centre(normal_geometry.x() + normal_geometry.width() / 2,
                            normal_geometry.y() + normal_geometry.height() / 2);
        QWidget *parent = widget->parentWidget();
        QScreen *screen = QGuiApplication::screenAt(parent ? parent->mapToGlobal(centre) : centre);
        if (screen) {
            fullscreen = true;
            const QRect g = screen->geometry();
            widget->setGeometry(g);
            log_info(QStringLiteral("] :: mouse double click event :: show fullscreen :: set screen geometry :: ")
                     + QString::number(g.x()) + QLatin1Char('x') + QString::number(g.y()) + QStringLiteral(" - ")
                     + QString::number(g.width()) + QLatin1Char('x') + QString::number(g.height()));
            emit entered_fullscreen();
        } else {
            // The flag stays false and the view keeps its size, yet the function still goes on to
            // reset the zoom and returns true.
            logLine(QStringLiteral("[WARN] Plugin [") + cfg.plugin_id
                    + QStringLiteral("] :: mouse double click event :: set fullscreen :: could not find screen"));
        }
    } else {
        // Full screen is disabled, or it would have to be entered from a dewarp view; the caller
        // then leaves the event unaccepted.
        return false;
    }
    // The crop depends on the widget's shape, so it is refitted after the geometry has changed.
    parts.zoom->refit_crop();
    parts.zoom->reset();
    widget->update();
    return true;
}

void CanvasInput::enter()
{
    pointer_outside = false;
}

void CanvasInput::leave()
{
    pointer_outside = true;
    // Passing -1 removes the highlight; the cursor is restored only if a zone was highlighted.
    if (parts.overlays->set_hovered_zone(-1)) {
        widget->unsetCursor();
        widget->update();
    }
    parts.ptz->leave();
    // A leave event carries no position, so the cursor is queried and clamped, which keeps the
    // band's moving corner on the picture's edge.
    if (parts.zoom->is_band_active())
        parts.zoom->band_move(parts.zoom->clamp_to_picture(widget->mapFromGlobal(QCursor::pos())));
}

void CanvasInput::key_press(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || !fullscreen)
        return;
    if (shadow) {
        emit exited_fullscreen();
        event->accept();
        return;
    }
    const QRect saved = normal_geometry;
    // Without a usable saved rectangle the view stays in full screen, as there would be nothing to
    // return to.
    if (saved.isNull() || saved.right() < saved.left() || saved.bottom() < saved.top())
        return;
    fullscreen = false;
    widget->setGeometry(saved);
    log_info(QStringLiteral("] :: key press :: escape :: show normal display :: set previous geometry :: ")
             + QString::number(saved.left()) + QLatin1Char('x') + QString::number(saved.top())
             + QStringLiteral(" - ") + QString::number(saved.width()) + QLatin1Char('x')
             + QString::number(saved.height()));
    normal_geometry = QRect();
    emit exited_fullscreen();
}

void CanvasInput::forward_keys(QEvent *event)
{
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !keys_to)
        return;
    for (QObject *child : keys_to->children()) {
        // The view itself and other canvases are skipped, so a forwarded key does not come
        // straight back to a canvas. Only direct child widgets of keys_to receive it.
        if (child == widget || qobject_cast<Canvas *>(child) || !child->isWidgetType())
            continue;
        QCoreApplication::sendEvent(child, event);
    }
}

void CanvasInput::restore_from_fullscreen()
{
    if (!fullscreen)
        return;
    log_info(QStringLiteral("] :: restore_from_fullscreen :: programmatic exit"));
    // Cleared even if neither rectangle below is valid; the size then simply stays. Unlike the
    // exits by double click or Escape, this one emits no exited_fullscreen.
    fullscreen = false;
    // An explicitly stored fullscreen_geometry takes precedence and is used once.
    if (!fullscreen_geometry.isNull() && fullscreen_geometry.isValid()) {
        widget->setGeometry(fullscreen_geometry);
        fullscreen_geometry = QRect();
    } else if (normal_geometry.isValid()) {
        // Back to where the double click took the view from.
        widget->setGeometry(normal_geometry);
    }
    normal_geometry = QRect();
    parts.zoom->refit_crop();
    parts.zoom->reset();
    widget->update();
}

void CanvasInput::update_zone_hover(QPointF position)
{
    if (!hooks.view().zones || parts.zoom->is_zoomed())
        return;
    const int i = parts.overlays->zone_at(position);
    // The cursor and the repaint follow only a change of zone, so moves inside one zone cost just
    // the lookup.
    if (parts.overlays->set_hovered_zone(i)) {
        if (i < 0)
            widget->unsetCursor();
        else
            widget->setCursor(Qt::PointingHandCursor);
        widget->update();
    }
}
