#pragma once

#include "recplan.h"

#include <QString>

// The recordings root the local player's tests and benchmarks play:
// korvane_0a1b-2c3d-4e5f-6789/2025-06-19/ with two cameras of three one-minute
// recordings each at 25 fps, H.264 with a key picture every 10 pictures,
// except camera 2's third minute (MPEG-4) and camera 1's second minute (streams
// 1 and 2 interleaved). Each recording has its sound in one-second AAC
// transport streams with a beep at every second, an alarm picture with its
// thumbnail half a minute in, a tag at its start, previews and camera files;
// the day has its index.wznfo and its day index (written by the recording
// store itself), which lists the alarm pictures and their thumbnails.
class PlayerFixture
{
public:
    static constexpr int Fps = 25;
    static constexpr int Gop = 10;
    static constexpr int Minutes = 3;

    static QString root_name() { return QStringLiteral("korvane_0a1b-2c3d-4e5f-6789"); }
    static RecDayPlan plan();
    // Writes the root inside parent; the day as written. An empty folder when
    // the ffmpeg program could not make the sound.
    static RecDay write(const QString &parent, QString *root = nullptr);
};
