#pragma once

// The few places where the FFmpeg API differs between 5.1 (libavcodec 59) and
// 6.1 and later (libavcodec 60+). Everything else is common to both.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/version.h>
}

// Key-frame and corrupt flags of a decoded picture.
inline bool compat_frame_is_key(const AVFrame *frame)
{
#if defined(AV_FRAME_FLAG_KEY)
    return (frame->flags & AV_FRAME_FLAG_KEY) != 0;
#else
    return frame->key_frame != 0;
#endif
}

inline bool compat_frame_is_corrupt(const AVFrame *frame)
{
    return (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
}

// Channel count of audio codec parameters (ch_layout from libavutil 57.28 on).
inline int compat_channel_count(const AVCodecParameters *par)
{
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 28, 100)
    return par->ch_layout.nb_channels;
#else
    return par->channels;
#endif
}
