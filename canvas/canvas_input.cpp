// Mouse, wheel, double click, enter, leave and key events, dispatched by the
// view's mode: PTZ, digital zoom, dewarp navigation, zones, full screen.
#include "canvas.h"

#include "logger.h"
#include "shape.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

bool Canvas::listed(const char *type) const
{
    return cfg.event_types.contains(QLatin1String(type));
}

// With keep aspect, a position counts only on the letterboxed picture.
bool Canvas::on_picture(QPointF p) const
{
    if (!cfg.aspect_ratio)
        return true;
    const int px = picture_placement[0];
    const int py = picture_placement[1];
    const int w = width() - 2 * px;
    const int h = height() - 2 * py;
    if (w <= 0 || h <= 0)
        return false;
    return QRectF(px, py, w, h).contains(p);
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    if (!first_frame_shown || error_shown || ptz->is_holding())
        return;
    const QPointF pos = event->position();
    if (!on_picture(pos))
        return;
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
                if (ptz->native_ptz_usable() && centre_circle.contains(gestures.hold_point()))
                    gestures.set_hold_point(QPoint(int(width() * 0.5), int(height() * 0.5)));
            }
        }
        if (cfg.dewarp360)
            dewarp->press(pos);
        int zone = -1;
        if (!shapes_text.isEmpty() && !zoom->is_zoomed()) {
            zone = zone_at(pos);
            if (set_hovered_zone(zone))
                update();
        }
        if (cfg.events_enabled || cfg.dewarp360 || !cfg.zoom_enabled || zone >= 0) {
            QWidget::mousePressEvent(event);
            update();
        } else {
            zoom->press(pos);
            event->accept();
        }
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (cfg.events_enabled && !paused)
            ptz->right_click(listed("rightclic"));
        const bool over_window = zoom->window_at(pos.toPoint()) >= 0;
        if (cfg.zoom_enabled)
            zoom->right_press(pos, !cfg.events_enabled);
        if (!over_window || !cfg.zoom_enabled) {
            QWidget::mousePressEvent(event);
            update();
        }
        return;
    }
    QWidget::mousePressEvent(event);
    update();
}

void Canvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (zoom->is_band_active())
        zoom->band_release(shown_image_size());
    if (!first_frame_shown || error_shown || synthetic_release_sent || pointer_outside)
        return;
    const QPointF pos = event->position();
    if (!on_picture(pos))
        return;
    if (cfg.dewarp360) {
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
            dewarp->release(event->button(), pos, QSize(picture_placement[2], picture_placement[3]));
        return;
    }
    PtzPictureInput &gestures = ptz->gestures();
    if (event->button() != Qt::LeftButton) {
        gestures.set_hold_started(false);
        update();
        return;
    }
    if (ptz->is_holding()) {
        if (gestures.is_hold_started()) {
            ptz->stop_ptz(QStringLiteral("mouseRelease"));
            return;
        }
        ptz->stop_hold_timer();
    }
    if (zoom->is_click_pending() && !cfg.events_enabled && cfg.zoom_enabled && zoom->windows().isEmpty()) {
        zoom->click();
        event->accept();
        return;
    }
    if (zoom->end_window_drag())
        return;
    if (gestures.is_area_drag_active() && cfg.events_enabled && !gestures.is_hold_started()) {
        ptz->release_area();
    } else if (cfg.events_enabled && !gestures.is_hold_started()) {
        gestures.set_press_position(pos);
        ptz->post_click_later();
    } else if (!cfg.events_enabled && zoom->is_drag_armed()) {
        zoom->disarm_drag();
        QWidget::mouseReleaseEvent(event);
    }
    if (!shapes_text.isEmpty() && !zoom->is_zoomed()) {
        const int zone = zone_at(pos);
        if (zone >= 0 && overlays.zone_camera(zone) != -1) {
            const int camera = overlays.zone_camera(zone);
            emit change_camera_id(cfg.video_id, camera);
            logLine(QStringLiteral("[INFO] Plugin::mouse release event :: send id ") + QString::number(camera));
        }
    }
    gestures.set_hold_started(false);
    update();
}

void Canvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!first_frame_shown || error_shown || synthetic_release_sent)
        return;
    const QPointF pos = event->position();
    const bool dragging =
        zoom->is_band_active() || zoom->is_window_drag_active() || (zoom->is_zoomed() && zoom->is_drag_armed());
    if (event->buttons() == Qt::NoButton) {
        if (!pointer_outside && !shapes_text.isEmpty() && !zoom->is_zoomed())
            update_zone_hover(pos);
        return;
    }
    if (pointer_outside && !dragging)
        return;
    if (!on_picture(pos) && !dragging)
        return;
    if (cfg.dewarp360) {
        if (event->buttons() & Qt::LeftButton)
            dewarp->drag(pos, QSize(picture_placement[2], picture_placement[3]));
        return;
    }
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
    PtzPictureInput &gestures = ptz->gestures();
    if (cfg.ptz_adaptative_vector && gestures.is_hold_running()) {
        if (listed("holdclic") && ptz->is_holding() && ptz->native_ptz_usable()) {
            const QPoint hold_point(int(pos.x()), int(pos.y()));
            gestures.set_hold_point(hold_point);
            if (hold_point.x() > width() || hold_point.y() > height() || hold_point.x() < 0 || hold_point.y() < 0) {
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(this, &leave);
                gestures.set_pressed(false);
                gestures.set_hold_started(false);
            }
            if (centre_circle.contains(gestures.hold_point()))
                gestures.set_hold_point(QPoint(int(width() * 0.5), int(height() * 0.5)));
        }
        return;
    }
    if (!rect().isValid())
        return;
    const double sx = double(codec_width) / width(), sy = double(codec_height) / height();
    const QRect a = ptz->area();
    const int left = int(a.left() * sx), top = int(a.top() * sy);
    const int right = left + int((a.right() - a.left() + 1) * sx) - 1;
    const int bottom = top + int((a.bottom() - a.top() + 1) * sy) - 1;
    if (ptz->is_holding() && gestures.is_pressed() && right - left > 4 && bottom - top > 4) {
        ptz->stop_hold_timer();
        logLine(QStringLiteral("[INFO] Plugin::Timer Hold stop"));
    }
    if ((event->buttons() & Qt::LeftButton) && cfg.events_enabled && !gestures.is_hold_started() && listed("area")) {
        if (!ptz->is_holding() && gestures.is_pressed() && right - left <= 3 && bottom - top <= 3) {
            QMouseEvent release(QEvent::MouseButtonRelease, pos, mapToGlobal(pos), Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
            QCoreApplication::sendEvent(this, &release);
            synthetic_release_sent = true;
        } else if (!centre_circle.contains(gestures.hold_point())) {
            ptz->set_area(gestures.drag_area(pos, size()));
            update();
        }
        return;
    }
    if (!cfg.events_enabled && zoom->is_zoomed() && zoom->is_drag_armed())
        zoom->pan(pos);
    else if (cfg.events_enabled && !shapes_text.isEmpty() && !zoom->is_zoomed())
        update_zone_hover(pos);
}

void Canvas::wheelEvent(QWheelEvent *event)
{
    const QPointF pos = event->position();
    if (!first_frame_shown || error_shown || !on_picture(pos))
        return;
    const bool zoom_in = event->angleDelta().y() > 0 && !paused;
    if (cfg.dewarp360) {
        dewarp->wheel(event->angleDelta().y() > 0, paused);
        return;
    }
    if (cfg.events_enabled) {
        if (!listed("zoom") || !ptz->gestures().is_wheel_ready())
            return;
        ptz->wheel(zoom_in);
        return;
    }
    if (!cfg.zoom_enabled)
        return;
    if (zoom->wheel(pos, event->angleDelta()))
        event->accept();
    else
        QWidget::wheelEvent(event);
}

void Canvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (error_shown)
        return;
    if (double_click_clock.isValid() && double_click_clock.elapsed() < 500) {
        log_info(QStringLiteral("] :: mouse double click ignored (debounce ")
                 + QString::number(double_click_clock.elapsed()) + QStringLiteral("ms)"));
        event->accept();
        return;
    }
    double_click_clock.restart();
    const QPointF pos = event->position();
    if (cfg.aspect_ratio && !cfg.bandeau_mode && !on_picture(pos))
        return;
    int code = -1;
    if (event->button() == Qt::LeftButton)
        code = 0;
    else if (event->button() == Qt::RightButton)
        code = 1;
    else if (event->button() == Qt::MiddleButton)
        code = 2;
    emit send_clic_event(QStringLiteral("double_clic"), int(std::lround(pos.x())), int(std::lround(pos.y())),
                         code);
    if (!first_frame_shown || !shapes_text.isEmpty())
        return;
    ptz->cancel_click();
    log_info(QStringLiteral("] :: mouse double click event"));
    if (event->button() == Qt::RightButton) {
        const int k = zoom->window_at(pos.toPoint());
        if (k >= 0) {
            zoom->remove_window(k);
            update();
        }
        return;
    }
    if (cfg.events_enabled && !(ptz->native_ptz_usable() && centre_circle.contains(pos)))
        return;
    if (event->button() != Qt::LeftButton)
        return;
    if (cfg.bandeau_mode)
        emit emitBandeau(cfg.plugin_id);
    if (cfg.fullscreen_enable && fullscreen) {
        log_info(QStringLiteral("] :: mouse double click event :: show normal display"));
        if (is_shadow()) {
            emit exited_fullscreen();
            event->accept();
            return;
        }
        if (normal_geometry.isValid()) {
            set_fullscreen(false);
            setGeometry(normal_geometry);
            log_info(QStringLiteral("] :: mouse double click event :: show normal display :: set geometry :: ")
                     + QString::number(normal_geometry.x()) + QLatin1Char('x') + QString::number(normal_geometry.y())
                     + QStringLiteral(" - ") + QString::number(normal_geometry.width()) + QLatin1Char('x')
                     + QString::number(normal_geometry.height()));
            normal_geometry = QRect();
            emit exited_fullscreen();
        }
    } else if (cfg.fullscreen_enable && !fullscreen && !cfg.dewarp360) {
        log_info(QStringLiteral("] :: mouse double click event :: show fullscreen"));
        normal_geometry = geometry();
        const QPoint centre(normal_geometry.x() + normal_geometry.width() / 2,
                            normal_geometry.y() + normal_geometry.height() / 2);
        QScreen *screen = QGuiApplication::screenAt(parentWidget() ? parentWidget()->mapToGlobal(centre) : centre);
        if (screen) {
            set_fullscreen(true);
            const QRect g = screen->geometry();
            setGeometry(g);
            log_info(QStringLiteral("] :: mouse double click event :: show fullscreen :: set screen geometry :: ")
                     + QString::number(g.x()) + QLatin1Char('x') + QString::number(g.y()) + QStringLiteral(" - ")
                     + QString::number(g.width()) + QLatin1Char('x') + QString::number(g.height()));
            emit entered_fullscreen();
        } else {
            log_warn(QStringLiteral("] :: mouse double click event :: set fullscreen :: could not find screen"));
        }
    } else {
        return;
    }
    zoom->refit_crop();
    zoom->reset();
    update();
    event->accept();
}

void Canvas::enterEvent(QEnterEvent *event)
{
    pointer_outside = false;
    QWidget::enterEvent(event);
}

void Canvas::leaveEvent(QEvent *event)
{
    pointer_outside = true;
    if (set_hovered_zone(-1)) {
        unsetCursor();
        update();
    }
    ptz->leave();
    if (zoom->is_band_active())
        zoom->band_move(zoom->clamp_to_picture(mapFromGlobal(QCursor::pos())));
    QWidget::leaveEvent(event);
}

bool Canvas::event(QEvent *event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && parent_widget) {
        for (QObject *child : parent_widget->children()) {
            if (child == this || qobject_cast<Canvas *>(child) || !child->isWidgetType())
                continue;
            QCoreApplication::sendEvent(child, event);
        }
    }
    return QWidget::event(event);
}
