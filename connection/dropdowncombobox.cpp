/*
 * Lets Qt open the list, then moves it under the combo if there is room; otherwise Qt's placement
 * stays.
 */
#include "dropdowncombobox.h"

#include <QAbstractItemView>
#include <QScreen>

void DropDownComboBox::showPopup()
{
    QComboBox::showPopup();
    QWidget *popup = view() ? view()->window() : nullptr;
    // If the list shares the combo's window, moving it would move that whole window.
    if (!popup || popup == window())
        return;
    const QPoint below = mapToGlobal(QPoint(0, height()));
    const QScreen *screen = this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // QRect::bottom() is the last row inside, so 1 is added to get the edge: for rows 0 to 1039
    // the list may end at 1040.
    if (available.isValid() && below.y() + popup->height() > available.bottom() + 1)
        return;
    popup->move(below);
}
