#pragma once

#include "recplan.h"

#include <QByteArray>
#include <QList>

// Encodes a moving test pattern into separate blocks with FFmpeg: one picture
// per block (H.264 Annex B, MPEG-4 part 2 or JPEG), or one MPEG-TS piece of
// AAC sound per block. Results are kept, so equal requests encode once.
class RecEncoder
{
public:
    struct Picture
    {
        QByteArray bytes;
        bool key = false;
    };

    // frames pictures of size at fps, a key picture every gop pictures (0: fps).
    static QList<Picture> pictures(RecCodec codec, QSize size, int fps, int frames, int gop = 0);
    // seconds blocks of one second of 8 kHz mono AAC, each its own TS piece.
    static QList<QByteArray> sound(int seconds);
    // seconds blocks of 48 kHz mono AAC with a 100 ms beep of 1 kHz at the
    // start of each second, made by the ffmpeg program; empty when it fails.
    static QList<QByteArray> beeps(int seconds);
    // When a beep begins within each second, and how long it lasts.
    static constexpr int BeepMs = 100;
    static constexpr int BeepHz = 1000;
};
