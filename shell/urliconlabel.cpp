/*
 * Turns a mouse press and move on the label into a drag of the attached view's address, offered
 * both as text and as a URL.
 */
#include "urliconlabel.h"

#include "webview.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

UrlIconLabel::UrlIconLabel(QWidget *parent) : QLabel(parent)
{
    setMinimumWidth(16);
    setMinimumHeight(16);
}

void UrlIconLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragStartPos = event->position().toPoint();
    QLabel::mousePressEvent(event);
}

void UrlIconLabel::mouseMoveEvent(QMouseEvent *event)
{
    // Exactly the left button must be held. With a start distance of 10, a move of 6 across and 4
    // down does nothing.
    if (event->buttons() != Qt::LeftButton || !attachedView
        || (event->position().toPoint() - m_dragStartPos).manhattanLength() <= QApplication::startDragDistance())
        return;
    auto *drag = new QDrag(this);
    auto *mimeData = new QMimeData;
    const QUrl url = attachedView->url();
    mimeData->setText(QString::fromUtf8(url.toEncoded()));
    mimeData->setUrls({url});
    drag->setMimeData(mimeData);
    drag->exec(Qt::MoveAction);
}
