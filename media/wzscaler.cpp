/*
 * Converts pictures with libswscale into pooled buffers or the caller's memory, and rebuilds the
 * conversion when a source of another geometry arrives. setup_locked stores the requested box and
 * builds the context and the output frame. The scale methods pass through follow_source_locked,
 * which repeats that setup for a changed source, so one successful setup must come before a
 * conversion. The mutex guards context, output and pool, and the private helpers that touch them
 * expect it held. A returned frame stays the scaler's own and may be overwritten by the next
 * conversion, so a consumer that keeps the picture takes its own reference.
 */
#include "wzscaler.h"

#include "logger.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

WZScaler::WZScaler(QObject *parent) : QObject(parent) {}

WZScaler::~WZScaler()
{
    alive = false;
    // Waits for a conversion that holds the mutex, so that its context and buffers are not freed
    // under it.
    QMutexLocker lock(&mutex);
    release();
    ready.store(false);
}

void WZScaler::set_name(const QString &value)
{
    QMutexLocker lock(&mutex);
    name = value;
}

void WZScaler::set_video_quality(int value)
{
    if (!alive) {
        logText("[WARN] WZScaler :: set video quality called after destructor!");
        return;
    }
    QMutexLocker lock(&mutex);
    // Only stored here: the flags are read by sws_getContext, so a new value works from the next
    // rebuild on and leaves the present context as it is.
    flags = value;
}

// Maps a frame's matrix tag to libswscale's coefficient set. Tags without a case, the unspecified
// one among them, get the default set, which is BT.601.
int WZScaler::colorspace_to_sws(int colorspace)
{
    switch (colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_BT470BG: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: return SWS_CS_DEFAULT;
    }
}

// The YUVJ formats carry full range in the format itself; for other formats the range has to come
// from the frame's own tag.
bool WZScaler::is_full_range_format(int format)
{
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P
        || format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P;
}

int WZScaler::flags_for(int dw, int dh, int configured)
{
    // The product is taken in 64 bits because two large int sizes could overflow. 1280x720 gives
    // 921600, below 2073600, so area averaging; 1920x1080 is not below it and gets the configured
    // method, or spline when that is -1.
    if (dw > 0 && dh > 0 && qint64(dw) * dh < qint64(1920) * 1080)
        return SWS_AREA;
    return configured == -1 ? SWS_SPLINE : configured;
}

// A box side below 1 stands for the source's own side. With aspect kept, the tighter side sets the
// factor: 1920x1080 into 960x960 is wider than the box, so the factor is 960/1920 = 0.5 and the
// result 960x540. A factor above 1 keeps the source size, so this mode never enlarges. The source
// sides must be at least 1, as they are divisors.
void WZScaler::fit_size(int sw, int sh, int dw, int dh, bool aspect, int *ow, int *oh)
{
    int w = dw >= 1 ? dw : sw;
    int h = dh >= 1 ? dh : sh;
    if (aspect) {
        const double factor = double(sw) / sh > double(w) / h ? double(w) / sw : double(h) / sh;
        if (factor > 1.0) {
            w = sw;
            h = sh;
        } else {
            w = int(sw * factor);
            h = int(sh * factor);
        }
    }
    *ow = qMax(1, w);
    *oh = qMax(1, h);
}

// Called with the mutex held, also after a half-finished setup, since the FFmpeg calls accept null
// pointers. Zeroed sizes keep the next setup from taking the old geometry as still valid, and the
// -1 marks make set_colorspace configure the next context.
void WZScaler::release()
{
    sws_freeContext(context);
    context = nullptr;
    av_frame_free(&output);
    // Buffers still held by consumers keep the pool alive until they come back.
    av_buffer_pool_uninit(&pool);
    pool_size = 0;
    src_width = src_height = dst_width = dst_height = 0;
    applied_src_range = applied_dst_range = applied_colorspace = -1;
}

