// Picture drawing and the placement rules it shares with the other painters.
#include "canvas.h"

#include "logger.h"
#include "new_display_thread.h"

#include <QMutexLocker>
#include <QPainter>

#include <algorithm>
#include <cmath>

QRect Canvas::fit_picture_rect(QSize size) const
{
    const int W = width();
    const int H = height();
    const int w = size.width();
    const int h = size.height();
    if (w < W && h < H && !fullscreen && cfg.aspect_ratio) {
        const int left = (W - w) / 2;
        const int top = (H - h) / 2;
        return QRect(QPoint(left, top), QPoint(left + w - 1, top + h - 1));
    }
    if (!cfg.aspect_ratio || w <= 0 || h <= 0)
        return QRect(QPoint(0, 0), QPoint(W - 1, H - 1));
    const double s = std::min(double(W) / w, double(H) / h);
    const int fw = int(std::lround(w * s));
    const int fh = int(std::lround(h * s));
    const int left = (W - fw) / 2;
    const int top = (H - fh) / 2;
    return QRect(QPoint(left, top), QPoint(left + fw - 1, top + fh - 1));
}

QRect Canvas::picture_rect() const
{
    return QRect(QPoint(picture_placement[0], picture_placement[1]),
                 QPoint(picture_placement[0] + picture_placement[2] - 1,
                        picture_placement[1] + picture_placement[3] - 1));
}

bool Canvas::shows_no_video() const
{
    // Without a running stream a view that is not full screen shows "No Video".
    return !live->is_running() && !fullscreen;
}

QRect Canvas::opaque_picture_rect() const
{
    // Only a picture drawn pixel for pixel at full opacity, as draw_image places it
    // without digital zoom, covers its rectangle exactly.
    if (status_texts.error_shown() || (cfg.dewarp360 && dewarp->is_shown()) || zoom->level() > 0)
        return QRect();
    if (shows_no_video())
        return QRect();
    QSize size;
    if (live->held_source()) {
        size = live->shown_size();  // a decoded picture is painted opaque
    } else {
        const QImage image = live->current_image();
        if (image.isNull() || image.hasAlphaChannel())
            return QRect();
        size = image.size();
    }
    const QRect target = fit_picture_rect(size);
    return target.size() == size ? target : QRect();
}

void Canvas::draw_image(QPainter *painter)
{
    const int W = width();
    const int H = height();
    const int cw = codec_width;
    const int ch = codec_height;
    auto restore_opacity = [&]() {
        if (status_texts.error_shown())
            painter->setOpacity(1.0);
    };
    if (status_texts.error_shown())
        painter->setOpacity(0.3);

    QImage image;
    if (status_texts.error_shown() && status_texts.error_background_black()) {
        image = QImage(W, H, QImage::Format_RGB32);
        image.fill(Qt::black);
    } else if (cfg.dewarp360 && dewarp->is_shown()) {
        image = dewarp->fisheye().image();
        if (image.isNull()) {
            log_info(QStringLiteral("] :: draw image :: dewarp :: frame data is null"));
            restore_opacity();
            return;
        }
    } else {
        // A decoded picture is painted straight into the window where that is
        // the same as drawing it (paint_source); the zoom windows draw from
        // its converted pixels.
        if (live->held_source() && (!zoom->windows().isEmpty() || zoom->is_band_active()))
            live->materialize_source();
        if (!live->held_source() && live->current_image().isNull()) {
            restore_opacity();
            return;
        }
        if (!cfg.dewarp360 && !draw_logged)
            log_info(QStringLiteral("] :: draw image :: create image :: ") + QString::number(max_frame_id)
                     + QStringLiteral(" size : ") + QString::number(cw) + QLatin1Char('x') + QString::number(ch));
        image = live->current_image();
    }
    const QSize picture_size = live->held_source() && image.isNull() ? live->shown_size() : image.size();
    if (picture_size.isEmpty()) {
        log_info(QStringLiteral("] :: draw image :: image is null"));
        restore_opacity();
        return;
    }
    const int iw = picture_size.width();
    const int ih = picture_size.height();
    last_image_size = picture_size;

    if (shows_no_video()) {
        painter->setPen(Qt::white);
        painter->drawText(QRect(QPoint(W / 2 - 20, H / 2 - 20), QPoint(W / 2 + 59, H / 2 - 6)),
                          Qt::TextDontClip, QStringLiteral("No Video"));
        restore_opacity();
        return;
    }

    const double sx = cw > 0 ? double(iw) / cw : 1.0;
    const double sy = ch > 0 ? double(ih) / ch : 1.0;
    QRect target, source;
    const int zoom_level = zoom->level();
    const QRect zoom_crop = zoom->settle_crop();
    if (zoom_level <= 0) {
        target = fit_picture_rect(QSize(iw, ih));
        source = QRect(0, 0, iw, ih);
    } else {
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
            target = QRect(tx, ty, tw, th);
            if (W < iw || H < ih)
                source = CanvasZoom::clamp_rect(QRect(0, 0, tw, th), iw, ih);
            else
                source = QRect(0, 0, iw, ih);
        } else {
            const int X = int(std::lround(sx * zoom_crop.left()));
            const int Y = int(std::lround(sy * zoom_crop.top()));
            const int w = std::max(1, int(std::lround(zoom_crop.width() * sx)));
            const int h = std::max(1, int(std::lround(zoom_crop.height() * sy)));
            const int left = std::max(0, std::min(iw - w, X));
            const int top = std::max(0, std::min(ih - h, Y));
            source = QRect(left, top, w, h);
            target = QRect(0, 0, W, H);
        }
    }
    picture_placement[0] = target.x();
    picture_placement[1] = target.y();
    picture_placement[2] = target.width();
    picture_placement[3] = target.height();

    painter->setPen(Qt::white);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (image.isNull() && !paint_source(painter, target, source)) {
        live->materialize_source();
        image = live->current_image();
    }
    if (!image.isNull())
        painter->drawImage(QRectF(target), image, QRectF(source));

    const int x = target.x(), y = target.y(), pw = target.width();
    if (cfg.bandeau_mode && cfg.text_overlay) {
        painter->fillRect(QRect(QPoint(x, y), QPoint(x + pw - 1, y + 19)), QColor(0, 0, 0, 60));
        painter->drawText(QRect(QPoint(x + 2, y + 2), QPoint(x + W + 1, y + 21)), Qt::TextDontClip, cfg.camera_name);
    }
    if (cfg.bandeau_mode && cfg.tile_timestamp && !timestamp.isEmpty()) {
        painter->save();
        QFont font = painter->font();
        font.setPointSize(status_texts.osd_point_size());
        painter->setFont(font);
        const int sh = QFontMetrics(font).height() + 4;
        painter->fillRect(QRect(QPoint(x, y), QPoint(x + pw - 1, y + sh - 1)), QColor(0, 0, 0, 110));
        painter->setPen(Qt::white);
        const QString text = QFontMetrics(font).elidedText(timestamp, Qt::ElideRight, pw - 8);
        painter->drawText(QRect(QPoint(x + 4, y), QPoint(x + pw - 5, y + sh - 1)), Qt::AlignLeft | Qt::AlignVCenter,
                          text);
        painter->restore();
    }
    restore_opacity();
    last_target_rect = target;
    last_source_rect = source;
    if (!zoom->windows().isEmpty() || zoom->is_band_active())
        zoom->draw_zoom_windows(painter, image, picture_rect());
    if (!draw_logged) {
        log_info(QStringLiteral("] :: draw image :: finished"));
        draw_logged = 1;
    }
}
