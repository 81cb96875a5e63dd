#pragma once

#include "fisheyedewarp.h"

#include <QObject>
#include <QPointF>
#include <QSize>
#include <QString>

class CanvasZoom;
class LiveStream;
class WZScaler;

// The dewarped view of a 360 fisheye view: whether it is chosen and shown, the
// picture unrolled from the stream's last frame, and what the dewarp gestures
// do. The pan, tilt and field of view are the navigation's (CanvasZoom) and
// persist for the life of the view. GUI thread only.
class CanvasDewarp : public QObject
{
    Q_OBJECT
public:
    explicit CanvasDewarp(CanvasZoom *navigation, QObject *parent = nullptr);
    ~CanvasDewarp() override;

    // The gestures chose the dewarped view; the picture being painted shows it.
    bool is_dewarp_view() const { return view; }
    bool is_shown() const { return shown; }
    // The fisheye dewarp, sized to the stream by setup_scaler_dewrap; `name` is the view's.
    FisheyeDewarp &fisheye() { return picture; }
    void setup_scaler_dewrap(int width, int height, const QString &name);
    // A picture of the stream is kept for the paint: it shows the view chosen
    // now and, on a dewarp view, the stream's last frame is unrolled.
    void take_picture(bool dewarp360, LiveStream *live, QSize codec, const QString &name);

    // The gestures of a dewarp view; `drawn` is the size of the drawn picture.
    void press(QPointF position);
    void drag(QPointF position, QSize drawn);
    void release(Qt::MouseButton button, QPointF position, QSize drawn);
    void wheel(bool forward, bool paused);

signals:
    void changed();
    // The overlays map from the drawn picture of that size.
    void picture_source(QSize size);
    // A drag turned the view.
    void dragged();

private:
    void remap(LiveStream *live, QSize codec, const QString &name);

    CanvasZoom *navigation;
    FisheyeDewarp picture;
    // Converts the stream's last frame for the remap.
    WZScaler *scaler = nullptr;
    bool view = false;
    bool shown = false;
};
