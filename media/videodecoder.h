#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct AVBufferRef;
struct AVCodecContext;
struct AVPacket;
class WZScaler;

// Decodes the servers' video codecs one packet at a time; optionally converts
// each picture to BGRA through its own scaler. Used by one thread at a time.
class VideoDecoder
{
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;

    bool open(const std::string &codec_name);
    // With `converted_later`, an unconverted picture is handed out for a
    // conversion that follows (convert(picture)), and logged as one converted.
    // A packet in `owner`, a counted buffer holding it with the decoder's
    // padding, is taken without a copy.
    AVFrame *decode_frame(const uint8_t *data, int size, bool scale, bool converted_later = false,
                          const AVBufferRef *owner = nullptr);
    // Converts the picture the last decode_frame returned unconverted; null when
    // there is none (or it was converted already).
    AVFrame *convert();
    // Converts a picture this decoder handed out earlier (a reference kept to
    // it), as the last one would be.
    AVFrame *convert(const AVFrame *picture);
    // After the last packet: hands out the pictures the decoder still holds, one
    // per call, then null; the decoder then accepts packets again.
    AVFrame *flush_frame(bool scale);

    void setup_scaler(int src_width, int src_height, AVPixelFormat src_format);
    void set_output_size(int width, int height, bool keep_aspect);
    void set_scale_flags(int flags);
    int get_scale_flags() const { return scale_flags; }
    // The last picture, converted, would keep its size (a conversion of pixels only).
    bool converts_at_own_size() const;
    // The last picture goes out unconverted, to be converted at its own size by
    // its receiver (convert() then returns null).
    void defer_conversion();
    // While on, frames no other frame refers to are not decoded (never
    // reference frames); last_skipped tells that the last packet was one.
    void set_skip_nonref(bool on);
    bool last_skipped() const { return skipped; }

    int get_width() const { return width; }
    int get_height() const { return height; }
    int get_pix_fmt() const;
    bool is_keyframe() const { return last_keyframe; }
    AVFrame *get_avframe() const { return frame; }
    std::string get_codec_name() const { return codec_name; }

    std::string name;

private:
    AVFrame *deliver(bool scale, bool converted_later);
    AVFrame *scale_picture(const AVFrame *picture);
    void output_request(int src_width, int src_height, int *ow, int *oh, bool *aspect) const;
    static void log_setup(int src_width, int src_height, int ow, int oh, bool aspect);
    void free_context();

    bool closing = false;
    bool last_keyframe = false;
    int first_frame_done = 0;
    int last_decode_ok = 0;
    int width = -1;
    int height = -1;
    AVCodecContext *codec_context = nullptr;
    AVFrame *frame = nullptr;
    WZScaler *scaler = nullptr;
    std::string codec_name;
    int scale_flags = 1024;
    int out_width = 0;
    int out_height = 0;
    bool keep_aspect = false;
    bool rebuild_scaler = false;
    bool deferred_request_changed = true;
    int deferred_width = -1;
    int deferred_height = -1;
    bool draining = false;
    bool skip_nonref = false;
    bool skipped = false;
    bool convertible = false;
    bool h264 = false;
    // The parameter sets the last key picture started with, as they came.
    std::string parameter_sets;
    int scaled_width = -1;
    int scaled_height = -1;
};
