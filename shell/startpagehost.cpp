#include "startpagehost.h"

#include "browserapplication.h"
#include "mainconnectionwidget.h"
#include "mainwindow.h"
#include "scanwidget.h"
#include "tabbar.h"
#include "tabwidget.h"
#include "wztheme.h"

#include <QHBoxLayout>

StartPageHost::StartPageHost(MainWindow *window) : QObject(window), m_window(window) {}

QWidget *StartPageHost::create()
{
    // A new connection screen gets a new page.
    if (m_startPage)
        m_startPage->deleteLater();
    m_startPage = new MainConnectionWidget(m_window->width(), m_window->height());
    MainConnectionWidget *page = m_startPage;
    // The page object lives as long as the window; only its central widget is shown.
    connect(m_window, &QObject::destroyed, page, &QObject::deleteLater);
    using P = MainConnectionWidget;
    TabWidget *tabs = m_window->get_tab_widget();
    connect(page, qOverload<QString, QString, bool>(&P::connection), m_window,
            qOverload<QString, QString, bool>(&MainWindow::connection));
    connect(page, qOverload<QString, QString, bool, QString, bool>(&P::connection), m_window,
            qOverload<QString, QString, bool, QString, bool>(&MainWindow::connection));
    connect(page, &P::beginConnect, tabs, &TabWidget::loginLoadStarted);
    connect(page, &P::stopConnect, tabs, &TabWidget::loginLoadFinished);
    connect(page, &P::update_banner_clicked, m_window, [] {
        if (BrowserApplication *application = BrowserApplication::instance())
            application->showUpdateDialog();
    });
    connect(m_window, &MainWindow::reload_favoris, page, &P::reloadFavoris);
    if (auto *bar = qobject_cast<TabBar *>(tabs->tabBar()))
        connect(bar, &TabBar::tabbar_show_hidden_textbox, page, &P::display_hidden_textbox);

    m_startContainer = new QWidget(m_window);
    m_startLayout = new QHBoxLayout(m_startContainer);
    m_startLayout->setSpacing(0);
    m_startLayout->setContentsMargins(0, 0, 0, 0);
    m_startLayout->addWidget(page->central());
    m_startContainer->setAcceptDrops(true);
    m_startContainer->setStyleSheet(QStringLiteral("background:#1B1B1B"));
    return m_startContainer;
}

void StartPageHost::toggle_scanner()
{
    if (m_scanner) {
        if (m_startLayout)
            m_startLayout->removeWidget(m_scanner);
        m_scanner->close();
        m_scanner->deleteLater();
        m_scanner = nullptr;
    } else {
        m_scanner = new ScanWidget(nullptr);
        m_scanner->setMinimumWidth(250);
        m_scanner->setMaximumWidth(250);
        connect(m_scanner, &ScanWidget::emit_ip, m_window, &MainWindow::connect_scanned_ip);
        connect(m_scanner, &ScanWidget::emit_close, m_window, &MainWindow::setup_wzscan);
        if (m_startLayout)
            m_startLayout->addWidget(m_scanner);
        m_scanner->setStyleSheet(WzTheme::apply(QStringLiteral(
            "QWidget#container { border: 1px solid @border; border-radius: 10px; background-color: @panelBg; }")));
    }
    if (m_startContainer)
        set_window_size(m_window->size());
}

void StartPageHost::set_window_size(QSize size)
{
    if (m_startPage)
        m_startPage->set_window_size(size);
}

void StartPageHost::show_update_banner(QString summary)
{
    if (m_startPage)
        m_startPage->show_update_banner(summary);
}

bool StartPageHost::banner_dismissed() const
{
    return m_startPage && m_startPage->banner_dismissed();
}

void StartPageHost::auto_connect()
{
    if (m_startPage)
        m_startPage->auto_connect_favoris();
}

void StartPageHost::check_connect(QString server, bool isHttps)
{
    if (m_startPage)
        m_startPage->checkConnect(server, isHttps);
}
