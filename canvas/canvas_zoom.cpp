// The view's side of the digital zoom and the zoom windows: the geometry it
// hands the zoom and the windows it paints.
#include "canvas.h"

#include "canvaszoom.h"
#include "logger.h"

#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QWheelEvent>

CanvasZoom::View Canvas::zoom_view() const
{
    CanvasZoom::View v;
    v.widget = size();
    v.codec = QSize(codec_width, codec_height);
    v.picture = picture_rect();
    v.target = last_target_rect;
    v.source = last_source_rect;
    return v;
}

void Canvas::connect_zoom()
{
    connect(zoom, &CanvasZoom::changed, this, [this] { update(); });
    connect(zoom, &CanvasZoom::factor_changed, this, [this] { resize_display(); });
    connect(zoom, &CanvasZoom::clic_event, this, &Canvas::send_clic_event);
}

QSize Canvas::shown_image_size()
{
    return live->shown_size();
}

double Canvas::get_zoom_center_x() const
{
    return zoom->origin().x();
}

double Canvas::get_zoom_center_y() const
{
    return zoom->origin().y();
}

int Canvas::get_zoom_level() const
{
    return zoom->level();
}

bool Canvas::is_zoomed() const
{
    return zoom->is_zoomed();
}

int Canvas::zoom_factor() const
{
    return zoom->factor();
}

const QList<Canvas::ZoomWindow> &Canvas::get_zoom_windows() const
{
    return zoom->windows();
}

QRect Canvas::get_zoom_crop() const
{
    return zoom->crop();
}

void Canvas::reset_digital_zoom()
{
    zoom->reset();
}

void Canvas::set_zoom(int level, double origin_x, double origin_y)
{
    zoom->set_level(level, QPointF(origin_x, origin_y));
    if (level <= 0) {
        overlay_source_width = codec_width;
        overlay_source_height = codec_height;
    }
    resize_display();
    update();
}

void Canvas::zoom_right_press(QPointF position)
{
    if (zoom->right_press(position, !cfg.events_enabled)) {
        overlay_source_width = codec_width;
        overlay_source_height = codec_height;
    }
}

void Canvas::draw_zoom_windows(QPainter *painter, const QImage &image)
{
    const QList<CanvasZoom::WindowPlacement> placements = zoom->place_windows(image.size());
    painter->save();
    painter->setClipRect(picture_rect(), Qt::ReplaceClip);
    for (const CanvasZoom::WindowPlacement &window : placements) {
        painter->setPen(QPen(QBrush(Qt::yellow), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawRects(&window.frame, 1);
        if (!window.magnified)
            continue;
        const QRect Z = window.inside;
        painter->save();
        painter->setClipRect(QRect(QPoint(Z.left() + 1, Z.top() + 1), QPoint(Z.right() - 1, Z.bottom() - 1)),
                             Qt::ReplaceClip);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(QRectF(Z.left(), Z.top(), Z.width(), Z.height()), image, QRectF(window.region));
        painter->restore();
    }
    const QRect band = zoom->band();
    if (zoom->is_band_active() && CanvasZoom::valid(band)) {
        painter->setPen(QPen(QBrush(Qt::white), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(QBrush(QColor(255, 255, 255, 20)));
        painter->drawRects(&band, 1);
    }
    painter->restore();
}
