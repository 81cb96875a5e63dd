#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

struct AVFrame;

// A flat picture unrolled from a sector of a fisheye circle along a pan, a tilt
// and a field of view. It owns the dewarped picture, sized by setup() to the
// stream; remap() fills it from a BGRA picture.
class FisheyeDewarp
{
public:
    struct Geometry
    {
        float start_angle = 0;
        int chord_length = 0;
        float ray_cos = 0;
        float ray_sin = 0;
    };

    FisheyeDewarp() = default;
    ~FisheyeDewarp();
    FisheyeDewarp(const FisheyeDewarp &) = delete;
    FisheyeDewarp &operator=(const FisheyeDewarp &) = delete;

    // Sizes the dewarped picture for a stream of that size; `name` is the view's
    // name in the log lines of a refusal (then the dewarp stays off).
    void setup(int width, int height, const QString &name);
    void release();
    Geometry geometry(float pan, float tilt, float fov);
    // Reads no pixel of `data` outside `readable`, whatever the stream size says.
    // The source offset of every output pixel is worked out once and kept
    // until the geometry, the steps, the line size or `readable` change.
    void remap(const uint8_t *data, int linesize, Geometry geometry, QSize readable);
    // The geometry of the last pan, tilt and field of view, worked out again when one changed.
    Geometry geometry_for(float pan, float tilt, float fov);
    // The dewarped picture over its own memory (no copy), null when none.
    QImage image() const;
    void blank_once() const;

private:
    // What the offset table was built for, compared bit for bit.
    struct TableKey
    {
        Geometry geometry;
        float angle_step = 0;
        float chord_step = 0;
        int ray_offset = 0;
        int linesize = 0;
        int limit_w = 0;
        int limit_h = 0;
    };
    // Output pixels k .. k + count - 1 (row after row) all come from the source.
    struct Run
    {
        int32_t start;
        int32_t count;
    };
    // Builds the table and fills the picture from `source` on the way.
    void build_table(const TableKey &key, const uint8_t *source);

    AVFrame *frame = nullptr;
    uint8_t *data = nullptr;
    mutable bool blank = false;  // data is still to be painted black
    int width = 0;
    int height = 0;
    int columns = 0;
    int rows = 0;
    int centre_x = 0;
    int centre_y = 0;
    Geometry last;
    float last_pan = -1.0f;
    float last_fov = -1.0f;
    float last_tilt = -1.0f;
    float angle_step = 0;
    float chord_step = 0;
    int ray_margin = 0;
    int ray_offset = 0;
    // Byte offsets into the source of the output pixels that are written, in
    // output order, and the runs they fill; pixels outside every run keep
    // their bytes.
    std::vector<int32_t> offsets;
    std::vector<Run> runs;
    // Per column, kept for the next build: where its ray starts and its half length.
    std::vector<float> edge_x, edge_y;
    std::vector<int> ray_half;
    TableKey table_key;
    bool table_valid = false;
};
