/*
 * Turns keys, mouse actions and menu choices on the tab strip into signals that the owner of the
 * strip acts on; switching tabs and toggling full screen are done here directly. Several slots
 * rely on sender() to learn which shortcut, button or menu action fired, so they must be reached
 * through a signal to find their tab. Menu actions carry the tab's index as data, while a close
 * button's tab is looked up when it is clicked. The first tab, index 0, gets neither a close
 * button nor menu entries.
 */
#include "tabbar.h"

#include "browserapplication.h"
#include "logger.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDrag>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QShortcut>
#include <QToolButton>

TabBar::TabBar(QWidget *parent) : QTabBar(parent)
{
    // CustomContextMenu makes Qt emit customContextMenuRequested instead of delivering a context
    // menu event, which is what brings a right click to contextMenuRequested.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAcceptDrops(true);
    // Qt's own close buttons stay off because tabInserted places one on each tab after the first.
    setTabsClosable(false);
    setMovable(false);
    // When the current tab is removed, the tab that was selected before it comes back, not simply
    // its neighbour.
    setSelectionBehaviorOnRemove(QTabBar::SelectPreviousTab);
    connect(this, &QTabBar::customContextMenuRequested, this, &TabBar::contextMenuRequested);

    // WindowShortcut lets the keys work wherever the focus is in the window, for instance inside a
    // page.
    auto add = [this](const QString &keys, void (TabBar::*slot)()) {
        auto *shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
        return shortcut;
    };
    // The order of the list is the tab position that selectTabAction reads back: Ctrl+1 is entry
    // 0, Ctrl+9 is entry 8, and i = 10 gives 10 % 10 = 0, so Ctrl+0 is entry 9, the tenth tab.
    for (int i = 1; i <= 10; ++i)
        m_tabShortcuts.append(add(QStringLiteral("Ctrl+%1").arg(i % 10), &TabBar::selectTabAction));
    add(QStringLiteral("F5"), qOverload<>(&TabBar::reloadTab));
    add(QStringLiteral("F11"), &TabBar::showfullscreen);
    add(QStringLiteral("Ctrl+R"), qOverload<>(&TabBar::reloadTab));
    add(QStringLiteral("Ctrl+Shift+T"), &TabBar::display_toolbar);
    add(QStringLiteral("Ctrl+F"), &TabBar::display_search);
    add(QStringLiteral("Ctrl+P"), &TabBar::print_page);
    add(QStringLiteral("Ctrl+Shift+D"), &TabBar::raw_download);
    add(QStringLiteral("Ctrl+Shift+B"), &TabBar::wz_transcode);
    add(QStringLiteral("Ctrl+Shift+V"), &TabBar::show_vivezozu);
    add(QStringLiteral("Ctrl+Shift+U"), &TabBar::show_hidden_textbox);
    add(QStringLiteral("Ctrl+Shift+F"), &TabBar::register_manual_favoris);
    add(QStringLiteral("Ctrl+Shift+S"), &TabBar::send_wzlog);
    add(QStringLiteral("Ctrl+Shift+A"), &TabBar::analyse_tab);
}

// The shortcut's place in m_tabShortcuts is the tab to select. A sender that is not in the list
// gives -1, and Ctrl+5 with three tabs gives 4; both leave the selection alone.
void TabBar::selectTabAction()
{
    logText("[INFO] Tab bar :: selectTabAction");
    const int position = m_tabShortcuts.indexOf(qobject_cast<QShortcut *>(sender()));
    if (position >= 0 && position < count())
        setCurrentIndex(position);
}

// Serves both the menu and the keys. A menu action brings its tab's index; F5 and Ctrl+R come from
// a QShortcut, so the cast fails and -1 is sent in place of an index.
void TabBar::reloadTab()
{
    logText("[INFO] Tab bar :: reloadTab");
    if (auto *action = qobject_cast<QAction *>(sender())) {
        const int index = action->data().toInt();
        logLine(QStringLiteral("[INFO] Tab bar :: index + ") + QString::number(index));
        emit reloadTab(index);
        return;
    }
    emit reloadTab(-1);
}

void TabBar::showfullscreen()
{
    logText("[INFO] Tab bar :: showfullscreen");
    MainWindow *window = BrowserApplication::instance()->getWindow();
    if (!window)
        return;
    if (window->isFullScreen())
        window->showNormal();
    else
        window->showFullScreen();
}

void TabBar::display_toolbar()
{
    logText("[INFO] Tab bar :: display_toolbar");
    emit load_toolbar();
}

void TabBar::display_search()
{
    emit display_search_toolbar();
}

void TabBar::print_page()
{
    logText("[INFO] Tab bar :: print page");
    emit tabbar_print_current_page();
}

void TabBar::raw_download()
{
    logText("[INFO] Tab bar :: raw_download");
    emit tabbar_raw_download();
}

void TabBar::wz_transcode()
{
    logText("[INFO] Tab bar :: wz_transcode");
    emit tabbar_wz_transcode();
}

void TabBar::show_vivezozu()
{
    logText("[INFO] Tab bar :: show_vivezozu");
    emit tabbar_show_vivezozu();
}

void TabBar::show_hidden_textbox()
{
    logText("[INFO] Tab bar :: show_hidden_textbox");
    emit tabbar_show_hidden_textbox();
}

void TabBar::register_manual_favoris()
{
    logText("[INFO] Tab bar :: register_manual_favoris");
    emit tabbar_register_manual_favoris();
}

