// The status texts over the picture: the header strip, the PTZ status line,
// the centre mark and the anchored text.
#include "canvas.h"

#include "logger.h"
#include "nativeptzinterface.h"
#include "pagetext.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

// Paints the text layer over the picture with the caller's QPainter, placing it by
// picture_placement, whose four entries are x, y, width and height. The header first settles its
// strings from the buffering state and the timestamp, then measures and draws them with a font
// size derived from the picture height. The PTZ line and the centre mark read their state from
// ptz. Pens and fonts set here are not restored, so whatever is painted next with the same painter
// inherits them.
int Canvas::osd_point_size() const
{
    if (!cfg.text_size_auto)
        return cfg.text_point_size;
    // Until a picture has been placed, the widget's height stands in. A height of 240 gives 12
    // points, 1080 gives 54 and is clamped to 18, and 100 gives 5 and is raised to 6.
    const int a = picture_placement[3] > 0 ? picture_placement[3] : height();
    const int size = int(std::lround(a / 20.0));
    return std::clamp(size, 6, 18);
}

Canvas::HeaderTexts Canvas::status_header_texts() const
{
    HeaderTexts texts;
    // Without a buffer, outside buffering or in motion mode there is no progress to report, so the
    // header shows the timestamp, or the loading text while there is none.
    if (cfg.buffer_size_in_ms < 1 || !buffering_active || cfg.motion_mode) {
        if (timestamp.isEmpty()) {
            texts.left = QStringLiteral("Loading ...");
            texts.full_band = true;
            return texts;
        }
        texts.left = timestamp;
        if (cfg.video_infos)
            texts.right = QStringLiteral("FPS ") + QString::number(fps_shown, 'f', 2) + QStringLiteral(" - ")
                          + QCoreApplication::translate("Canvas", "%1/s").arg(format_bit_rate(stream_speed.toDouble()));
        return texts;
    }
    texts.left = QStringLiteral("Buffering ") + QString::number(buffering_percent) + QStringLiteral(" % ...");
    texts.full_band = true;
    return texts;
}

void Canvas::draw_status_header(QPainter *painter)
{
    const int x = picture_placement[0];
    const int y = picture_placement[1];
    const int w = picture_placement[2];
    const int W = width();
    painter->setPen(Qt::white);
    QFont font = painter->font();
    font.setPointSize(osd_point_size());
    painter->setFont(font);
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    // Half a line of spare height centres the text, which starts h / 4 down: with h = 16 the band
    // is 24 high and leaves 4 pixels above and below.
    const int band = int(1.5 * h);
    const QColor band_colour(0, 0, 0, 60);

    if (!timestamp.isEmpty())
        painter->fillRect(QRect(x, y, w, band), band_colour);
    const HeaderTexts texts = status_header_texts();
    // This band takes the widget's width, not the picture's. While buffering with a timestamp both
    // bands are filled, so the shared part is darker.
    if (texts.full_band)
        painter->fillRect(QRect(x, y, W, band), band_colour);
    if (texts.left == QLatin1String("Loading ...") && timestamp.isEmpty())
        log_info(QStringLiteral("] :: draw overlay :: Loading ..."));
    painter->drawText(QRect(x + 2, y + h / 4, W, h), 0, texts.left);
    if (!texts.right.isEmpty()) {
        // The text ends x pixels short of the widget's right edge: with W = 800, x = 40 and an
        // advance of 150 it runs from 610 to 760.
        const int advance = metrics.horizontalAdvance(texts.right);
        painter->drawText(QRect(W - advance - x, y + h / 4, W, h), 0, texts.right);
    }
}

void Canvas::draw_ptz_status(QPainter *painter)
{
    QFont font = painter->font();
    font.setPointSize(8);
    painter->setFont(font);
    QColor colour;
    const QString text = CanvasPtz::status_text(ptz->message(), &colour);
    // An invalid colour leaves the painter's current pen in use.
    if (colour.isValid())
        painter->setPen(colour);
    const int x = picture_placement[0];
    const int y = picture_placement[1];
    const int s = cfg.text_point_size;
    painter->drawText(QRect(QPoint(x + 2, y + 2 * s + 14), QPoint(x + 2 + width() - 1, y + 2 * s + 45)), 0, text);
}

void Canvas::draw_centre_mark(QPainter *painter)
{
    if (!cfg.events_enabled)
        return;
    const int cx = width() / 2;
    const int cy = height() / 2;
    const bool native_usable = ptz->native_ptz_usable();
    const QColor green(0, 255, 0, 150);
    if (!native_usable) {
        const QColor colour = ptz->gestures().is_hold_started() ? QColor(Qt::red) : green;
        painter->setPen(QPen(QBrush(colour, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(cx - 10, cy, cx + 10, cy);
        painter->drawLine(cx, cy - 10, cx, cy + 10);
        return;
    }
    painter->setPen(QPen(QBrush(green, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // QRect corners are inclusive, so -20 to +19 spans 40 pixels, the same square that
    // centre_circle stores below.
    painter->drawEllipse(QRect(QPoint(cx - 20, cy - 20), QPoint(cx + 19, cy + 19)));
    centre_circle.setRect(QRectF(cx - 20, cy - 20, 40, 40));
}

void Canvas::draw_text_at(QPainter *painter, QPointF point, int flags, const QString &text, QRectF *bounding)
{
    // The anchor is turned into an edge or the middle of a huge box, so the text has room whatever
    // its length and the alignment flags do the placing.
    const qreal size = 32767;
    qreal x = point.x();
    qreal y = point.y() - size;
    if (flags & Qt::AlignHCenter)
        x -= size / 2;
    else if (flags & Qt::AlignRight)
        x -= size;
    // With no vertical flag the box ends at the point and bottom alignment is added, so the text
    // stands above it: for y = 50 the box runs from -32717 to 50.
    if (flags & Qt::AlignVCenter)
        y += size / 2;
    else if (flags & Qt::AlignTop)
        y += size;
    else
        flags |= Qt::AlignBottom;
    painter->drawText(QRectF(x, y, size, size), flags, text, bounding);
}

void Canvas::draw_text_at(QPainter *painter, double x, double y, int flags, const QString &text, QRectF *bounding)
{
    draw_text_at(painter, QPointF(x, y), flags, text, bounding);
}
