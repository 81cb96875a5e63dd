// What a view lays over its picture: the draw-overlay commands a stream part
// may carry (LINE, TEXT, F_RECT, L_RECT and L_CIRC in the pixels of the
// reference picture; the text comes from the server, so sizes are clamped and
// the amount of work is capped) and the shape zones that switch cameras.
#include "canvasoverlays.h"

#include "jsonparser.h"
#include "shape.h"
#include "shapes_overlay.h"
#include "wzellipse.h"
#include "wzgraphicsellipseitem.h"
#include "wzgraphicspolygonitem.h"
#include "wzgraphicsrectitem.h"
#include "wzpolygon.h"
#include "wzrect.h"

#include <QFont>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Limits on outside input beyond the reader's: pen width, font size and coordinates.
constexpr double kMaxBorderSize = 64.0;
constexpr int kMaxFontSize = 200;
// Because every coordinate stays within 100000 either way, a difference such as x2 - x1 is at most
// 200000, far from overflowing an int.
constexpr int kMaxCoordinate = 100000;

// Never fails: a missing key, text that is no decimal number, or a number too big for an int all
// give 0. The clamp acts on what did parse, so "250000" becomes 100000 while "99999999999" becomes
// 0.
int integer(const QHash<QString, QString> &values, const char *key)
{
    const int v = values.value(QLatin1String(key)).toInt(nullptr, 10);
    return std::clamp(v, -kMaxCoordinate, kMaxCoordinate);
}

QColor colour(const QHash<QString, QString> &values, const char *key)
{
    return QColor::fromString(values.value(QLatin1String(key)));
}

// toFloat accepts "nan" and "inf", hence the finite test before the limit. A width of 0, also the
// result of a missing or negative border-size, is Qt's cosmetic pen: it still draws a thin line,
// one pixel wide at any zoom. Wider pens grow with the zoom's transform.
QPen border_pen(const QHash<QString, QString> &values)
{
    float size = values.value(QStringLiteral("border-size")).toFloat();
    if (!std::isfinite(size) || size < 0)
        size = 0;
    size = std::min<float>(size, kMaxBorderSize);
    return QPen(QBrush(colour(values, "border-color"), Qt::SolidPattern), size, Qt::SolidLine, Qt::RoundCap,
                Qt::BevelJoin);
}

int pull_inside(int value, int limit)
{
    return value >= limit ? value - 1 : value;
}

// Maps reference-picture coordinates to the view, or draws them under the
// digital zoom's transform; restores the painter when the zoom applied it.
// The pen, font and antialiasing are set before, so they stay on the painter.
class OverlayMapping
{
public:
    // Divides by the view's size here and by the ratios later, so all four sizes must be positive;
    // paint_commands checks that with mapping_ready. With a source 1920 wide in a view 960 wide,
    // rx is 2 and x = 100 lands at 50.
    OverlayMapping(QPainter *painter, const CanvasOverlays::Mapping &m)
        : painter(painter), zoomed(m.zoomed), rx(double(m.source_width) / m.view_width),
          ry(double(m.source_height) / m.view_height)
    {
        if (zoomed) {
            // The translation is set after the scale, so it works in reference pixels: a point p
            // lands at (p - origin) * level. With level 2 and origin (100, 50), the point (150,
            // 80) is drawn at (100, 60).
            painter->save();
            painter->scale(m.level, m.level);
            painter->translate(-m.origin.x(), -m.origin.y());
        }
    }
    // Pairs the restore with the constructor's save on every way out of a paint function, such as
    // paint_circle's early return.
    ~OverlayMapping()
    {
        if (zoomed)
            painter->restore();
    }
    // Under zoom these return the coordinate unchanged, because the painter's transform already
    // maps it; dividing as well would map it twice. The result keeps its fraction so that callers
    // can truncate last.
    double xs(double x) const { return zoomed ? x : x / rx; }
    double ys(double y) const { return zoomed ? y : y / ry; }
    // Truncation goes towards zero, also for negative positions: with a ratio of 2, -3 maps to
    // -1.5 and becomes -1.
    int tx(double x) const { return int(std::trunc(xs(x))); }
    int ty(double y) const { return int(std::trunc(ys(y))); }

