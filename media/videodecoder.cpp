/*
 * Decodes compressed video packets with libavcodec and, on request, converts the pictures to the
 * output size through a WZScaler. open sets up the context; decode_frame then takes one packet at
 * a time, and flush_frame empties the decoder at the end of a stream. Both hand their picture to
 * deliver, which returns it as decoded or passes it to scale_picture. A picture returned unscaled
 * can be converted afterwards with convert, as long as convertible is still set. The size request
 * is shared state: set_output_size only marks it changed, and the next conversion applies it.
 */
#include "videodecoder.h"

#include "ffmpeg_compat.h"
#include "logger.h"
#include "wzscaler.h"

#include <QString>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
}

VideoDecoder::VideoDecoder() : scaler(new WZScaler) {}

VideoDecoder::~VideoDecoder()
{
    closing = true;
    if (codec_context) {
        int drained = 0;
        AVFrame *tmp = nullptr;
        // A null packet starts the draining. If flush_frame has sent it already it is not sent
        // twice, and the remaining pictures are read all the same.
        const int sent = draining ? 0 : avcodec_send_packet(codec_context, nullptr);
        if (sent >= 0 && (tmp = av_frame_alloc())) {
            while (avcodec_receive_frame(codec_context, tmp) >= 0) {
                av_frame_unref(tmp);
                ++drained;
            }
            av_frame_free(&tmp);
        }
        avcodec_flush_buffers(codec_context);
        if (drained > 0)
            logLine(QString::fromStdString("[INFO] Video Decoder [" + name + "] :: destruction :: drained "
                                           + std::to_string(drained) + " pending frames before free_context"));
        avcodec_free_context(&codec_context);
    }
    av_frame_free(&frame);
    delete scaler;
    scaler = nullptr;
}

// The remembered parameter sets go with the context: a new decoder has not seen them and must be
// given them again. Calling this with nothing open is harmless, as both FFmpeg calls accept a null
// pointer behind the address.
void VideoDecoder::free_context()
{
    av_frame_free(&frame);
    avcodec_free_context(&codec_context);
    draining = false;
    parameter_sets.clear();
}