void TabBar::send_wzlog()
{
    logText("[INFO] Tab bar :: send_wzlog");
    emit tabbar_send_wzlog();
}

void TabBar::analyse_tab()
{
    logText("[INFO] Tab bar :: analyse tab");
    emit tabbar_analyse_tab();
}

// Qt calls this after each insertion. The button is tied to the tab rather than to the index, so
// it moves along when tabs before it go away.
void TabBar::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    if (index <= 0)
        return;
    auto *button = new QToolButton(this);
    button->setIcon(QIcon(QStringLiteral(":/imgs/xmark-solid.svg")));
    button->setIconSize(QSize(13, 13));
    button->setCursor(Qt::ArrowCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QStringLiteral("Fermer l'onglet"));
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border:none; background:transparent; padding:2px; margin-right:6px; }"
        "QToolButton:hover { background:rgba(255,255,255,0.16); border-radius:3px; }"));
    connect(button, &QToolButton::clicked, this, &TabBar::close_button_clicked);
    setTabButton(index, QTabBar::RightSide, button);
}

// Searches for the button at click time, since an index stored at creation would go stale: the
// button made for tab 3 is found at 2 once tab 1 has closed.
void TabBar::close_button_clicked()
{
    QWidget *button = qobject_cast<QWidget *>(sender());
    for (int i = 0; i < count(); ++i) {
        if (tabButton(i, QTabBar::RightSide) == button) {
            emit closeTab(i);
            return;
        }
    }
}

// The menu has no parent, so the caller must delete it. A position off the tabs gives -1 from
// tabAt and, like the first tab, produces no actions.
QMenu *TabBar::build_context_menu(QPoint position)
{
    auto *menu = new QMenu();
    const int index = tabAt(position);
    if (index >= 1) {
        auto add = [menu, index, this](const QString &text, void (TabBar::*slot)()) {
            QAction *action = menu->addAction(text, this, slot);
            // action_index and reloadTab read this value back through sender(); without it toInt
            // would give 0, the first tab.
            action->setData(index);
            return action;
        };
        add(QStringLiteral("Ouvrir une nouvelle fenêtre"), qOverload<>(&TabBar::cloneTabinNewWindow));
        add(QStringLiteral("Ouvrir dans un onglet"), qOverload<>(&TabBar::cloneTabinTab));
        add(QStringLiteral("Fermer l'onglet"), qOverload<>(&TabBar::closeTab));
        menu->addSeparator();
        QAction *reload = add(QStringLiteral("Recharger l'onglet"), qOverload<>(&TabBar::reloadTab));
        reload->setShortcut(QKeySequence::Refresh);
    } else {
        menu->addSeparator();
    }
    return menu;
}

void TabBar::contextMenuRequested(QPoint position)
{
    QMenu *menu = build_context_menu(position);
    // exec blocks until the menu closes, so the menu is deleted only after the chosen action has
    // been handled. The position picks the tab, while the menu opens at the cursor.
    menu->exec(QCursor::pos());
    delete menu;
}

// Must be called from a slot while its signal is being delivered, because it depends on sender().
// Gives -1 when the sender is not a menu action.
int TabBar::action_index() const
{
    auto *action = qobject_cast<QAction *>(sender());
    return action ? action->data().toInt() : -1;
}

void TabBar::cloneTabinNewWindow()
{
    const int index = action_index();
    if (index != 0)
        emit cloneTabinNewWindow(index);
}

void TabBar::cloneTabinTab()
{
    const int index = action_index();
    if (index != 0)
        emit cloneTabinTab(index);
}

void TabBar::closeTab()
{
    logText("[INFO] Tab bar :: closeTab");
    emit closeTab(action_index());
}

void TabBar::closeOtherTabs()
{
    emit closeOtherTabs(action_index());
}

void TabBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        logText("[INFO] Tab bar :: mousePressEvent right");
    } else if (event->button() == Qt::LeftButton) {
        logText("[INFO] Tab bar :: mousePressEvent");
        // mouseMoveEvent measures the drag from this point.
        m_dragStartPos = event->position().toPoint();
    } else if (event->button() == Qt::MiddleButton) {
        logText("[INFO] Tab bar :: MidButton");
        emit closeTab(tabAt(event->position().toPoint()));
    }
    QTabBar::mousePressEvent(event);
}

void TabBar::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::LeftButton) {
        // Only a nearly straight upward pull starts a drag. With a start distance of 10, a move of
        // (1, -12) has length 13 and counts; (5, -20) is long enough but drifts too far sideways.
        const QPoint delta = event->position().toPoint() - m_dragStartPos;
        if (delta.manhattanLength() > QApplication::startDragDistance() && delta.x() >= -2 && delta.x() <= 2
            && delta.y() < -10) {
            const int index = tabAt(event->position().toPoint());
            auto *drag = new QDrag(this);
            auto *mimeData = new QMimeData;
            // The address is the tab data that TabWidget::setupView stores whenever the view's
            // address changes.
            mimeData->setUrls({tabData(index).toUrl()});
            mimeData->setText(tabText(index));
            mimeData->setData(QStringLiteral("action"), QByteArrayLiteral("tab-reordering"));
            drag->setMimeData(mimeData);
            drag->exec(Qt::MoveAction);
        }
    }
    QTabBar::mouseMoveEvent(event);
}

void TabBar::get_search_text(QString text)
{
    emit tabbar_search(text);
}

void TabBar::get_search_previous_text(QString text)
{
    emit tabbar_search_previous(text);
}

void TabBar::get_search_next_text(QString text)
{
    emit tabbar_search_next(text);
}
