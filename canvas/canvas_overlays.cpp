// The view's side of what lies over its picture: the draw-overlay commands of
// the current frame and the shape zones, drawn through the overlays it owns.
#include "canvas.h"

#include "drawoverlaycommands.h"

#include <QByteArray>
#include <QPainter>

CanvasOverlays::Mapping Canvas::overlay_mapping() const
{
    CanvasOverlays::Mapping m;
    m.zoomed = zoom->is_zoomed();
    m.level = zoom->level();
    m.origin = zoom->origin();
    m.source_width = overlay_source_width;
    m.source_height = overlay_source_height;
    m.view_width = view_width;
    m.view_height = view_height;
    return m;
}

void Canvas::paint_draw_overlays(QPainter *painter)
{
    // The text is read at every paint; without a painter nothing is drawn.
    const QList<DrawOverlayCommands::Command> commands = DrawOverlayCommands::split(&shown_picture.draw_overlay_text());
    if (!painter)
        return;
    CanvasOverlays::paint_commands(painter, commands, overlay_mapping());
}

// --- Shape zones ---

void Canvas::set_shapes(QString text)
{
    if (text.isEmpty()) {
        shapes_text.clear();
        overlays.clear_zones();
        setMouseTracking(false);
        return;
    }
    const QByteArray decoded = QByteArray::fromBase64(text.toUtf8());
    shapes_text = decoded.isEmpty() ? QString() : QString::fromUtf8(decoded);
    cfg.events_enabled = false;
    cfg.dewarp360 = false;
    overlays.clear_zones();
    setMouseTracking(true);
}

void Canvas::paint_shape_zones(QPainter *painter)
{
    overlays.paint_zones(painter, shapes_text, shown_picture.zones_picture_rect(QSize(codec_width, codec_height)));
}
