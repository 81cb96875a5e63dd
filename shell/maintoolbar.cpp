/*
 * Turns mouse presses into a signal without calling QToolBar's own handler.
 */
#include "maintoolbar.h"

MainToolbar::MainToolbar(QWidget *parent) : QToolBar()
{
    setParent(parent);
}

void MainToolbar::mousePressEvent(QMouseEvent *event)
{
    emit signalMousePressEvent(event);
}
