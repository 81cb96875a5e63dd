// Fisheye dewarp: a flat picture unrolled from a sector of the fisheye
// circle along the pan, tilt and field of view of the navigation.
#include "canvas.h"

#include "logger.h"
#include "new_display_thread.h"
#include "wzscaler.h"

#include <QMutexLocker>

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

namespace {
struct EdgePoint
{
    int x;
    int y;
};

int distance(int x1, int y1, int x2, int y2)
{
    const double dx = x1 - x2, dy = y1 - y2;
    return int(std::sqrt(dx * dx + dy * dy));
}
} // namespace

void Canvas::free_dewarp()
{
    if (dewarp_frame)
        av_frame_free(&dewarp_frame);
    if (dewarp_data) {
        av_free(dewarp_data);
        dewarp_data = nullptr;
    }
}

void Canvas::setup_scaler_dewrap(int w, int h)
{
    dewarp_width = dewarp_columns = w;
    dewarp_height = dewarp_rows = h;
    dewarp_centre_x = int(w * 0.5f);
    dewarp_centre_y = int(h * 0.5f);
    const int size = av_image_get_buffer_size(AV_PIX_FMT_BGRA, w, h, 1);
    free_dewarp();
    if (size < 1) {
        logLine(QStringLiteral("[ERROR] Plugin [%1] :: setup_scaler_dewrap :: av_image_get_buffer_size a echoue "
                               "(%2) pour %3x%4 - dewarp inactif")
                    .arg(plugin_id)
                    .arg(size)
                    .arg(w)
                    .arg(h));
        return;
    }
    dewarp_frame = av_frame_alloc();
    if (!dewarp_frame) {
        logLine(QStringLiteral("[ERROR] Plugin [%1] :: setup_scaler_dewrap :: av_frame_alloc failed - dewarp inactif")
                    .arg(plugin_id));
        return;
    }
    dewarp_data = static_cast<uint8_t *>(av_malloc(size_t(size)));
    if (!dewarp_data) {
        logLine(QStringLiteral("[ERROR] Plugin [%1] :: setup_scaler_dewrap :: av_malloc %2 octets refuse - dewarp inactif")
                    .arg(plugin_id)
                    .arg(size));
        av_frame_free(&dewarp_frame);
        return;
    }
    // Black until the first remap fills it, painted on first use: the pages of a
    // view that never dewarps are never touched, so they cost no memory.
    dewarp_blank = true;
    av_image_fill_arrays(dewarp_frame->data, dewarp_frame->linesize, dewarp_data, AV_PIX_FMT_BGRA, w, h, 1);
    dewarp_frame->width = w;
    dewarp_frame->height = h;
}

void Canvas::blank_dewarp_once() const
{
    if (!dewarp_blank || !dewarp_frame || !dewarp_data)
        return;
    std::memset(dewarp_data, 0, size_t(dewarp_frame->linesize[0]) * size_t(dewarp_height));
    dewarp_blank = false;
}

QImage Canvas::dewarp_image() const
{
    blank_dewarp_once();
    if (!dewarp_frame || !dewarp_frame->data[0] || dewarp_width < 1 || dewarp_height < 1)
        return QImage();
    return QImage(dewarp_frame->data[0], dewarp_width, dewarp_height, dewarp_frame->linesize[0],
                  QImage::Format_RGB32);
}

Canvas::DewarpGeometry Canvas::dewarp_geometry(float pan, float tilt, float fov)
{
    const int half_w = dewarp_width / 2, half_h = dewarp_height / 2;
    auto edge = [&](float degrees) {
        const float radians = float(double(degrees) * degrees_to_radians);
        float s, c;
        sincosf(radians, &s, &c);
        return EdgePoint{int(half_w * c + dewarp_centre_x), int(half_h * s + dewarp_centre_y)};
    };
    DewarpGeometry g;
    const float half = fov * 0.5f;
    const float a1 = pan - half;
    g.start_angle = a1;
    const EdgePoint p1 = edge(a1 - half), pm = edge(a1), p2 = edge(a1 + half);
    const int mid_radius = distance(pm.x, pm.y, dewarp_centre_x, dewarp_centre_y);
    g.chord_length = distance(p1.x, p1.y, p2.x, p2.y);
    const float ray = float((double(pan) - 180.0) * degrees_to_radians);
    sincosf(ray, &g.ray_sin, &g.ray_cos);
    if (dewarp_columns > 0) {
        dewarp_angle_step = fov / dewarp_columns;
        dewarp_chord_step = float(g.chord_length) / dewarp_columns;
    }
    dewarp_ray_margin = int(mid_radius * 1.25 - g.chord_length);
    if (dewarp_ray_margin > 0 && tilt > 0)
        dewarp_ray_offset = int(dewarp_ray_margin * tilt / 100.0f);
    return g;
}