void WZScaler::setup_scaler(int sw, int sh, int dw, int dh, bool aspect, AVPixelFormat sf,
                            AVPixelFormat df)
{
    QMutexLocker lock(&mutex);
    setup_locked(sw, sh, dw, dh, aspect, sf, df);
}

void WZScaler::setup_locked(int sw, int sh, int dw, int dh, bool aspect, AVPixelFormat sf,
                            AVPixelFormat df)
{
    // The request is stored before the checks below, as follow_source_locked rebuilds from it. It
    // is the box and not the fitted size, so that a source of another shape is fitted anew.
    req_width = dw;
    req_height = dh;
    keep_aspect = aspect;
    if (sw < 1 || sh < 1) {
        logLine("[WARN] WZScaler [" + name + "] :: setup_scaler invalid src size");
        ready.store(false);
        return;
    }
    int ow = 0, oh = 0;
    fit_size(sw, sh, dw, dh, aspect, &ow, &oh);
    // The fitted size is compared, not the box: two boxes that lead to the same output keep the
    // context and the pool.
    if (context && output && sw == src_width && sh == src_height && ow == dst_width
        && oh == dst_height && sf == src_pix_fmt && df == dst_pix_fmt)
        return;

    // Must come before the new geometry is stored, because release() zeroes those fields.
    release();
    src_width = sw;
    src_height = sh;
    dst_width = ow;
    dst_height = oh;
    src_pix_fmt = sf;
    dst_pix_fmt = df;
    context = sws_getContext(sw, sh, sf, ow, oh, df, flags, nullptr, nullptr, nullptr);
    if (!context) {
        logLine("[ERROR] WZScaler [" + name + "] :: sws_getContext failed");
        release();
        ready.store(false);
        return;
    }
    // A starting value from the formats alone; each conversion sets range and matrix again from
    // its own source.
    set_colorspace(is_full_range_format(sf) ? 1 : 0, is_full_range_format(df) ? 1 : 0, SWS_CS_DEFAULT);

    output = av_frame_alloc();
    if (!output) {
        logLine("[ERROR] WZScaler [" + name + "] :: av_frame_alloc failed");
        release();
        ready.store(false);
        return;
    }
    // The first picture's buffer comes from the pool too: every buffer is
    // reused, and a view holding one picture needs only one more.
    if (!take_pooled_buffer_locked()) {
        logLine(QStringLiteral("[ERROR] WZScaler [%1] :: av_frame_get_buffer failed: %2")
                    .arg(name)
                    .arg(AVERROR(ENOMEM)));
        release();
        ready.store(false);
        return;
    }
    logLine(QStringLiteral("[DEBUG] WZScaler [%1] :: setup OK: dst=%2x%3 data0=%4 ls0=%5")
                .arg(name)
                .arg(output->width)
                .arg(output->height)
                .arg(quintptr(output->data[0]))
                .arg(output->linesize[0]));
    ready.store(true);
}

void WZScaler::set_colorspace(int src_range, int dst_range, int colorspace)
{
    if (!context)
        return;
    // Called for each picture, so unchanged values return here without configuring the context
    // again.
    if (src_range == applied_src_range && dst_range == applied_dst_range && colorspace == applied_colorspace)
        return;
    const int *table = sws_getCoefficients(colorspace);
    // One table serves both sides. Brightness 0 and contrast and saturation 1 << 16, which is 1.0
    // in 16.16 fixed point, leave the picture's levels alone.
    const int ret = sws_setColorspaceDetails(context, table, src_range, table, dst_range, 0, 1 << 16, 1 << 16);
    if (ret < 0) {
        logLine(QStringLiteral("[WARN] WZScaler [%1] :: sws_setColorspaceDetails failed: %2").arg(name).arg(ret));
        // The applied values stay as they were, so the next picture tries again.
        return;
    }
    applied_src_range = src_range;
    applied_dst_range = dst_range;
    applied_colorspace = colorspace;
    logLine(QStringLiteral("[DEBUG] WZScaler [%1] :: colorspace set: src=%2 dst=%3 cs=%4")
                .arg(name)
                .arg(src_range ? "full" : "limited")
                .arg(dst_range ? "full" : "limited")
                .arg(colorspace));
}

