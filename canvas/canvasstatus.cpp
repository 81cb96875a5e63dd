/*
 * Keeps the texts and rates shown over a view's picture, paints them and publishes frame times as
 * signals. Slots and setters store the state; the drawing methods later read it together with a
 * fresh View from the callback, so they follow the current configuration and geometry. The rate
 * travels in steps: a received value waits in received_fps until roll_fps_window() takes it as the
 * shown one, which the header and the published signal then use. Setters such as show_error() emit
 * nothing, so a caller that needs a repaint has to ask for it.
 */
#include "canvasstatus.h"

#include "logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
const QString kPublishedFormat = QStringLiteral("yyyyMMddHHmmsszzz");
} // namespace

CanvasStatus::CanvasStatus(std::function<View()> view_of, QObject *parent)
    : QObject(parent), view(std::move(view_of))
{
}

int CanvasStatus::osd_point_size() const
{
    const View v = view();
    if (!v.config->text_size_auto)
        return v.config->text_point_size;
    // Before a picture has been drawn its height is 0 and the widget's height stands in. The
    // automatic size is a twentieth of the height within 6 to 18 points: 240 pixels give 12, while
    // 1080 give 54 and are held at 18.
    const int a = v.picture.height() > 0 ? v.picture.height() : v.widget.height();
    const int size = int(std::lround(a / 20.0));
    return std::clamp(size, 6, 18);
}

CanvasStatus::HeaderTexts CanvasStatus::status_header_texts() const
{
    const View v = view();
    const ViewConfig &cfg = *v.config;
    HeaderTexts texts;
    // The buffering text needs a configured buffer, active buffering and motion mode off; failing
    // one of these, the time text is shown. Without a time text yet, "Loading ..." takes its place
    // and the rates on the right are left out.
    if (cfg.buffer_size_in_ms < 1 || !buffering_on || cfg.motion_mode) {
        if (time_text.isEmpty()) {
            texts.left = QStringLiteral("Loading ...");
            texts.full_band = true;
            return texts;
        }
        texts.left = time_text;
        if (cfg.video_infos)
            texts.right = QStringLiteral("FPS ") + QString::number(shown_fps, 'f', 2) + QStringLiteral(" - ")
                          + QCoreApplication::translate("Canvas", "%1/s").arg(format_bit_rate(speed_text.toDouble()));
        return texts;
    }
    texts.left = QStringLiteral("Buffering ") + QString::number(buffered_percent) + QStringLiteral(" % ...");
    texts.full_band = true;
    return texts;
}

QString CanvasStatus::status_error_text(const QString &message)
{
    // Underscores are replaced only if the whole message consists of letters, digits and
    // underscores: "no_video_signal" becomes "no video signal", but "cam_1 lost" holds a space and
    // is returned untouched, so names and addresses inside longer messages keep their underscores.
    if (!message.contains(QLatin1Char('_')))
        return message;
    for (const QChar c : message) {
        const bool ascii_word = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                                || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                                || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
        const bool other_word = c.unicode() > 127 && c.isLetterOrNumber();
        if (!ascii_word && !other_word)
            return message;
    }
    return QString(message).replace(QLatin1Char('_'), QLatin1Char(' '));
}

void CanvasStatus::show_error(const QString &message, bool is_opacity)
{
    error_on = true;
    error_message = status_error_text(message);
    error_black = !is_opacity;
}

void CanvasStatus::speed_receive(double speed)
{
    speed_text = QString::number(speed, 'g', 6);
}

void CanvasStatus::buffering(bool is_buffering, double percentage)
{
    // The percentage is cut to a whole number before the comparison, so going from 45.2 to 45.9
    // emits no changed() and causes no needless repaint.
    const int percent = static_cast<int>(percentage);
    if (is_buffering != buffering_on || percent != buffered_percent) {
        buffering_on = is_buffering;
        buffered_percent = percent;
        emit changed();
    }
}

void CanvasStatus::display_update()
{
    update_count += 1.0;
    emit changed();
}

void CanvasStatus::receive_fps(double fps)
{
    // A zero or negative rate is ignored and the last positive one stays.
    if (fps > 0)
        received_fps = fps;
}

