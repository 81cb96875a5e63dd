// Picture drawing: the current picture, the dewarped one or black under an
// error, placed by the picture rules, with the banner tile's texts.
#include "canvas.h"

#include "logger.h"

#include <QPainter>

// Draws the view's picture into a given painter, for the paint event and for get_snapshot alike.
// draw_image chooses black, the dewarped image or the stream's picture, and CanvasPicture places
// it using the state gathered here. A decoded picture held by the stream can be painted without a
// converted image; materialize_source provides one when that fails or the zoom windows need
// pixels. Each completed drawing also stores its placement, which the status texts, the zoom
// windows and the snapshot's crop read afterwards.
CanvasPicture::View Canvas::picture_view() const
{
    CanvasPicture::View v;
    v.widget = size();
    v.fullscreen = input->is_fullscreen();
    v.aspect_ratio = cfg.aspect_ratio;
    v.dewarp_shown = cfg.dewarp360 && dewarp->is_shown();
    v.error_shown = status_texts.error_shown();
    v.zoom_level = zoom->level();
    v.stream = live;
    return v;
}

void Canvas::draw_image(QPainter *painter)
{
    const int W = width();
    const int H = height();
    const int cw = run->get_codec_width();
    const int ch = run->get_codec_height();
    auto restore_opacity = [&]() {
        if (status_texts.error_shown())
            painter->setOpacity(1.0);
    };
    // Under an error everything up to the banner texts is drawn at 30 percent. Each return below
    // first calls restore_opacity, since the caller goes on drawing with the same painter.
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
        if (!cfg.dewarp360 && !shown_picture.draw_logged())
            log_info(QStringLiteral("] :: draw image :: create image :: ")
                     + QString::number(shown_picture.max_frame_id())
                     + QStringLiteral(" size : ") + QString::number(cw) + QLatin1Char('x') + QString::number(ch));
        image = live->current_image();
    }
    // A null image is not yet a failure here: a held picture that was not converted has no QImage,
    // so its size comes from the stream.
    const QSize picture_size = live->held_source() && image.isNull() ? live->shown_size() : image.size();
    if (picture_size.isEmpty()) {
        log_info(QStringLiteral("] :: draw image :: image is null"));
        restore_opacity();
        return;
    }
    shown_picture.set_image_size(picture_size);

    if (shown_picture.shows_no_video()) {
        painter->setPen(Qt::white);
        painter->drawText(QRect(QPoint(W / 2 - 20, H / 2 - 20), QPoint(W / 2 + 59, H / 2 - 6)),
                          Qt::TextDontClip, QStringLiteral("No Video"));
        restore_opacity();
        return;
    }

    const int zoom_level = zoom->level();
    const QRect zoom_crop = zoom->settle_crop();
    const CanvasPicture::Placement placed = shown_picture.place(picture_size, QSize(cw, ch), zoom_level, zoom_crop);
    const QRect &target = placed.target;
    const QRect &source = placed.source;
    shown_picture.set_placement(target);

    painter->setPen(Qt::white);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // When paint_source returns false, the held picture is converted and drawn as an ordinary
    // image below.
    if (image.isNull() && !shown_picture.paint_source(painter, target, source)) {
        live->materialize_source();
        image = live->current_image();
    }
    if (!image.isNull())
        painter->drawImage(QRectF(target), image, QRectF(source));

    // A QRect made from two points includes both corners: with x = 0 and pw = 200 the band ends at
    // column 199, and y to y + 19 makes 20 rows.
    const int x = target.x(), y = target.y(), pw = target.width();
    if (cfg.bandeau_mode && cfg.text_overlay) {
        painter->fillRect(QRect(QPoint(x, y), QPoint(x + pw - 1, y + 19)), QColor(0, 0, 0, 60));
        painter->drawText(QRect(QPoint(x + 2, y + 2), QPoint(x + W + 1, y + 21)), Qt::TextDontClip, cfg.camera_name);
    }
    const QString timestamp = status_texts.get_timestamp();
    if (cfg.bandeau_mode && cfg.tile_timestamp && !timestamp.isEmpty()) {
        painter->save();
        QFont font = painter->font();
        font.setPointSize(status_texts.osd_point_size());
        painter->setFont(font);
        // The strip follows the font: a height of 16 gives 20 rows. The text keeps 4 pixels free
        // on each side, hence the elision to pw - 8.
        const int sh = QFontMetrics(font).height() + 4;
        painter->fillRect(QRect(QPoint(x, y), QPoint(x + pw - 1, y + sh - 1)), QColor(0, 0, 0, 110));
        painter->setPen(Qt::white);
        const QString text = QFontMetrics(font).elidedText(timestamp, Qt::ElideRight, pw - 8);
        painter->drawText(QRect(QPoint(x + 4, y), QPoint(x + pw - 5, y + sh - 1)), Qt::AlignLeft | Qt::AlignVCenter,
                          text);
        painter->restore();
    }
    restore_opacity();
    shown_picture.set_drawn(placed);
    // The zoom windows come last, at full opacity, and need the placement stored above.
    if (!zoom->windows().isEmpty() || zoom->is_band_active())
        zoom->draw_zoom_windows(painter, image, shown_picture.picture_placement());
    if (!shown_picture.draw_logged()) {
        log_info(QStringLiteral("] :: draw image :: finished"));
        shown_picture.set_draw_logged();
    }
}
