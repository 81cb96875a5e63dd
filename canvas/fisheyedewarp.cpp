// Fisheye dewarp: a flat picture unrolled from a sector of the fisheye
// circle along the pan, tilt and field of view of the navigation.
#include "fisheyedewarp.h"

#include "logger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// Truncated to whole pixels. The squares are taken in double, so large coordinates cannot overflow
// an int.
int distance(int x1, int y1, int x2, int y2)
{
    const double dx = x1 - x2, dy = y1 - y2;
    return int(std::sqrt(dx * dx + dy * dy));
}
constexpr double degrees_to_radians = 3.14159265358979323846 / 180.0;
} // namespace

FisheyeDewarp::~FisheyeDewarp()
{
    release();
}

// The frame only points into data and holds no reference to it, so freeing the frame leaves the
// pixels and data needs its own av_free(). The table goes as well, which makes the next remap()
// build a new one.
void FisheyeDewarp::release()
{
    if (frame)
        av_frame_free(&frame);
    if (data) {
        av_free(data);
        data = nullptr;
    }
    offsets = {};
    runs = {};
    table_valid = false;
}

// The sizes are stored before anything can fail and stay set after a refusal. What marks the
// dewarp as off is the null frame, which remap() and image() test.
void FisheyeDewarp::setup(int w, int h, const QString &name)
{
    width = columns = w;
    height = rows = h;
    centre_x = int(w * 0.5f);
    centre_y = int(h * 0.5f);
    // Alignment 1 leaves no padding between rows: 1920x1080 takes 7680 * 1080 = 8294400 bytes. The
    // runs of the table rely on this when they go on over a row's end.
    const int size = av_image_get_buffer_size(AV_PIX_FMT_BGRA, w, h, 1);
    release();
    if (size < 1) {
        logLine(QStringLiteral("[ERROR] Plugin [%1] :: setup_scaler_dewrap :: av_image_get_buffer_size a echoue "
                               "(%2) pour %3x%4 - dewarp inactif")
                    .arg(name)
                    .arg(size)
                    .arg(w)
                    .arg(h));
        return;
    }
    frame = av_frame_alloc();
    if (!frame) {
        logLine(QStringLiteral("[ERROR] Plugin [%1] :: setup_scaler_dewrap :: av_frame_alloc failed - dewarp inactif")
                    .arg(name));
        return;
    }
    data = static_cast<uint8_t *>(av_malloc(size_t(size)));
    if (!data) {
        logLine(QStringLiteral("[ERROR] Plugin [%1] :: setup_scaler_dewrap :: av_malloc %2 octets refuse - dewarp inactif")
                    .arg(name)
                    .arg(size));
        // Frame and data are set together or not at all.
        av_frame_free(&frame);
        return;
    }
    // Black until the first remap fills it, painted on first use: the pages of a
    // view that never dewarps are never touched, so they cost no memory.
    blank = true;
    av_image_fill_arrays(frame->data, frame->linesize, data, AV_PIX_FMT_BGRA, w, h, 1);
    frame->width = w;
    frame->height = h;
}

void FisheyeDewarp::blank_once() const
{
    if (!blank || !frame || !data)
        return;
    std::memset(data, 0, size_t(frame->linesize[0]) * size_t(height));
    blank = false;
}

// The returned image borrows the pixels: a later remap() shows through it, and it must not be used
// after release() or setup().
QImage FisheyeDewarp::image() const
{
    blank_once();
    if (!frame || !frame->data[0] || width < 1 || height < 1)
        return QImage();
    return QImage(frame->data[0], width, height, frame->linesize[0], QImage::Format_RGB32);
}

