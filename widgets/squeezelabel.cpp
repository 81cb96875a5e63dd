#include "squeezelabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

SqueezeLabel::SqueezeLabel(QWidget *parent) : QLabel(parent) {}

void SqueezeLabel::paintEvent(QPaintEvent *event)
{
    const QFontMetrics metrics = fontMetrics();
    if (metrics.horizontalAdvance(text()) <= contentsRect().width()) {
        QLabel::paintEvent(event);
        return;
    }
    // The elided text is drawn, never set: setting it from here would schedule
    // another paint at once, and callers keep reading the full text.
    const QString elided = metrics.elidedText(text(), Qt::ElideMiddle, width());
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), elided, foregroundRole());
}
