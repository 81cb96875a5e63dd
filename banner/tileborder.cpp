/*
 * Paints a tile's outline and name strip from a stored colour and text. The setters only store and
 * call update(), so several changes made before the event loop paints end in one paintEvent.
 */
#include "tileborder.h"

#include <QFontMetrics>
#include <QPainter>

TileBorder::TileBorder(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

TileBorder::~TileBorder() = default;

void TileBorder::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TileBorder::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void TileBorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, 2));
    painter.setBrush(Qt::NoBrush);
    // The 2-pixel pen is centred on the path, so the 1-pixel inset keeps the whole stroke inside
    // the widget.
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 5, 5);

    if (m_text.isEmpty() || height() - 1 <= 48 || width() - 1 <= 58)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(QRectF(3, height() - 25, width() - 6, 22), 4, 4);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255));
    // Measured with the painter's own font and the text rectangle's width, so a long name ends in
    // an ellipsis instead of being cut.
    const QString shown = QFontMetrics(font).elidedText(m_text, Qt::ElideRight, width() - 18);
    painter.drawText(QRect(11, height() - 25, width() - 18, 22), Qt::AlignLeft | Qt::AlignVCenter, shown);
}