// Gives output a buffer that no consumer holds. A failure returns before output is touched, so it
// still describes its former picture.
bool WZScaler::take_pooled_buffer_locked()
{
    const auto format = static_cast<AVPixelFormat>(dst_pix_fmt);
    int line_sizes[4] = {};
    // The width is padded to 32 pixels and each line to 32 bytes. BGRA at 100x50 gets lines of 128
    // * 4 = 512 bytes, 25600 for the plane, and with the 64 extra bytes a pool of 25664-byte
    // buffers.
    if (av_image_fill_linesizes(line_sizes, format, FFALIGN(dst_width, 32)) < 0)
        return false;
    for (int &l : line_sizes)
        l = FFALIGN(l, 32);
    uint8_t *planes[4] = {};
    ptrdiff_t strides[4];
    for (int i = 0; i < 4; ++i)
        strides[i] = line_sizes[i];
    size_t plane_sizes[4] = {};
    if (av_image_fill_plane_sizes(plane_sizes, format, dst_height, strides) < 0)
        return false;
    size_t total = 0;
    for (size_t p : plane_sizes)
        total += p;
    const int size = int(total) + 64;
    if (!pool || pool_size != size) {
        av_buffer_pool_uninit(&pool);
        pool = av_buffer_pool_init(size_t(size), nullptr);
        pool_size = pool ? size : 0;
    }
    AVBufferRef *buffer = pool ? av_buffer_pool_get(pool) : nullptr;
    if (!buffer)
        return false;
    // Drops only this frame's reference, so a consumer's picture lives on. The unref also resets
    // the frame's fields, which is why format, size and pointers are filled in again after it.
    av_frame_unref(output);
    output->format = dst_pix_fmt;
    output->width = dst_width;
    output->height = dst_height;
    output->buf[0] = buffer;
    av_image_fill_pointers(planes, format, dst_height, buffer->data, line_sizes);
    for (int i = 0; i < 4; ++i) {
        output->data[i] = planes[i];
        output->linesize[i] = line_sizes[i];
    }
    return true;
}

AVFrame *WZScaler::convert_locked(const uint8_t *const planes[], const int line_sizes[], int height,
                                  int src_range, int colorspace)
{
    // Buffers still held by a consumer stay theirs; the output takes another from a
    // small pool of this geometry, reused once consumers let go (no fresh pages per
    // picture). Unlike av_frame_make_writable this copies no pixels.
    if (!av_frame_is_writable(output)) {
        if (!take_pooled_buffer_locked()) {
            logLine(QStringLiteral("[WARN] WZScaler [%1] :: av_frame_make_writable failed").arg(name));
            return nullptr;
        }
    }
    set_colorspace(src_range, is_full_range_format(dst_pix_fmt) ? 1 : 0, colorspace);
    // sws_scale returns the number of lines written, so zero means that no picture came out.
    if (sws_scale(context, planes, line_sizes, 0, height, output->data, output->linesize) <= 0)
        return nullptr;
    return output;
}

// Sets the converter up again for a source of another geometry; false when it
// cannot convert such a source. The mutex is held on entry and on return.
bool WZScaler::follow_source_locked(QMutexLocker<QMutex> &lock, int sw, int sh, AVPixelFormat sf)
{
    // The output format and the requested box come from an earlier setup; without one there is
    // nothing to rebuild from.
    if (!alive || !context || !output)
        return false;
    if (sw != src_width || sh != src_height || sf != src_pix_fmt) {
        // The request is read under the mutex, before it is released for the rebuild.
        const int w = req_width, h = req_height;
        const bool aspect = keep_aspect;
        const auto dst = static_cast<AVPixelFormat>(dst_pix_fmt);
        // setup_scaler locks this same non-recursive mutex, so calling it with the lock held would
        // deadlock.
        lock.unlock();
        setup_scaler(sw, sh, w, h, aspect, sf, dst);
        lock.relock();
        if (!context || !output)
            return false;
        // Another thread may have set the scaler up for another geometry meanwhile.
        if (sw != src_width || sh != src_height || sf != src_pix_fmt)
            return false;
    }
    return true;
}

