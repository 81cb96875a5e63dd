#pragma once

#include <QString>
#include <QtGlobal>

extern "C" {
#include <libavutil/frame.h>
}

// One video picture on its way from a producer to a consumer: a reference to
// FFmpeg's counted picture buffers (never a copy), or a copy of one undecoded packet.
class Frame
{
public:
    Frame();
    ~Frame();
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;

    void reset();

    void set_avframe(const AVFrame *picture);
    AVFrame *get_avframe() const { return avframe; }

    // A copy of the packet in a counted buffer, zero-padded as a decoder
    // reads it, which the decoder then takes without a copy of its own.
    void set_raw_data(const void *data, int size);
    // The same without a copy: `buffer`, now the frame's, holds the packet's
    // `size` bytes followed by the decoder's padding, zeroed.
    void adopt_raw_data(AVBufferRef *buffer, int size);
    const void *get_raw_data() const { return raw_data; }
    int get_raw_size() const { return raw_size; }
    const AVBufferRef *get_raw_buffer() const { return raw_buffer; }

    void set_time_text(const char *text);
    const char *get_time_text() const { return time_text; }

    void set_drawoverlay(const QString &text) { drawoverlay = text; }
    QString get_drawoverlay() const { return drawoverlay; }
    void set_frametag(const QString &text) { frametag = text; }
    QString get_frametag() const { return frametag; }

    int get_width() const { return width; }
    void set_width(int value) { width = value; }
    int get_height() const { return height; }
    void set_height(int value) { height = value; }
    int get_pix_fmt() const { return pix_fmt; }
    void set_pix_fmt(int value) { pix_fmt = value; }
    int get_codec_width() const { return codec_width; }
    void set_codec_width(int value) { codec_width = value; }
    int get_codec_height() const { return codec_height; }
    void set_codec_height(int value) { codec_height = value; }
    int get_frame_id() const { return frame_id; }
    void set_frame_id(int value) { frame_id = value; }
    double get_fps() const { return fps; }
    void set_fps(double value) { fps = value; }
    qint64 get_time_value() const { return time_value; }
    void set_time_value(qint64 value) { time_value = value; }
    bool get_keyframe() const { return keyframe; }
    void set_keyframe(bool value) { keyframe = value; }

    qint64 get_pixel_bytes() const { return pixel_bytes; }
    quint64 get_real_bytes() const { return real_bytes; }
    quint64 get_alloc_bytes() const { return alloc_bytes; }
    int get_linesize_y() const { return linesize_y; }
    int get_linesize_u() const { return linesize_u; }
    int get_linesize_v() const { return linesize_v; }

    QString toString() const;

    // Frames alive in the process (constructed and not yet destroyed).
    static int live_count();

private:
    void free_raw();

    AVFrame *avframe = nullptr;
    int pix_fmt = -1;
    QString drawoverlay;
    QString frametag;
    char *time_text = nullptr;
    int raw_size = 0;
    int frame_id = -1;
    int width = -1;
    int height = -1;
    int codec_width = -1;
    int codec_height = -1;
    qint64 pixel_bytes = 0;
    quint64 real_bytes = 0;
    quint64 alloc_bytes = 0;
    int linesize_y = 0;
    int linesize_u = 0;
    int linesize_v = 0;
    double fps = -1.0;
    qint64 time_value = -1;
    bool keyframe = false;
    unsigned char *raw_data = nullptr;
    AVBufferRef *raw_buffer = nullptr;
};
