// The dewarped view: the stream's last picture unrolled along the navigation's
// pan, tilt and field of view, and the gestures that choose and turn it.
#include "canvasdewarp.h"

#include "canvaszoom.h"
#include "livestream.h"
#include "logger.h"
#include "new_display_thread.h"
#include "wzscaler.h"

#include <QMutexLocker>

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
}

// Switches between the fisheye picture and its unrolled view, and renders the latter from the
// stream's last frame. Gestures change the angles held by the navigation; each taken picture then
// fixes whether the view is shown and, if so, converts the frame to BGRA and remaps it with those
// angles. The scaler is created on first use and deleted with this object.
CanvasDewarp::CanvasDewarp(CanvasZoom *navigation, QObject *parent) : QObject(parent), navigation(navigation)
{
}

CanvasDewarp::~CanvasDewarp()
{
    picture.release();
    delete scaler;
}

void CanvasDewarp::setup_scaler_dewrap(int w, int h, const QString &name)
{
    picture.setup(w, h, name);
}

void CanvasDewarp::take_picture(bool dewarp360, LiveStream *live, QSize codec, const QString &name)
{
    shown = view;
    if (dewarp360 && view)
        remap(live, codec, name);
}

void CanvasDewarp::remap(LiveStream *live, QSize codec, const QString &name)
{
    const FisheyeDewarp::Geometry geometry =
        picture.geometry_for(navigation->pan_angle(), navigation->tilt(), navigation->field_of_view());
    new_display_thread *display = live->get_display_thread();
    if (!display)
        return;
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return;
    // The frame is used only if the reference succeeded and it has pixel data and a size.
    if (display->ref_last_frame(frame) >= 0 && frame->data[0] && frame->width >= 1 && frame->height >= 1) {
        if (!scaler) {
            scaler = new WZScaler(nullptr);
            scaler->set_name(name);
            scaler->set_video_quality(16);
        }
        // Source and target sizes are equal, so this call changes the pixel format alone.
        scaler->setup_scaler(frame->width, frame->height, frame->width, frame->height, false,
                             AVPixelFormat(frame->format), AV_PIX_FMT_BGRA);
        AVFrame *out = scaler->scale(frame);
        if (out && out->data[0]) {
            // The lock covers the remap but not the slower conversion before it.
            QMutexLocker lock(live->picture_mutex());
            // The smaller of both sizes is passed: a codec height of 1088 with a converted frame
            // of 1080 rows gives 1080, so the size never exceeds the frame.
            picture.remap(out->data[0], out->linesize[0], geometry,
                          QSize(std::min(codec.width(), out->width), std::min(codec.height(), out->height)));
        }
    }
    av_frame_unref(frame);
    av_frame_free(&frame);
}

void CanvasDewarp::press(QPointF pos)
{
    if (view)
        navigation->fisheye_press(pos);
}

void CanvasDewarp::drag(QPointF pos, QSize drawn)
{
    if (!view || !navigation->is_drag_armed())
        return;
    emit picture_source(drawn);
    navigation->fisheye_drag(pos);
    emit dragged();
}

void CanvasDewarp::release(Qt::MouseButton button, QPointF pos, QSize drawn)
{
    if (button == Qt::RightButton) {
        if (view) {
            logLine(QStringLiteral("[INFO] Plugin::mouseReleaseEvent Unwrapp false"));
            view = false;
            emit changed();
        }
        return;
    }
    if (!view) {
        emit picture_source(drawn);
        // If the navigation cannot aim at the clicked point, the normal view stays.
        if (!navigation->fisheye_aim(pos, QSizeF(drawn)))
            return;
        view = true;
        emit changed();
        return;
    }
    // A release that ended a real drag stops here; a plain click goes on to nudge the view towards
    // the point.
    if (!navigation->is_drag_armed() || navigation->fisheye_end_drag())
        return;
    emit picture_source(drawn);
    navigation->fisheye_nudge(pos, QSizeF(drawn));
}

void CanvasDewarp::wheel(bool forward, bool paused)
{
    navigation->fisheye_wheel(forward && view && !paused);
}
