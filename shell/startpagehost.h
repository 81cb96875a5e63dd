#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class MainConnectionWidget;
class MainWindow;
class QHBoxLayout;
class QWidget;
class ScanWidget;

// Tab 0 of a main window: the start page (only its central widget is shown)
// in a container, with the network scanner beside it while it is switched on.
// The page object lives as long as the window.
class StartPageHost : public QObject
{
    Q_OBJECT
public:
    explicit StartPageHost(MainWindow *window);

    // A new start page in a new container, wired to the window: the page of tab 0.
    QWidget *create();
    MainConnectionWidget *page() const { return m_startPage; }
    QWidget *container() const { return m_startContainer; }
    ScanWidget *scanner() const { return m_scanner; }
    // Shows the scanner beside the page, or removes it.
    void toggle_scanner();

    // The calls the window makes on the page; nothing without one.
    void set_window_size(QSize size);
    void show_update_banner(QString summary);
    bool banner_dismissed() const;
    void auto_connect();
    void check_connect(QString server, bool isHttps);

private:
    MainWindow *m_window = nullptr;
    QPointer<MainConnectionWidget> m_startPage;
    QWidget *m_startContainer = nullptr;
    QHBoxLayout *m_startLayout = nullptr;
    ScanWidget *m_scanner = nullptr;
};
