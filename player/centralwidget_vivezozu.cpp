/*
 * Draws the style sheet background through the style, because a QWidget subclass does not paint it
 * by itself.
 */
#include "centralwidget_vivezozu.h"

#include <QPainter>
#include <QStyleOption>

Centralwidget_vivezozu::Centralwidget_vivezozu(QWidget *parent) : QWidget(parent) {}

void Centralwidget_vivezozu::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