// The bytes of the H.264 sequence and picture parameter sets an Annex B packet
// starts with (after the line feed of a stream part, or any up to four bytes
// before the first start code), start codes included; 0 when it starts with a
// picture or holds nothing else; -1 when it starts with another unit (a
// delimiter, a message), after which parameter sets may still come.
static int leading_parameter_sets(const uint8_t *data, int size)
{
    // The length of the start code at i, 3 or 4 bytes, or 0 when there is none.
    auto start_code_at = [data, size](int i) {
        if (i + 3 <= size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return 3;
        if (i + 4 <= size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 1)
            return 4;
        return 0;
    };
    int pos = 0;
    while (pos < 4 && pos < size && data[pos] != 0)
        ++pos;
    bool found = false;
    for (;;) {
        const int code = start_code_at(pos);
        // No start code here, or no byte after it to read the unit type from.
        if (code == 0 || pos + code >= size)
            return 0;
        // The low five bits hold the H.264 unit type: 7 is a sequence set, 8 a picture set, 1 to 5
        // are picture data.
        const int type = data[pos + code] & 0x1f;
        // Take a line feed, then 00 00 00 01 67 AA, 00 00 00 01 68 BB and 00 00 00 01 65. The
        // types are 7, 8 and 5, the loop stops at the third unit, and the result is 1 + 6 + 6 =
        // 13.
        if (type != 7 && type != 8)
            return found ? pos : type >= 1 && type <= 5 ? 0 : -1;
        found = true;
        // The unit ends where the next start code (00 00 01, after any zero byte) begins.
        int next = pos + code + 1;
        while (next + 3 <= size && !(data[next] == 0 && data[next + 1] == 0 && data[next + 2] == 1))
            ++next;
        // The set runs to the end of the packet and no picture follows: with 0 the caller passes
        // the packet on whole.
        if (next + 3 > size)
            return 0;
        // The search stops at 00 00 01; a zero byte before it is counted to the next start code,
        // which then has four bytes.
        if (data[next - 1] == 0)
            --next;
        pos = next;
    }
}

// Names match exactly, in lower case; any other gives AV_CODEC_ID_NONE, which makes open fail.
static AVCodecID codec_id_for(const std::string &name)
{
    if (name == "libx264" || name == "h264" || name == "h.264")
        return AV_CODEC_ID_H264;
    if (name == "hevc" || name == "h265" || name == "h.265")
        return AV_CODEC_ID_HEVC;
    if (name == "mpeg4")
        return AV_CODEC_ID_MPEG4;
    if (name == "jpeg" || name == "mjpeg")
        return AV_CODEC_ID_MJPEG;
    return AV_CODEC_ID_NONE;
}

// Replaces an earlier context. When a step after free_context fails, codec_context is left null,
// and decode_frame and flush_frame then return null.
bool VideoDecoder::open(const std::string &name_of_codec)
{
    codec_name = name_of_codec;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "discardcorrupt", "1", 0);
    if (closing) {
        av_dict_free(&options);
        return false;
    }
    free_context();

    const AVCodecID id = codec_id_for(codec_name);
    const AVCodec *codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
    if (!codec) {
        logText("[ERROR] Video Decoder :: Codec decode NULL");
        av_dict_free(&options);
        return false;
    }
    codec_context = avcodec_alloc_context3(codec);
    if (!codec_context) {
        logText("[ERROR] Video Decoder :: avcodec_alloc_context3 failed");
        av_dict_free(&options);
        return false;
    }
    // Lets decode_frame look for repeated parameter sets, whose unit types are read the H.264 way.
    h264 = id == AV_CODEC_ID_H264;
    codec_context->codec_type = AVMEDIA_TYPE_VIDEO;
    codec_context->time_base = AVRational{1, 25};
    // Frame threading delays output by a picture for each further thread; with one thread it adds
    // no delay.
    codec_context->thread_count = 1;
    codec_context->thread_type = FF_THREAD_FRAME;
    const int ret = avcodec_open2(codec_context, codec, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (ret < 0) {
        logLine(QString::fromStdString("[ERROR] Video Decoder :: Could not open " + name));
        avcodec_free_context(&codec_context);
        return false;
    }
    frame = av_frame_alloc();
    if (!frame) {
        logText("[ERROR] Video Decoder :: av_frame_alloc failed");
        avcodec_free_context(&codec_context);
        return false;
    }
    first_frame_done = 0;
    convertible = false;
    // The first conversion after an open sets the scaler up again.
    scaled_width = scaled_height = -1;
    return true;
}

// Sends one packet and returns at most one picture; null can also mean that the decoder needs more
// input, which skipped and last_decode_ok help to tell apart. An unscaled result is the decoder's
// own frame: it must not be freed by the caller, and the next decode overwrites it.
AVFrame *VideoDecoder::decode_frame(const uint8_t *data, int size, bool scale, bool converted_later,
                                   const AVBufferRef *owner)
{
    if (!codec_context) {
        logText("[ERROR] Video Decoder :: decode frame :: codec context is NULL");
        return nullptr;
    }
    AVPacket *packet = av_packet_alloc();
    if (!packet) {
        logText("[ERROR] Video Decoder :: decode frame :: av_packet_alloc failed");
        return nullptr;
    }
    if (!data) {
        logText("[ERROR] Video Decoder :: decode frame :: buffer image is NULL");
        av_packet_free(&packet);
        return nullptr;
    }
    // Once draining has begun the decoder takes no packets until flush_frame has run to its end.
    if (closing || draining) {
        av_packet_free(&packet);
        return nullptr;
    }
    // Parameter sets the decoder holds already, repeated before every key
    // picture, are not given to it again: it would parse each into a new
    // table of its own and let the old one go.
    int repeated = 0;
    if (h264) {
        const int length = leading_parameter_sets(data, size);
        // Length and bytes must both match. Different sets are remembered and stay in the packet,
        // so the decoder gets them.
        if (length > 0 && size_t(length) == parameter_sets.size()
            && std::memcmp(parameter_sets.data(), data, size_t(length)) == 0)
            repeated = length;
        else if (length > 0)
            parameter_sets.assign(reinterpret_cast<const char *>(data), size_t(length));
        else if (length < 0)
            parameter_sets.clear(); // the decoder may be given other sets further on
    }
    // With 13 repeated bytes the packet begins at the picture's start code and is 13 bytes
    // shorter.
    packet->data = const_cast<uint8_t *>(data) + repeated;
    packet->size = size - repeated;
    // With an owner the packet holds a reference to the buffer, so libavcodec can keep it; without
    // one, libavcodec copies the bytes.
    if (owner && !(packet->buf = av_buffer_ref(owner))) {
        // The sets may have been remembered just above, yet this packet never reaches the decoder.
        parameter_sets.clear();
        av_packet_free(&packet);
        return nullptr;
    }

    bool received = false;
    skipped = false;
    convertible = false;
    int ret = avcodec_send_packet(codec_context, packet);
    if (ret == AVERROR(EAGAIN)) {
        // The decoder wants its output read first: take one picture, then the packet.
        received = avcodec_receive_frame(codec_context, frame) >= 0;
        ret = avcodec_send_packet(codec_context, packet);
        if (ret < 0)
            logText("[WARN] Video Decoder :: decode frame :: packet refused after reading the pending picture");
    }
    // Drops the packet and its buffer reference; bytes given without an owner remain the caller's.
    av_packet_free(&packet);
    if (ret < 0)
        parameter_sets.clear();  // given again with the next key picture
    // A picture read before the second send is still delivered, even if that send failed.
    if (ret < 0 && !received) {
        last_decode_ok = 0;
        return nullptr;
    }
    if (!received) {
        ret = avcodec_receive_frame(codec_context, frame);
        received = ret >= 0;
        // Only "needs more input" while skipping is on counts as a skipped frame; a decoding error
        // does not.
        skipped = !received && ret == AVERROR(EAGAIN) && skip_nonref;
    }
    last_decode_ok = received ? 1 : 0;
    if (closing || !received)
        return nullptr;
    return deliver(scale, converted_later);
}

// Meant to be called until it returns null. The first call sends the null packet that starts the
// draining, and each call hands out one picture. Once none is left the decoder is reset, and
// decode_frame accepts packets again.
AVFrame *VideoDecoder::flush_frame(bool scale)
{
    convertible = false;
    if (!codec_context || closing)
        return nullptr;
    if (!draining) {
        if (avcodec_send_packet(codec_context, nullptr) < 0)
            return nullptr;
        draining = true;
    }
    // Pictures that deliver turns away, such as those without a size, are passed over rather than
    // ending the drain.
    while (avcodec_receive_frame(codec_context, frame) >= 0) {
        if (AVFrame *out = deliver(scale, false))
            return out;
    }
    // Everything is out: make the decoder ready for a new stream.
    avcodec_flush_buffers(codec_context);
    // The next stream's sets must reach the decoder even if they equal the old ones.
    parameter_sets.clear();
    draining = false;
    return nullptr;
}

AVFrame *VideoDecoder::deliver(bool scale, bool converted_later)
{
    // Pictures held back across a size change come out after the context took the
    // new size: they keep their own size rather than being dropped.
    const int picture_width = frame->width;
    const int picture_height = frame->height;
    if (picture_width < 1 || picture_height < 1)
        return nullptr;
    if (compat_frame_is_corrupt(frame))
        logText("[WARN] Video Decoder :: decode frame :: FRAME IS CORRUPTED");
    last_keyframe = compat_frame_is_key(frame);
    width = picture_width;
    height = picture_height;

    if (!scale) {
        // first_frame_done is left alone here, so the first picture is logged when it is
        // converted.
        if (converted_later) {
            convertible = true;
            return frame;
        }
        if (!first_frame_done)
            logText("[INFO] Video Decoder :: decode frame :: decode success :: return first frame");
        first_frame_done = 1;
        convertible = true;
        return frame;
    }
    return scale_picture(frame);
}

// Converts the picture last returned unscaled, once: scale_picture clears convertible, so a second
// call gives null until another picture arrives.
AVFrame *VideoDecoder::convert()
{
    if (!convertible || closing)
        return nullptr;
    return scale_picture(frame);
}

// Takes a picture from the caller and does not need convertible, but clears it too, so a following
// convert without an argument returns null.
AVFrame *VideoDecoder::convert(const AVFrame *picture)
{
    if (!picture || !picture->data[0] || picture->width < 1 || picture->height < 1 || closing)
        return nullptr;
    return scale_picture(picture);
}

AVFrame *VideoDecoder::scale_picture(const AVFrame *picture)
{
    convertible = false;
    const int picture_width = picture->width;
    const int picture_height = picture->height;
    if (!scaler) {
        logText("[WARN] Video Decoder :: decode frame :: scaler is NULL");
        return nullptr;
    }
    // The scaler is set up only when it is not ready, the request has changed or the picture size
    // differs from the last one. open sets the remembered size to -1, which no picture has, to
    // force this.
    if (!scaler->is_ready() || rebuild_scaler || picture_width != scaled_width || picture_height != scaled_height) {
        setup_scaler(picture_width, picture_height, static_cast<AVPixelFormat>(picture->format));
        scaled_width = picture_width;
        scaled_height = picture_height;
    }
    AVFrame *out = scaler->scale(picture);
    if (!out) {
        logText("[WARN] Video Decoder :: decode frame :: failed to scale frame");
        return nullptr;
    }
    if (!first_frame_done)
        logText("[INFO] Video Decoder :: decode frame :: decode success :: return first frame after scale");
    first_frame_done = 1;
    return out;
}

void VideoDecoder::setup_scaler(int src_width, int src_height, AVPixelFormat src_format)
{
    if (src_width < 1 || src_height < 1)
        return;
    int ow, oh;
    bool aspect;
    output_request(src_width, src_height, &ow, &oh, &aspect);
    log_setup(src_width, src_height, ow, oh, aspect);
    if (scaler) {
        // Cleared only here, where the new request really reaches the scaler.
        rebuild_scaler = false;
        scaler->set_name(QString::fromStdString(name));
        scaler->set_video_quality(scale_flags);
        scaler->setup_scaler(src_width, src_height, ow, oh, aspect, src_format, AV_PIX_FMT_BGRA);
    }
}

void VideoDecoder::log_setup(int src_width, int src_height, int ow, int oh, bool aspect)
{
    logLine(QStringLiteral("[INFO]  Video Decoder :: setup_scaler :: %1x%2 -> %3x%4%5")
                .arg(src_width)
                .arg(src_height)
                .arg(ow)
                .arg(oh)
                .arg(aspect ? " (aspect)" : ""));
}

// Gives up this class's own conversion of the current picture; convert returns null afterwards.
// The size is logged once per change, not for each picture.
void VideoDecoder::defer_conversion()
{
    convertible = false;
    if (!frame || frame->width < 1 || frame->height < 1)
        return;
    // Logged as the set-up of a conversion is: the view converts at this size.
    if (deferred_request_changed || frame->width != deferred_width || frame->height != deferred_height) {
        int ow, oh;
        bool aspect;
        output_request(frame->width, frame->height, &ow, &oh, &aspect);
        log_setup(frame->width, frame->height, ow, oh, aspect);
        // Remembered apart from scaled_width and scaled_height, so that logging does not affect
        // when the scaler is set up.
        deferred_width = frame->width;
        deferred_height = frame->height;
        deferred_request_changed = false;
    }
}

// A request below 1 in one direction means the source's size there. For a 1920x1080 source, 0x0
// gives 1920x1080, 0x540 gives 1920x540 and 640x0 gives 640x1080. The aspect flag counts only when
// both sizes are given.
void VideoDecoder::output_request(int src_width, int src_height, int *ow, int *oh, bool *aspect) const
{
    if (out_width < 1) {
        *ow = src_width;
        *oh = out_height > 0 ? out_height : src_height;
        *aspect = false;
    } else if (out_height > 0) {
        *ow = out_width;
        *oh = out_height;
        *aspect = keep_aspect;
    } else {
        *ow = out_width;
        *oh = src_height;
        *aspect = false;
    }
}

// Tells whether the current request, after fitting, leaves the picture's size as it is; false
// before the first picture.
bool VideoDecoder::converts_at_own_size() const
{
    if (!frame || frame->width < 1 || frame->height < 1)
        return false;
    int ow, oh, fw, fh;
    bool aspect;
    output_request(frame->width, frame->height, &ow, &oh, &aspect);
    WZScaler::fit_size(frame->width, frame->height, ow, oh, aspect, &fw, &fh);
    return fw == frame->width && fh == frame->height;
}

// Zero is accepted and means the source's size; a negative value leaves the whole request
// unchanged.
void VideoDecoder::set_output_size(int w, int h, bool aspect)
{
    if (w < 0 || h < 0)
        return;
    if (w != out_width || h != out_height || aspect != keep_aspect) {
        out_width = w;
        out_height = h;
        keep_aspect = aspect;
        // Two flags, because setup_scaler and defer_conversion each react to the change and clear
        // their own.
        rebuild_scaler = true;
        deferred_request_changed = true;
    }
}

void VideoDecoder::set_skip_nonref(bool on)
{
    // Kept besides the context's setting, because decode_frame reads it when no picture came out.
    skip_nonref = on;
    if (codec_context)
        codec_context->skip_frame = on ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

// -1 keeps the present flags. New ones reach the scaler at its next set-up.
void VideoDecoder::set_scale_flags(int flags)
{
    if (flags != -1)
        scale_flags = flags;
}

// Without a context the result is -1, the value of AV_PIX_FMT_NONE.
int VideoDecoder::get_pix_fmt() const
{
    return codec_context ? codec_context->pix_fmt : -1;
}
