/*
 * Shows one group of favourite cards as a grid and handles dragging them within it or to another
 * view. startDrag() hands the card's key to the page, and dragEnterEvent() of the view being
 * entered reads it back from there. While the drag moves, m_drop_target drives the highlight in
 * paintEvent() and a timer scrolls the surrounding scroll area near its edges. A drop changes no
 * model here; it emits change_favoris_group() with key, group and position.
 */
#include "favoristableview.h"

#include "favorisitemdelegate.h"
#include "favorismodel.h"
#include "mainconnectionwidget.h"
#include "settings.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {

QPoint rounded(const QPointF &p)
{
    return QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
}

} // namespace

FavorisTableView::FavorisTableView(MainConnectionWidget *page) : QTableView(page), m_page(page)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragDropOverwriteMode(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // No bars here: sizeHint() asks for the height of all rows, and the scroll area around the
    // view does the scrolling.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(260);
    verticalHeader()->setDefaultSectionSize(100);
    setMouseTracking(true);
    // Mouse events reach the view through its viewport; tracking there lets mouseMoveEvent() set
    // the cursor with no button pressed.
    viewport()->setMouseTracking(true);
}

void FavorisTableView::set_dragged_key(const QString &key)
{
    m_dragged_key = key;
    if (m_page)
        m_page->set_dragged_favoris(key);
}

QColor FavorisTableView::accent_color(const QModelIndex &index) const
{
    auto *painter = qobject_cast<FavorisItemDelegate *>(itemDelegateForIndex(index));
    if (painter && painter->group_color().isValid())
        return painter->group_color();
    return QColor(33, 150, 243);
}

QSize FavorisTableView::sizeHint() const
{
    QSize hint = QAbstractScrollArea::sizeHint();
    const int rows = model() ? model()->rowCount() : 0;
    // Three rows of 100 with a frame width of 1 give 302. The default section size is used, so
    // this relies on rows keeping that size.
    int height = rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth();
    if (!horizontalHeader()->isHidden())
        height += horizontalHeader()->height();
    hint.setHeight(height);
    return hint;
}

void FavorisTableView::mouseMoveEvent(QMouseEvent *event)
{
    auto *favoris = qobject_cast<FavorisModel *>(model());
    const QModelIndex cell = indexAt(rounded(event->position()));
    const bool onCard = favoris && !favoris->favoris_key(cell).isEmpty();
    viewport()->setCursor(onCard ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTableView::mouseMoveEvent(event);
}

void FavorisTableView::paintEvent(QPaintEvent *event)
{
    // The cards come first so that the overlays lie on top. Both indexes are persistent and turn
    // invalid when their cell leaves the model, which drops the overlay with it.
    QTableView::paintEvent(event);
    if (!m_drag_source.isValid() && !m_drop_target.isValid())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_drag_source.isValid()) {
        const QRect rect = visualRect(m_drag_source);
        if (!rect.isEmpty()) {
            const QRectF card = FavorisItemDelegate::card_rect(rect);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 130));
            painter.drawRoundedRect(card, 8, 8);
            QColor accent = accent_color(m_drag_source);
            accent.setAlpha(130);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(accent, 1.5, Qt::DashLine));
            painter.drawRoundedRect(card, 8, 8);
        }
    }
    if (m_drop_target.isValid() && m_drop_target != m_drag_source) {
        const QRect rect = visualRect(m_drop_target);
        if (!rect.isEmpty()) {
            const QRectF card = FavorisItemDelegate::card_rect(rect);
            const QColor accent = accent_color(m_drop_target);
            QColor fill = accent;
            fill.setAlpha(28);
            painter.setBrush(fill);
            painter.setPen(QPen(accent, 2));
            painter.drawRoundedRect(card, 8, 8);
        }
    }
}

