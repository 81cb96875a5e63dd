#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct SwsContext;

// Converts pictures (size, pixel format, colour range) into one reused output
// picture. Thread-safe: every state change happens under one mutex.
class WZScaler : public QObject
{
    Q_OBJECT
public:
    explicit WZScaler(QObject *parent = nullptr);
    ~WZScaler() override;

    void set_name(const QString &name);
    void set_video_quality(int flags);
    void setup_scaler(int src_width, int src_height, int dst_width, int dst_height, bool keep_aspect,
                      AVPixelFormat src_format, AVPixelFormat dst_format);
    AVFrame *scale(const AVFrame *source);
    // Converts into the caller's memory (one plane of the output format, at the
    // output size) instead of the output picture; false when it could not.
    bool scale_into(const AVFrame *source, uint8_t *destination, int destination_linesize);
    AVFrame *scale_planes(const uint8_t *const planes[], const int line_sizes[], int src_width,
                          int src_height, AVPixelFormat src_format);
    AVFrame *scale_planes(const uint8_t *const planes[], const int line_sizes[], int src_width,
                          int src_height);

    bool is_ready() const { return ready.load(); }
    int get_src_width();
    int get_src_height();
    int get_dst_width();
    int get_dst_height();
    int get_src_pix_fmt();
    int get_dst_pix_fmt();
    AVFrame *get_output_frame();

    static int colorspace_to_sws(int colorspace);
    static bool is_full_range_format(int format);

    // The conversion method for a picture of this size: area averaging below
    // full HD, the pictures of a wall (from 1080p sources as sharp as bilinear
    // and spline, at 0.6-0.9 of bilinear's cost and a third to a seventh of
    // spline's: bench_scaler), the configured method from full HD up.
    static int flags_for(int dst_width, int dst_height, int configured);

    // The output size that setup_scaler gives for a source and a requested box.
    static void fit_size(int src_width, int src_height, int dst_width, int dst_height,
                         bool keep_aspect, int *out_width, int *out_height);

private:
    void setup_locked(int src_width, int src_height, int dst_width, int dst_height, bool keep_aspect,
                      AVPixelFormat src_format, AVPixelFormat dst_format);
    void release();
    bool follow_source_locked(QMutexLocker<QMutex> &lock, int src_width, int src_height, AVPixelFormat src_format);
    bool follow_source_locked(QMutexLocker<QMutex> &lock, const AVFrame *source);
    static int source_range(const AVFrame *source);
    bool take_pooled_buffer_locked();
    void set_colorspace(int src_range, int dst_range, int colorspace);
    AVFrame *convert_locked(const uint8_t *const planes[], const int line_sizes[], int src_height,
                            int src_range, int colorspace);

    QMutex mutex;
    SwsContext *context = nullptr;
    AVFrame *output = nullptr;
    struct AVBufferPool *pool = nullptr;
    int pool_size = 0;
    QString name;
    int flags = 1024;
    int src_pix_fmt = 0;
    int dst_pix_fmt = AV_PIX_FMT_BGRA;
    int src_width = 0;
    int src_height = 0;
    int dst_width = 0;
    int dst_height = 0;
    int applied_src_range = -1;
    int applied_dst_range = -1;
    int applied_colorspace = -1;
    int req_width = 0;
    int req_height = 0;
    bool keep_aspect = true;
    bool alive = true;
    std::atomic<bool> ready{false};
};
