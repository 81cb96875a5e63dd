// Digital zoom, zoom windows and the fisheye navigation: their geometry and
// what each gesture does to their state, and the painting of the windows.
#include "canvaszoom.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// The empty rectangle used as "none": right is one less than left, so width and height are 0 and
// valid() rejects it.
const QRect kNull(QPoint(0, 0), QPoint(-1, -1));

// The rectangle spanned by two corners, both included (QRect::normalized
// drops a pixel on each swapped axis).
QRect spanned(QPoint a, QPoint b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// Reorders swapped corners of an existing rectangle by way of the two-point version, keeping both
// corner pixels.
QRect spanned(const QRect &r)
{
    return spanned(QPoint(r.left(), r.top()), QPoint(r.right(), r.bottom()));
}

double clamp01(double v)
{
    return std::max(0.0, std::min(1.0, v));
}
} // namespace

CanvasZoom::CanvasZoom(std::function<View()> view, QObject *parent) : QObject(parent), view(std::move(view))
{
}

// Both edges belong to the rectangle, so a single pixel column has right equal to left and passes,
// while a width of 0 has right one below left and fails.
bool CanvasZoom::valid(const QRect &r)
{
    return r.right() >= r.left() && r.bottom() >= r.top();
}

// Edges are inclusive, so rectangles covering columns 0 to 9 and 9 to 20 share column 9 and give a
// result one pixel wide. Without a shared pixel, or with an empty input, the result is kNull,
// which callers test with valid().
QRect CanvasZoom::intersect(const QRect &a, const QRect &b)
{
    if (!valid(a) || !valid(b))
        return kNull;
    const QRect r(QPoint(std::max(a.left(), b.left()), std::max(a.top(), b.top())),
                  QPoint(std::min(a.right(), b.right()), std::min(a.bottom(), b.bottom())));
    return valid(r) ? r : kNull;
}

