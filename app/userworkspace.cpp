/*
 * Keeps a saved workspace and adopts its windows as QObject children, so deleting the workspace
 * deletes them.
 */
#include "userworkspace.h"

#include "userworkspace_window.h"

UserWorkspace::UserWorkspace() = default;

// The count is stored as given; add_window does not change it.
UserWorkspace::UserWorkspace(const QString &app_uuid, const QString &user_name, int window_count)
    : m_app_uuid(app_uuid), m_user_name(user_name), m_window_count(window_count)
{
}

void UserWorkspace::add_window(UserWorkspace_Window *window)
{
    if (!window)
        return;
    window->setParent(this);
    m_windows.append(window);
}