    QRect rect(int x1, int y1, int x2, int y2) const
    {
        if (zoomed)
            return QRect(x1, y1, x2 - x1, y2 - y1);
        // The size is truncated from the exact difference, not taken between the two truncated
        // corners. With a ratio of 2, x1 = 3 and x2 = 6 map to 1.5 and 3: left is 1 and the width
        // is 1, where the truncated corners would be 2 apart.
        return QRect(tx(x1), ty(y1), int(std::trunc(xs(x2) - xs(x1))), int(std::trunc(ys(y2) - ys(y1))));
    }

    QPainter *painter;
    bool zoomed;
    double rx;
    double ry;
};

void paint_line(QPainter *painter, const QString &parameters, const CanvasOverlays::Mapping &m)
{
    QHash<QString, QString> v;
    if (!DrawOverlayCommands::read_parameters(parameters, &v))
        return;
    const int x1 = pull_inside(integer(v, "x1"), m.view_width);
    const int x2 = pull_inside(integer(v, "x2"), m.view_width);
    const int y1 = pull_inside(integer(v, "y1"), m.view_height);
    const int y2 = pull_inside(integer(v, "y2"), m.view_height);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(border_pen(v));
    // The zoomed branch below doesn't read this object but depends on it: its constructor has put
    // the transform on the painter, and the raw reference coordinates need it until the line is
    // drawn.
    OverlayMapping map(painter, m);
    if (m.zoomed)
        painter->drawLine(x1, y1, x2, y2);
    else
        painter->drawLine(map.tx(x1), map.ty(y1), map.tx(x2), map.ty(y2));
}

// The position is the left end of the text's baseline, not its top corner. Without zoom only that
// position is mapped and the font keeps its point size; under zoom the transform enlarges the
// letters too.
void paint_text(QPainter *painter, const QString &parameters, const CanvasOverlays::Mapping &m)
{
    QHash<QString, QString> v;
    if (!DrawOverlayCommands::read_parameters(parameters, &v))
        return;
    // A missing, unreadable or negative size ends up as 0, for which QFont takes its own default
    // size.
    const int size = std::clamp(v.value(QStringLiteral("font-size")).toInt(nullptr, 10), 0, kMaxFontSize);
    const QString text = v.value(QStringLiteral("value")).left(DrawOverlayCommands::max_value_length);
    const int x = integer(v, "x");
    const int y = integer(v, "y");
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(colour(v, "color")));
    painter->setFont(QFont(QStringLiteral("Arial"), size, -1, false));
    OverlayMapping map(painter, m);
    if (m.zoomed)
        painter->drawText(QPoint(x, y), text);
    else
        painter->drawText(QPoint(map.tx(x), map.ty(y)), text);
}

void paint_rect(QPainter *painter, const QString &parameters, const CanvasOverlays::Mapping &m)
{
    QHash<QString, QString> v;
    if (!DrawOverlayCommands::read_parameters(parameters, &v))
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(border_pen(v));
    OverlayMapping map(painter, m);
    // drawRect also fills with the painter's current brush. None of these functions sets one, so
    // the inside depends on what the caller left there.
    painter->drawRect(map.rect(integer(v, "x1"), integer(v, "y1"), integer(v, "x2"), integer(v, "y2")));
}

void paint_filled_rect(QPainter *painter, const QString &parameters, const CanvasOverlays::Mapping &m)
{
    QHash<QString, QString> v;
    if (!DrawOverlayCommands::read_parameters(parameters, &v))
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(border_pen(v));
    OverlayMapping map(painter, m);
    const QRect r = map.rect(integer(v, "x1"), integer(v, "y1"), integer(v, "x2"), integer(v, "y2"));
    painter->drawRect(r);
    // Filled after the outline, so the fill blends over the inner half of the border. The separate
    // alpha replaces the one in the colour: "300" is cut to 255, and a missing value gives 0,
    // which leaves just the outline visible.
    QColor fill = colour(v, "color");
    fill.setAlpha(std::clamp(v.value(QStringLiteral("alpha")).toInt(nullptr, 10), 0, 255));
    painter->fillRect(r, fill);
}

