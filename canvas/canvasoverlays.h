#pragma once

#include "drawoverlaycommands.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

class QGraphicsItem;
class QPainter;
class Shape;

// What one view lays over its picture: the draw-overlay commands of the stream
// and the shape zones of the view, with the zones' text and hover state, and the
// size of the picture the commands map from. The view hands in the painter, the
// picture's placement and the zoom; it owns the zones.
// GUI thread only.
class CanvasOverlays
{
public:
    // How reference-picture coordinates reach the view.
    struct Mapping
    {
        bool zoomed = false;
        int level = 0;
        QPointF origin;
        int source_width = 0;
        int source_height = 0;
        int view_width = 0;
        int view_height = 0;
    };

    CanvasOverlays() = default;
    CanvasOverlays(const CanvasOverlays &) = delete;
    CanvasOverlays &operator=(const CanvasOverlays &) = delete;
    ~CanvasOverlays();

    // Draw-overlay commands: LINE, TEXT, F_RECT, L_RECT and L_CIRC; nothing
    // until the mapping knows both sizes.
    static bool mapping_ready(const Mapping &mapping);
    static void paint_commands(QPainter *painter, const QList<DrawOverlayCommands::Command> &commands,
                               const Mapping &mapping);

    // The size of the picture the commands' coordinates refer to.
    QSize source() const { return source_size; }
    void set_source(QSize size) { source_size = size; }

    // The view's shape zones as the page gives them (base64 of their text);
    // empty text drops them.
    void set_shapes(const QString &text);
    bool has_shapes() const { return !shapes.isEmpty(); }

    // Shape zones, built at the first paint for the picture rectangle `area`
    // and rebuilt when it moves.
    void clear_zones();
    void paint_zones(QPainter *painter, QRect area);
    int zone_at(QPointF position) const;
    // True when the hovered zone changed.
    bool set_hovered_zone(int index);
    QPainterPath zone_path(int index) const;
    int zone_count() const { return zones.size(); }
    int zone_camera(int index) const;

private:
    QSize source_size{0, 0};
    QString shapes;
    QList<Shape *> zones;
    QList<QGraphicsItem *> zone_items;
    bool zones_built = false;
    QRect zones_rect{QPoint(0, 0), QPoint(-1, -1)};
    int hovered_zone = -1;
    QPainterPath hover_path;
};
