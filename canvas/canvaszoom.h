#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

class QImage;
class QPainter;

// The digital zoom of one view, its zoom windows and the navigation of a
// fisheye picture: their state and what each gesture does to it. It reads the
// view's geometry through the function it is built with and tells the view
// what changed through its signals; it paints only the zoom windows. GUI thread only.
class CanvasZoom : public QObject
{
    Q_OBJECT
public:
    // What a gesture needs of the view at the time it happens.
    struct View
    {
        QSize widget;   // the view's size
        QSize codec;    // the stream's picture size
        QRect picture;  // where the picture lies in the view
        QRect target;   // the last drawn picture: its place in the view
        QRect source;   // and the part of the image it showed
    };

    // A rectangle of the stream shown magnified in a frame over the picture.
    struct Window
    {
        QRect view_rect;
        QRect source_rect;
        double factor = 1.0;
        bool has_centre = false;
        double centre_x = 0;
        double centre_y = 0;
        QPointer<QObject> owner;
    };

    // One zoom window as the painter draws it: its frame, and when magnified
    // the part of the image shown inside the frame.
    struct WindowPlacement
    {
        QRect frame;
        QRect inside;
        QRect region;
        bool magnified = false;
    };

    explicit CanvasZoom(std::function<View()> view, QObject *parent = nullptr);

    // Rectangle rules, all inclusive of both corners.
    static bool valid(const QRect &rect);
    static QRect intersect(const QRect &a, const QRect &b);
    static QRect clamp_rect(QRect rect, int width, int height);
    static QRect zoom_crop_rect(QPoint centre, int width, int height, int widget_width, int widget_height,
                                int level);
    static QPoint widget_to_stream_point(QPointF point, QRect widget_rect, QRect stream_rect);
    static QRect clip_to_stream(QRect rect, int width, int height);
    static QRect fit_aspect(QRect rect, double ratio);

    // Geometry against the view.
    QPoint clamp_to_picture(QPoint point) const;
    QRect widget_to_image_rect(QRect rect) const;
    QRect image_to_widget_rect(QRect rect) const;
    int window_at(QPoint point) const;
    QRect window_region(const Window &window, QRect visible, double cx, double cy) const;
    // The scale the decoder should deliver: the zoom level or the largest window factor.
    int factor() const;

    // State.
    bool is_zoomed() const { return zoomed; }
    int level() const { return zoom_level; }
    QRect crop() const { return zoom_crop; }
    QPointF origin() const { return zoom_origin; }
    const QList<Window> &windows() const { return zoom_windows; }
    bool is_click_pending() const { return click_zoom_pending; }
    bool is_drag_armed() const { return drag_armed; }
    bool is_band_active() const { return band_active; }
    QRect band() const { return band_rect; }
    bool is_window_drag_active() const { return window_drag_active; }
    // Painting settles the crop for the picture it draws; a zoom level of 0 has none.
    QRect settle_crop();
    void set_zoomed(bool on) { zoomed = on; }
    void disarm_drag() { drag_armed = false; }
    // The level and crop origin the page sets (level 0 or less: no zoom).
    void set_zoom(int level, double origin_x, double origin_y);

    // Digital zoom gestures.
    void press(QPointF position);
    // A press that moved past the threshold starts a band or a window drag: true when consumed.
    bool drag_test(QPointF position);
    void click();
    // False when the wheel did nothing the view must accept.
    bool wheel(QPointF position, QPoint angle_delta);
    void pan(QPointF position);
    // A right press: drops a digital zoom when `drop_zoom` (true when one was dropped), then
    // unmagnifies or removes the window under the pointer.
    bool right_press(QPointF position, bool drop_zoom);
    void reset();
    void refit_crop();

    // Zoom windows.
    void band_move(QPoint position);
    // The band becomes a window of the stream; `image` is the size of the shown image.
    void band_release(QSize image);
    void remove_window(int index);
    void remove_overlapping_windows(QRect source);
    // True when the release ended a window drag.
    bool end_window_drag();
    void window_drag(QPointF position);
    // Updates every window's frame for an image of that size and says how to draw each.
    QList<WindowPlacement> place_windows(QSize image);
    // Draws the windows (yellow frames, magnified insides) and the rubber band over `image`, clipped to `picture`.
    void draw_zoom_windows(QPainter *painter, const QImage &image, QRect picture);

    // Fisheye navigation.
    float pan_angle() const { return dewarp_pan; }
    float field_of_view() const { return dewarp_fov; }
    float tilt() const { return dewarp_tilt; }
    void set_pan_angle(float angle);
    void fisheye_press(QPointF position);
    void fisheye_drag(QPointF position);
    // Points the view at the clicked place of the fisheye circle; false when it is its centre.
    bool fisheye_aim(QPointF position, QSizeF picture);
    // True when the release ends a drag (nothing more to do).
    bool fisheye_end_drag();
    // A click on the flat view moves it towards the clicked side.
    void fisheye_nudge(QPointF position, QSizeF picture);
    void fisheye_wheel(bool closer);

signals:
    void changed();
    // The decoding scale may have changed.
    void factor_changed();
    // The digital zoom was ended by the page or a right press: the overlays map the whole stream again.
    void dropped();
    void clic_event(QString name, int x, int y, int value);

private:
    void create_window(QSize image);
    void window_wheel(int index, QPointF position, QPoint angle_delta);

    std::function<View()> view;

    bool zoomed = false;
    int zoom_level = 0;
    QRect zoom_crop;
    QPointF zoom_origin;

    bool drag_armed = false;
    QPointF pan_last_pos;
    QPointF pan_accum{0, 0};
    bool click_zoom_pending = false;
    QPointF click_press_pos;
    QPoint click_stream_point;
    int click_zoom_level = 0;
    int drag_threshold = 5;

    QList<Window> zoom_windows;
    bool band_active = false;
    QPoint band_start;
    QPoint band_end;
    QRect band_rect;
    int band_min_size = 10;
    bool window_drag_active = false;
    int window_drag_index = -1;
    QPoint window_drag_start;
    QPointF window_drag_centre;

    float dewarp_pan = 0;
    float dewarp_fov = 45;
    float dewarp_tilt = 0;
    QPoint dewarp_last_point;
    bool dewarp_dragged = false;
};