QModelIndex FavorisTableView::first_free_cell() const
{
    auto *favoris = qobject_cast<FavorisModel *>(model());
    if (!favoris)
        return QModelIndex();
    // Goes row by row, left to right; a full grid gives an invalid index and so no highlight.
    for (int row = 0; row < favoris->rowCount(); ++row) {
        for (int column = 0; column < favoris->columnCount(); ++column) {
            const QModelIndex cell = favoris->index(row, column);
            if (favoris->favoris_key(cell).isEmpty())
                return cell;
        }
    }
    return QModelIndex();
}

void FavorisTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_page || !FavorisModel::is_card_drag(event->mimeData())) {
        event->ignore();
        return;
    }
    m_dragged_key = m_page->dragged_favoris();
    event->acceptProposedAction();
}

void FavorisTableView::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint p = rounded(event->position());
    auto *favoris = qobject_cast<FavorisModel *>(model());
    const QModelIndex cell = indexAt(p);
    QModelIndex target;
    // Only the highlight is redirected to the first free cell: dropEvent() works out the position
    // from the cursor again.
    if (favoris && cell.isValid())
        target = favoris->favoris_key(cell).isEmpty() ? first_free_cell() : cell;
    if (QPersistentModelIndex(target) != m_drop_target) {
        m_drop_target = target;
        viewport()->repaint();
    }
    update_auto_scroll(p);
    event->acceptProposedAction();
}

void FavorisTableView::dragLeaveEvent(QDragLeaveEvent *event)
{
    // The page must still hold the key when the next view is entered, so it is handed back here.
    if (m_page)
        m_page->set_dragged_favoris(m_dragged_key);
    if (m_drop_target.isValid()) {
        m_drop_target = QPersistentModelIndex();
        viewport()->update();
    }
    stop_auto_scroll();
    event->accept();
}

void FavorisTableView::dropEvent(QDropEvent *event)
{
    // Highlight and scrolling are cleared before the tests, so a refused drop leaves neither
    // behind.
    if (m_drop_target.isValid()) {
        m_drop_target = QPersistentModelIndex();
        viewport()->update();
    }
    stop_auto_scroll();
    auto *favoris = qobject_cast<FavorisModel *>(model());
    if (!m_page || !favoris || m_dragged_key.isEmpty() || !FavorisModel::is_card_drag(event->mimeData())) {
        event->ignore();
        return;
    }
    int position = favoris->record_index(indexAt(rounded(event->position())));
    // No record under the cursor means append: with 5 favourites counted in the group, the
    // position is 5.
    if (position == -1)
        position = Settings().count_favoris_in_group(m_group_name);
    event->acceptProposedAction();
    emit change_favoris_group(m_dragged_key, m_group_name, position);
}

void FavorisTableView::update_auto_scroll(const QPoint &p)
{
    QScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea *>(w);
    if (!area) {
        stop_auto_scroll();
        return;
    }
    const QPoint q = viewport()->mapTo(area->viewport(), p);
    if (!QRect(0, 0, area->viewport()->width(), area->viewport()->height()).contains(q)) {
        stop_auto_scroll();
        return;
    }
    const int bottom = area->viewport()->height() - 1;
    // With a viewport 600 high, bottom is 599: y up to 47 scrolls up, 48 to 551 stops, and 552
    // onwards scrolls down. Where the viewport is too low for both bands, the top one wins.
    if (q.y() <= 47) {
        m_scroll_step = -18;
    } else if (q.y() < bottom - 47) {
        stop_auto_scroll();
        return;
    } else {
        m_scroll_step = 18;
    }
    // A timer keeps the scrolling going while the mouse rests at the edge; 18 pixels every 30 ms
    // is about 600 a second.
    if (!m_scroll_timer) {
        m_scroll_timer = new QTimer(this);
        m_scroll_timer->setInterval(30);
        connect(m_scroll_timer, &QTimer::timeout, this, &FavorisTableView::auto_scroll_tick);
    }
    if (!m_scroll_timer->isActive())
        m_scroll_timer->start();
}

