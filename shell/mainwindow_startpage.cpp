// The start page of tab 0 and the few calls the window makes on it.
#include "mainwindow.h"

#include "browserapplication.h"
#include "logger.h"
#include "mainconnectionwidget.h"
#include "tabbar.h"
#include "tabwidget.h"

// Builds the page, connects it with the window and the tab widget, and returns its central widget
// for the caller to place. An earlier page is released through the event loop, so a signal handler
// of that page that is still running can finish first.
QWidget *MainWindow::create_start_page()
{
    // A new connection screen gets a new page.
    if (m_startPage)
        m_startPage->deleteLater();
    m_startPage = new MainConnectionWidget(width(), height());
    MainConnectionWidget *page = m_startPage;
    // The page object lives as long as the window; only its central widget is shown.
    connect(this, &QObject::destroyed, page, &QObject::deleteLater);
    using P = MainConnectionWidget;
    // The connection signal and the slot both exist with three and with five arguments. qOverload
    // names the form meant; without it the member pointers would be ambiguous.
    connect(page, qOverload<QString, QString, bool>(&P::connection), this,
            qOverload<QString, QString, bool>(&MainWindow::connection));
    connect(page, qOverload<QString, QString, bool, QString, bool>(&P::connection), this,
            qOverload<QString, QString, bool, QString, bool>(&MainWindow::connection));
    connect(page, &P::beginConnect, m_tabWidget, &TabWidget::loginLoadStarted);
    connect(page, &P::stopConnect, m_tabWidget, &TabWidget::loginLoadFinished);
    connect(page, &P::update_banner_clicked, this, [] {
        if (BrowserApplication *application = BrowserApplication::instance())
            application->showUpdateDialog();
    });
    connect(this, &MainWindow::reload_favoris, page, &P::reloadFavoris);
    // tabBar() returns the Qt base type. If the bar is not the program's own TabBar, the cast
    // gives null and this connection is left out.
    if (auto *bar = qobject_cast<TabBar *>(m_tabWidget->tabBar()))
        connect(bar, &TabBar::tabbar_show_hidden_textbox, page, &P::display_hidden_textbox);
    m_startWidget = page->central();
    return m_startWidget;
}

void MainWindow::start_page_set_window_size(QSize size)
{
    // Before create_start_page has run there is no page, and the call does nothing. The other
    // start_page methods keep the same rule.
    if (m_startPage)
        m_startPage->set_window_size(size);
}

void MainWindow::start_page_show_update_banner(QString summary)
{
    if (m_startPage)
        m_startPage->show_update_banner(summary);
}

bool MainWindow::start_page_banner_dismissed() const
{
    // Without a page the answer is false, the same as for a banner that was not dismissed.
    return m_startPage && m_startPage->banner_dismissed();
}

void MainWindow::start_page_auto_connect()
{
    if (m_startPage)
        m_startPage->auto_connect_favoris();
}

void MainWindow::start_page_check_connect(QString server, bool isHttps)
{
    if (m_startPage)
        m_startPage->checkConnect(server, isHttps);
}
