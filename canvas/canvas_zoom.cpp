// Digital zoom, zoom windows and the dewarp navigation: their geometry and
// what each gesture does to their state.
#include "canvas.h"

#include "logger.h"
#include "new_display_thread.h"

#include <QCursor>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
const QRect kNull(QPoint(0, 0), QPoint(-1, -1));

bool valid(const QRect &r)
{
    return r.right() >= r.left() && r.bottom() >= r.top();
}

// The rectangle spanned by two corners, both included (QRect::normalized
// drops a pixel on each swapped axis).
QRect spanned(QPoint a, QPoint b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QRect spanned(const QRect &r)
{
    return spanned(QPoint(r.left(), r.top()), QPoint(r.right(), r.bottom()));
}

double clamp01(double v)
{
    return std::max(0.0, std::min(1.0, v));
}

QRect intersect(const QRect &a, const QRect &b)
{
    if (!valid(a) || !valid(b))
        return kNull;
    const QRect r(QPoint(std::max(a.left(), b.left()), std::max(a.top(), b.top())),
                  QPoint(std::min(a.right(), b.right()), std::min(a.bottom(), b.bottom())));
    return valid(r) ? r : kNull;
}
} // namespace

int Canvas::zoom_factor() const
{
    int factor = zoom_level;
    for (const ZoomWindow &w : zoom_windows)
        if (w.factor > 1.0001)
            factor = std::max(factor, int(std::ceil(w.factor)));
    return factor;
}

void Canvas::display_gets_factor()
{
    resize_display();
}

QPoint Canvas::widget_to_stream_point(QPointF p, QRect r, QRect s)
{
    if (!valid(r))
        return s.topLeft();
    const double fx = clamp01((p.x() - r.left()) / r.width());
    const double fy = clamp01((p.y() - r.top()) / r.height());
    return QPoint(s.left() + int(std::lround(s.width() * fx)), s.top() + int(std::lround(s.height() * fy)));
}

QRect Canvas::clip_to_stream(QRect rect, int width, int height)
{
    return intersect(spanned(rect), QRect(0, 0, width, height));
}

QRect Canvas::fit_aspect(QRect r, double ratio)
{
    if (!valid(r) || ratio <= 0 || r.width() <= 1 || r.height() <= 1)
        return r;
    const double current = double(r.width()) / r.height();
    if (current > ratio) {
        const int nw = int(r.height() * ratio);
        const int left = (r.left() + r.right()) / 2 - nw / 2;
        r.setLeft(left);
        r.setRight(left + nw - 1);
    } else if (current < ratio) {
        const int nh = int(r.width() / ratio);
        const int top = (r.top() + r.bottom()) / 2 - nh / 2;
        r.setTop(top);
        r.setBottom(top + nh - 1);
    }
    return spanned(r);
}

QPoint Canvas::clamp_to_picture(QPoint p) const
{
    const QRect r = picture_rect();
    return QPoint(std::max(r.left(), std::min(p.x(), r.right())), std::max(r.top(), std::min(p.y(), r.bottom())));
}

QRect Canvas::widget_to_image_rect(QRect rect) const
{
    const QRect T = last_target_rect, S = last_source_rect;
    if (!valid(T) || !valid(S))
        return kNull;
    const QRect I = intersect(rect, T);
    if (!valid(I))
        return kNull;
    auto mx = [&](int x) { return S.left() + int(double(x - T.left()) * S.width() / T.width()); };
    auto my = [&](int y) { return S.top() + int(double(y - T.top()) * S.height() / T.height()); };
    return spanned(QPoint(mx(I.left()), my(I.top())), QPoint(mx(I.right()), my(I.bottom())));
}

QRect Canvas::image_to_widget_rect(QRect rect) const
{
    const QRect T = last_target_rect, S = last_source_rect;
    if (!valid(T) || !valid(S))
        return kNull;
    const QRect I = intersect(rect, S);
    if (!valid(I))
        return kNull;
    auto mx = [&](int x) { return T.left() + int(std::round(double(x - S.left()) * T.width() / S.width())); };
    auto my = [&](int y) { return T.top() + int(std::round(double(y - S.top()) * T.height() / S.height())); };
    return spanned(QPoint(mx(I.left()), my(I.top())), QPoint(mx(I.right()), my(I.bottom())));
}