// Moves a rectangle into the area from 0 to width - 1 and 0 to height - 1, and shrinks it only
// where it is larger than the area. With a limit of 100, columns 90 to 109 become 80 to 99, and -5
// to 14 become 0 to 19. An empty rectangle stays empty, so callers still have to test the result.
QRect CanvasZoom::clamp_rect(QRect rect, int width, int height)
{
    if (width < 1 || height < 1)
        return QRect(QPoint(0, 0), QPoint(-1, -1));
    int x1 = rect.left(), x2 = rect.right(), y1 = rect.top(), y2 = rect.bottom();
    auto axis = [](int &a, int &b, int limit) {
        // Shrinking comes before shifting: with a size no larger than the limit, limit - size
        // cannot be negative, and the shifted start stays at 0 or above.
        if (b - a + 1 > limit)
            b = a + limit - 1;
        const int size = b - a + 1;
        a = a < 0 ? 0 : std::min(a, limit - size);
        b = a + size - 1;
    };
    axis(x1, x2, width);
    axis(y1, y2, height);
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// Finds the part of a W by H stream to show at a level: the largest area with the widget's aspect
// ratio, divided by the level and placed around the centre. For 1920 x 1080 in a square widget at
// level 2, the base is 1080 x 1080 and the crop 540 x 540; around (960, 540) it starts at (690,
// 270). A level below 1 counts as 1, and near a border the crop is shifted inside rather than cut.
QRect CanvasZoom::zoom_crop_rect(QPoint centre, int W, int H, int ww, int wh, int level)
{
    if (W <= 0 || H <= 0 || ww <= 0 || wh <= 0)
        return QRect(QPoint(0, 0), QPoint(-1, -1));
    const double a = double(ww) / wh;
    int base_w = W, base_h = H;
    if (double(W) / H > a)
        base_w = std::max(int(std::lround(H * a)), 1);
    else
        base_h = std::max(int(std::lround(W / a)), 1);
    const int L = level > 0 ? level : 1;
    const int cw = std::max(base_w / L, 1);
    const int ch = std::max(base_h / L, 1);
    const int left = int(std::lround(centre.x() - cw * 0.5));
    const int top = int(std::lround(centre.y() - ch * 0.5));
    return clamp_rect(QRect(left, top, cw, ch), W, H);
}

// Gives the largest magnification in use as a whole number. Window factors are rounded up, so a
// window at 1.5 counts as 2; the 1.0001 margin keeps an unmagnified window from counting through
// rounding noise.
int CanvasZoom::factor() const
{
    int factor = zoom_level;
    for (const Window &w : zoom_windows)
        if (w.factor > 1.0001)
            factor = std::max(factor, int(std::ceil(w.factor)));
    return factor;
}

QPoint CanvasZoom::widget_to_stream_point(QPointF p, QRect r, QRect s)
{
    if (!valid(r))
        return s.topLeft();
    // The position is taken as a fraction of r and applied to s: x 320 in a picture 640 wide at 0
    // is 0.5, which is 960 in a stream 1920 wide. Points outside r are held to its borders by
    // clamp01().
    const double fx = clamp01((p.x() - r.left()) / r.width());
    const double fy = clamp01((p.y() - r.top()) / r.height());
    return QPoint(s.left() + int(std::lround(s.width() * fx)), s.top() + int(std::lround(s.height() * fy)));
}

// Cuts off what lies outside the stream, where clamp_rect() would shift the rectangle and keep its
// size. Use this one when the position matters more than the size.
QRect CanvasZoom::clip_to_stream(QRect rect, int width, int height)
{
    return intersect(spanned(rect), QRect(0, 0, width, height));
}

// Reaches the wanted ratio by shrinking one side around the middle, so the result does not grow
// past the input. A 200 x 100 rectangle at 0 with ratio 1 becomes 100 wide, from column 49 to 148.
// Empty input, a ratio of 0 or less and sides of one pixel come back unchanged.
QRect CanvasZoom::fit_aspect(QRect r, double ratio)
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

QPoint CanvasZoom::clamp_to_picture(QPoint p) const
{
    const View v = view();
    const QRect r = v.picture;
    // For an empty picture the outer max() wins and the result is the picture's top left corner.
    return QPoint(std::max(r.left(), std::min(p.x(), r.right())), std::max(r.top(), std::min(p.y(), r.bottom())));
}

QRect CanvasZoom::widget_to_image_rect(QRect rect) const
{
    const View v = view();
    const QRect T = v.target, S = v.source;
    if (!valid(T) || !valid(S))
        return kNull;
    // The part outside the drawn target is dropped first, so the mapped corners stay within the
    // source. Fractions are cut off here, while image_to_widget_rect() rounds; going there and
    // back may therefore shift an edge slightly.
    const QRect I = intersect(rect, T);
    if (!valid(I))
        return kNull;
    auto mx = [&](int x) { return S.left() + int(double(x - T.left()) * S.width() / T.width()); };
    auto my = [&](int y) { return S.top() + int(double(y - T.top()) * S.height() / T.height()); };
    return spanned(QPoint(mx(I.left()), my(I.top())), QPoint(mx(I.right()), my(I.bottom())));
}

QRect CanvasZoom::image_to_widget_rect(QRect rect) const
{
    const View v = view();
    const QRect T = v.target, S = v.source;
    if (!valid(T) || !valid(S))
        return kNull;
    const QRect I = intersect(rect, S);
    if (!valid(I))
        return kNull;
    auto mx = [&](int x) { return T.left() + int(std::round(double(x - S.left()) * T.width() / S.width())); };
    auto my = [&](int y) { return T.top() + int(std::round(double(y - S.top()) * T.height() / S.height())); };
    return spanned(QPoint(mx(I.left()), my(I.top())), QPoint(mx(I.right()), my(I.bottom())));
}

int CanvasZoom::window_at(QPoint point) const
{
    // Searched from the end because draw_zoom_windows() paints in list order: where windows
    // overlap, the last one is on top and gets the pointer.
    for (int i = zoom_windows.size() - 1; i >= 0; --i)
        if (valid(zoom_windows.at(i).view_rect) && zoom_windows.at(i).view_rect.contains(point))
            return i;
    return -1;
}

// Works out which part of the stream a window shows in the view area V when centred on (cx, cy).
// The source is divided by the factor, fitted to V's ratio so that the picture is not stretched,
// and kept inside the source. It changes no state, which lets window_wheel() try out a factor or
// centre. An empty result means nothing can be shown.
QRect CanvasZoom::window_region(const Window &window, QRect V, double cx, double cy) const
{
    const View v = view();
    const int codec_w = v.codec.width(), codec_h = v.codec.height();
    const QRect src = window.source_rect;
    if (!valid(V) || !valid(src))
        return kNull;
    const double z = std::max(window.factor, 1.0);
    const int w = std::max(int(std::lround(src.width() / z)), 2);
    const int h = std::max(int(std::lround(src.height() / z)), 2);
    QRect r(int(std::lround(cx - w * 0.5)), int(std::lround(cy - h * 0.5)), w, h);
    r = fit_aspect(r, double(V.width()) / V.height());
    r = clamp_rect(r, codec_w, codec_h);
    if (!valid(r))
        return kNull;
    // These are the limits the centre may move in. With a source from 0 to 399 and a region 200
    // wide they are 100 and 299, so a centre of 20 is moved to 100. At factor 1 the region is 400
    // wide, the limits cross (200 and 199), and the region is centred on the source instead.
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
    return clamp_rect(r, codec_w, codec_h);
}

void CanvasZoom::refit_crop()
{
    const View v = view();
    const int codec_w = v.codec.width(), codec_h = v.codec.height();
    if (zoom_level <= 0 || codec_w <= 0 || codec_h <= 0)
        return;
    // The crop is rebuilt around its present middle, so a changed widget or stream size keeps the
    // same spot in view; without a crop the middle of the stream is taken. Nothing is emitted, so
    // repainting is left to the caller.
    const QPoint centre = valid(zoom_crop)
                              ? QPoint((zoom_crop.left() + zoom_crop.right()) / 2, (zoom_crop.top() + zoom_crop.bottom()) / 2)
                              : QPoint(codec_w / 2, codec_h / 2);
    zoom_crop = clamp_rect(zoom_crop_rect(centre, codec_w, codec_h, v.widget.width(), v.widget.height(), zoom_level),
                           codec_w, codec_h);
    zoom_origin = zoom_crop.topLeft();
}

void CanvasZoom::remove_window(int index)
{
    if (index < 0 || index >= zoom_windows.size())
        return;
    zoom_windows.removeAt(index);
    // The drag index must keep naming the same window after the list closes up: if window 2 is
    // dragged and window 0 is removed, the index becomes 1. Removing the dragged window itself
    // ends the drag.
    if (index == window_drag_index) {
        window_drag_active = false;
        window_drag_index = -1;
    } else if (index < window_drag_index) {
        --window_drag_index;
    }
}

void CanvasZoom::remove_overlapping_windows(QRect source)
{
    const qint64 new_area = qint64(std::max(source.width(), 0)) * std::max(source.height(), 0);
    // Counting down is needed because remove_window() shifts the later entries; the indexes still
    // to be visited stay valid.
    for (int i = zoom_windows.size() - 1; i >= 0; --i) {
        const QRect s = zoom_windows.at(i).source_rect;
        const QRect I = intersect(s, source);
        if (!valid(I))
            continue;
        const qint64 a = qint64(I.width()) * I.height();
        // The shared area is compared with the smaller of the two areas, so a small window inside
        // a large one counts as fully covered. A 10 x 30 overlap with a 100 x 100 window is 300 of
        // 10000, or 0.03, and removes the window. The 64-bit products avoid overflow with large
        // sizes.
        const qint64 m = std::min(new_area, qint64(std::max(s.width(), 0)) * std::max(s.height(), 0));
        if (s.height() <= 0 || m == 0 || double(a) / m >= 0.02)
            remove_window(i);
    }
}

// --- Digital zoom ---

void CanvasZoom::press(QPointF pos)
{
    const View v = view();
    const int codec_w = v.codec.width(), codec_h = v.codec.height();
    const QRect pr = v.picture;
    if (pr.width() <= 0 || pr.height() <= 0 || codec_w <= 0 || codec_h <= 0)
        return;
    // The picture on screen shows the crop when zoomed and the whole stream otherwise, so the
    // click has to be mapped through whichever is current. The point is stored now for click() to
    // use later.
    const QRect S = zoom_level > 0 && valid(zoom_crop) ? zoom_crop : QRect(0, 0, codec_w, codec_h);
    click_stream_point = widget_to_stream_point(pos, pr, S);
    // The press is only a possible click: drag_test() withdraws it once the pointer has moved past
    // the threshold.
    click_zoom_pending = true;
    click_zoom_level = 2;
    click_press_pos = pos;
    // Only a zoomed picture can be panned. The leftover fraction of an earlier pan is dropped and
    // the start position noted, or the first pan step would jump.
    if (zoomed && zoom_level > 0) {
        drag_armed = true;
        pan_accum = QPointF(0, 0);
        pan_last_pos = pos;
    } else {
        drag_armed = false;
    }
}

bool CanvasZoom::drag_test(QPointF pos)
{
    const View v = view();
    // Movement up to and including the threshold on both axes still counts as a click; exceeding
    // it on one axis is enough for a drag.
    if (std::abs(pos.x() - click_press_pos.x()) <= drag_threshold
        && std::abs(pos.y() - click_press_pos.y()) <= drag_threshold)
        return false;
    click_zoom_pending = false;
    // In a zoomed picture the movement belongs to panning, so neither a window drag nor a
    // selection band is begun and false is returned although the click is withdrawn.
    if (zoomed && zoom_level > 0)
        return false;
    drag_armed = false;
    const QPoint p(int(std::lround(pos.x())), int(std::lround(pos.y())));
    const int k = window_at(p);
    if (k >= 0) {
        Window &w = zoom_windows[k];
        window_drag_active = true;
        window_drag_index = k;
        window_drag_start = p;
        if (!w.has_centre) {
            w.centre_x = (w.source_rect.left() + w.source_rect.right()) / 2;
            w.centre_y = (w.source_rect.top() + w.source_rect.bottom()) / 2;
            w.has_centre = true;
        }
        // The centre at the start of the drag is kept, and window_drag() computes from it and the
        // start point, so rounding does not add up over many moves.
        window_drag_centre = QPointF(w.centre_x, w.centre_y);
    } else if (valid(v.picture) && v.picture.contains(p)) {
        band_active = true;
        band_start = band_end = clamp_to_picture(p);
        band_rect = spanned(band_start, band_end);
        emit changed();
    }
    return true;
}

void CanvasZoom::click()
{
    const View v = view();
    const int codec_w = v.codec.width(), codec_h = v.codec.height();
    click_zoom_pending = false;
    if (!valid(v.picture) || codec_w <= 0 || codec_h <= 0)
        return;
    // Clicking in a zoomed picture keeps the level and moves the crop to the clicked point. Only
    // the first zoom-in changes the level, which is why factor_changed() is sent in the other
    // branch alone.
    if (zoomed && zoom_level != 0) {
        zoom_crop = clip_to_stream(
            zoom_crop_rect(click_stream_point, codec_w, codec_h, v.widget.width(), v.widget.height(), zoom_level),
            codec_w, codec_h);
    } else {
        zoom_level = click_zoom_level > 0 ? click_zoom_level : 2;
        zoomed = true;
        zoom_crop = clamp_rect(
            zoom_crop_rect(click_stream_point, codec_w, codec_h, v.widget.width(), v.widget.height(), zoom_level),
            codec_w, codec_h);
        emit factor_changed();
    }
    drag_armed = false;
    dewarp_dragged = false;
    pan_accum = QPointF(0, 0);
    zoom_origin = zoom_crop.topLeft();
    emit clic_event(QStringLiteral("zoom_in"), int(zoom_origin.x()), int(zoom_origin.y()), zoom_level);
    emit changed();
}

bool CanvasZoom::wheel(QPointF pos, QPoint angle_delta)
{
    const View v = view();
    const int codec_w = v.codec.width(), codec_h = v.codec.height();
    const QPoint rounded(int(std::lround(pos.x())), int(std::lround(pos.y())));
    const int k = window_at(rounded);
    // A window under the pointer takes the wheel before the picture does, and true is returned
    // even if its factor stays the same.
    if (k >= 0) {
        window_wheel(k, pos, angle_delta);
        return true;
    }
    const int delta = angle_delta.y();
    if (delta == 0)
        return false;
    const QRect pr = v.picture;
    if (!valid(pr) || codec_w <= 0 || codec_h <= 0)
        return true;
    const QRect S = zoom_level > 0 && valid(zoom_crop) ? zoom_crop : QRect(0, 0, codec_w, codec_h);
    const QPoint P = widget_to_stream_point(pos, pr, S);
    const int L = zoom_level;
    int next;
    // Levels step through 2, 4 and 8 on the way in and back through 4 and 2 to 0 on the way out.
    // Levels in between, as set_zoom() can store, join the ladder: 3 goes up to 4 or down to 2.
    if (delta > 0)
        next = L <= 1 ? 2 : (L <= 3 ? 4 : 8);
    else
        next = L > 8 ? 8 : (L >= 5 ? 4 : (L >= 3 ? 2 : 0));
    if (next == 0) {
        zoomed = false;
        zoom_level = 0;
        zoom_crop = kNull;
        zoom_origin = QPointF(0, 0);
        emit factor_changed();
        emit clic_event(QStringLiteral("zoom_out"), 0, 0, 1);
    } else {
        zoom_level = next;
        zoomed = true;
        emit factor_changed();
        // Only the size of this rectangle is used; the position follows from the pointer, so that
        // the stream point under it stays put. At a quarter of the picture's width over stream x
        // 480, a crop 960 wide starts at 480 - 240 = 240, and 480 is again a quarter of the way
        // across.
        const QRect size = zoom_crop_rect(P, codec_w, codec_h, v.widget.width(), v.widget.height(), next);
        const double fx = clamp01((pos.x() - pr.left()) / pr.width());
        const double fy = clamp01((pos.y() - pr.top()) / pr.height());
        const int left = int(std::lround(P.x() - size.width() * fx));
        const int top = int(std::lround(P.y() - size.height() * fy));
        zoom_crop = clamp_rect(QRect(left, top, size.width(), size.height()), codec_w, codec_h);
        zoom_origin = zoom_crop.topLeft();
        emit clic_event(QStringLiteral("zoom_in"), zoom_crop.left(), zoom_crop.top(), next);
    }
    emit changed();
    return true;
}

void CanvasZoom::pan(QPointF pos)
{
    const View v = view();
    const int codec_w = v.codec.width(), codec_h = v.codec.height();
    const QPointF step = pos - pan_last_pos;
    // Updated before the checks below, so that movement made while panning is impossible is not
    // caught up later in one jump.
    pan_last_pos = pos;
    const int pw = v.picture.width(), ph = v.picture.height();
    if (pw <= 0 || ph <= 0 || codec_w <= 0 || codec_h <= 0 || !valid(zoom_crop))
        return;
    const int L = std::max(zoom_level, 1);
    // Converts widget pixels to stream pixels; the minus sign moves the crop against the pointer,
    // so the picture follows it. With a stream 1920 wide, level 2 and a picture 1280 wide, one
    // pixel is worth 0.75: the first step to the right gives -0.75 and moves nothing, the second
    // reaches -1.5, moves the crop by -1 and leaves -0.5.
    pan_accum.rx() += (double(codec_w) / L / pw) * -step.x();
    pan_accum.ry() += (double(codec_h) / L / ph) * -step.y();
    const int ix = int(pan_accum.x()), iy = int(pan_accum.y());
    if (ix == 0 && iy == 0)
        return;
    zoom_crop = clamp_rect(zoom_crop.translated(ix, iy), codec_w, codec_h);
    // The whole step is subtracted even if the border held the crop back, so pushing on against a
    // border stores no distance to be undone on the way back.
    pan_accum -= QPointF(ix, iy);
    zoom_origin = zoom_crop.topLeft();
    emit clic_event(QStringLiteral("zoom_pan"), zoom_crop.left(), zoom_crop.top(), zoom_level);
    emit changed();
}

bool CanvasZoom::right_press(QPointF pos, bool drop_zoom)
{
    // The result tells the caller whether the digital zoom was ended by this press; a window found
    // under the pointer is handled as well.
    const bool ended = drop_zoom && zoomed;
    if (ended) {
        zoomed = false;
        drag_armed = false;
        dewarp_dragged = false;
        zoom_level = 0;
    }
    emit clic_event(QStringLiteral("zoom_out"), 0, 0, 1);
    const int k = window_at(QPoint(int(std::lround(pos.x())), int(std::lround(pos.y()))));
    if (k < 0) {
        if (ended)
            emit dropped();
        return ended;
    }
    Window &w = zoom_windows[k];
    // A magnified window is first set back to factor 1 with its centre in the middle, and a
    // further right press on it removes it.
    if (w.factor > 1.0001) {
        w.factor = 1.0;
        w.has_centre = true;
        w.centre_x = (w.source_rect.left() + w.source_rect.right()) / 2;
        w.centre_y = (w.source_rect.top() + w.source_rect.bottom()) / 2;
        window_drag_active = false;
        window_drag_index = -1;
    } else {
        // The reference w must not be used after this, since its element is gone from the list.
        remove_window(k);
    }
    emit factor_changed();
    emit changed();
    if (ended)
        emit dropped();
    return ended;
}

void CanvasZoom::reset()
{
    // Ends the digital zoom but leaves the zoom windows alone. changed() is not emitted here,
    // unlike in the gestures.
    zoomed = false;
    zoom_level = 0;
    zoom_crop = QRect();
    drag_armed = false;
    pan_accum = QPointF(0, 0);
    zoom_origin = QPointF(0, 0);
    emit factor_changed();
    emit clic_event(QStringLiteral("zoom_out"), 0, 0, 1);
}

// --- Zoom windows ---

void CanvasZoom::band_move(QPoint p)
{
    const View v = view();
    // The pointer may leave the widget during a drag; it is held to the widget and then to the
    // picture, so the band stops at the picture's border.
    band_end = clamp_to_picture(QPoint(std::max(0, std::min(p.x(), v.widget.width() - 1)),
                                       std::max(0, std::min(p.y(), v.widget.height() - 1))));
    band_rect = intersect(spanned(band_start, band_end), v.picture);
    emit changed();
}

void CanvasZoom::band_release(QSize image)
{
    band_active = false;
    // A band below the minimum size on either axis is discarded, and changed() lets its outline
    // disappear from the view.
    if (!valid(band_rect) || band_rect.width() < band_min_size || band_rect.height() < band_min_size) {
        band_rect = kNull;
        emit changed();
        return;
    }
    create_window(image);
}

void CanvasZoom::create_window(QSize image)
{
    const View v = view();
    const int codec_w = v.codec.width(), codec_h = v.codec.height();
    band_rect = intersect(band_rect, v.picture);
    if (!valid(band_rect)) {
        band_rect = kNull;
        emit changed();
        return;
    }
    QRect src = widget_to_image_rect(band_rect);
    const int iw = std::max(image.width(), 0), ih = std::max(image.height(), 0);
    // The band was mapped to pixels of the decoded image, which may differ in size from the
    // stream, while windows store stream pixels. With an image 640 wide and a stream 1920 wide,
    // left 100 and width 50 become 300 and 150. Without an image size the rectangle is taken as it
    // is.
    if (iw > 0 && ih > 0 && codec_w > 0 && codec_h > 0 && valid(src)) {
        const double W = codec_w, H = codec_h;
        src = QRect(int(src.left() * W / iw), int(src.top() * H / ih), int(src.width() * W / iw),
                    int(src.height() * H / ih));
    }
    src = clip_to_stream(src, codec_w, codec_h);
    if (!valid(src)) {
        band_rect = kNull;
        emit changed();
        return;
    }
    Window window;
    window.view_rect = band_rect;
    window.source_rect = src;
    window.factor = 1.5;
    window.has_centre = true;
    window.centre_x = (src.left() + src.right()) / 2;
    window.centre_y = (src.top() + src.bottom()) / 2;
    // Must run before the new window is appended, because that window would overlap itself
    // completely and be removed.
    remove_overlapping_windows(src);
    zoom_windows.append(window);
    band_rect = kNull;
    emit factor_changed();
    emit changed();
}

void CanvasZoom::window_wheel(int k, QPointF pos, QPoint angle_delta)
{
    const View v = view();
    // Qt reports wheel angles in eighths of a degree, so a usual notch of 120 gives 15 degrees,
    // and the power below makes that a factor of 1.15: 1.5 becomes 1.725. The result is held
    // between 1 and 12.
    const int d = int(std::lround(angle_delta.y() / 8.0));
    const int dh = int(std::lround(angle_delta.x() / 8.0));
    if (d == 0 && dh == 0)
        return;
    Window &w = zoom_windows[k];
    const QRect V = intersect(w.view_rect, v.target);
    if (!valid(V))
        return;
    if (!w.has_centre) {
        w.centre_x = (w.source_rect.left() + w.source_rect.right()) / 2;
        w.centre_y = (w.source_rect.top() + w.source_rect.bottom()) / 2;
    }
    // The region before the change is needed to find the stream point under the pointer, so it is
    // taken while the old factor is still set.
    const QRect R1 = window_region(w, V, w.centre_x, w.centre_y);
    if (!valid(R1))
        return;
    const double fx = clamp01((std::lround(pos.x()) - V.left()) / double(V.width()));
    const double fy = clamp01((std::lround(pos.y()) - V.top()) / double(V.height()));
    const double old_factor = w.factor;
    const double next = std::max(1.0, std::min(12.0, old_factor * std::pow(1.15, d / 15.0)));
    // At either end of the range the factor no longer changes, and no signal is sent.
    if (std::abs(next - old_factor) < 1e-6)
        return;
    w.factor = next;
    const QRect R2 = window_region(w, V, w.centre_x, w.centre_y);
    if (!valid(R2)) {
        // The old factor is put back so that a failed attempt leaves the window as it was.
        w.factor = old_factor;
        return;
    }
    // Shifts the centre by the distance the point under the pointer moved. With a region from 100,
    // 200 wide, and the pointer at a quarter, the point is 150; at the new factor a region from
    // 110, 180 wide, puts it at 155, so the centre moves by -5.
    const double cx = w.centre_x + (R1.left() + R1.width() * fx) - (R2.left() + R2.width() * fx);
    const double cy = w.centre_y + (R1.top() + R1.height() * fy) - (R2.top() + R2.height() * fy);
    const QRect R3 = window_region(w, V, cx, cy);
    if (valid(R3)) {
        // The centre is read back from the region after its limits were applied, so the stored
        // value matches what can be shown near a border.
        w.centre_x = (R3.left() + R3.right()) / 2;
        w.centre_y = (R3.top() + R3.bottom()) / 2;
    } else {
        w.centre_x = cx;
        w.centre_y = cy;
    }
    w.has_centre = true;
    emit factor_changed();
    emit changed();
}

void CanvasZoom::window_drag(QPointF pos)
{
    const View v = view();
    const int codec_w = v.codec.width(), codec_h = v.codec.height();
    // The dragged window may have been removed in the meantime, so the index is checked before it
    // is used.
    if (window_drag_index < 0 || window_drag_index >= zoom_windows.size())
        return;
    Window &w = zoom_windows[window_drag_index];
    const QRect V = intersect(w.view_rect, v.target);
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
    r = clip_to_stream(fit_aspect(r, double(V.width()) / V.height()), codec_w, codec_h);
    if (!valid(r))
        return;
    const double rw = r.width(), rh = r.height();
    const double minX = src.left() + rw * 0.5, maxX = src.right() - rw * 0.5;
    const double minY = src.top() + rh * 0.5, maxY = src.bottom() - rh * 0.5;
    if (minX > maxX || minY > maxY) {
        w.centre_x = (src.left() + src.right()) / 2;
        w.centre_y = (src.top() + src.bottom()) / 2;
    } else {
        // Pointer movement is scaled from view to stream pixels and subtracted, so the content
        // follows the pointer: with a region of 200 stream pixels shown over 400 view pixels,
        // moving 40 to the right takes the centre 20 to the left. The limits keep the region
        // inside the window's source.
        w.centre_x = std::max(minX, std::min(window_drag_centre.x() - (rw / V.width()) * (p.x() - window_drag_start.x()), maxX));
        w.centre_y = std::max(minY, std::min(window_drag_centre.y() - (rh / V.height()) * (p.y() - window_drag_start.y()), maxY));
    }
    w.has_centre = true;
    emit changed();
}

// Places the windows for an image of the given size and, on the way, stores each view_rect.
// window_at() tests those rectangles, so after a change of layout this has to run before the
// pointer finds the windows in their new place.
QList<CanvasZoom::WindowPlacement> CanvasZoom::place_windows(QSize image)
{
    const View v = view();
    const int cw = v.codec.width(), ch = v.codec.height(), iw = image.width(), ih = image.height();
    const bool sizes = cw > 0 && ch > 0 && iw > 0 && ih > 0;
    // Windows are stored in stream pixels but painted from the image, so positions are scaled down
    // or up. With a stream 1920 wide and an image 960 wide, a source at 400 with width 200 covers
    // image columns 200 to 299.
    const double sx = sizes ? double(iw) / cw : 1.0, sy = sizes ? double(ih) / ch : 1.0;
    QList<WindowPlacement> placements;
    for (Window &w : zoom_windows) {
        QRect r = w.source_rect;
        if (sizes) {
            const int l = int(r.left() * sx), t = int(r.top() * sy);
            r = QRect(QPoint(l, t), QPoint(l + int(r.width() * sx) - 1, t + int(r.height() * sy) - 1));
        }
        w.view_rect = image_to_widget_rect(r);
        WindowPlacement placement;
        placement.frame = w.view_rect;
        const QRect Z = intersect(w.view_rect, v.target);
        // A frame is returned for each window, but a magnified part only for one that is enlarged
        // and at least partly within the target.
        if (w.factor > 1.0001 && valid(Z)) {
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
                // Keeps the region inside the source, now in image pixels: for columns 200 to 299
                // at factor 2 the region is 50 wide and its centre is held between 225 and 274.
                cx = std::max(r.left() + hw, std::min(cx, r.right() - hw));
                cy = std::max(r.top() + hh, std::min(cy, r.bottom() - hh));
            }
            QRect region(int(std::lround(cx - hw)), int(std::lround(cy - hh)), fw, fh);
            region = clamp_rect(fit_aspect(region, double(Z.width()) / Z.height()), iw, ih);
            if (valid(region)) {
                placement.inside = Z;
                placement.region = region;
                placement.magnified = true;
            }
        }
        placements.append(placement);
    }
    return placements;
}