void CanvasStatus::roll_fps_window(TimePoint now, bool paused)
{
    // The window start defaults to the clock's epoch, so unless restart_fps_window() ran before,
    // the first call outside a pause takes the received rate at once. During a pause the shown
    // rate is frozen and the window start stays put.
    if (now - fps_window_start >= std::chrono::nanoseconds(1101000000) && !paused) {
        shown_fps = received_fps;
        update_count = 0;
        fps_window_start = now;
    }
}

QString CanvasStatus::published_speed() const
{
    // Bytes become bits, and the fraction is cut off at the end: 12500 bytes per second make
    // 100000 bits, divided by 1024 that is 97.66, published as "97".
    double value = speed_text.toDouble() * 8;
    if (value >= 1024 && value < 1048576)
        value /= 1024;
    return QString::number(static_cast<qint64>(value));
}

void CanvasStatus::publish_time(const QString &previous, const QString &current)
{
    const ViewConfig &cfg = *view().config;
    bool changed = false;
    const QDateTime now = QDateTime::fromString(current, kTimeFormat);
    // With this flag a change of the text is enough, milliseconds included. The other branch
    // compares hour, minute and second: 10:00:01.900 to 10:00:01.980 publishes nothing,
    // 10:00:02.020 does. An empty previous text parses to an invalid time whose parts are -1, so
    // the first valid time counts as changed.
    if (cfg.timestamp_signal_off) {
        changed = previous != current;
    } else if (cfg.send_timestamp) {
        const QDateTime before = QDateTime::fromString(previous, kTimeFormat);
        const QTime a = before.time();
        const QTime b = now.time();
        changed = a.hour() != b.hour() || a.minute() != b.minute() || a.second() != b.second();
    }
    if (changed)
        emit time_published(now.toString(kPublishedFormat), QString::number(shown_fps, 'g', 6), published_speed());
}

void CanvasStatus::publish_error_time(const QString &error)
{
    // An error text may itself be a time in the display format; parsing decides, and ordinary
    // messages fail isValid() and are not published.
    const QDateTime time = QDateTime::fromString(error, kTimeFormat);
    if (view().config->send_timestamp && time.isValid())
        emit time_published(time.toString(kPublishedFormat), QString::number(shown_fps, 'g', 6), published_speed());
}

void CanvasStatus::draw_status_header(QPainter *painter)
{
    const View v = view();
    const int x = v.picture.x();
    const int y = v.picture.y();
    const int w = v.picture.width();
    const int W = v.widget.width();
    painter->setPen(Qt::white);
    QFont font = painter->font();
    font.setPointSize(osd_point_size());
    painter->setFont(font);
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    const int band = int(1.5 * h);
    const QColor band_colour(0, 0, 0, 60);

    if (!time_text.isEmpty())
        painter->fillRect(QRect(x, y, w, band), band_colour);
    const HeaderTexts texts = status_header_texts();
    if (texts.full_band)
        painter->fillRect(QRect(x, y, W, band), band_colour);
    if (texts.left == QLatin1String("Loading ...") && time_text.isEmpty())
        logLine(QStringLiteral("[INFO] Plugin [") + v.config->plugin_id
                + QStringLiteral("] :: draw overlay :: Loading ..."));
    painter->drawText(QRect(x + 2, y + h / 4, W, h), 0, texts.left);
    if (!texts.right.isEmpty()) {
        const int advance = metrics.horizontalAdvance(texts.right);
        // The right text ends as far from the widget's right edge as the picture starts from its
        // left edge: with a widget 640 wide, a picture at x 20 and a text 100 wide, it runs from
        // 520 to 620.
        painter->drawText(QRect(W - advance - x, y + h / 4, W, h), 0, texts.right);
    }
}