int Canvas::zoom_window_at(QPoint point) const
{
    for (int i = zoom_windows.size() - 1; i >= 0; --i)
        if (valid(zoom_windows.at(i).view_rect) && zoom_windows.at(i).view_rect.contains(point))
            return i;
    return -1;
}

QRect Canvas::zoom_window_region(const ZoomWindow &window, QRect V, double cx, double cy) const
{
    const QRect src = window.source_rect;
    if (!valid(V) || !valid(src))
        return kNull;
    const double z = std::max(window.factor, 1.0);
    const int w = std::max(int(std::lround(src.width() / z)), 2);
    const int h = std::max(int(std::lround(src.height() / z)), 2);
    QRect r(int(std::lround(cx - w * 0.5)), int(std::lround(cy - h * 0.5)), w, h);
    r = fit_aspect(r, double(V.width()) / V.height());
    r = clamp_rect(r, codec_width, codec_height);
    if (!valid(r))
        return kNull;
    const double minX = src.left() + r.width() * 0.5, maxX = src.right() - r.width() * 0.5;
    const double minY = src.top() + r.height() * 0.5, maxY = src.bottom() - r.height() * 0.5;
    if (minX > maxX || minY > maxY) {
        cx = (src.left() + src.right()) / 2;
        cy = (src.top() + src.bottom()) / 2;
    } else {
        cx = std::max(minX, std::min(cx, maxX));
        cy = std::max(minY, std::min(cy, maxY));
    }
    r.moveTopLeft(QPoint(int(std::lround(cx)) - (r.width() - 1) / 2, int(std::lround(cy)) - (r.height() - 1) / 2));
    return clamp_rect(r, codec_width, codec_height);
}

void Canvas::refit_zoom_crop()
{
    if (zoom_level <= 0 || codec_width <= 0 || codec_height <= 0)
        return;
    const QPoint centre = valid(zoom_crop)
                              ? QPoint((zoom_crop.left() + zoom_crop.right()) / 2, (zoom_crop.top() + zoom_crop.bottom()) / 2)
                              : QPoint(codec_width / 2, codec_height / 2);
    zoom_crop = clamp_rect(zoom_crop_rect(centre, codec_width, codec_height, width(), height(), zoom_level),
                           codec_width, codec_height);
    zoom_origin = zoom_crop.topLeft();
}

void Canvas::remove_zoom_window(int index)
{
    if (index < 0 || index >= zoom_windows.size())
        return;
    zoom_windows.removeAt(index);
    if (index == window_drag_index) {
        window_drag_active = false;
        window_drag_index = -1;
    } else if (index < window_drag_index) {
        --window_drag_index;
    }
}

void Canvas::remove_overlapping_windows(QRect source)
{
    const qint64 new_area = qint64(std::max(source.width(), 0)) * std::max(source.height(), 0);
    for (int i = zoom_windows.size() - 1; i >= 0; --i) {
        const QRect s = zoom_windows.at(i).source_rect;
        const QRect I = intersect(s, source);
        if (!valid(I))
            continue;
        const qint64 a = qint64(I.width()) * I.height();
        const qint64 m = std::min(new_area, qint64(std::max(s.width(), 0)) * std::max(s.height(), 0));
        if (s.height() <= 0 || m == 0 || double(a) / m >= 0.02)
            remove_zoom_window(i);
    }
}

void Canvas::set_dewarp_pan(float angle)
{
    if (angle >= 360)
        angle -= 360;
    else if (angle < 0)
        angle += 360;
    dewarp_pan = angle;
}

// --- Digital zoom ---

