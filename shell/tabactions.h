#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class QAction;
class QMenu;
class TabWidget;

// What a tab widget keeps that no menu, toolbar or caller of the program
// reaches: its "New &Tab", "&Close Tab", "Show Next Tab", "Show Previous
// Tab" and "Recently Closed Tabs" actions and the list of recently closed
// addresses (nothing adds to it).
class TabActions : public QObject
{
    Q_OBJECT
public:
    explicit TabActions(TabWidget *tabs);

public slots:
    void aboutToShowRecentTabsMenu();
    void aboutToShowRecentTriggeredAction(QAction *action);
    void loadUrlInCurrentTab(QUrl url);

private:
    TabWidget *m_tabs = nullptr;
    QAction *m_recentlyClosedTabsAction = nullptr;
    QAction *m_newTabAction = nullptr;
    QAction *m_closeTabAction = nullptr;
    QAction *m_nextTabAction = nullptr;
    QAction *m_previousTabAction = nullptr;
    QMenu *m_recentlyClosedTabsMenu = nullptr;
    QList<QUrl> m_recentlyClosedTabs;
};
