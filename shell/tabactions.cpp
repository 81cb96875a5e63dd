#include "tabactions.h"

#include "tabwidget.h"
#include "webview.h"

#include <QAction>
#include <QMenu>

TabActions::TabActions(TabWidget *tabs) : QObject(tabs), m_tabs(tabs)
{
    // The actions are the tab widget's, as the shortcuts of a widget are.
    m_newTabAction = new QAction(QIcon(QStringLiteral(":/imgs/addtab.png")), QStringLiteral("New &Tab"), tabs);
    m_newTabAction->setShortcuts(QKeySequence::AddTab);
    m_newTabAction->setIconVisibleInMenu(true);
    connect(m_newTabAction, &QAction::triggered, tabs, qOverload<>(&TabWidget::newTab));

    m_closeTabAction = new QAction(QIcon(QStringLiteral(":/imgs/closetab.png")), QStringLiteral("&Close Tab"), tabs);
    m_closeTabAction->setShortcuts(QKeySequence::Close);
    m_closeTabAction->setIconVisibleInMenu(true);
    connect(m_closeTabAction, &QAction::triggered, tabs, qOverload<>(&TabWidget::closeTab));

    m_nextTabAction = new QAction(QStringLiteral("Show Next Tab"), tabs);
    m_nextTabAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_BraceRight), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                                   QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
                                   QKeySequence(Qt::CTRL | Qt::Key_Less)});
    connect(m_nextTabAction, &QAction::triggered, tabs, &TabWidget::nextTab);

    m_previousTabAction = new QAction(QStringLiteral("Show Previous Tab"), tabs);
    m_previousTabAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_BraceLeft),
                                       QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                                       QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
                                       QKeySequence(Qt::CTRL | Qt::Key_Greater)});
    connect(m_previousTabAction, &QAction::triggered, tabs, &TabWidget::previousTab);

    m_recentlyClosedTabsMenu = new QMenu(tabs);
    connect(m_recentlyClosedTabsMenu, &QMenu::aboutToShow, this, &TabActions::aboutToShowRecentTabsMenu);
    connect(m_recentlyClosedTabsMenu, &QMenu::triggered, this, &TabActions::aboutToShowRecentTriggeredAction);
    m_recentlyClosedTabsAction = new QAction(QStringLiteral("Recently Closed Tabs"), tabs);
    m_recentlyClosedTabsAction->setMenu(m_recentlyClosedTabsMenu);
    m_recentlyClosedTabsAction->setEnabled(false);
}

void TabActions::aboutToShowRecentTabsMenu()
{
    if (!m_recentlyClosedTabsMenu)
        return;
    m_recentlyClosedTabsMenu->clear();
    for (const QUrl &url : qAsConst(m_recentlyClosedTabs)) {
        QAction *action = m_recentlyClosedTabsMenu->addAction(url.toDisplayString());
        action->setData(url);
    }
}

void TabActions::aboutToShowRecentTriggeredAction(QAction *action)
{
    if (action)
        loadUrlInCurrentTab(action->data().toUrl());
}

void TabActions::loadUrlInCurrentTab(QUrl url)
{
    Q_UNUSED(url);
    if (WebView *view = m_tabs->current_web_view())
        view->setFocus(Qt::OtherFocusReason);
}
