// Shape zones: built at the first paint for the picture rectangle, outlined,
// highlighted under the pointer and clicked to switch cameras.
#include "canvas.h"

#include "jsonparser.h"
#include "shape.h"
#include "shapes_overlay.h"
#include "wzellipse.h"
#include "wzgraphicsellipseitem.h"
#include "wzgraphicspolygonitem.h"
#include "wzgraphicsrectitem.h"
#include "wzpolygon.h"
#include "wzrect.h"

#include <QByteArray>
#include <QPainter>

#include <memory>

// Turns the shape text into clickable zones held in two lists with matching indexes: zones has the
// parsed shapes and zone_items the graphics items used for hit tests. Setting the text only stores
// it and drops the old zones; the next paint builds them for the current picture rectangle.
// Pointer moves look up an index, and a changed index replaces hover_path, which the following
// paint fills. The shapes returned by the parser are raw pointers that the canvas deletes in
// clear_zones.
QList<Shape *> read_shape_zones(Shapes_Overlay *, const QString &text, int x, int y, int width, int height)
{
    auto parser = std::make_unique<JSONparser>(nullptr);
    return parser->parse_shapes(text, x, y, width, height);
}

namespace {
// A centre of (50, 40) with radii 20 and 10 gives the rectangle at (30, 30), 40 wide and 20 high.
QRectF ellipse_rect(const WZEllipse *e)
{
    return QRectF(e->get_center().x() - e->get_radius_x(), e->get_center().y() - e->get_radius_y(),
                  2 * e->get_radius_x(), 2 * e->get_radius_y());
}
} // namespace

void Canvas::set_shapes(QString text)
{
    if (text.isEmpty()) {
        shapes_text.clear();
        clear_zones();
        setMouseTracking(false);
        return;
    }
    const QByteArray decoded = QByteArray::fromBase64(text.toUtf8());
    // If nothing can be decoded the text is left empty, and zone_at then reports no zone.
    shapes_text = decoded.isEmpty() ? QString() : QString::fromUtf8(decoded);
    events_enabled = false;
    dewarp360 = false;
    clear_zones();
    setMouseTracking(true);
}

void Canvas::clear_zones()
{
    qDeleteAll(zone_items);
    zone_items.clear();
    qDeleteAll(zones);
    zones.clear();
    // Makes the next paint rebuild the lists. The hover state is dropped too, because its index
    // refers to a zone that has just been deleted.
    zones_built = false;
    zones_rect = QRect(QPoint(0, 0), QPoint(-1, -1));
    hover_path = QPainterPath();
    hovered_zone = -1;
}

QRect Canvas::zones_picture_rect() const
{
    // The size of the last image is preferred, then the codec's size, and the whole widget serves
    // until either is known.
    if (last_image_size.width() > 0 && last_image_size.height() > 0)
        return fit_picture_rect(last_image_size);
    if (codec_width > 0 && codec_height > 0)
        return fit_picture_rect(QSize(codec_width, codec_height));
    return rect();
}

void Canvas::paint_shape_zones(QPainter *painter)
{
    const QRect area = zones_picture_rect();
    // Zone coordinates are computed for one picture rectangle, so a resize or a new picture size
    // makes them stale and they are built again.
    if (zones_built && area != zones_rect)
        clear_zones();
    painter->save();
    painter->setClipRect(area, Qt::ReplaceClip);
    if (!zones_built) {
        qDeleteAll(zone_items);
        zone_items.clear();
        qDeleteAll(zones);
        zones.clear();
        Shapes_Overlay overlay;
        zones = read_shape_zones(&overlay, shapes_text, area.x(), area.y(), area.width(), area.height());
        for (Shape *zone : zones) {
            QGraphicsItem *item = nullptr;
            WZGraphicsItem *tagged = nullptr;
            const QString type = zone->type_name();
            if (type == QLatin1String("polygon")) {
                auto *i = new WZGraphicsPolygonItem(static_cast<WZPolygon *>(zone)->get_polygon());
                item = i;
                tagged = i;
            } else if (type == QLatin1String("rect")) {
                auto *i = new WZGraphicsRectItem(static_cast<WZRect *>(zone)->get_rect());
                item = i;
                tagged = i;
            } else {
                auto *i = new WZGraphicsEllipseItem(ellipse_rect(static_cast<WZEllipse *>(zone)));
                item = i;
                tagged = i;
            }
            // item and tagged are two base pointers to the same object: one goes into the list for
            // hit tests, the other carries the camera number.
            tagged->camera_id = zone->camera_id();
            zone_items.append(item);
        }
        zones_built = true;
        zones_rect = area;
    }
    QList<QPainterPath> paths;
    for (int i = 0; i < zones.size(); ++i)
        paths.append(zone_path(i));
    painter->setBrush(Qt::NoBrush);
    // The dark 5 pixel line goes under the blue 3 pixel one, leaving a rim of 1 pixel on each
    // side. All dark lines come first, so that no zone's rim covers a neighbour's blue line.
    painter->setPen(QPen(QColor(0, 0, 0, 140), 5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (const QPainterPath &path : paths)
        painter->drawPath(path);
    painter->setPen(QPen(QColor(67, 155, 214, 200), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (const QPainterPath &path : paths)
        painter->drawPath(path);
    painter->fillPath(hover_path, QBrush(QColor(65, 105, 225, 110)));
    painter->restore();
}

QPainterPath Canvas::zone_path(int index) const
{
    QPainterPath path;
    // The index -1 gives an empty path, which set_hovered_zone relies on to remove the highlight.
    if (index < 0 || index >= zones.size())
        return path;
    const Shape *zone = zones.at(index);
    const QString type = zone->type_name();
    if (type == QLatin1String("polygon")) {
        path.addPolygon(static_cast<const WZPolygon *>(zone)->get_polygon());
        path.closeSubpath();
    } else if (type == QLatin1String("rect")) {
        path.addRect(static_cast<const WZRect *>(zone)->get_rect());
    } else if (type == QLatin1String("ellipse")) {
        path.addEllipse(ellipse_rect(static_cast<const WZEllipse *>(zone)));
    }
    return path;
}

int Canvas::zone_at(QPointF position) const
{
    if (shapes_text.isEmpty())
        return -1;
    // Searched from the end, so where zones overlap the one drawn last wins: if 0 and 2 both
    // contain the point, 2 is returned. Before the first paint the list is empty and the result is
    // -1.
    for (int i = zone_items.size() - 1; i >= 0; --i)
        if (zone_items.at(i)->contains(position))
            return i;
    return -1;
}

bool Canvas::set_hovered_zone(int index)
{
    // Reporting only real changes lets the caller skip the cursor change and repaint while the
    // pointer moves within one zone.
    if (index == hovered_zone)
        return false;
    hovered_zone = index;
    hover_path = zone_path(index);
    return true;
}

void Canvas::update_zone_hover(QPointF position)
{
    if (shapes_text.isEmpty() || zoomed)
        return;
    const int i = zone_at(position);
    if (set_hovered_zone(i)) {
        if (i < 0)
            unsetCursor();
        else
            setCursor(Qt::PointingHandCursor);
        update();
    }
}
