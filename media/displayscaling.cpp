/*
 * Carries a view's wanted size over to the scaler that produces its BGRA pictures.
 * set_display_size() stores the request in atomics and raises a rebuild flag; the thread that
 * scales asks needs_setup() for each picture's geometry, calls setup() when told to, then scale().
 * The scaler is owned here and lives as long as the object.
 */
#include "displayscaling.h"

#include "wzscaler.h"

#include <QString>

DisplayScaling::DisplayScaling() : m_scaler(new WZScaler) {}

DisplayScaling::~DisplayScaling()
{
    delete m_scaler;
}

void DisplayScaling::set_video_quality(int flags)
{
    // The new flags are read by the next setup().
    if (flags != -1)
        m_scale_flags = flags;
}

bool DisplayScaling::set_display_size(int width, int height, bool keep_aspect, int zoom)
{
    // The comparison is with the last stored size, so small steps add up: with 640 stored, 642 is
    // ignored and 644 is taken.
    if (qAbs(width - m_display_width.load()) <= 3 && qAbs(height - m_display_height.load()) <= 3
        && keep_aspect == m_keep_aspect.load() && zoom == m_zoom.load())
        return false;
    m_display_width.store(width);
    m_display_height.store(height);
    m_keep_aspect.store(keep_aspect);
    m_zoom.store(zoom);
    // Raised after the four values, so a thread that sees the flag set also sees the sizes that go
    // with it.
    m_rebuild.store(true);
    return true;
}

QSize DisplayScaling::reader_output_size() const
{
    int w = m_display_width.load();
    int h = m_display_height.load();
    const int zoom = m_zoom.load();
    if (w < 1 || h < 1 || zoom == 1)
        return QSize(0, 0);  // unknown size, or pixel for pixel: the source size
    if (zoom > 1) {
        // A zoomed view crops the picture: it needs zoom times the shown pixels,
        // never more than the source (the aspect fit caps it).
        w *= zoom;
        h *= zoom;
    }
    return QSize(w, h);
}

DisplayScaling::Setup DisplayScaling::setup(int w, int h, AVPixelFormat pix_fmt, const QString &name)
{
    // Until a display size is known, the source size is used.
    int out_w = m_display_width.load() > 0 ? m_display_width.load() : w;
    int out_h = m_display_height.load() > 0 ? m_display_height.load() : h;
    const int zoom = m_zoom.load();
    if (zoom > 1) {
        // Each side is capped at the source: an 800x600 view at zoom 2 on a 1280x720 source gives
        // 1280x720, not 1600x1200.
        out_w = qMin(out_w * zoom, w);
        out_h = qMin(out_h * zoom, h);
    }
    const int flags = WZScaler::flags_for(out_w, out_h, m_scale_flags);
    const bool keep = m_keep_aspect.load();
    m_scaler->set_name(name);
    m_scaler->set_video_quality(flags);
    m_scaler->setup_scaler(w, h, out_w, out_h, keep, pix_fmt, AV_PIX_FMT_BGRA);
    // Remembered for needs_setup(), which compares the next picture with it.
    set_source(w, h, pix_fmt);
    m_rebuild.store(false);
    return {out_w, out_h, flags, keep};
}

bool DisplayScaling::needs_setup(int w, int h, int pix_fmt) const
{
    return !m_scaler->is_ready() || m_src_width != w || m_src_height != h || m_src_pix_fmt != pix_fmt
           || m_rebuild.load();
}

AVFrame *DisplayScaling::scale(const AVFrame *picture)
{
    return m_scaler->scale(picture);
}

void DisplayScaling::set_source(int width, int height, int pix_fmt)
{
    m_src_width = width;
    m_src_height = height;
    m_src_pix_fmt = pix_fmt;
}
