// The view's side of what lies over its picture: the draw-overlay commands of
// the current frame and the shape zones, drawn through the overlays it owns.
#include "canvas.h"

#include "drawoverlaycommands.h"

#include <QPainter>

CanvasOverlays::Mapping Canvas::overlay_mapping() const
{
    CanvasOverlays::Mapping m;
    m.zoomed = zoom->is_zoomed();
    m.level = zoom->level();
    m.origin = zoom->origin();
    m.source_width = overlays.source().width();
    m.source_height = overlays.source().height();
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
    overlays.set_shapes(text);
    if (text.isEmpty()) {
        setMouseTracking(false);
        return;
    }
    cfg.events_enabled = false;
    cfg.dewarp360 = false;
    setMouseTracking(true);
}

void Canvas::paint_shape_zones(QPainter *painter)
{
    overlays.paint_zones(painter, shown_picture.zones_picture_rect(run->codec_size()));
}