void FavorisTableView::auto_scroll_tick()
{
    QScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea *>(w);
    QScrollBar *bar = area ? area->verticalScrollBar() : nullptr;
    if (!bar) {
        stop_auto_scroll();
        return;
    }
    const int before = bar->value();
    bar->setValue(before + m_scroll_step);
    // The bar clamps its value, so no change means the end is reached: from 10, a step of -18
    // gives 0, and the next tick stops.
    if (bar->value() == before)
        stop_auto_scroll();
}

void FavorisTableView::stop_auto_scroll()
{
    if (m_scroll_timer && m_scroll_timer->isActive())
        m_scroll_timer->stop();
    m_scroll_step = 0;
}

// Draws the card through its delegate as if the cell stood at the origin, without hover or
// selection. The delegate must not be null, which startDrag() tests first.
QPixmap FavorisTableView::card_pixmap(const QModelIndex &index, const QSize &size, qreal ratio) const
{
    // The pixmap is sized in device pixels, 390 x 150 for a 260 x 100 card at ratio 1.5; the ratio
    // set next lets painting go on in logical units.
    QPixmap pixmap(QSize(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio))));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.index = index;
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Selected);
    option.rect = QRect(0, 0, size.width(), size.height());
    itemDelegateForIndex(index)->paint(&painter, option, index);
    return pixmap;
}

QPixmap FavorisTableView::drag_pixmap(const QModelIndex &index) const
{
    const QRect rect = visualRect(index);
    const qreal r = devicePixelRatioF();
    const QPixmap card = card_pixmap(index, rect.size(), r);
    QPixmap shadow(card.size());
    shadow.setDevicePixelRatio(r);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        painter.drawPixmap(0, 0, card);
        // SourceIn keeps the card's transparency and replaces its colours with black, so the
        // shadow has the card's outline.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(shadow.rect(), QColor(0, 0, 0, 160));
    }
    // A 260 x 100 card becomes 273 x 105 on a 293 x 125 canvas. The shadow, 3 right and 5 down of
    // the card, ends at 286 and 120, so it is not cut off.
    const int w = int(std::lround(1.05 * rect.width()));
    const int h = int(std::lround(1.05 * rect.height()));
    QPixmap result(QSize(int(std::lround((w + 20) * r)), int(std::lround((h + 20) * r))));
    result.setDevicePixelRatio(r);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(0.35);
    painter.drawPixmap(QRect(13, 15, w, h), shadow);
    painter.setOpacity(0.9);
    painter.drawPixmap(QRect(10, 10, w, h), card);
    return result;
}

void FavorisTableView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndex index = currentIndex();
    auto *favoris = qobject_cast<FavorisModel *>(model());
    if (!favoris || !index.isValid())
        return;
    const QString key = favoris->favoris_key(index);
    if (key.isEmpty())
        return;
    set_dragged_key(key);
    const QRect rect = visualRect(index);
    if (!itemDelegateForIndex(index) || rect.isEmpty()) {
        QTableView::startDrag(supportedActions);
        return;
    }
    const QPixmap pixmap = drag_pixmap(index);
    // The grabbed point is scaled and shifted like the picture, so it stays under the cursor:
    // (100, 40) in the cell gives (105, 42), then a hot spot of (115, 52).
    const QPointF offset = QPointF(viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft()) * 1.05;
    const QPoint hotSpot = rounded(offset + QPointF(10, 10));
    QMimeData *mime = favoris->mimeData({index});
    // QDrag does not start without mime data, so an empty entry stands in when the model gives
    // none.
    if (!mime) {
        mime = new QMimeData;
        mime->setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
    }
    m_drag_source = index;
    viewport()->repaint();

    // exec() runs its own event loop, in which this view may be destroyed; members are touched
    // afterwards only if it still exists.
    QPointer<FavorisTableView> self(this);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(pixmap);
    drag->setHotSpot(hotSpot);
    // The result is ignored: unlike in the base class, nothing is removed from the model after a
    // move.
    drag->exec(supportedActions, Qt::MoveAction);
    if (!self)
        return;
    m_drag_source = QPersistentModelIndex();
    m_drop_target = QPersistentModelIndex();
    stop_auto_scroll();
    viewport()->update();
}
