#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

class QAction;
class QMenu;
class TabWidget;

// What a tab widget keeps that no menu, toolbar or caller of the program
// reaches: its "New &Tab", "&Close Tab", "Show Next Tab", "Show Previous
// Tab" and "Recently Closed Tabs" actions, the list of recently closed
// addresses (nothing adds to it) and a snapshot of the tabs' addresses.
class TabActions : public QObject
{
    Q_OBJECT
public:
    explicit TabActions(TabWidget *tabs);

    QAction *newTabAction() const { return m_newTabAction; }
    QAction *closeTabAction() const { return m_closeTabAction; }
    QAction *nextTabAction() const { return m_nextTabAction; }
    QAction *previousTabAction() const { return m_previousTabAction; }
    QAction *recentlyClosedTabsAction() const { return m_recentlyClosedTabsAction; }

    // 170, 1, the tabs' addresses (empty for a tab without a web view) and the
    // current index.
    QByteArray saveState() const;
    // Only a snapshot that starts with 170 and 1; each address after the
    // first gets a new tab, and every one is handed to loadPage.
    bool restoreState(const QByteArray &state);
    void clear_recently_closed();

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