bool WZScaler::follow_source_locked(QMutexLocker<QMutex> &lock, const AVFrame *source)
{
    return source && source->data[0]
        && follow_source_locked(lock, source->width, source->height, static_cast<AVPixelFormat>(source->format));
}

// An explicit range tag on the frame wins over its format: YUV420P tagged JPEG is full range. Only
// an untagged frame is judged by its format.
int WZScaler::source_range(const AVFrame *source)
{
    if (source->color_range == AVCOL_RANGE_JPEG)
        return 1;
    if (source->color_range == AVCOL_RANGE_MPEG)
        return 0;
    return is_full_range_format(source->format) ? 1 : 0;
}

AVFrame *WZScaler::scale(const AVFrame *source)
{
    QMutexLocker lock(&mutex);
    if (!follow_source_locked(lock, source))
        return nullptr;
    return convert_locked(source->data, source->linesize, source->height, source_range(source),
                          colorspace_to_sws(source->colorspace));
}

// The memory must hold the output height times destination_linesize bytes. The output frame is
// left alone, so a picture handed out by scale() keeps its pixels.
bool WZScaler::scale_into(const AVFrame *source, uint8_t *destination, int destination_linesize)
{
    if (!destination || destination_linesize <= 0)
        return false;
    QMutexLocker lock(&mutex);
    if (!follow_source_locked(lock, source) || av_pix_fmt_count_planes(AVPixelFormat(dst_pix_fmt)) != 1)
        return false;
    set_colorspace(source_range(source), is_full_range_format(dst_pix_fmt) ? 1 : 0,
                   colorspace_to_sws(source->colorspace));
    uint8_t *const planes[4] = {destination, nullptr, nullptr, nullptr};
    const int line_sizes[4] = {destination_linesize, 0, 0, 0};
    return sws_scale(context, source->data, source->linesize, 0, source->height, planes, line_sizes) > 0;
}

AVFrame *WZScaler::scale_planes(const uint8_t *const planes[], const int line_sizes[], int sw, int sh,
                                AVPixelFormat sf)
{
    QMutexLocker lock(&mutex);
    if (!planes || !follow_source_locked(lock, sw, sh, sf))
        return nullptr;
    // Bare planes carry no colour tags, so the range follows from the format and the matrix is the
    // default.
    return convert_locked(planes, line_sizes, sh, is_full_range_format(sf) ? 1 : 0, SWS_CS_DEFAULT);
}

AVFrame *WZScaler::scale_planes(const uint8_t *const planes[], const int line_sizes[], int sw, int sh)
{
    AVPixelFormat format;
    {
        // The lock covers only this read and ends with the block, because the overload called
        // below takes the mutex itself.
        QMutexLocker lock(&mutex);
        format = static_cast<AVPixelFormat>(src_pix_fmt);
    }
    return scale_planes(planes, line_sizes, sw, sh, format);
}

int WZScaler::get_src_width() { QMutexLocker l(&mutex); return src_width; }
int WZScaler::get_src_height() { QMutexLocker l(&mutex); return src_height; }
int WZScaler::get_dst_width() { QMutexLocker l(&mutex); return dst_width; }
int WZScaler::get_dst_height() { QMutexLocker l(&mutex); return dst_height; }
int WZScaler::get_src_pix_fmt() { QMutexLocker l(&mutex); return src_pix_fmt; }
int WZScaler::get_dst_pix_fmt() { QMutexLocker l(&mutex); return dst_pix_fmt; }
AVFrame *WZScaler::get_output_frame() { QMutexLocker l(&mutex); return output; }
