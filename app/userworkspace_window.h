#pragma once

#include <QList>
#include <QObject>

class UserWorkspace_Tab;

// One saved main window of a user workspace: geometry and tabs.
class UserWorkspace_Window : public QObject
{
    Q_OBJECT
public:
    UserWorkspace_Window(int window_id, int x, int y, int width, int height, int maximized);

    // The window takes ownership of the tab.
    void add_tab(UserWorkspace_Tab *tab);
    QList<UserWorkspace_Tab *> get_tabs() const { return m_tabs; }

    int get_window_id() const { return m_window_id; }
    int get_x() const { return m_x; }
    int get_y() const { return m_y; }
    int get_width() const { return m_width; }
    int get_height() const { return m_height; }
    int get_maximized() const { return m_maximized; }

private:
    int m_window_id;
    int m_x;
    int m_y;
    int m_width;
    int m_height;
    int m_maximized;
    QList<UserWorkspace_Tab *> m_tabs;
};
