/*
 * Takes favourite cards dropped on the free space around the lists and reports them by a signal.
 * The mime data only tells whether a drag is a card; which card it is comes from the page, read
 * when the drag enters and used at the drop.
 */
#include "dropablescrollarea.h"

#include "favorismodel.h"
#include "mainconnectionwidget.h"

#include <QDragEnterEvent>

DropableScrollArea::DropableScrollArea(QWidget *parent) : QScrollArea(parent) {}

void DropableScrollArea::set_page(MainConnectionWidget *page)
{
    m_page = page;
    setAcceptDrops(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
}

void DropableScrollArea::set_dragged_key(const QString &key)
{
    m_dragged_key = key;
    // The page needs the key too, because dragEnterEvent overwrites the local copy with the page's
    // answer.
    if (m_page)
        m_page->set_dragged_favoris(key);
}

void DropableScrollArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (!FavorisModel::is_card_drag(event->mimeData())) {
        event->ignore();
        return;
    }
    // Without a page the key becomes empty, and the drop then emits nothing.
    m_dragged_key = m_page ? m_page->dragged_favoris() : QString();
    event->acceptProposedAction();
}

void DropableScrollArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (FavorisModel::is_card_drag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropableScrollArea::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void DropableScrollArea::dropEvent(QDropEvent *event)
{
    if (!FavorisModel::is_card_drag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The empty group name stands for no list, and 0 is the insert position.
    if (!m_dragged_key.isEmpty())
        emit change_favoris_group(m_dragged_key, QString(), 0);
}