// --- State the view sets ---

QRect CanvasZoom::settle_crop()
{
    const View v = view();
    const int cw = v.codec.width(), ch = v.codec.height();
    // Makes the flag, crop and origin agree with the level, for use after the level or a size has
    // changed. Level 0 clears the crop; otherwise an existing crop keeps its size and place where
    // they fit, unlike in refit_crop(), which computes the size anew.
    zoomed = zoom_level > 0;
    if (zoom_level <= 0) {
        zoom_crop = kNull;
        zoom_origin = QPointF(0, 0);
        return zoom_crop;
    }
    // A level set through set_zoom() may come without a crop, and the middle of the stream is then
    // shown.
    if (zoom_crop.right() < zoom_crop.left() || zoom_crop.bottom() < zoom_crop.top())
        zoom_crop = zoom_crop_rect(QPoint(cw / 2, ch / 2), cw, ch, v.widget.width(), v.widget.height(), zoom_level);
    zoom_crop = clamp_rect(zoom_crop, cw, ch);
    zoom_origin = QPointF(zoom_crop.left(), zoom_crop.top());
    return zoom_crop;
}

void CanvasZoom::set_zoom(int level, double origin_x, double origin_y)
{
    if (level <= 0) {
        zoomed = false;
        zoom_level = 0;
        drag_armed = false;
        dewarp_dragged = false;
        emit dropped();
    } else {
        zoom_level = level;
        zoomed = true;
        // Only the level and origin are stored; the crop is left to settle_crop(), which also sets
        // the origin to the crop's corner.
        zoom_origin = QPointF(origin_x, origin_y);
    }
    emit factor_changed();
    emit changed();
}

