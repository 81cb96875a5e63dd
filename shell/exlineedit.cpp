/*
 * Makes a frameless QLineEdit, an optional widget on its left and a clear button look and act as
 * one input field. The outer widget holds the focus and passes key, input method and focus events
 * to the inner line, which does the editing. It also paints the frame around all the parts, and
 * layoutParts() places them at each resize.
 */
#include "exlineedit.h"

#include "clearbutton.h"

#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionFrame>

ExLineEdit::ExLineEdit(QWidget *parent) : QWidget(parent), m_lineEdit(new QLineEdit(this))
{
    // The outer widget copies the line's policies and palette, so layouts and focus handling treat
    // it like a plain line edit.
    setFocusPolicy(m_lineEdit->focusPolicy());
    setAttribute(Qt::WA_InputMethodEnabled);
    setSizePolicy(m_lineEdit->sizePolicy());
    setBackgroundRole(m_lineEdit->backgroundRole());
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_MacShowFocusRect, true);
    setPalette(m_lineEdit->palette());

    m_lineEdit->setFrame(false);
    // Focus given to the inner line lands on this widget, which is why the handlers below must
    // forward its events.
    m_lineEdit->setFocusProxy(this);
    m_lineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette clearPalette = m_lineEdit->palette();
    // A transparent base lets the panel drawn in paintEvent() show through the line.
    clearPalette.setBrush(QPalette::Base, QBrush(Qt::transparent));
    m_lineEdit->setPalette(clearPalette);

    m_clearButton = new ClearButton(this);
    connect(m_clearButton, SIGNAL(clicked()), m_lineEdit, SLOT(clear()));
    connect(m_lineEdit, SIGNAL(textChanged(QString)), m_clearButton, SLOT(textChanged(QString)));
}

bool ExLineEdit::event(QEvent *event)
{
    // The line must see this event first to claim its editing keys before a shortcut of the window
    // takes them.
    if (event->type() == QEvent::ShortcutOverride)
        return m_lineEdit->event(event);
    return QWidget::event(event);
}

QSize ExLineEdit::sizeHint() const
{
    // The frame is switched on just for the measurement, so the hint leaves room for the border
    // that this widget draws itself.
    m_lineEdit->setFrame(true);
    const QSize size = m_lineEdit->sizeHint();
    m_lineEdit->setFrame(false);
    return size;
}

void ExLineEdit::keyPressEvent(QKeyEvent *event)
{
    m_lineEdit->event(event);
}

void ExLineEdit::inputMethodEvent(QInputMethodEvent *event)
{
    m_lineEdit->event(event);
}

QVariant ExLineEdit::inputMethodQuery(Qt::InputMethodQuery property) const
{
    return m_lineEdit->inputMethodQuery(property);
}

void ExLineEdit::focusInEvent(QFocusEvent *event)
{
    m_lineEdit->event(event);
    QWidget::focusInEvent(event);
}

void ExLineEdit::focusOutEvent(QFocusEvent *event)
{
    m_lineEdit->event(event);
    // Losing the focus drops the completer's connections; choosing a proposal
    // must still fill the field.
    if (QCompleter *completer = m_lineEdit->completer()) {
        // Must follow the forwarded event above, because the line's own focus-out handling is what
        // removes the connections.
        connect(completer, SIGNAL(activated(QString)), m_lineEdit, SLOT(setText(QString)));
        connect(completer, SIGNAL(highlighted(QString)), m_lineEdit, SLOT(_q_completionHighlighted(QString)));
    }
    QWidget::focusOutEvent(event);
}

void ExLineEdit::fillFrameOption(QStyleOptionFrame *option) const
{
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    if (m_lineEdit->isReadOnly())
        option->state |= QStyle::State_ReadOnly;
    // Shared by painting and layout, so the contents rectangle is computed for the same frame that
    // is drawn.
    option->features = QStyleOptionFrame::None;
}

void ExLineEdit::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    QStyleOptionFrame panel;
    fillFrameOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
}

void ExLineEdit::resizeEvent(QResizeEvent *event)
{
    layoutParts();
    QWidget::resizeEvent(event);
}

void ExLineEdit::layoutParts()
{
    QStyleOptionFrame option;
    fillFrameOption(&option);
    const QRect rect = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    // Stays 0 without a side widget, and the line then starts at sideX.
    int sideWidth = 0;
    int sideX = rect.x() + 2;
    if (m_sideWidget) {
        const QSize size = m_sideWidget->size();
        sideWidth = size.width();
        m_sideWidget->setGeometry(sideX, rect.y() + (rect.height() - size.height()) / 2, size.width(),
                                  size.height());
    }
    // The line ends where the button begins. At 300 by 24 with contents from x 2 and 296 wide, it
    // starts at 4 and is 272 wide, up to 276; a side widget 16 wide moves the start to 20 and
    // leaves 256.
    m_lineEdit->setGeometry(sideX + sideWidth, 0, rect.width() - height() - sideWidth, height());
    // A square as high as the field, which the button's drawing relies on.
    m_clearButton->setGeometry(width() - height(), 0, height(), height());
}
