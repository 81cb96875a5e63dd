/*
 * Draws a round button with a cross in the palette's colours and shows it only while the text
 * reported to textChanged() is not empty.
 */
#include "clearbutton.h"

#include <QPainter>

ClearButton::ClearButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::ArrowCursor);
    setToolTip(tr("Clear"));
    setVisible(false);
    // A click must not take the keyboard focus from the field being edited.
    setFocusPolicy(Qt::NoFocus);
}

void ClearButton::textChanged(const QString &text)
{
    setVisible(!text.isEmpty());
}

void ClearButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor fill = palette().color(isDown() ? QPalette::Dark : QPalette::Mid);
    painter.setBrush(fill);
    painter.setPen(fill);
    // The geometry assumes a square: at 20 by 20, border is 4, the disc is 12 wide and the cross
    // runs from 8 to 12.
    const int border = width() / 5;
    const int side = width() - border * 2;
    painter.drawEllipse(border, border, side, side);
    painter.setPen(palette().color(QPalette::Base));
    const int inner = border * 2;
    painter.drawLine(inner, inner, width() - inner, height() - inner);
    painter.drawLine(inner, height() - inner, width() - inner, inner);
}