bool CanvasZoom::end_window_drag()
{
    // The result tells the caller whether a window was being dragged, so that a release without a
    // drag can be treated differently.
    if (!window_drag_active)
        return false;
    window_drag_active = false;
    window_drag_index = -1;
    return true;
}

void CanvasZoom::draw_zoom_windows(QPainter *painter, const QImage &image, QRect picture)
{
    // Besides the places to paint, this refreshes the view rectangles that the pointer is tested
    // against.
    const QList<CanvasZoom::WindowPlacement> placements = place_windows(image.size());
    painter->save();
    painter->setClipRect(picture, Qt::ReplaceClip);
    for (const CanvasZoom::WindowPlacement &window : placements) {
        painter->setPen(QPen(QBrush(Qt::yellow), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawRects(&window.frame, 1);
        if (!window.magnified)
            continue;
        const QRect Z = window.inside;
        painter->save();
        // The clip leaves out one pixel on each side so that the enlarged picture does not cover
        // the inner part of the yellow frame drawn before it. The image is still scaled to the
        // full area Z, so the clip does not alter the magnification.
        painter->setClipRect(QRect(QPoint(Z.left() + 1, Z.top() + 1), QPoint(Z.right() - 1, Z.bottom() - 1)),
                             Qt::ReplaceClip);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(QRectF(Z.left(), Z.top(), Z.width(), Z.height()), image, QRectF(window.region));
        // Brings back the clip to the picture, which the next window's frame depends on.
        painter->restore();
    }
    const QRect band = band_rect;
    // The band is drawn after the windows so that its outline stays visible above them while it is
    // being pulled.
    if (band_active && valid(band)) {
        painter->setPen(QPen(QBrush(Qt::white), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(QBrush(QColor(255, 255, 255, 20)));
        painter->drawRects(&band, 1);
    }
    painter->restore();
}