void Canvas::zoom_press(QPointF pos)
{
    const QRect pr = picture_rect();
    if (pr.width() <= 0 || pr.height() <= 0 || codec_width <= 0 || codec_height <= 0)
        return;
    const QRect S = zoom_level > 0 && valid(zoom_crop) ? zoom_crop : QRect(0, 0, codec_width, codec_height);
    click_stream_point = widget_to_stream_point(pos, pr, S);
    click_zoom_pending = true;
    click_zoom_level = 2;
    click_press_pos = pos;
    if (zoomed && zoom_level > 0) {
        drag_armed = true;
        pan_accum = QPointF(0, 0);
        pan_last_pos = pos;
    } else {
        drag_armed = false;
    }
}

bool Canvas::zoom_drag_test(QPointF pos)
{
    if (std::abs(pos.x() - click_press_pos.x()) <= drag_threshold
        && std::abs(pos.y() - click_press_pos.y()) <= drag_threshold)
        return false;
    click_zoom_pending = false;
    if (zoomed && zoom_level > 0)
        return false;
    drag_armed = false;
    const QPoint p(int(std::lround(pos.x())), int(std::lround(pos.y())));
    const int k = zoom_window_at(p);
    if (k >= 0) {
        ZoomWindow &w = zoom_windows[k];
        window_drag_active = true;
        window_drag_index = k;
        window_drag_start = p;
        if (!w.has_centre) {
            w.centre_x = (w.source_rect.left() + w.source_rect.right()) / 2;
            w.centre_y = (w.source_rect.top() + w.source_rect.bottom()) / 2;
            w.has_centre = true;
        }
        window_drag_centre = QPointF(w.centre_x, w.centre_y);
    } else if (valid(picture_rect()) && picture_rect().contains(p)) {
        band_active = true;
        band_start = band_end = clamp_to_picture(p);
        band_rect = spanned(band_start, band_end);
        update();
    }
    return true;
}

void Canvas::click_zoom()
{
    click_zoom_pending = false;
    if (!valid(picture_rect()) || codec_width <= 0 || codec_height <= 0)
        return;
    if (zoomed && zoom_level != 0) {
        zoom_crop = clip_to_stream(
            zoom_crop_rect(click_stream_point, codec_width, codec_height, width(), height(), zoom_level),
            codec_width, codec_height);
    } else {
        zoom_level = click_zoom_level > 0 ? click_zoom_level : 2;
        zoomed = true;
        zoom_crop = clamp_rect(
            zoom_crop_rect(click_stream_point, codec_width, codec_height, width(), height(), zoom_level),
            codec_width, codec_height);
        display_gets_factor();
    }
    drag_armed = false;
    dewarp_dragged = false;
    pan_accum = QPointF(0, 0);
    zoom_origin = zoom_crop.topLeft();
    emit send_clic_event(QStringLiteral("zoom_in"), int(zoom_origin.x()), int(zoom_origin.y()), zoom_level);
    update();
}

void Canvas::zoom_wheel(QWheelEvent *event)
{
    const QPointF pos = event->position();
    const QPoint rounded(int(std::lround(pos.x())), int(std::lround(pos.y())));
    const int k = zoom_window_at(rounded);
    if (k >= 0) {
        window_wheel(k, event);
        return;
    }
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    const QRect pr = picture_rect();
    if (!valid(pr) || codec_width <= 0 || codec_height <= 0)
        return;
    const QRect S = zoom_level > 0 && valid(zoom_crop) ? zoom_crop : QRect(0, 0, codec_width, codec_height);
    const QPoint P = widget_to_stream_point(pos, pr, S);
    const int L = zoom_level;
    int next;
    if (delta > 0)
        next = L <= 1 ? 2 : (L <= 3 ? 4 : 8);
    else
        next = L > 8 ? 8 : (L >= 5 ? 4 : (L >= 3 ? 2 : 0));
    if (next == 0) {
        zoomed = false;
        zoom_level = 0;
        zoom_crop = kNull;
        zoom_origin = QPointF(0, 0);
        display_gets_factor();
        emit send_clic_event(QStringLiteral("zoom_out"), 0, 0, 1);
    } else {
        zoom_level = next;
        zoomed = true;
        display_gets_factor();
        const QRect size = zoom_crop_rect(P, codec_width, codec_height, width(), height(), next);
        const double fx = clamp01((pos.x() - pr.left()) / pr.width());
        const double fy = clamp01((pos.y() - pr.top()) / pr.height());
        const int left = int(std::lround(P.x() - size.width() * fx));
        const int top = int(std::lround(P.y() - size.height() * fy));
        zoom_crop = clamp_rect(QRect(left, top, size.width(), size.height()), codec_width, codec_height);
        zoom_origin = zoom_crop.topLeft();
        emit send_clic_event(QStringLiteral("zoom_in"), zoom_crop.left(), zoom_crop.top(), next);
    }
    update();
    event->accept();
}

