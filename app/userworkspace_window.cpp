/*
 * Stores a saved window's geometry unchecked and adopts its tabs as QObject children, kept in the
 * order added and deleted with the window.
 */
#include "userworkspace_window.h"

#include "userworkspace_tab.h"

UserWorkspace_Window::UserWorkspace_Window(int window_id, int x, int y, int width, int height,
                                           int maximized)
    : m_window_id(window_id), m_x(x), m_y(y), m_width(width), m_height(height),
      m_maximized(maximized)
{
}

void UserWorkspace_Window::add_tab(UserWorkspace_Tab *tab)
{
    if (!tab)
        return;
    tab->setParent(this);
    m_tabs.append(tab);
}
