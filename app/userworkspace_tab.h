#pragma once

#include <QObject>
#include <QString>

// One saved tab of a user workspace window.
class UserWorkspace_Tab : public QObject
{
    Q_OBJECT
public:
    UserWorkspace_Tab();
    UserWorkspace_Tab(int tab_id, const QString &tab_url);

    int get_tab_id() const { return m_tab_id; }
    QString get_tab_url() const { return m_tab_url; }

private:
    int m_tab_id = -1;
    QString m_tab_url;
};
