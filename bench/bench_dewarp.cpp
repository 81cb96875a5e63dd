// The fisheye dewarp of a 1920x1920 picture into a 1920x1920 view against a
// plain lookup-table remap of the same size (the source offset of every output
// pixel worked out beforehand, as a remap over a fixed map is written): the
// same nearest-pixel sampling as the dewarp, and a bilinear one (four reads
// and a blend per pixel) beside it. The reference maps unwrap the fisheye
// circle (angle along the width, radius down the height), so that its reads
// wander the picture as the dewarp's do. Interleaved pairs (dewarp, reference,
// dewarp ...), each run the mean of a batch of remaps, medians, ranges and the
// ratios against their goals; the geometry step alone beside them. The dewarp
// keeps its source offsets while the view stays; "moving" turns the pan at
// every picture, as a drag does, so that each remap works them out again.
//   bench_dewarp [--cpus N] [--pairs K]
#include "benchutil.h"
#include "canvas.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace benchutil;

namespace {

constexpr int kSize = 1920;
constexpr int kRuns = 20;  // remaps per run

// Per output pixel, the source pixel of a polar unwrap of the circle inscribed
// in the picture, and its fractions for the bilinear blend (1/256 steps).
struct Map
{
    std::vector<quint32> offset;
    std::vector<quint16> fraction;  // x in the low byte, y in the high one
};

Map unwrap_map()
{
    Map m;
    m.offset.resize(size_t(kSize) * kSize);
    m.fraction.resize(m.offset.size());
    const double centre = kSize / 2.0, radius = kSize / 2.0 - 2;
    for (int j = 0; j < kSize; ++j) {
        for (int i = 0; i < kSize; ++i) {
            const double angle = 2 * M_PI * i / kSize, r = radius * j / kSize;
            const double x = centre + r * std::cos(angle), y = centre + r * std::sin(angle);
            const int xi = int(x), yi = int(y);
            const size_t k = size_t(j) * kSize + size_t(i);
            m.offset[k] = quint32(yi * kSize + xi);
            m.fraction[k] = quint16(int((x - xi) * 256) | int((y - yi) * 256) << 8);
        }
    }
    return m;
}

void remap_nearest(const quint32 *in, quint32 *out, const Map &m)
{
    const size_t n = m.offset.size();
    for (size_t k = 0; k < n; ++k)
        out[k] = in[m.offset[k]];
}

void remap_bilinear(const quint32 *in, quint32 *out, const Map &m)
{
    const size_t n = m.offset.size();
    for (size_t k = 0; k < n; ++k) {
        const quint32 *p = in + m.offset[k];
        const quint32 fx = m.fraction[k] & 0xff, fy = m.fraction[k] >> 8;
        const quint32 w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
        quint32 v = 0;
        for (int c = 0; c < 32; c += 8) {
            const quint32 s = ((p[0] >> c & 0xff) * w00 + (p[1] >> c & 0xff) * w10 + (p[kSize] >> c & 0xff) * w01
                               + (p[kSize + 1] >> c & 0xff) * w11)
                            >> 16;
            v |= s << c;
        }
        out[k] = v;
    }
}

template <typename F>
double ms_per_run(F remap)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kRuns; ++i)
        remap(i);
    return clock.nsecsElapsed() / 1e6 / kRuns;
}

} // namespace

int main(int argc, char **argv)
{
    Options o = options(argc, argv);
    argc = o.argc();
    argv = o.argv();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    print_machine();
    QByteArray picture(kSize * kSize * 4, Qt::Uninitialized);
    auto *p = reinterpret_cast<quint32 *>(picture.data());
    for (int i = 0; i < kSize * kSize; ++i)
        p[i] = 0xff000000u | quint32(i * 2654435761u >> 8);
    std::vector<quint32> out(size_t(kSize) * kSize);
    const Map map = unwrap_map();

    Canvas canvas;
    canvas.run_control()->setup_codecSize(kSize, kSize);
    FisheyeDewarp &dewarp = canvas.dewarp_control()->fisheye();
    canvas.dewarp_control()->setup_scaler_dewrap(kSize, kSize, QString());

    QElapsedTimer clock;
    clock.start();
    FisheyeDewarp::Geometry g;
    for (int i = 0; i < kRuns; ++i)
        g = dewarp.geometry(float(i), 50, 45);
    const double geometry_us = clock.nsecsElapsed() / 1e3 / kRuns;
    const auto *bytes = reinterpret_cast<const uint8_t *>(picture.constData());

    std::printf("dewarp %dx%d into %dx%d, %d remaps a run, %d pairs\n", kSize, kSize, kSize, kSize, kRuns, o.pairs);
    Series v;
    for (int pair = 0; pair < o.pairs; ++pair) {
        // The view set again after the turning runs, its offsets worked out
        // (and, the first time, the view painted black): out of the figures.
        g = dewarp.geometry(float(kRuns - 1), 50, 45);
        dewarp.remap(bytes, kSize * 4, g, QSize(kSize, kSize));
        v.add("dewarp", ms_per_run([&](int) { dewarp.remap(bytes, kSize * 4, g, QSize(kSize, kSize)); }));
        v.add("moving", ms_per_run([&](int i) {
                  const FisheyeDewarp::Geometry turned = dewarp.geometry(float(i % 2), 50, 45);
                  dewarp.remap(bytes, kSize * 4, turned, QSize(kSize, kSize));
              }));
        v.add("nearest", ms_per_run([&](int) { remap_nearest(p, out.data(), map); }));
        v.add("bilinear", ms_per_run([&](int) { remap_bilinear(p, out.data(), map); }));
        std::printf("pair %d: dewarp %.2f ms, turning %.2f ms, table remap nearest %.2f ms, bilinear %.2f ms\n",
                    pair + 1, v["dewarp"].back(), v["moving"].back(), v["nearest"].back(), v["bilinear"].back());
    }
    std::printf("geometry step %.1f us\n", geometry_us);
    const bool a = print_ratio("dewarp / table remap, nearest pixel, same size (time)", v.of("dewarp"), v.of("nearest"),
                               v.ratio("nearest ratio", "dewarp", "nearest"), 1.2, true, "ms", "%.2f");
    const bool b = print_ratio("dewarp / table remap, bilinear, same size (time)", v.of("dewarp"), v.of("bilinear"),
                               v.ratio("bilinear ratio", "dewarp", "bilinear"), 1.2, true, "ms", "%.2f");
    const bool c = print_ratio("dewarp turning at every picture / table remap, nearest pixel (time)", v.of("moving"),
                               v.of("nearest"), v.ratio("moving ratio", "moving", "nearest"), 1.2, true, "ms", "%.2f");
    return a && b && c ? 0 : 1;
}