// x and y are the centre, w and h the full width and height. With a ratio of 2, x = 100 and w = 40
// map to 50 and 20, so the ellipse starts at 40 and is 20 wide.
void paint_circle(QPainter *painter, const QString &parameters, const CanvasOverlays::Mapping &m)
{
    QHash<QString, QString> v;
    if (!DrawOverlayCommands::read_parameters(parameters, &v))
        return;
    const int x = integer(v, "x");
    const int y = integer(v, "y");
    const int w = integer(v, "w");
    const int h = integer(v, "h");
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(border_pen(v));
    OverlayMapping map(painter, m);
    if (m.zoomed) {
        // Integer halves here: a width of 5 starts 2 pixels left of the centre.
        painter->drawEllipse(QRect(x - w / 2, y - h / 2, w, h));
        return;
    }
    const double ws = map.xs(w);
    const double hs = map.ys(h);
    painter->drawEllipse(QRect(int(std::trunc(map.xs(x) - ws * 0.5)), int(std::trunc(map.ys(y) - hs * 0.5)),
                                       int(std::trunc(ws)), int(std::trunc(hs))));
}

} // namespace

// Any zero size would make OverlayMapping divide by zero.
bool CanvasOverlays::mapping_ready(const Mapping &m)
{
    return m.source_width > 0 && m.source_height > 0 && m.view_width > 0 && m.view_height > 0;
}

// Commands are drawn in list order, later ones on top, and unknown names are skipped. The last
// pen, font and antialiasing stay on the painter afterwards, so a caller that needs its own
// settings back must save them first.
void CanvasOverlays::paint_commands(QPainter *painter, const QList<DrawOverlayCommands::Command> &commands,
                                    const Mapping &mapping)
{
    if (!painter || !mapping_ready(mapping))
        return;
    for (const DrawOverlayCommands::Command &command : commands) {
        const QString &name = command.name;
        if (name == QLatin1String("LINE"))
            paint_line(painter, command.parameters, mapping);
        else if (name == QLatin1String("TEXT"))
            paint_text(painter, command.parameters, mapping);
        else if (name == QLatin1String("F_RECT"))
            paint_filled_rect(painter, command.parameters, mapping);
        else if (name == QLatin1String("L_RECT"))
            paint_rect(painter, command.parameters, mapping);
        else if (name == QLatin1String("L_CIRC"))
            paint_circle(painter, command.parameters, mapping);
    }
}

// --- Shape zones ---

QList<Shape *> read_shape_zones(Shapes_Overlay *, const QString &text, int x, int y, int width, int height)
{
    // The parser is gone when this returns; the shapes are then the caller's to delete, which
    // clear_zones does.
    auto parser = std::make_unique<JSONparser>(nullptr);
    return parser->parse_shapes(text, x, y, width, height);
}

namespace {
// For a centre of (100, 80) with radii 30 and 20 this gives a rectangle at (70, 60), 60 wide and
// 40 high.
QRectF ellipse_rect(const WZEllipse *e)
{
    return QRectF(e->get_center().x() - e->get_radius_x(), e->get_center().y() - e->get_radius_y(),
                  2 * e->get_radius_x(), 2 * e->get_radius_y());
}
} // namespace

// Drops the built zones but keeps their text, so the next paint_zones can build them again. The
// hover goes too, since its index refers to the deleted list.
void CanvasOverlays::clear_zones()
{
    qDeleteAll(zone_items);
    zone_items.clear();
    qDeleteAll(zones);
    zones.clear();
    zones_built = false;
    zones_rect = QRect(QPoint(0, 0), QPoint(-1, -1));
    hover_path = QPainterPath();
    hovered_zone = -1;
}

// Text that decodes to nothing counts as no shapes, so has_shapes turns false. The old zones are
// deleted at once; new ones don't exist, and zone_at finds nothing, until the next paint_zones.
void CanvasOverlays::set_shapes(const QString &text)
{
    if (text.isEmpty()) {
        shapes.clear();
    } else {
        const QByteArray decoded = QByteArray::fromBase64(text.toUtf8());
        shapes = decoded.isEmpty() ? QString() : QString::fromUtf8(decoded);
    }
    clear_zones();
}

