/*
 * Frames a content widget and keeps the outline in step with the pointer. Enter and leave events
 * of the frame and, through an event filter, of the content both lead to setHovered(), which
 * restyles the tile on a change. The border is an overlay outside the layout, so it is resized and
 * raised by hand.
 */
#include "bandeautile.h"

#include "tileborder.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

BandeauTile::BandeauTile(QWidget *content, const QString &label, bool showLabel, bool clickable, QWidget *parent)
    : QFrame(parent),
      m_clickable(clickable)
{
    setObjectName(QStringLiteral("bandeauTile"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    if (content) {
        content->setParent(this);
        content->setMinimumSize(40, 40);
        content->installEventFilter(this);
        if (clickable)
            content->setCursor(Qt::PointingHandCursor);
        layout->addWidget(content);
    }
    if (clickable)
        setCursor(Qt::PointingHandCursor);
    m_border = new TileBorder(this);
    if (showLabel)
        m_border->setText(label);
    applyStyle();
}

BandeauTile *BandeauTile::createOfflineTile(const QString &label, bool showLabel, QWidget *parent)
{
    // Created without a parent; the constructor makes it a child of the tile, which then owns it.
    auto *text = new QLabel(tr("Hors ligne"));
    text->setObjectName(QStringLiteral("bandeauTileOffline"));
    text->setAlignment(Qt::AlignCenter);
    auto *tile = new BandeauTile(text, label, showLabel, false, parent);
    tile->m_offline = true;
    // The constructor has already styled the tile while m_offline was false, so the style is
    // applied again.
    tile->applyStyle();
    return tile;
}

void BandeauTile::applyStyle()
{
    QString outline = QStringLiteral("#333333");
    QString background = QStringLiteral("#202020");
    if (m_offline) {
        outline = QStringLiteral("#2A2A2A");
        background = QStringLiteral("#161616");
    } else if (m_clickable && m_hovered) {
        outline = QStringLiteral("#2196F3");
    }
    if (m_border)
        m_border->setColor(QColor(outline));
    setStyleSheet(QStringLiteral("QFrame#bandeauTile { background:%1; border:0; border-radius:6px; }"
                                 "QLabel#bandeauTileOffline { background:#161616; color:#888888; font-size:11px; }")
                      .arg(background));
}

void BandeauTile::setHovered(bool hovered)
{
    // Frame and content can both report the same state; returning early avoids setting the style
    // sheet again.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    applyStyle();
}

// A Leave does not prove that the pointer left the tile: moving from the content onto the 2-pixel
// margin sends one to the content. Asking for the real position keeps the outline lit there.
bool BandeauTile::pointerInside() const
{
    return QRect(0, 0, width(), height()).contains(mapFromGlobal(QCursor::pos()));
}

bool BandeauTile::eventFilter(QObject *watched, QEvent *event)
{
    if (m_clickable) {
        if (event->type() == QEvent::Enter)
            setHovered(true);
        else if (event->type() == QEvent::Leave)
            setHovered(pointerInside());
    }
    // The events are watched, not consumed, so the content still receives them.
    return QFrame::eventFilter(watched, event);
}

void BandeauTile::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    if (m_clickable)
        setHovered(true);
}

void BandeauTile::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    if (m_clickable)
        setHovered(pointerInside());
}

void BandeauTile::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_border->setGeometry(0, 0, width(), height());
    // Keeps the border above the content, which would otherwise be able to cover it.
    m_border->raise();
}
