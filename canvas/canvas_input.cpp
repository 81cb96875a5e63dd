// The widget's input events, handed to the gestures' part (CanvasInput).
#include "canvas.h"

#include <QMouseEvent>
#include <QWheelEvent>

void Canvas::mousePressEvent(QMouseEvent *event)
{
    if (!input->press(event))
        QWidget::mousePressEvent(event);
}

void Canvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (!input->release(event))
        QWidget::mouseReleaseEvent(event);
}

void Canvas::mouseMoveEvent(QMouseEvent *event)
{
    input->move(event);
}

void Canvas::wheelEvent(QWheelEvent *event)
{
    if (!input->wheel(event))
        QWidget::wheelEvent(event);
}

void Canvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    input->double_click(event);
}

void Canvas::enterEvent(QEnterEvent *event)
{
    input->enter();
    QWidget::enterEvent(event);
}

void Canvas::leaveEvent(QEvent *event)
{
    input->leave();
    QWidget::leaveEvent(event);
}

void Canvas::keyPressEvent(QKeyEvent *event)
{
    input->key_press(event);
}

// Also reached while the constructor adds its children, before the input part exists.
bool Canvas::event(QEvent *event)
{
    if (input)
        input->forward_keys(event);
    return QWidget::event(event);
}
