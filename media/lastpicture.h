#pragma once

#include <QMutex>

struct AVFrame;

// A reference to the last decoded picture of a view, kept for full-resolution
// images: set by the reader or the display thread, read on the GUI thread.
class LastPicture
{
public:
    LastPicture();
    ~LastPicture();
    LastPicture(const LastPicture &) = delete;
    LastPicture &operator=(const LastPicture &) = delete;

    // -1 when dst is null or there is no picture with data; otherwise av_frame_ref's result.
    int ref_last_frame(AVFrame *dst);
    // Kept when src has data.
    void set_last_frame(const AVFrame *src);

private:
    QMutex m_mutex;
    AVFrame *m_picture;
};