void CanvasStatus::draw_ptz_status(QPainter *painter, const CanvasPtz::Message &message)
{
    const View v = view();
    QFont font = painter->font();
    font.setPointSize(8);
    painter->setFont(font);
    QColor colour;
    const QString text = CanvasPtz::status_text(message, &colour);
    // An invalid colour means status_text() chose none, and the pen set earlier on the painter
    // stays in use.
    if (colour.isValid())
        painter->setPen(colour);
    const int x = v.picture.x();
    const int y = v.picture.y();
    const int s = v.config->text_point_size;
    painter->drawText(QRect(QPoint(x + 2, y + 2 * s + 14), QPoint(x + 2 + v.widget.width() - 1, y + 2 * s + 45)), 0,
                      text);
}

void CanvasStatus::draw_error_text(QPainter *painter)
{
    if (!error_on || error_message.isEmpty())
        return;
    const QSize widget = view().widget;
    painter->setPen(Qt::white);
    QFont font = painter->font();
    font.setPointSize(20);
    painter->setFont(font);
    draw_text_at(painter, QPointF(widget.width() / 2, widget.height() / 2), Qt::AlignHCenter | Qt::AlignVCenter,
                 error_message);
}

void CanvasStatus::draw_centre_mark(QPainter *painter, bool native_ptz_usable, bool hold_started)
{
    const View v = view();
    if (!v.config->events_enabled)
        return;
    const int cx = v.widget.width() / 2;
    const int cy = v.widget.height() / 2;
    const QColor green(0, 255, 0, 150);
    if (!native_ptz_usable) {
        const QColor colour = hold_started ? QColor(Qt::red) : green;
        painter->setPen(QPen(QBrush(colour, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(cx - 10, cy, cx + 10, cy);
        painter->drawLine(cx, cy - 10, cx, cy + 10);
        return;
    }
    painter->setPen(QPen(QBrush(green, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // QRect includes both corners, so -20 to +19 spans 40 pixels, the same square as the item
    // stored below. That item is refreshed only in this branch; the cross leaves the old circle in
    // place.
    painter->drawEllipse(QRect(QPoint(cx - 20, cy - 20), QPoint(cx + 19, cy + 19)));
    circle.setRect(QRectF(cx - 20, cy - 20, 40, 40));
}

void CanvasStatus::draw_snapshot_label(QPainter *painter, int width)
{
    const View v = view();
    const QString label = time_text;
    if (label.isEmpty())
        return;
    const int px = v.picture.x(), py = v.picture.y();
    QFont font = painter->font();
    font.setPointSize(20);
    painter->setFont(font);
    const int fh = QFontMetrics(font).height();
    // The label strip is as wide as the given width less the picture's left margin on both sides.
    // The text gets 6 pixels of room at each end and is shortened with an ellipsis if it is
    // longer.
    const int w = width - 2 * px, h = fh + 8;
    if (w > 0 && h > 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 110));
        painter->drawRect(QRect(px, py, w, h));
    }
    painter->setPen(Qt::white);
    const QString text = QFontMetrics(font).elidedText(label, Qt::ElideRight, w - 12);
    painter->drawText(QRect(px + 6, py, w - 12, h), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void CanvasStatus::draw_text_at(QPainter *painter, QPointF point, int flags, const QString &text, QRectF *bounding)
{
    // The text is laid out in a huge square placed so that the point lies on the edge or centre
    // the flags name; the size leaves room for the text without measuring it first. For point
    // (100, 50) with both centre flags the square starts at 100 - 16383.5 and 50 - 16383.5, so its
    // middle is the point. Without a vertical flag its bottom edge lies at y and AlignBottom is
    // added to match.
    const qreal size = 32767;
    qreal x = point.x();
    qreal y = point.y() - size;
    if (flags & Qt::AlignHCenter)
        x -= size / 2;
    else if (flags & Qt::AlignRight)
        x -= size;
    if (flags & Qt::AlignVCenter)
        y += size / 2;
    else if (flags & Qt::AlignTop)
        y += size;
    else
        flags |= Qt::AlignBottom;
    painter->drawText(QRectF(x, y, size, size), flags, text, bounding);
}

void CanvasStatus::draw_text_at(QPainter *painter, double x, double y, int flags, const QString &text,
                                QRectF *bounding)
{
    draw_text_at(painter, QPointF(x, y), flags, text, bounding);
}