// Takes three points on the edge of the ellipse, at pan - fov, pan - fov / 2 and pan. The outer
// two give the chord, the middle one the radius. It also stores the steps and the ray offset that
// remap() reads from the members, so it has to run before remap() is given its result.
FisheyeDewarp::Geometry FisheyeDewarp::geometry(float pan, float tilt, float fov)
{
    const int half_w = width / 2, half_h = height / 2;
    auto edge = [&](float degrees) {
        const float radians = float(double(degrees) * degrees_to_radians);
        float s, c;
        sincosf(radians, &s, &c);
        return EdgePoint{int(half_w * c + centre_x), int(half_h * s + centre_y)};
    };
    Geometry g;
    const float half = fov * 0.5f;
    const float a1 = pan - half;
    g.start_angle = a1;
    const EdgePoint p1 = edge(a1 - half), pm = edge(a1), p2 = edge(a1 + half);
    const int mid_radius = distance(pm.x, pm.y, centre_x, centre_y);
    g.chord_length = distance(p1.x, p1.y, p2.x, p2.y);
    const float ray = float((double(pan) - 180.0) * degrees_to_radians);
    sincosf(ray, &g.ray_sin, &g.ray_cos);
    if (columns > 0) {
        // A field of view of 60 degrees over 1200 columns gives 0.05 degree a column; a chord of
        // 600 pixels gives 0.5 pixel.
        angle_step = fov / columns;
        chord_step = float(g.chord_length) / columns;
    }
    // With a middle radius of 500 and a chord of 400 the margin is 625 - 400 = 225, and a tilt of
    // 50 moves the rays on by int(112.5) = 112 pixels.
    ray_margin = int(mid_radius * 1.25 - g.chord_length);
    if (ray_margin > 0 && tilt > 0)
        ray_offset = int(ray_margin * tilt / 100.0f);
    return g;
}

void FisheyeDewarp::remap(const uint8_t *source, int linesize, Geometry g, QSize readable)
{
    if (!frame || !frame->data[0] || columns < 1 || !source)
        return;
    blank_once();
    TableKey key;
    key.geometry = g;
    key.angle_step = angle_step;
    key.chord_step = chord_step;
    key.ray_offset = ray_offset;
    key.linesize = linesize;
    key.limit_w = readable.width();
    key.limit_h = readable.height();
    // A line holds no more than linesize / 4 whole pixels, whatever width the caller states: 2560
    // bytes limit x to 640.
    if (linesize > 0)
        key.limit_w = std::min(key.limit_w, linesize / 4);
    // build_table() copies the pixels while it works out their offsets, so a rebuild needs no
    // second pass.
    if (!table_valid || std::memcmp(&key, &table_key, sizeof key) != 0) {
        build_table(key, source);
        return;
    }
    uint8_t *out = frame->data[0];
    const int32_t *offset = offsets.data();
    // The runs use up offsets from the front, one entry per pixel, so both must be walked in the
    // order they were built.
    for (const Run &run : runs) {
        uint8_t *to = out + qint64(run.start) * 4;
        const int32_t *const end = offset + run.count;  // read once: the stores may alias it
        for (; offset != end; ++offset, to += 4)
            std::memcpy(to, source + *offset, 4);
    }
}