void Canvas::zoom_pan(QPointF pos)
{
    const QPointF step = pos - pan_last_pos;
    pan_last_pos = pos;
    const int pw = picture_placement[2], ph = picture_placement[3];
    if (pw <= 0 || ph <= 0 || codec_width <= 0 || codec_height <= 0 || !valid(zoom_crop))
        return;
    const int L = std::max(zoom_level, 1);
    pan_accum.rx() += (double(codec_width) / L / pw) * -step.x();
    pan_accum.ry() += (double(codec_height) / L / ph) * -step.y();
    const int ix = int(pan_accum.x()), iy = int(pan_accum.y());
    if (ix == 0 && iy == 0)
        return;
    zoom_crop = clamp_rect(zoom_crop.translated(ix, iy), codec_width, codec_height);
    pan_accum -= QPointF(ix, iy);
    zoom_origin = zoom_crop.topLeft();
    emit send_clic_event(QStringLiteral("zoom_pan"), zoom_crop.left(), zoom_crop.top(), zoom_level);
    update();
}

void Canvas::zoom_right_press(QPointF pos)
{
    if (!events_enabled && zoomed) {
        zoomed = false;
        drag_armed = false;
        dewarp_dragged = false;
        zoom_level = 0;
        overlay_source_width = codec_width;
        overlay_source_height = codec_height;
    }
    emit send_clic_event(QStringLiteral("zoom_out"), 0, 0, 1);
    const int k = zoom_window_at(QPoint(int(std::lround(pos.x())), int(std::lround(pos.y()))));
    if (k < 0)
        return;
    ZoomWindow &w = zoom_windows[k];
    if (w.factor > 1.0001) {
        w.factor = 1.0;
        w.has_centre = true;
        w.centre_x = (w.source_rect.left() + w.source_rect.right()) / 2;
        w.centre_y = (w.source_rect.top() + w.source_rect.bottom()) / 2;
        window_drag_active = false;
        window_drag_index = -1;
    } else {
        remove_zoom_window(k);
    }
    display_gets_factor();
    update();
}

void Canvas::reset_digital_zoom()
{
    zoomed = false;
    zoom_level = 0;
    zoom_crop = QRect();
    drag_armed = false;
    pan_accum = QPointF(0, 0);
    zoom_origin = QPointF(0, 0);
    resize_display();
    emit send_clic_event(QStringLiteral("zoom_out"), 0, 0, 1);
}

// --- Zoom windows ---

void Canvas::band_move(QPoint p)
{
    band_end = clamp_to_picture(QPoint(std::max(0, std::min(p.x(), width() - 1)),
                                       std::max(0, std::min(p.y(), height() - 1))));
    band_rect = intersect(spanned(band_start, band_end), picture_rect());
    update();
}

void Canvas::band_release()
{
    band_active = false;
    if (!valid(band_rect) || band_rect.width() < band_min_size || band_rect.height() < band_min_size) {
        band_rect = kNull;
        update();
        return;
    }
    create_zoom_window();
}

