/*
 * Holds one counted reference to a decoded picture and replaces it under a mutex, so a reference
 * handed out stays valid after the next replacement.
 */
#include "lastpicture.h"

#include <QMutexLocker>

extern "C" {
#include <libavutil/frame.h>
}

LastPicture::LastPicture() : m_picture(av_frame_alloc()) {}

LastPicture::~LastPicture()
{
    av_frame_free(&m_picture);
}

int LastPicture::ref_last_frame(AVFrame *dst)
{
    if (!dst)
        return -1;
    QMutexLocker lock(&m_mutex);
    if (!m_picture || !m_picture->data[0])
        return -1;
    return av_frame_ref(dst, m_picture);
}

void LastPicture::set_last_frame(const AVFrame *src)
{
    if (!src || !src->data[0] || !m_picture)
        return;
    QMutexLocker lock(&m_mutex);
    // av_frame_ref needs an empty destination, so the previous picture is released first.
    av_frame_unref(m_picture);
    av_frame_ref(m_picture, src);
}
