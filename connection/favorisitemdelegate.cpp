#include "favorisitemdelegate.h"

#include "favorismodel.h"
#include "favoristableview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QColor kBadgeBlue(33, 150, 243);
const QColor kPlainBorder(58, 58, 58);
const QColor kLogin(176, 176, 176);
const QColor kDots(154, 154, 154);
const QColor kDotsHover(230, 230, 230);

QPoint rounded(const QPointF &p)
{
    // Half away from zero, as std::lround does.
    return QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
}

QColor scaled(const QColor &c, double factor)
{
    return QColor(int(c.red() * factor), int(c.green() * factor), int(c.blue() * factor), 165);
}

} // namespace

FavorisItemDelegate::FavorisItemDelegate() = default;

FavorisItemDelegate::FavorisItemDelegate(FavorisModel *model, FavorisTableView *view)
    : QStyledItemDelegate(view), m_model(model), m_view(view)
{
}

QRect FavorisItemDelegate::menu_rect(const QRect &cell)
{
    return QRect(QPoint(cell.right() - 41, cell.top() + 12), QPoint(cell.right() - 14, cell.top() + 39));
}

QRectF FavorisItemDelegate::card_rect(const QRect &cell)
{
    return QRectF(cell.left() + 8, cell.top() + 8, cell.width() - 16, cell.height() - 16);
}

QPair<QColor, QColor> FavorisItemDelegate::fill_colors(const QColor &groupColor, bool hovered)
{
    if (groupColor.isValid())
        return {scaled(groupColor, hovered ? 0.45 : 0.3), scaled(groupColor, hovered ? 0.22 : 0.12)};
    if (hovered)
        return {QColor(52, 58, 69, 165), QColor(41, 46, 55, 165)};
    return {QColor(46, 46, 46, 165), QColor(36, 36, 36, 165)};
}

QFont FavorisItemDelegate::fit_font(const QString &text, const QFont &font, const QRect &rect, QPainter *painter)
{
    QFont fitted(font);
    int size = fitted.pointSize() > 0 ? fitted.pointSize() : 10;
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    QRect bounds = painter->boundingRect(rect, flags, text);
    while ((bounds.width() > rect.width() || bounds.height() > rect.height()) && size > 5) {
        --size;
        fitted.setPointSize(size);
        painter->setFont(fitted);
        bounds = painter->boundingRect(rect, flags, text);
    }
    return fitted;
}

void FavorisItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString login = index.data(Qt::BackgroundRole).toString();
    const QString autoConnect = index.data(Qt::WhatsThisRole).toString();
    if (!index.data(Qt::DisplayRole).isValid() || !painter->isActive())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRect cell = option.rect;
    const int left = cell.left();
    const int top = cell.top();
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QColor accent = m_group_color.isValid() ? m_group_color : kBadgeBlue;
    const QRectF card = card_rect(cell);

    if (hovered) {
        QColor glow = accent;
        glow.setAlpha(60);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(glow, 3));
        painter->drawRoundedRect(card.adjusted(-1.5, -1.5, 1.5, 1.5), 9.5, 9.5);
    }

    const auto fill = fill_colors(m_group_color, hovered);
    QLinearGradient gradient(card.topLeft(), card.bottomLeft());
    gradient.setColorAt(0, fill.first);
    gradient.setColorAt(1, fill.second);
    painter->setBrush(gradient);
    painter->setPen(hovered ? QPen(accent, 1.7) : QPen(kPlainBorder, 1));
    painter->drawRoundedRect(card, 8, 8);

    int y = top + 18;
    if (autoConnect.trimmed() == QLatin1String("true")) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(kBadgeBlue);
        painter->drawEllipse(QRect(left + 18, top + 16, 6, 6));
        QFont badge = painter->font();
        badge.setPointSize(9);
        badge.setWeight(QFont::DemiBold);
        painter->setFont(badge);
        painter->setPen(kBadgeBlue);
        painter->drawText(QRect(QPoint(left + 28, top + 12), QPoint(left + 97, top + 25)),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("AUTO"));
        y = top + 32;
    }

    const QRect menu = menu_rect(cell);
    QFont nameFont = painter->font();
    nameFont.setPointSize(13);
    nameFont.setWeight(QFont::Medium);
    nameFont.setStyle(QFont::StyleNormal);
    painter->setFont(nameFont);
    const QRect nameRect(QPoint(left + 18, y), QPoint(menu.left() - 11, y + 23));
    nameFont = fit_font(name, nameFont, nameRect, painter);
    painter->setFont(nameFont);
    painter->setPen(Qt::white);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(name, Qt::ElideRight, nameRect.width()));

    if (!login.isEmpty()) {
        QFont loginFont = painter->font();
        loginFont.setPointSize(11);
        loginFont.setWeight(QFont::Normal);
        loginFont.setStyle(QFont::StyleOblique);
        painter->setFont(loginFont);
        painter->setPen(kLogin);
        const QRect loginRect(QPoint(left + 18, y + 24), QPoint(left + 175, y + 41));
        painter->drawText(loginRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(login, Qt::ElideRight, loginRect.width()));
    }

    painter->setPen(Qt::NoPen);
    painter->setBrush(hovered ? kDotsHover : kDots);
    const int cx = (menu.left() + menu.right()) / 2;
    const int cy = (menu.top() + menu.bottom()) / 2;
    for (int dy : {-5, 0, 5})
        painter->drawEllipse(QPointF(cx, cy + dy), 1.7, 1.7);
    painter->restore();
}

QSize FavorisItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(500, 500);
}

bool FavorisItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint p = rounded(mouse->position());
            if (menu_rect(option.rect).contains(p))
                emit option_menu(p, m_model, m_view);
            else
                emit connect(index, m_model);
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_view && m_model)
            m_view->set_dragged_key(m_model->favoris_key(m_view->indexAt(rounded(mouse->position()))));
    }
    return false;
}
