#pragma once

#include <QSize>

#include <atomic>

extern "C" {
#include <libavutil/pixfmt.h>
}

class WZScaler;
struct AVFrame;

// The conversion of a view's paced pictures to the size it shows: the size the
// view wants (written on the GUI thread), the source geometry of the last
// set-up, and the scaler itself (used on the display thread).
class DisplayScaling
{
public:
    DisplayScaling();
    ~DisplayScaling();
    DisplayScaling(const DisplayScaling &) = delete;
    DisplayScaling &operator=(const DisplayScaling &) = delete;

    // The libswscale flags, kept unless -1.
    void set_video_quality(int flags);
    int scale_flags() const { return m_scale_flags; }

    // False when the size is within 3 pixels of the stored one with the same
    // aspect and zoom; otherwise stored, and the scaler is set up again.
    bool set_display_size(int width, int height, bool keep_aspect, int zoom);
    int display_width() const { return m_display_width.load(); }
    int display_height() const { return m_display_height.load(); }
    bool keep_aspect() const { return m_keep_aspect.load(); }
    // The size a reader converts to (0x0: the source size).
    QSize reader_output_size() const;

    // The output of a set-up for a w x h source.
    struct Setup
    {
        int width;
        int height;
        int flags;
        bool keep_aspect;
    };
    Setup setup(int w, int h, AVPixelFormat pix_fmt, const QString &name);
    bool needs_setup(int w, int h, int pix_fmt) const;
    AVFrame *scale(const AVFrame *picture);

    // The source geometry of the last set-up, also the last codec size announced.
    int source_width() const { return m_src_width; }
    int source_height() const { return m_src_height; }
    int source_pix_fmt() const { return m_src_pix_fmt; }
    void set_source(int width, int height, int pix_fmt);

    WZScaler *scaler() const { return m_scaler; }

private:
    WZScaler *m_scaler;
    int m_scale_flags = 1024;
    int m_src_width = -1;
    int m_src_height = -1;
    int m_src_pix_fmt = -1;
    std::atomic<int> m_display_width{0};
    std::atomic<int> m_display_height{0};
    std::atomic<bool> m_keep_aspect{true};
    std::atomic<int> m_zoom{0};
    std::atomic<bool> m_rebuild{false};
};
