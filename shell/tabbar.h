#pragma once

#include <QList>
#include <QPoint>
#include <QTabBar>

class QMenu;
class QShortcut;

// The tab strip of a tab widget. Owns the window's keyboard shortcuts and turns
// them into signals; every tab after the first gets a close button, a context
// menu and a middle-click close.
class TabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit TabBar(QWidget *parent = nullptr);

signals:
    void newTab();
    void cloneTabinNewWindow(int index);
    void cloneTabinTab(int index);
    void closeTab(int index);
    void closeOtherTabs(int index);
    void reloadTab(int index);
    void reloadAllTabs();
    void tabMoveRequested(int fromIndex, int toIndex);
    void _moveTab(int from, int to);
    void display_search_toolbar();
    void tabbar_search(QString text);
    void tabbar_search_previous(QString text);
    void tabbar_search_next(QString text);
    void tabbar_print_current_page();
    void tabbar_raw_download();
    void tabbar_wz_transcode();
    void tabbar_show_vivezozu();
    void tabbar_show_hidden_textbox();
    void load_toolbar();
    void tabbar_register_manual_favoris();
    void tabbar_send_wzlog();
    void tabbar_analyse_tab();

public slots:
    void display_toolbar();
    void display_search();
    void print_page();
    void raw_download();
    void wz_transcode();
    void show_vivezozu();
    void show_hidden_textbox();
    void register_manual_favoris();
    void send_wzlog();
    void analyse_tab();
    void selectTabAction();
    void showfullscreen();
    void reloadTab();
    void cloneTabinNewWindow();
    void cloneTabinTab();
    void closeTab();
    void closeOtherTabs();
    void contextMenuRequested(QPoint position);
    void get_search_text(QString text);
    void get_search_previous_text(QString text);
    void get_search_next_text(QString text);

public:
    // The menu that contextMenuRequested runs, for the tab at position.
    QMenu *build_context_menu(QPoint position);

protected:
    void tabInserted(int index) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void close_button_clicked();
    int action_index() const;

    QList<QShortcut *> m_tabShortcuts;
    QPoint m_dragStartPos;
};
