#include "dayprogressbar.h"

#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace {
constexpr int kSideMargin = 6;
constexpr int kTextPadding = 10;
constexpr int kFlags = Qt::AlignCenter | Qt::TextWordWrap;
}

DayProgressBar::DayProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
}

QRect DayProgressBar::text_area(const QRect &bounds) const
{
    return bounds.adjusted(kSideMargin, 0, -kSideMargin, 0);
}

int DayProgressBar::height_for(int width) const
{
    const QRect area = text_area(QRect(0, 0, width, QWIDGETSIZE_MAX));
    const int text = fontMetrics().boundingRect(area, kFlags, this->text()).height();
    return qMax(QProgressBar::sizeHint().height(), text + kTextPadding);
}

void DayProgressBar::fit()
{
    m_fitted = text();
    const int wanted = height_for(width());
    if (wanted != minimumHeight())
        setMinimumHeight(wanted);
}

void DayProgressBar::resizeEvent(QResizeEvent *event)
{
    QProgressBar::resizeEvent(event);
    fit();
}

void DayProgressBar::paintEvent(QPaintEvent *)
{
    // The day's job changes the text with setFormat, which only repaints.
    if (text() != m_fitted)
        fit();
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.textVisible = false;
    painter.drawControl(QStyle::CE_ProgressBar, option);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(text_area(rect()), kFlags, text());
}