void FisheyeDewarp::build_table(const TableKey &key, const uint8_t *source)
{
    // Padding bytes would have no defined value and could make equal keys compare as different, so
    // the key must have none.
    static_assert(sizeof(TableKey) == sizeof(Geometry) + 6 * 4, "TableKey is compared with memcmp");
    const Geometry &g = key.geometry;
    const int linesize = key.linesize, limit_w = key.limit_w;
    // Offsets are 32 bits: rows past 2 GB of source are not read (a picture
    // FFmpeg allocates never gets there).
    const qint64 row_bytes = std::max<qint64>(1, std::abs(qint64(linesize)));
    // Keeps the last offset within an int32_t. With 7680 bytes a row and limit_w 1920 this gives
    // 279620 rows, and row 279619 still starts below 2 GB with its whole line.
    const qint64 rows_in_reach = (INT32_MAX - qint64(std::max(limit_w, 0)) * 4) / row_bytes + 1;
    const int limit_h = int(std::min<qint64>(key.limit_h, rows_in_reach));
    const int half_w = width / 2, half_h = height / 2;
    const int half = g.chord_length / 2;
    // Per column: the ray's start on the edge and its half length t (once 2m
    // passes the chord, every row of the column uses half the chord).
    const size_t count = static_cast<size_t>(columns);
    edge_x.resize(count);
    edge_y.resize(count);
    ray_half.resize(count);
    float theta = g.start_angle;
    for (int i = 0; i < columns; ++i) {
        float s, c;
        sincosf(float(double(theta) * degrees_to_radians), &s, &c);
        const int ex = int(half_w * c + centre_x), ey = int(half_h * s + centre_y);
        edge_x[size_t(i)] = float(ex);
        edge_y[size_t(i)] = float(ey);
        const int gdist = distance(ex, ey, centre_x, centre_y);
        const float d = i * key.chord_step;
        const int l = i < columns / 2 ? int(half - d) : int(d - half);
        // Pythagoras: gdist is the radius, l the distance from the chord's middle. With a chord of
        // 400, a step of 0.5 and column 200, d is 100 and l is 100; a radius of 500 gives m = 489.
        // As 978 passes the chord, the column uses half = 200. A radius not above l gives 0.
        const int m = gdist > l ? int(std::sqrt(double(gdist) * gdist - double(l) * l)) : 0;
        ray_half[size_t(i)] = 2 * m > g.chord_length ? half : m;
        theta += key.angle_step;
        if (theta >= 360)
            theta -= 360;
    }
    // Row by row, so that the output is written in order; a run goes on over
    // a row's end, the picture's rows being contiguous. Neighbouring columns
    // mostly share their half length, and so their ray length.
    uint8_t *out = frame->data[0];
    const int out_pixels_a_row = frame->linesize[0] / 4;
    // Sized for the case where every pixel has a source. Skipped pixels add no entry, so the tail
    // may stay unused.
    offsets.resize(count * size_t(rows));
    runs.clear();
    int32_t *offset = offsets.data();
    qint64 run_start = -1, run_end = -1;
    for (int j = 0; j < rows; ++j) {
        const float p = j * 100.0f / rows;
        const qint64 row_start = qint64(j) * out_pixels_a_row;
        // No half length is negative, so the first column of each row works out dx and dy afresh
        // for that row's p.
        int t = -1;
        float dx = 0, dy = 0;
        for (int i = 0; i < columns; ++i) {
            if (ray_half[size_t(i)] != t) {
                t = ray_half[size_t(i)];
                // The row's share of the full ray 2t, plus the tilt's offset: halfway down, p is
                // 50, and with t = 200 and an offset of 112, v is 200 + 112 = 312.
                const float v = float(int(double(p * t) * 2 / 100 + key.ray_offset));
                dx = g.ray_cos * v;
                dy = g.ray_sin * v;
            }
            const int x = int(dx + edge_x[size_t(i)]), y = int(dy + edge_y[size_t(i)]);
            // A skipped pixel also ends the current run, since the next k no longer equals
            // run_end.
            if (x < 0 || x >= limit_w || y < 0 || y >= limit_h)
                continue;
            const int32_t from = int32_t(qint64(y) * linesize + qint64(x) * 4);
            const qint64 k = row_start + i;
            std::memcpy(out + k * 4, source + from, 4);
            *offset++ = from;
            // Pixels 5, 6, 7 and then 10 close the run {5, 3} when k is 10. At the very first
            // pixel both marks are -1 and nothing is stored.
            if (k != run_end) {
                if (run_end > run_start)
                    runs.push_back(Run{int32_t(run_start), int32_t(run_end - run_start)});
                run_start = k;
            }
            run_end = k + 1;
        }
    }
    // The loop stores a run only when the next one begins, so the last is stored here.
    if (run_end > run_start)
        runs.push_back(Run{int32_t(run_start), int32_t(run_end - run_start)});
    table_key = key;
    table_valid = true;
}

FisheyeDewarp::Geometry FisheyeDewarp::geometry_for(float pan, float tilt, float fov)
{
    // Written as negated equalities so that a NaN, which equals nothing, is worked out again and
    // does not match the kept geometry.
    if (!(pan == last_pan) || !(tilt == last_tilt) || !(fov == last_fov)) {
        last = geometry(pan, tilt, fov);
        last_pan = pan;
        last_tilt = tilt;
        last_fov = fov;
    }
    return last;
}
