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

    // frames pictures of size at fps, a key picture every fps pictures.
    static QList<Picture> pictures(RecCodec codec, QSize size, int fps, int frames);
    // seconds blocks of one second of 8 kHz mono AAC, each its own TS piece.
    static QList<QByteArray> sound(int seconds);
};
