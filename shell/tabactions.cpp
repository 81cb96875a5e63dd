#include "tabactions.h"

#include "tabwidget.h"
#include "urllineedit.h"
#include "webview.h"

#include <QAction>
#include <QDataStream>
#include <QIODevice>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>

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

QByteArray TabActions::saveState() const
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << qint32(170) << qint32(1);
    QStringList tabs;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const WebView *view = m_tabs->view_at(i);
        tabs.append(view ? view->url().toString() : QString());
    }
    stream << tabs << qint32(m_tabs->currentIndex());
    return data;
}

bool TabActions::restoreState(const QByteArray &state)
{
    QByteArray data = state;
    QDataStream stream(&data, QIODevice::ReadOnly);
    qint32 marker = 0;
    qint32 version = 0;
    stream >> marker >> version;
    if (stream.atEnd() || marker != 170 || version != 1)
        return false;
    QStringList tabs;
    qint32 current = 0;
    stream >> tabs >> current;
    for (int i = 0; i < tabs.size(); ++i) {
        if (i != 0)
            m_tabs->newTab(true);
        emit m_tabs->loadPage(tabs.at(i));
    }
    m_tabs->setCurrentIndex(current);
    return true;
}

void TabActions::clear_recently_closed()
{
    m_recentlyClosedTabs.clear();
    QStackedWidget *lines = m_tabs->lineEditStack();
    for (int i = 0; i < lines->count(); ++i) {
        if (auto *edit = qobject_cast<UrlLineEdit *>(lines->widget(i)))
            edit->innerLineEdit()->setText(edit->innerLineEdit()->text());
    }
}
