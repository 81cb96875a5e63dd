/*
 * Makes a title bar a drop target for favourite cards. Enter, move and drop each need both a card
 * drag in the mime data and a non-empty name from the page, so other drags are ignored. An
 * accepted drop only emits dropOnTitle() with that name and the group.
 */
#include "titledropwidget.h"

#include "favorismodel.h"
#include "mainconnectionwidget.h"

#include <QDragEnterEvent>

TitleDropWidget::TitleDropWidget(MainConnectionWidget *page, const QString &groupName, QWidget *parent)
    : QWidget(parent), m_page(page), m_group_name(groupName)
{
    setObjectName(QStringLiteral("favTitleBar"));
    setAcceptDrops(true);
}

QString TitleDropWidget::dragged() const
{
    // m_page is a QPointer: if the page is destroyed, the name comes back empty and the drag is
    // refused.
    return m_page ? m_page->dragged_favoris().trimmed() : QString();
}

void TitleDropWidget::set_highlighted(bool on)
{
    setStyleSheet(on ? QStringLiteral("QWidget#favTitleBar { background:rgba(33,150,243,0.10); border:1px solid "
                                      "#2196F3; border-radius:6px; }")
                     : QStringLiteral("QWidget#favTitleBar { background:transparent; border:0px; }"));
}

void TitleDropWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (dragged().isEmpty() || !FavorisModel::is_card_drag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    set_highlighted(true);
}

void TitleDropWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (dragged().isEmpty() || !FavorisModel::is_card_drag(event->mimeData()))
        event->ignore();
    else
        event->acceptProposedAction();
}

void TitleDropWidget::dragLeaveEvent(QDragLeaveEvent *)
{
    set_highlighted(false);
}

void TitleDropWidget::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight has to be cleared here, before the
    // early return.
    set_highlighted(false);
    const QString key = dragged();
    if (key.isEmpty() || !FavorisModel::is_card_drag(event->mimeData())) {
        event->ignore();
        return;
    }
    emit dropOnTitle(key, m_group_name);
    event->acceptProposedAction();
}
