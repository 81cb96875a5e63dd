#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>

class FavorisModel;
class FavorisTableView;

// Paints a favourite's cell as a card (name, login, "AUTO" badge, options
// button) and turns clicks on it into a connection request or the options
// menu; a press tells the view which favourite a following drag carries.
class FavorisItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    FavorisItemDelegate();
    FavorisItemDelegate(FavorisModel *model, FavorisTableView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    QColor group_color() const { return m_group_color; }
    void set_group_color(const QColor &color) { m_group_color = color; }

    static QRect menu_rect(const QRect &cell);
    static QFont fit_font(const QString &text, const QFont &font, const QRect &rect, QPainter *painter);
    // The card inside a cell: 8 pixels in from every side.
    static QRectF card_rect(const QRect &cell);
    // Fill colours of a card (top, bottom).
    static QPair<QColor, QColor> fill_colors(const QColor &groupColor, bool hovered);

signals:
    void connect(QModelIndex index, FavorisModel *model);
    void option_menu(QPoint pos, FavorisModel *model, FavorisTableView *view);

private:
    FavorisModel *m_model = nullptr;
    FavorisTableView *m_view = nullptr;
    QColor m_group_color;
};
