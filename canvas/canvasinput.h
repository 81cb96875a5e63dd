#pragma once

#include "canvasptz.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class CanvasDewarp;
class CanvasOverlays;
class CanvasZoom;
class QEvent;
class QGraphicsEllipseItem;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWidget;
struct ViewConfig;

// The gestures on one view's picture: presses, moves, releases, the wheel,
// double clicks, the pointer entering and leaving, and the keys. The view's
// mode routes each to the camera moves (CanvasPtz), the digital zoom
// (CanvasZoom), the dewarped view (CanvasDewarp) or the shape zones
// (CanvasOverlays); a double click also toggles full screen. The widget
// forwards its events here and is repainted, moved and given its cursor from
// here. GUI thread only.
class CanvasInput : public QObject
{
    Q_OBJECT
public:
    // What the gestures read of the view at each event.
    struct View
    {
        bool first_frame = false; // a picture has been shown
        bool error = false;       // an error text is shown
        bool paused = false;
        bool zones = false;       // the view has shape zones
        QRect picture;            // the drawn picture: its offsets and size in view pixels
        QSize codec;
    };
    // What the gestures act on; the centre circle is the one the painter places.
    struct Parts
    {
        CanvasPtz *ptz = nullptr;
        CanvasZoom *zoom = nullptr;
        CanvasDewarp *dewarp = nullptr;
        CanvasOverlays *overlays = nullptr;
        const QGraphicsEllipseItem *centre = nullptr;
    };
    // How the gestures reach the view.
    struct Hooks
    {
        std::function<View()> view;
        // The size of the image shown, read under the pictures' lock.
        std::function<QSize()> shown_image;
    };

    // `keys_to` is the widget whose other children get the view's keys (null: none).
    CanvasInput(QWidget *widget, QWidget *keys_to, const ViewConfig &config, Parts parts, Hooks hooks,
                QObject *parent = nullptr);

    // Each handler returns false when the widget's own handler is to run as well.
    bool press(QMouseEvent *event);
    bool release(QMouseEvent *event);
    void move(QMouseEvent *event);
    bool wheel(QWheelEvent *event);
    void double_click(QMouseEvent *event);
    void enter();
    void leave();
    void key_press(QKeyEvent *event);
    // Key presses and releases also go to the other widgets beside the view, never to another view.
    void forward_keys(QEvent *event);

    // Whether the view fills its screen: a double click, Escape and the page's
    // exit toggle it; the page also sets it on the full-screen copy of a view.
    bool is_fullscreen() const { return fullscreen; }
    void set_fullscreen(bool on) { fullscreen = on; }
    // The programmatic exit from full screen, to the geometry remembered by
    // set_fullscreen_geometry or else to the one before the double click.
    void restore_from_fullscreen();
    void set_fullscreen_geometry(const QRect &rect) { fullscreen_geometry = rect; }
    // The full-screen copy of a view: a double click or Escape only asks to leave full screen.
    void set_shadow(bool on) { shadow = on; }

    // Where the picture lies for the camera moves, and what the moves read of the view.
    PtzPictureInput::Placement ptz_placement() const;
    CanvasPtz::View ptz_view() const;
    // Hover over the shape zones: the pointing hand over a zone.
    void update_zone_hover(QPointF position);

signals:
    void send_clic_event(QString name, int x, int y, int value);
    void change_camera_id(int view, int camera);
    void emitBandeau(QString camera_id);
    void entered_fullscreen();
    void exited_fullscreen();

private:
    void log_info(const QString &step) const;
    bool listed(const char *type) const;
    // With keep aspect, a position counts only on the letterboxed picture.
    bool on_picture(QPointF position, const View &view) const;
    bool in_centre(QPointF position) const;
    // The full-screen toggle of a left double click; false when it did nothing.
    bool toggle_fullscreen();

    QWidget *widget;
    QWidget *keys_to;
    const ViewConfig &cfg;
    Parts parts;
    Hooks hooks;

    // The pointer left the widget; cleared when it enters and on every press.
    bool pointer_outside = false;
    // A release was sent to the widget itself: moves and releases wait for the next press.
    bool synthetic_release_sent = false;
    // The last double click handled.
    QElapsedTimer double_click_clock;
    // The geometry before a double click entered full screen, and the one the page remembered.
    QRect normal_geometry;
    QRect fullscreen_geometry;
    bool fullscreen = false;
    bool shadow = false;
};