void Canvas::create_zoom_window()
{
    band_rect = intersect(band_rect, picture_rect());
    if (!valid(band_rect)) {
        band_rect = kNull;
        update();
        return;
    }
    QRect src = widget_to_image_rect(band_rect);
    int iw = 0, ih = 0;
    {
        QMutexLocker lock(&frame_mutex);
        const QImage &buffer = display_buffers[display_index];
        if (!buffer.isNull()) {
            iw = buffer.width();
            ih = buffer.height();
        }
    }
    if (iw > 0 && ih > 0 && codec_width > 0 && codec_height > 0 && valid(src)) {
        const double W = codec_width, H = codec_height;
        src = QRect(int(src.left() * W / iw), int(src.top() * H / ih), int(src.width() * W / iw),
                    int(src.height() * H / ih));
    }
    src = clip_to_stream(src, codec_width, codec_height);
    if (!valid(src)) {
        band_rect = kNull;
        update();
        return;
    }
    ZoomWindow window;
    window.view_rect = band_rect;
    window.source_rect = src;
    window.factor = 1.5;
    window.has_centre = true;
    window.centre_x = (src.left() + src.right()) / 2;
    window.centre_y = (src.top() + src.bottom()) / 2;
    remove_overlapping_windows(src);
    zoom_windows.append(window);
    band_rect = kNull;
    display_gets_factor();
    update();
}

void Canvas::window_wheel(int k, QWheelEvent *event)
{
    const int d = int(std::lround(event->angleDelta().y() / 8.0));
    const int dh = int(std::lround(event->angleDelta().x() / 8.0));
    if (d == 0 && dh == 0)
        return;
    ZoomWindow &w = zoom_windows[k];
    const QRect V = intersect(w.view_rect, last_target_rect);
    if (!valid(V))
        return;
    if (!w.has_centre) {
        w.centre_x = (w.source_rect.left() + w.source_rect.right()) / 2;
        w.centre_y = (w.source_rect.top() + w.source_rect.bottom()) / 2;
    }
    const QRect R1 = zoom_window_region(w, V, w.centre_x, w.centre_y);
    if (!valid(R1))
        return;
    const QPointF pos = event->position();
    const double fx = clamp01((std::lround(pos.x()) - V.left()) / double(V.width()));
    const double fy = clamp01((std::lround(pos.y()) - V.top()) / double(V.height()));
    const double old_factor = w.factor;
    const double next = std::max(1.0, std::min(12.0, old_factor * std::pow(1.15, d / 15.0)));
    if (std::abs(next - old_factor) < 1e-6)
        return;
    w.factor = next;
    const QRect R2 = zoom_window_region(w, V, w.centre_x, w.centre_y);
    if (!valid(R2)) {
        w.factor = old_factor;
        return;
    }
    const double cx = w.centre_x + (R1.left() + R1.width() * fx) - (R2.left() + R2.width() * fx);
    const double cy = w.centre_y + (R1.top() + R1.height() * fy) - (R2.top() + R2.height() * fy);
    const QRect R3 = zoom_window_region(w, V, cx, cy);
    if (valid(R3)) {
        w.centre_x = (R3.left() + R3.right()) / 2;
        w.centre_y = (R3.top() + R3.bottom()) / 2;
    } else {
        w.centre_x = cx;
        w.centre_y = cy;
    }
    w.has_centre = true;
    display_gets_factor();
    update();
    event->accept();
}

