/*
 * Centres a box on a main window, and leaves it where it is when none is found.
 */
#include "dialogplacement.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

void DialogPlacement::over_main_window(QWidget *dialog)
{
    if (!dialog)
        return;
    QWidget *anchor = QApplication::activeWindow();
    // The cast also gives null when no window is active, so that case falls through to the search.
    if (!qobject_cast<QMainWindow *>(anchor)) {
        anchor = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && qobject_cast<QMainWindow *>(widget)) {
                anchor = widget;
                break;
            }
        }
    }
    if (!anchor)
        return;
    dialog->ensurePolished();
    // The size has to be settled before the frame is centred, or a later resize would shift the
    // box off centre.
    dialog->adjustSize();
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(anchor->frameGeometry().center());
    dialog->move(frame.topLeft());
}
