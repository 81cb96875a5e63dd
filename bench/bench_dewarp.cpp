// The fisheye dewarp of a 1920x1920 picture: time per remap beside one plain
// copy of the same picture (one run, as a ratio), and the geometry step alone.
#include "canvas.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kSize = 1920;
    constexpr int kRuns = 50;
    QByteArray picture(kSize * kSize * 4, Qt::Uninitialized);
    auto *p = reinterpret_cast<quint32 *>(picture.data());
    for (int i = 0; i < kSize * kSize; ++i)
        p[i] = 0xff000000u | quint32(i * 2654435761u >> 8);
    QByteArray copy(picture.size(), Qt::Uninitialized);

    Canvas canvas;
    canvas.setup_codecSize(kSize, kSize);
    canvas.setup_scaler_dewrap(kSize, kSize);

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kRuns; ++i)
        std::memcpy(copy.data(), picture.constData(), size_t(picture.size()));
    const double copy_ms = clock.nsecsElapsed() / 1e6 / kRuns;

    clock.restart();
    FisheyeDewarp::Geometry g;
    for (int i = 0; i < kRuns; ++i)
        g = canvas.dewarp().geometry(float(i), 50, 45);
    const double geometry_us = clock.nsecsElapsed() / 1e3 / kRuns;

    clock.restart();
    for (int i = 0; i < kRuns; ++i)
        canvas.dewarp().remap(reinterpret_cast<const uint8_t *>(picture.constData()), kSize * 4, g, QSize(kSize, kSize));
    const double remap_ms = clock.nsecsElapsed() / 1e6 / kRuns;

    std::printf("dewarp %dx%d: remap %.2f ms, plain copy %.2f ms, ratio %.1f; geometry %.1f us\n", kSize, kSize,
                remap_ms, copy_ms, copy_ms > 0 ? remap_ms / copy_ms : 0.0, geometry_us);
    return 0;
}
