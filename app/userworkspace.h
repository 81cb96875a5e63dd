#pragma once

#include <QList>
#include <QObject>
#include <QString>

class UserWorkspace_Window;

// The main windows and tabs one installation saved on the server.
class UserWorkspace : public QObject
{
    Q_OBJECT
public:
    UserWorkspace();
    UserWorkspace(const QString &app_uuid, const QString &user_name, int window_count);

    // The workspace takes ownership of the window.
    void add_window(UserWorkspace_Window *window);
    QList<UserWorkspace_Window *> get_windows() const { return m_windows; }

    QString get_app_uuid() const { return m_app_uuid; }
    QString get_user_name() const { return m_user_name; }
    int get_window_count() const { return m_window_count; }

private:
    QString m_app_uuid;
    QString m_user_name;
    int m_window_count = 0;
    QList<UserWorkspace_Window *> m_windows;
};