void Canvas::dewarp_remap(const uint8_t *data, int linesize, DewarpGeometry g, int source_width,
                          int source_height)
{
    if (!dewarp_frame || !dewarp_frame->data[0] || dewarp_columns < 1 || !data)
        return;
    blank_dewarp_once();
    // Never read past the picture handed in, whatever the stream size says.
    int limit_w = codec_width, limit_h = codec_height;
    if (source_width >= 0)
        limit_w = std::min(limit_w, source_width);
    if (source_height >= 0)
        limit_h = std::min(limit_h, source_height);
    if (linesize > 0)
        limit_w = std::min(limit_w, linesize / 4);
    uint8_t *out = dewarp_frame->data[0];
    const int out_linesize = dewarp_frame->linesize[0];
    const int half_w = dewarp_width / 2, half_h = dewarp_height / 2;
    const int half = g.chord_length / 2;
    // Per column: the ray's start on the edge and its half length t (once 2m
    // passes the chord, every row of the column uses half the chord).
    const size_t columns = static_cast<size_t>(dewarp_columns);
    std::vector<int> ex(columns), ey(columns), t(columns);
    float theta = g.start_angle;
    for (int i = 0; i < dewarp_columns; ++i) {
        float s, c;
        sincosf(float(double(theta) * degrees_to_radians), &s, &c);
        ex[size_t(i)] = int(half_w * c + dewarp_centre_x);
        ey[size_t(i)] = int(half_h * s + dewarp_centre_y);
        const int gdist = distance(ex[size_t(i)], ey[size_t(i)], dewarp_centre_x, dewarp_centre_y);
        const float d = i * dewarp_chord_step;
        const int l = i < dewarp_columns / 2 ? int(half - d) : int(d - half);
        const int m = gdist > l ? int(std::sqrt(double(gdist) * gdist - double(l) * l)) : 0;
        t[size_t(i)] = 2 * m > g.chord_length ? half : m;
        theta += dewarp_angle_step;
        if (theta >= 360)
            theta -= 360;
    }
    // Row by row, so that the output is written in order.
    for (int j = 0; j < dewarp_rows; ++j) {
        const float p = j * 100.0f / dewarp_rows;
        uint8_t *row = out + qint64(j) * out_linesize;
        for (int i = 0; i < dewarp_columns; ++i) {
            const int v = int(double(p * t[size_t(i)]) * 2 / 100 + dewarp_ray_offset);
            const int x = int(g.ray_cos * v + ex[size_t(i)]), y = int(g.ray_sin * v + ey[size_t(i)]);
            if (x >= 0 && x < limit_w && y >= 0 && y < limit_h)
                std::memcpy(row + qint64(i) * 4, data + qint64(y) * linesize + qint64(x) * 4, 4);
        }
    }
}

void Canvas::dewarp_update()
{
    const float pan = zoom->pan_angle(), tilt = zoom->tilt(), fov = zoom->field_of_view();
    if (!(pan == dewarp_last_pan) || !(tilt == dewarp_last_tilt) || !(fov == dewarp_last_fov)) {
        dewarp_geometry_value = dewarp_geometry(pan, tilt, fov);
        dewarp_last_pan = pan;
        dewarp_last_tilt = tilt;
        dewarp_last_fov = fov;
    }
    if (!display_thread)
        return;
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return;
    if (display_thread->ref_last_frame(frame) >= 0 && frame->data[0] && frame->width >= 1 && frame->height >= 1) {
        if (!dewarp_scaler) {
            dewarp_scaler = new WZScaler(nullptr);
            dewarp_scaler->set_name(plugin_id);
            dewarp_scaler->set_video_quality(16);
        }
        dewarp_scaler->setup_scaler(frame->width, frame->height, frame->width, frame->height, false,
                                    AVPixelFormat(frame->format), AV_PIX_FMT_BGRA);
        AVFrame *out = dewarp_scaler->scale(frame);
        if (out && out->data[0]) {
            QMutexLocker lock(&frame_mutex);
            dewarp_remap(out->data[0], out->linesize[0], dewarp_geometry_value, out->width, out->height);
        }
    }
    av_frame_unref(frame);
    av_frame_free(&frame);
}
