/*
 * Fills and releases the two kinds of content a frame can carry: a reference to a decoded picture,
 * or the bytes of an undecoded packet. Setting one kind drops the other, and the size fields are
 * worked out when a picture is set. Descriptive fields such as the frame id, tags and time belong
 * to the caller and survive both reset() and a change of content. Buffers are counted by FFmpeg,
 * so dropping them here frees the memory only when no one else holds a reference.
 */
#include "frame.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/defs.h>
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

static constexpr size_t kMaxTimeText = 128;

// Atomic, because frames may be created and destroyed on different threads.
static std::atomic<int> g_live_frames{0};

int Frame::live_count()
{
    return g_live_frames.load();
}

Frame::Frame()
{
    g_live_frames.fetch_add(1);
}

Frame::~Frame()
{
    g_live_frames.fetch_sub(1);
    std::free(time_text);
    time_text = nullptr;
    free_raw();
    av_frame_free(&avframe);
}

void Frame::free_raw()
{
    // Also sets raw_buffer to null and accepts null. raw_data points into that buffer, so the two
    // must be cleared together.
    av_buffer_unref(&raw_buffer);
    raw_data = nullptr;
    raw_size = 0;
}

void Frame::reset()
{
    // Only the reference is dropped; the AVFrame structure stays for the next picture. The raw
    // packet isn't touched: callers use free_raw() for that.
    if (avframe)
        av_frame_unref(avframe);
    pix_fmt = -1;
    width = -1;
    height = -1;
    pixel_bytes = 0;
    real_bytes = 0;
    alloc_bytes = 0;
    linesize_y = 0;
    linesize_u = 0;
    linesize_v = 0;
}

// Bytes covered by the planes as they lie in memory.
static quint64 planes_bytes(const AVFrame *f)
{
    if (f->width < 1 || f->height < 1 || f->format < 0)
        return 0;
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    if (!desc)
        return 0;
    // Components can share a plane, as U and V do in NV12, so planes are marked first and then
    // counted once each.
    bool used[8] = {};
    for (int c = 0; c < desc->nb_components; ++c)
        used[desc->comp[c].plane & 7] = true;
    quint64 total = 0;
    const int shift = desc->log2_chroma_h;
    for (int p = 0; p < 8; ++p) {
        if (!used[p] || !f->data[p] || f->linesize[p] == 0)
            continue;
        // Chroma height is rounded up: with a shift of 1, 1081 lines give 541.
        const quint64 h = p == 0 ? quint64(f->height)
                                 : quint64((f->height + (1 << shift) - 1) >> shift);
        // A picture stored bottom-up has a negative line size. For 1920x1080 YUV420P with line
        // sizes 1920, 960 and 960, the sum is 2073600 + 2 * 518400 = 3110400.
        total += quint64(std::abs(f->linesize[p])) * h;
    }
    return total;
}

void Frame::set_avframe(const AVFrame *picture)
{
    // Null leaves the frame as it was, including any packet it holds.
    if (!picture)
        return;
    free_raw();
    if (!avframe) {
        avframe = av_frame_alloc();
        if (!avframe)
            return;
    }
    // av_frame_ref() needs an empty destination, or the old reference would leak. The picture
    // passed in must not be this frame's own avframe, which this call empties.
    av_frame_unref(avframe);
    if (av_frame_ref(avframe, picture) < 0) {
        reset();
        return;
    }
    pix_fmt = avframe->format;
    width = avframe->width;
    height = avframe->height;
    linesize_y = avframe->linesize[0];
    linesize_u = avframe->linesize[1];
    linesize_v = avframe->linesize[2];

    // Size with lines packed without padding (alignment 1), so it can be smaller than real_bytes;
    // a format FFmpeg can't size counts as 0.
    const int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(pix_fmt), width, height, 1);
    pixel_bytes = size < 0 ? 0 : size;
    real_bytes = planes_bytes(avframe);
    alloc_bytes = 0;
    // Sums the whole buffers behind the picture, including padding. Those that don't fit in the
    // fixed array are in extended_buf.
    for (AVBufferRef *buf : avframe->buf)
        if (buf)
            alloc_bytes += buf->size;
    for (int i = 0; i < avframe->nb_extended_buf; ++i)
        if (avframe->extended_buf[i])
            alloc_bytes += avframe->extended_buf[i]->size;
}

void Frame::set_raw_data(const void *data, int size)
{
    reset();
    // The old buffer goes before the copy, so data must not point into this frame's own packet.
    free_raw();
    if (!data || size <= 0)
        return;
    // Keeps the padded size within the range of an int.
    if (size > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return;
    raw_buffer = av_buffer_alloc(size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE);
    if (!raw_buffer)
        return;
    raw_data = raw_buffer->data;
    std::memcpy(raw_data, data, size_t(size));
    // av_buffer_alloc() leaves the memory uninitialised, and decoders may read past the packet's
    // end, so the tail must be zeroed.
    std::memset(raw_data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    raw_size = size;
}

void Frame::adopt_raw_data(AVBufferRef *buffer, int size)
{
    reset();
    free_raw();
    // Ownership passes even when the buffer is refused: it is released here, so the caller must
    // not use its reference after the call. A buffer without room for the padding is refused.
    if (!buffer || size <= 0 || buffer->size < size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE) {
        av_buffer_unref(&buffer);
        return;
    }
    raw_buffer = buffer;
    raw_data = buffer->data;
    raw_size = size;
}

void Frame::set_time_text(const char *text)
{
    std::free(time_text);
    time_text = nullptr;
    if (!text)
        return;
    // Longer texts are cut to 128 bytes, and the terminator is added after them.
    const size_t length = strnlen(text, kMaxTimeText);
    time_text = static_cast<char *>(std::malloc(length + 1));
    if (!time_text)
        return;
    std::memcpy(time_text, text, length);
    time_text[length] = '\0';
}

QString Frame::toString() const
{
    if (!avframe)
        return QStringLiteral("[Frame] <null avframe>");
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(avframe->format));
    const QString fmt = desc ? QString::fromLatin1(desc->name) : QStringLiteral("unknown");
    return QStringLiteral("[Frame] %1x%2 fmt=%3 | ls[Y:%4 U:%5 V:%6] | bytes[pixel=%7 real=%8 alloc=%9]")
        .arg(avframe->width)
        .arg(avframe->height)
        .arg(fmt)
        .arg(linesize_y)
        .arg(linesize_u)
        .arg(linesize_v)
        .arg(pixel_bytes)
        .arg(real_bytes)
        .arg(alloc_bytes);
}