void CanvasOverlays::paint_zones(QPainter *painter, QRect area)
{
    // The shapes are parsed into the coordinates of one area, so a moved or resized picture makes
    // them useless. This also clears the hover until set_hovered_zone is called again.
    if (zones_built && area != zones_rect)
        clear_zones();
    painter->save();
    // Replaces any clip the painter came with; the restore at the end brings it back.
    painter->setClipRect(area, Qt::ReplaceClip);
    if (!zones_built) {
        qDeleteAll(zone_items);
        zone_items.clear();
        qDeleteAll(zones);
        zones.clear();
        Shapes_Overlay overlay;
        zones = read_shape_zones(&overlay, shapes, area.x(), area.y(), area.width(), area.height());
        for (Shape *zone : zones) {
            QGraphicsItem *item = nullptr;
            // Both pointers refer to the same object through two of its base classes: one for the
            // list, one to reach camera_id. It is deleted through zone_items alone.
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
            tagged->camera_id = zone->camera_id();
            // One item per shape in the same order, so an index from zone_at also fits zones,
            // zone_path and zone_camera.
            zone_items.append(item);
        }
        // Set even when the text held no shapes, so an empty result isn't parsed again at every
        // paint.
        zones_built = true;
        zones_rect = area;
    }
    QList<QPainterPath> paths;
    for (int i = 0; i < zones.size(); ++i)
        paths.append(zone_path(i));
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor(0, 0, 0, 140), 5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // All dark lines go first and all blue ones after, so no zone's dark edge covers a neighbour's
    // blue line. Widths of 5 and 3 leave a dark rim of 1 on each side.
    for (const QPainterPath &path : paths)
        painter->drawPath(path);
    painter->setPen(QPen(QColor(67, 155, 214, 200), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (const QPainterPath &path : paths)
        painter->drawPath(path);
    painter->fillPath(hover_path, QBrush(QColor(65, 105, 225, 110)));
    painter->restore();
}

// An index out of range gives an empty path; set_hovered_zone(-1) relies on that to remove the
// highlight.
QPainterPath CanvasOverlays::zone_path(int index) const
{
    QPainterPath path;
    if (index < 0 || index >= zones.size())
        return path;
    const Shape *zone = zones.at(index);
    const QString type = zone->type_name();
    if (type == QLatin1String("polygon")) {
        path.addPolygon(static_cast<const WZPolygon *>(zone)->get_polygon());
        // addPolygon leaves the outline open; without this the edge from the last point to the
        // first could be missing.
        path.closeSubpath();
    } else if (type == QLatin1String("rect")) {
        path.addRect(static_cast<const WZRect *>(zone)->get_rect());
    } else if (type == QLatin1String("ellipse")) {
        path.addEllipse(ellipse_rect(static_cast<const WZEllipse *>(zone)));
    }
    return path;
}

// Searches backwards because later zones are painted over earlier ones, so the topmost wins where
// they overlap. The position is in the same coordinates as the area given to paint_zones.
int CanvasOverlays::zone_at(QPointF position) const
{
    for (int i = zone_items.size() - 1; i >= 0; --i)
        if (zone_items.at(i)->contains(position))
            return i;
    return -1;
}

// The false for an unchanged index lets a caller skip the repaint while the pointer moves inside
// one zone.
bool CanvasOverlays::set_hovered_zone(int index)
{
    if (index == hovered_zone)
        return false;
    hovered_zone = index;
    hover_path = zone_path(index);
    return true;
}

// Takes zone_at's result directly: its -1 for no zone comes back as -1.
int CanvasOverlays::zone_camera(int index) const
{
    return index >= 0 && index < zones.size() ? zones.at(index)->camera_id() : -1;
}

// The lists hold plain pointers that this object owns, which is also why the class can't be
// copied.
CanvasOverlays::~CanvasOverlays()
{
    clear_zones();
}
