#pragma once

#include <QString>

// One video profile of a banner camera.
struct BandeauVideoProfile
{
    QString video_profile_id;
    QString video_stream_id;
    QString video_stream_fps;
};
