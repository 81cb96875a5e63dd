// The draw-overlay commands that a stream part may carry: LINE, TEXT, F_RECT,
// L_RECT and L_CIRC in the pixels of the reference picture. The text comes
// from the server, so sizes are clamped and the amount of work is capped.
#include "canvas.h"

#include "drawoverlaycommands.h"

#include <QFont>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Limits on outside input beyond the reader's: pen width, font size and coordinates.
constexpr double kMaxBorderSize = 64.0;
constexpr int kMaxFontSize = 200;
constexpr int kMaxCoordinate = 100000;

int integer(const QHash<QString, QString> &values, const char *key)
{
    const int v = values.value(QLatin1String(key)).toInt(nullptr, 10);
    return std::clamp(v, -kMaxCoordinate, kMaxCoordinate);
}

QColor colour(const QHash<QString, QString> &values, const char *key)
{
    return QColor::fromString(values.value(QLatin1String(key)));
}

QPen border_pen(const QHash<QString, QString> &values)
{
    float size = values.value(QStringLiteral("border-size")).toFloat();
    if (!std::isfinite(size) || size < 0)
        size = 0;
    size = std::min<float>(size, kMaxBorderSize);
    return QPen(QBrush(colour(values, "border-color"), Qt::SolidPattern), size, Qt::SolidLine, Qt::RoundCap,
                Qt::BevelJoin);
}

} // namespace

bool Canvas::overlay_mapping_ready() const
{
    return overlay_source_width > 0 && overlay_source_height > 0 && view_width > 0 && view_height > 0;
}

void Canvas::paint_draw_overlays(QPainter *painter)
{
    Q_UNUSED(painter); // the commands draw with the pass's painter, set by paintEvent
    const QList<DrawOverlayCommands::Command> commands = DrawOverlayCommands::split(&draw_overlay_text);
    if (!overlay_painter || !overlay_mapping_ready())
        return;
    for (const DrawOverlayCommands::Command &command : commands)
        draw_overlay_command(command.name, command.parameters);
}

void Canvas::draw_overlay_command(const QString &name, const QString &parameters)
{
    if (name == QLatin1String("LINE"))
        paint_line_command(parameters);
    else if (name == QLatin1String("TEXT"))
        paint_text_command(parameters);
    else if (name == QLatin1String("F_RECT"))
        paint_filled_rect_command(parameters);
    else if (name == QLatin1String("L_RECT"))
        paint_rect_command(parameters);
    else if (name == QLatin1String("L_CIRC"))
        paint_circle_command(parameters);
}

namespace {

// Maps reference-picture coordinates to the view, or draws them under the
// digital zoom's transform; restores the painter when the zoom applied it.
// The pen, font and antialiasing are set before, so they stay on the painter.
class OverlayMapping
{
public:
    OverlayMapping(QPainter *painter, bool zoomed, int level, QPointF origin, int source_w, int source_h,
                   int view_w, int view_h)
        : painter(painter), zoomed(zoomed), rx(double(source_w) / view_w), ry(double(source_h) / view_h)
    {
        if (zoomed) {
            painter->save();
            painter->scale(level, level);
            painter->translate(-origin.x(), -origin.y());
        }
    }
    ~OverlayMapping()
    {
        if (zoomed)
            painter->restore();
    }
    double xs(double x) const { return zoomed ? x : x / rx; }
    double ys(double y) const { return zoomed ? y : y / ry; }
    int tx(double x) const { return int(std::trunc(xs(x))); }
    int ty(double y) const { return int(std::trunc(ys(y))); }

    QRect rect(int x1, int y1, int x2, int y2) const
    {
        if (zoomed)
            return QRect(x1, y1, x2 - x1, y2 - y1);
        return QRect(tx(x1), ty(y1), int(std::trunc(xs(x2) - xs(x1))), int(std::trunc(ys(y2) - ys(y1))));
    }

    QPainter *painter;
    bool zoomed;
    double rx;
    double ry;
};

} // namespace

