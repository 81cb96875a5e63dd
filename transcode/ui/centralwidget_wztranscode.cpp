#include "centralwidget_wztranscode.h"

#include <QPainter>
#include <QStyleOption>

CentralWidget_WZTranscode::CentralWidget_WZTranscode(QWidget *parent) : QWidget(parent) {}

void CentralWidget_WZTranscode::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
