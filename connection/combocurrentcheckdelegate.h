#pragma once

#include <QComboBox>
#include <QPointer>
#include <QStyledItemDelegate>

// Draws a check mark beside the combo's current entry.
class ComboCurrentCheckDelegate : public QStyledItemDelegate
{
public:
    explicit ComboCurrentCheckDelegate(QComboBox *combo);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPointer<QComboBox> m_combo;
};