void Canvas::window_drag(QPointF pos)
{
    if (window_drag_index < 0 || window_drag_index >= zoom_windows.size())
        return;
    ZoomWindow &w = zoom_windows[window_drag_index];
    const QRect V = intersect(w.view_rect, last_target_rect);
    if (!valid(V))
        return;
    const QRect src = w.source_rect;
    if (!w.has_centre) {
        w.centre_x = (src.left() + src.right()) / 2;
        w.centre_y = (src.top() + src.bottom()) / 2;
    }
    const QPoint p(int(std::lround(pos.x())), int(std::lround(pos.y())));
    const int rw0 = std::max(int(src.width() / w.factor), 2);
    const int rh0 = std::max(int(src.height() / w.factor), 2);
    QRect r(int(std::lround(window_drag_centre.x() - rw0 * 0.5)), int(std::lround(window_drag_centre.y() - rh0 * 0.5)),
            rw0, rh0);
    r = clip_to_stream(fit_aspect(r, double(V.width()) / V.height()), codec_width, codec_height);
    if (!valid(r))
        return;
    const double rw = r.width(), rh = r.height();
    const double minX = src.left() + rw * 0.5, maxX = src.right() - rw * 0.5;
    const double minY = src.top() + rh * 0.5, maxY = src.bottom() - rh * 0.5;
    if (minX > maxX || minY > maxY) {
        w.centre_x = (src.left() + src.right()) / 2;
        w.centre_y = (src.top() + src.bottom()) / 2;
    } else {
        w.centre_x = std::max(minX, std::min(window_drag_centre.x() - (rw / V.width()) * (p.x() - window_drag_start.x()), maxX));
        w.centre_y = std::max(minY, std::min(window_drag_centre.y() - (rh / V.height()) * (p.y() - window_drag_start.y()), maxY));
    }
    w.has_centre = true;
    update();
}

