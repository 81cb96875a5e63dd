#pragma once

#include <QString>

// One video stream of a banner camera.
struct BandeauVideoStream
{
    QString video_stream_id;
    QString video_stream_codec;
    QString video_stream_codec_size;
    QString video_stream_extra; // not filled from the camera list
};
