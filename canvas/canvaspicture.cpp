/*
 * Works out where a view's picture lies in its widget and which part of the image fills it, paints
 * the background around it, and can convert a kept frame straight into the window's pixels.
 * fit_picture_rect is the common base: place, zones_picture_rect and opaque_picture_rect build on
 * it, so a change there moves them together. The view's state is asked for through a callback at
 * each call instead of being stored. Frame ids and time points are kept beside this to follow the
 * stream and measure paint latency.
 */
#include "canvaspicture.h"

#include "canvaszoom.h"
#include "livestream.h"
#include "new_display_thread.h"
#include "wzscaler.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>

extern "C" {
#include <libavutil/pixdesc.h>
}

CanvasPicture::CanvasPicture(std::function<View()> view_of) : view(std::move(view_of)) {}

// A picture smaller than the widget both ways is centred at its own size, except in full screen:
// 640x480 in 800x600 starts at (80, 60). Otherwise it is scaled to fit: 640x480 in a full-screen
// 1920x1080 has s = 2.25, giving 1440x1080 at left 240.
QRect CanvasPicture::fit_picture_rect(QSize size) const
{
    const View v = view();
    const int W = v.widget.width();
    const int H = v.widget.height();
    const int w = size.width();
    const int h = size.height();
    if (w < W && h < H && !v.fullscreen && v.aspect_ratio) {
        const int left = (W - w) / 2;
        const int top = (H - h) / 2;
        // QRect's two-point form includes both corners, hence the - 1.
        return QRect(QPoint(left, top), QPoint(left + w - 1, top + h - 1));
    }
    // The size tests also protect the divisions below from zero.
    if (!v.aspect_ratio || w <= 0 || h <= 0)
        return QRect(QPoint(0, 0), QPoint(W - 1, H - 1));
    const double s = std::min(double(W) / w, double(H) / h);
    const int fw = int(std::lround(w * s));
    const int fh = int(std::lround(h * s));
    const int left = (W - fw) / 2;
    const int top = (H - fh) / 2;
    return QRect(QPoint(left, top), QPoint(left + fw - 1, top + fh - 1));
}

CanvasPicture::Placement CanvasPicture::place(QSize image, QSize codec, int zoom_level, const QRect &zoom_crop) const
{
    const QSize widget = view().widget;
    const int W = widget.width();
    const int H = widget.height();
    const int iw = image.width();
    const int ih = image.height();
    Placement p;
    if (zoom_level <= 0) {
        p.target = fit_picture_rect(image);
        p.source = QRect(0, 0, iw, ih);
        return p;
    }
    // One image pixel per view pixel, each axis on its own: a 1920x400 image in an 800x600 widget
    // is cut to 800 across and centred at y = 100.
    if (zoom_level == 1) {
        int tx = 0, ty = 0, tw = W, th = H;
        if (W > iw) {
            tw = iw;
            tx = (W - iw) / 2;
        }
        if (H > ih) {
            th = ih;
            ty = (H - ih) / 2;
        }
        p.target = QRect(tx, ty, tw, th);
        if (W < iw || H < ih)
            p.source = CanvasZoom::clamp_rect(QRect(0, 0, tw, th), iw, ih);
        else
            p.source = QRect(0, 0, iw, ih);
        return p;
    }
    // zoom_crop is in codec pixels, but the image may have another size. For a codec 1920 wide and
    // an image 960 wide, sx is 0.5, and a crop at 400 that is 800 wide becomes 200 and 400.
    const double sx = codec.width() > 0 ? double(iw) / codec.width() : 1.0;
    const double sy = codec.height() > 0 ? double(ih) / codec.height() : 1.0;
    const int X = int(std::lround(sx * zoom_crop.left()));
    const int Y = int(std::lround(sy * zoom_crop.top()));
    const int w = std::max(1, int(std::lround(zoom_crop.width() * sx)));
    const int h = std::max(1, int(std::lround(zoom_crop.height() * sy)));
    // Shifts the crop back inside instead of shrinking it: 400 wide at 700 in a 960 wide image
    // moves to 560.
    const int left = std::max(0, std::min(iw - w, X));
    const int top = std::max(0, std::min(ih - h, Y));
    p.source = QRect(left, top, w, h);
    p.target = QRect(0, 0, W, H);
    return p;
}

// Falls back from the last image to the codec's size, then to the whole widget while neither is
// known.
QRect CanvasPicture::zones_picture_rect(QSize codec) const
{
    if (image_size.width() > 0 && image_size.height() > 0)
        return fit_picture_rect(image_size);
    if (codec.width() > 0 && codec.height() > 0)
        return fit_picture_rect(codec);
    return QRect(QPoint(0, 0), view().widget);
}

bool CanvasPicture::shows_no_video() const
{
    const View v = view();
    return !v.stream->is_running() && !v.fullscreen;
}

