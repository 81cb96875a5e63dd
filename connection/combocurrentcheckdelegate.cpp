/*
 * Paints a list row as usual, then adds a tick at its right edge when it is the combo's current
 * row.
 */
#include "combocurrentcheckdelegate.h"

#include <QPainter>

ComboCurrentCheckDelegate::ComboCurrentCheckDelegate(QComboBox *combo) : QStyledItemDelegate(combo), m_combo(combo) {}

void ComboCurrentCheckDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // The guarded pointer turns null if the combo is destroyed first.
    if (!m_combo || index.row() != m_combo->currentIndex())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // White stands out on the highlighted row, blue on the others.
    const QColor color = (option.state & QStyle::State_Selected) ? QColor(Qt::white) : QColor(33, 150, 243);
    painter->setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const int r = option.rect.right();
    const int m = (option.rect.top() + option.rect.bottom()) / 2;
    // Two strokes share their lower point. With a right edge of 199 and a middle of 15 they run
    // (179,16), (183,20), (190,10).
    painter->drawLine(QPoint(r - 20, m + 1), QPoint(r - 16, m + 5));
    painter->drawLine(QPoint(r - 16, m + 5), QPoint(r - 9, m - 5));
    painter->restore();
}
