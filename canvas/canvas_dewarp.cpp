// The canvas's side of the fisheye dewarp: the stream's last picture unrolled
// along the navigation's pan, tilt and field of view.
#include "canvas.h"

#include "new_display_thread.h"
#include "wzscaler.h"

#include <QMutexLocker>

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
}

// Unrolls the display thread's last frame along the navigation's current pan, tilt and field of
// view. The frame is first converted to BGRA at its own size by a scaler that is created on first
// use and kept for later updates. Only the remap itself runs under the live stream's picture
// mutex; the conversion stays outside it.
void Canvas::setup_scaler_dewrap(int w, int h)
{
    fisheye.setup(w, h, cfg.plugin_id);
}

void Canvas::dewarp_update()
{
    const FisheyeDewarp::Geometry geometry =
        fisheye.geometry_for(zoom->pan_angle(), zoom->tilt(), zoom->field_of_view());
    new_display_thread *display = live->get_display_thread();
    if (!display)
        return;
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return;
    if (display->ref_last_frame(frame) >= 0 && frame->data[0] && frame->width >= 1 && frame->height >= 1) {
        if (!dewarp_scaler) {
            dewarp_scaler = new WZScaler(nullptr);
            dewarp_scaler->set_name(cfg.plugin_id);
            dewarp_scaler->set_video_quality(16);
        }
        dewarp_scaler->setup_scaler(frame->width, frame->height, frame->width, frame->height, false,
                                    AVPixelFormat(frame->format), AV_PIX_FMT_BGRA);
        AVFrame *out = dewarp_scaler->scale(frame);
        if (out && out->data[0]) {
            QMutexLocker lock(live->picture_mutex());
            // The smaller of the stream's size and the converted size is passed: with a 1920x1080
            // stream and a 1280x720 frame, that is 1280x720.
            fisheye.remap(out->data[0], out->linesize[0], geometry,
                          QSize(std::min(codec_width, out->width), std::min(codec_height, out->height)));
        }
    }
    av_frame_unref(frame);
    av_frame_free(&frame);
}