void Canvas::draw_zoom_windows(QPainter *painter, const QImage &image)
{
    const int cw = codec_width, ch = codec_height, iw = image.width(), ih = image.height();
    const bool sizes = cw > 0 && ch > 0 && iw > 0 && ih > 0;
    const double sx = sizes ? double(iw) / cw : 1.0, sy = sizes ? double(ih) / ch : 1.0;
    QList<QRect> image_rects;
    for (ZoomWindow &w : zoom_windows) {
        QRect r = w.source_rect;
        if (sizes) {
            const int l = int(r.left() * sx), t = int(r.top() * sy);
            r = QRect(QPoint(l, t), QPoint(l + int(r.width() * sx) - 1, t + int(r.height() * sy) - 1));
        }
        image_rects.append(r);
        w.view_rect = image_to_widget_rect(r);
    }
    painter->save();
    painter->setClipRect(picture_rect(), Qt::ReplaceClip);
    for (int i = 0; i < zoom_windows.size(); ++i) {
        const ZoomWindow &w = zoom_windows.at(i);
        painter->setPen(QPen(QBrush(Qt::yellow), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawRects(&w.view_rect, 1);
        const QRect Z = intersect(w.view_rect, last_target_rect);
        if (w.factor <= 1.0001 || !valid(Z))
            continue;
        const QRect r = image_rects.at(i);
        double cx, cy;
        if (w.has_centre) {
            cx = sizes ? w.centre_x * sx : w.centre_x;
            cy = sizes ? w.centre_y * sy : w.centre_y;
        } else {
            cx = (r.left() + r.right()) / 2;
            cy = (r.top() + r.bottom()) / 2;
        }
        const int fw = std::max(2, int(r.width() / w.factor)), fh = std::max(2, int(r.height() / w.factor));
        const double hw = fw * 0.5, hh = fh * 0.5;
        if (r.left() + hw > r.right() - hw || r.top() + hh > r.bottom() - hh) {
            cx = (r.left() + r.right()) / 2;
            cy = (r.top() + r.bottom()) / 2;
        } else {
            cx = std::max(r.left() + hw, std::min(cx, r.right() - hw));
            cy = std::max(r.top() + hh, std::min(cy, r.bottom() - hh));
        }
        QRect region(int(std::lround(cx - hw)), int(std::lround(cy - hh)), fw, fh);
        region = clamp_rect(fit_aspect(region, double(Z.width()) / Z.height()), iw, ih);
        if (!valid(region))
            continue;
        painter->save();
        painter->setClipRect(QRect(QPoint(Z.left() + 1, Z.top() + 1), QPoint(Z.right() - 1, Z.bottom() - 1)),
                             Qt::ReplaceClip);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(QRectF(Z.left(), Z.top(), Z.width(), Z.height()), image, QRectF(region));
        painter->restore();
    }
    if (band_active && valid(band_rect)) {
        painter->setPen(QPen(QBrush(Qt::white), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(QBrush(QColor(255, 255, 255, 20)));
        painter->drawRects(&band_rect, 1);
    }
    painter->restore();
}

// --- Dewarp navigation ---

void Canvas::dewarp_press(QPointF pos)
{
    dewarp_last_point = QPoint(int(std::lround(pos.x())), int(std::lround(pos.y())));
    drag_armed = true;
    logLine(QStringLiteral("[INFO] Plugin:: DEWARP mousePressEvent :: ") + QString::number(pos.x())
            + QLatin1Char('x') + QString::number(pos.y()));
}

void Canvas::dewarp_drag(QPointF pos)
{
    if (!dewarp_view || !drag_armed)
        return;
    dewarp_dragged = true;
    overlay_source_width = picture_placement[2];
    overlay_source_height = picture_placement[3];
    const QPoint p(int(std::lround(pos.x())), int(std::lround(pos.y())));
    float a = (p.x() - dewarp_last_point.x()) * -0.5f;
    float b = (p.y() - dewarp_last_point.y()) * -0.5f;
    for (float limit : {50.0f, 30.0f, 15.0f})
        if (dewarp_fov < limit) {
            a *= 0.5f;
            b *= 0.5f;
        }
    set_dewarp_pan(dewarp_pan + a);
    float tilt = dewarp_tilt + b;
    if (tilt >= 100)
        tilt = 100;
    else if (tilt <= 0)
        tilt = 0.1f;
    dewarp_tilt = tilt;
    dewarp_last_point = p;
    fps_window_start = std::chrono::system_clock::now();
}

void Canvas::dewarp_release(QMouseEvent *event)
{
    const QPointF pos = event->position();
    auto clamp_tilt = [](float t) { return t >= 100 ? 100.0f : (t <= 0 ? 0.1f : t); };
    const float pw = picture_placement[2], ph = picture_placement[3];
    if (event->button() == Qt::RightButton) {
        if (dewarp_view) {
            logLine(QStringLiteral("[INFO] Plugin::mouseReleaseEvent Unwrapp false"));
            set_dewarp_view(false);
            update();
        }
        return;
    }
    if (!dewarp_view) {
        overlay_source_width = int(pw);
        overlay_source_height = int(ph);
        const float cx = pw * 0.5f, cy = ph * 0.5f;
        const float d = std::hypot(float(pos.x()) - cx, float(pos.y()) - cy);
        const float c = std::hypot(cx, cy);
        if (d <= 1e-6f || c <= 1e-6f)
            return;
        const float r = 100 * d / (c * 0.5f);
        const float angle = std::acos((float(pos.y()) - cy) / d) * 57.3f;
        set_dewarp_pan(float(pos.x()) - cx <= 0 ? angle + 90 : 90 - angle);
        dewarp_fov = 70;
        dewarp_tilt = clamp_tilt(100 - r);
        set_dewarp_view(true);
        update();
        return;
    }
    if (!drag_armed)
        return;
    if (dewarp_dragged) {
        dewarp_dragged = false;
        drag_armed = false;
        return;
    }
    overlay_source_width = int(pw);
    overlay_source_height = int(ph);
    const float cx = pw * 0.5f, cy = ph * 0.5f;
    const float X = float(pos.x()) - cx, Y = float(pos.y()) - cy;
    const float perc_x = cx != 0 ? X * 100 / cx : 0;
    const float perc_y = cy != 0 ? Y * 100 / cy : 0;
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
    const float start_before = dewarp_pan, translate_before = dewarp_tilt;
    set_dewarp_pan(dewarp_pan + start_scaled);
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
    update();
    drag_armed = false;
}

void Canvas::dewarp_wheel(QWheelEvent *event)
{
    float fov = event->angleDelta().y() > 0 && dewarp_view && !paused ? dewarp_fov - 5 : dewarp_fov + 5;
    if (fov >= 90)
        fov = 90;
    else if (fov <= 15)
        fov = 15;
    dewarp_fov = fov;
    update();
}
