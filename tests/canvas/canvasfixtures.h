#pragma once

// A canvas fed by hand, as the local player feeds it, and the pictures it is fed.
#include "canvas.h"

#include <QCoreApplication>
#include <QImage>
#include <QVector>

#include <cstring>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/mem.h>
}

namespace fixtures {

constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kGreen = 0xff00ff00;
constexpr QRgb kBlue = 0xff0000ff;
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kBlack = 0xff000000;

// BGRA bytes (what the scaler hands over), rows of `stride` bytes:
// red top-left, green top-right, blue bottom-left, white bottom-right.
inline QByteArray quadrants(int width, int height, int stride)
{
    QByteArray bytes(stride * height, char(0x55));
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<quint32 *>(bytes.data() + y * stride);
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            row[x] = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
        }
    }
    return bytes;
}

inline QByteArray plain(int width, int height, QRgb colour)
{
    QByteArray bytes(width * height * 4, Qt::Uninitialized);
    auto *p = reinterpret_cast<quint32 *>(bytes.data());
    for (int i = 0; i < width * height; ++i)
        p[i] = colour;
    return bytes;
}

// A counted FFmpeg buffer over a copy of the bytes that counts its frees.
struct CountedBuffer
{
    static void release(void *opaque, uint8_t *data)
    {
        ++*static_cast<int *>(opaque);
        av_free(data);
    }
    static AVBufferRef *make(const QByteArray &bytes, int *frees)
    {
        auto *data = static_cast<uint8_t *>(av_malloc(bytes.size()));
        std::memcpy(data, bytes.constData(), bytes.size());
        return av_buffer_create(data, bytes.size(), &CountedBuffer::release, frees, 0);
    }
};

// A player-host canvas: no stream of its own, an idle display thread after its
// first paint, so that pictures handed to displayFrame are drawn.
inline void start_fed(Canvas *canvas, int width, int height)
{
    canvas->run_control()->set_stream_start(false);
    canvas->run_control()->set_player_display();
    canvas->resize(width, height);
    canvas->run_control()->set_stream_start(true);
    canvas->grab(); // the initial repaint makes the idle display thread
}

inline void feed(Canvas *canvas, const QByteArray &bytes, int width, int height, int stride,
                 const QString &time = QStringLiteral("2026-12-26 10:00:00.000"),
                 const QString &overlay = QString(), int id = 1)
{
    canvas->displayFrame(reinterpret_cast<uint8_t *>(const_cast<char *>(bytes.constData())), stride, width,
                         height, time, overlay, false, id, 25.0, true, nullptr);
}

} // namespace fixtures