QRect CanvasPicture::opaque_picture_rect() const
{
    // Only a picture drawn pixel for pixel at full opacity, as draw_image places it
    // without digital zoom, covers its rectangle exactly.
    const View v = view();
    if (v.error_shown || v.dewarp_shown || v.zoom_level > 0)
        return QRect();
    // An empty result makes fill_background paint everything, so it is the answer whenever full
    // cover isn't certain.
    if (shows_no_video())
        return QRect();
    QSize size;
    if (v.stream->held_source()) {
        size = v.stream->shown_size();  // a decoded picture is painted opaque
    } else {
        const QImage image = v.stream->current_image();
        if (image.isNull() || image.hasAlphaChannel())
            return QRect();
        size = image.size();
    }
    const QRect target = fit_picture_rect(size);
    return target.size() == size ? target : QRect();
}

void CanvasPicture::set_drawn(const Placement &drawn)
{
    target_rect = drawn.target;
    source_rect = drawn.source;
}

void CanvasPicture::restart()
{
    // Below any id from 0 up, so the first frame of a restarted stream counts as the highest.
    highest_id = -1;
    first_shown = false;
    logged = false;
}

void CanvasPicture::raise_frame_id(int frame_id)
{
    if (frame_id > highest_id)
        highest_id = frame_id;
}

void CanvasPicture::stream_started(TimePoint now)
{
    // Gives the latency a real starting point even if a paint finishes before the first frame
    // arrives.
    frame_received_at = now;
    paint_started_at = now;
}

qint64 CanvasPicture::paint_finished(TimePoint now)
{
    // Whole microseconds since the frame was received, not since painting began; 1999 ns counts as
    // 1.
    paint_latency_us = std::chrono::duration_cast<std::chrono::nanoseconds>(now - frame_received_at).count() / 1000;
    return paint_latency_us;
}

void CanvasPicture::draw_black(QPainter *painter) const
{
    // The same pixels as a black picture of the widget's size, without making one.
    painter->fillRect(QRect(QPoint(0, 0), view().widget), Qt::black);
}

void CanvasPicture::fill_background(QPainter *painter, bool picture_drawn, const QBrush &background) const
{
    // Leaves just the strips around an opaque picture, so its pixels aren't painted twice.
    QRegion uncovered(QRect(QPoint(0, 0), view().widget));
    if (picture_drawn)
        uncovered -= opaque_picture_rect();
    for (const QRect &r : uncovered)
        painter->fillRect(r, background);
}

// The kept picture converted straight into the window's pixels at `target`:
// only where that is what drawing `source` of it would give, pixel for pixel
// (the whole picture one to one into a plain window image, no transform but a
// move, nothing clipped, fully opaque).
bool CanvasPicture::paint_source(QPainter *painter, const QRect &target, const QRect &source)
{
    LiveStream *live = view().stream;
    const AVFrame *picture = new_display_thread::source_picture(live->held_source());
    if (!picture || source != QRect(0, 0, picture->width, picture->height) || target.size() != source.size())
        return false;
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
    if (!format || (format->flags & AV_PIX_FMT_FLAG_ALPHA))
        return false;
    // The converter writes past QPainter, so opacity, clipping and blending would be ignored; each
    // must be at its plain setting.
    if (painter->opacity() < 1.0 || painter->hasClipping()
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    QPaintEngine *engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *image = static_cast<QImage *>(device);
    const QImage::Format f = image->format();
    // These formats all use 4 bytes per pixel, which the address below relies on. A shared image
    // is refused because bits() would detach it and the picture would land in a copy.
    if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        || image->devicePixelRatio() != 1.0 || !image->isDetached())
        return false;
    const QTransform &transform = painter->deviceTransform();
    if (transform.type() > QTransform::TxTranslate)
        return false;
    const QPoint offset(int(transform.dx()), int(transform.dy()));
    // Refuses fractional moves: 10.5 truncates to 10 and no longer matches.
    if (offset.x() != transform.dx() || offset.y() != transform.dy())
        return false;
    const QRect device_rect = target.translated(offset);
    if (!image->rect().contains(device_rect))
        return false;
    // An empty system clip means no limit. Otherwise it must contain the whole rectangle, since
    // the converter can't leave parts out.
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty() && !(QRegion(device_rect) - clip).isEmpty())
        return false;
    WZScaler *converter = live->source_converter(picture);
    if (!converter)
        return false;
    const qsizetype stride = image->bytesPerLine();
    // With a stride of 3200, a rectangle at (80, 60) starts at byte 60 * 3200 + 80 * 4 = 192320.
    uchar *at = image->bits() + qsizetype(device_rect.y()) * stride + qsizetype(device_rect.x()) * 4;
    if (!converter->scale_into(picture, at, int(stride)))
        return false;
    live->count_source_paint();
    return true;
}
