// The view's side of the digital zoom and the zoom windows: the geometry it
// hands the zoom.
#include "canvas.h"

#include "canvaszoom.h"

CanvasZoom::View Canvas::zoom_view() const
{
    CanvasZoom::View v;
    v.widget = size();
    v.codec = run->codec_size();
    v.picture = shown_picture.picture_placement();
    v.target = shown_picture.last_target_rect();
    v.source = shown_picture.last_source_rect();
    return v;
}

void Canvas::connect_zoom()
{
    connect(zoom, &CanvasZoom::changed, this, [this] { update(); });
    connect(zoom, &CanvasZoom::factor_changed, this, [this] { resize_display(); });
    connect(zoom, &CanvasZoom::dropped, this, [this] { overlays.set_source(run->codec_size()); });
    connect(zoom, &CanvasZoom::clic_event, this, &Canvas::send_clic_event);
}