void Canvas::paint_line_command(const QString &parameters)
{
    QHash<QString, QString> v;
    if (!DrawOverlayCommands::read_parameters(parameters, &v))
        return;
    const int x1 = pull_inside(integer(v, "x1"), view_width);
    const int x2 = pull_inside(integer(v, "x2"), view_width);
    const int y1 = pull_inside(integer(v, "y1"), view_height);
    const int y2 = pull_inside(integer(v, "y2"), view_height);
    overlay_painter->setRenderHint(QPainter::Antialiasing, true);
    overlay_painter->setPen(border_pen(v));
    OverlayMapping map(overlay_painter, zoomed, zoom_level, zoom_origin, overlay_source_width,
                       overlay_source_height, view_width, view_height);
    if (zoomed)
        overlay_painter->drawLine(x1, y1, x2, y2);
    else
        overlay_painter->drawLine(map.tx(x1), map.ty(y1), map.tx(x2), map.ty(y2));
}

void Canvas::paint_text_command(const QString &parameters)
{
    QHash<QString, QString> v;
    if (!DrawOverlayCommands::read_parameters(parameters, &v))
        return;
    const int size = std::clamp(v.value(QStringLiteral("font-size")).toInt(nullptr, 10), 0, kMaxFontSize);
    const QString text = v.value(QStringLiteral("value")).left(DrawOverlayCommands::max_value_length);
    const int x = integer(v, "x");
    const int y = integer(v, "y");
    overlay_painter->setRenderHint(QPainter::Antialiasing, true);
    overlay_painter->setPen(QPen(colour(v, "color")));
    overlay_painter->setFont(QFont(QStringLiteral("Arial"), size, -1, false));
    OverlayMapping map(overlay_painter, zoomed, zoom_level, zoom_origin, overlay_source_width,
                       overlay_source_height, view_width, view_height);
    if (zoomed)
        overlay_painter->drawText(QPoint(x, y), text);
    else
        overlay_painter->drawText(QPoint(map.tx(x), map.ty(y)), text);
}

void Canvas::paint_rect_command(const QString &parameters)
{
    QHash<QString, QString> v;
    if (!DrawOverlayCommands::read_parameters(parameters, &v))
        return;
    overlay_painter->setRenderHint(QPainter::Antialiasing, true);
    overlay_painter->setPen(border_pen(v));
    OverlayMapping map(overlay_painter, zoomed, zoom_level, zoom_origin, overlay_source_width,
                       overlay_source_height, view_width, view_height);
    overlay_painter->drawRect(map.rect(integer(v, "x1"), integer(v, "y1"), integer(v, "x2"), integer(v, "y2")));
}

void Canvas::paint_filled_rect_command(const QString &parameters)
{
    QHash<QString, QString> v;
    if (!DrawOverlayCommands::read_parameters(parameters, &v))
        return;
    overlay_painter->setRenderHint(QPainter::Antialiasing, true);
    overlay_painter->setPen(border_pen(v));
    OverlayMapping map(overlay_painter, zoomed, zoom_level, zoom_origin, overlay_source_width,
                       overlay_source_height, view_width, view_height);
    const QRect r = map.rect(integer(v, "x1"), integer(v, "y1"), integer(v, "x2"), integer(v, "y2"));
    overlay_painter->drawRect(r);
    QColor fill = colour(v, "color");
    fill.setAlpha(std::clamp(v.value(QStringLiteral("alpha")).toInt(nullptr, 10), 0, 255));
    overlay_painter->fillRect(r, fill);
}

void Canvas::paint_circle_command(const QString &parameters)
{
    QHash<QString, QString> v;
    if (!DrawOverlayCommands::read_parameters(parameters, &v))
        return;
    const int x = integer(v, "x");
    const int y = integer(v, "y");
    const int w = integer(v, "w");
    const int h = integer(v, "h");
    overlay_painter->setRenderHint(QPainter::Antialiasing, true);
    overlay_painter->setPen(border_pen(v));
    OverlayMapping map(overlay_painter, zoomed, zoom_level, zoom_origin, overlay_source_width,
                       overlay_source_height, view_width, view_height);
    if (zoomed) {
        overlay_painter->drawEllipse(QRect(x - w / 2, y - h / 2, w, h));
        return;
    }
    const double ws = map.xs(w);
    const double hs = map.ys(h);
    overlay_painter->drawEllipse(QRect(int(std::trunc(map.xs(x) - ws * 0.5)), int(std::trunc(map.ys(y) - hs * 0.5)),
                                       int(std::trunc(ws)), int(std::trunc(hs))));
}
