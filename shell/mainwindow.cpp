/*
 * Builds the main window, shows information boxes and handles the resize, show and close events.
 * The constructor creates the tab widget, start page and corner toolbar and connects them;
 * setConnection() then fills the tabs, beginning with the start page. The first window shown in
 * the process looks for unfinished downloads and puts them in the download panel. Closing may be
 * refused over active downloads; otherwise it saves the geometry, drops the banner, unloads
 * plugins, closes the tabs and schedules the window's own deletion.
 */
#include "mainwindow.h"

#include "dialogplacement.h"
#include "bandeau_display.h"
#include "browserapplication.h"
#include "centralwidget_wzdownload.h"
#include "crashfilechecker.h"
#include "download_presentation.h"
#include "downloadmanager.h"
#include "downloadmultiitems_presentation.h"
#include "externalshortcuts.h"
#include "http_singleton.h"
#include "logger.h"
#include "maintoolbar.h"
#include "settings.h"
#include "tabbar.h"
#include "tabwidget.h"
#include "webview.h"
#include "windoweventwatcher.h"
#include "wzdownload_log.h"
#include "wztheme.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QNetworkProxyFactory>
#include <QScreen>
#include <QVBoxLayout>

#include <limits>

namespace {
// One notice for the whole process, created on first use. It stays an empty std::function until
// set_information_notice() fills it, and show_information() tests for that.
MainWindow::Notice &information_notice()
{
    static MainWindow::Notice notice;
    return notice;
}

const char *kToolbarStyle =
    "QToolBar { background-color:#333333; border:none; padding:1px 3px; spacing:2px; }"
    "QToolBar::separator { background:#454545; width:1px; margin:3px 5px; }"
    "QToolButton { background:transparent; border:none; border-radius:6px; padding:2px 5px; margin:0px; }"
    "QToolButton:hover { background:rgba(33,150,243,0.18); }"
    "QToolButton:pressed { background:rgba(33,150,243,0.30); }"
    "QToolButton:checked { background:rgba(33,150,243,0.28); }"
    "QToolButton::menu-indicator { width:7px; height:7px; subcontrol-position: bottom right; subcontrol-origin: "
    "padding; bottom:1px; right:1px; }";
}

MainWindow::MainWindow() : QMainWindow(nullptr)
{
    logText("[INFO] Main Window ::Constructor");
    m_tabWidget = new TabWidget(this);
    m_startPage = new StartPageHost(this);

    {
        Settings settings;
        const bool useSystem = settings.get_use_system_proxy();
        logLine(QStringLiteral("[INFO] Main Window :: Proxy use system configuration ")
                + QLatin1String(useSystem ? "1" : "0"));
        // Qt applies this to the whole application, not to one window, so each new window sets it
        // again from the stored value.
        QNetworkProxyFactory::setUseSystemConfiguration(useSystem);
    }

    int minimumWidth = 1600;
    int minimumHeight = 900;
    // Each side is capped by the space the desktop leaves free, as a minimum larger than the
    // screen could not be shrunk to fit. With 1366x728 available the minimum is 1366x728; with
    // 1920x1040 it is 1600x900. Without a primary screen 1600x900 stands.
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        const QRect available = primary->availableGeometry();
        logLine(QStringLiteral("[INFO] Main Window :: minimum size :: available geometry %1x%2")
                    .arg(available.width())
                    .arg(available.height()));
        minimumWidth = qMin(available.width(), 1600);
        minimumHeight = qMin(available.height(), 900);
    }
    logLine(QStringLiteral("[INFO] Main Window :: minimum size :: %1x%2").arg(minimumWidth).arg(minimumHeight));
    setMinimumSize(minimumWidth, minimumHeight);

    m_title = Http_singleton::product_name() + QLatin1Char(' ') + Http_singleton::app_version();
    setWindowTitle(m_title);

    auto *central = new QWidget(this);
    // The strip's colour shows around the corner toolbar.
    central->setObjectName(QStringLiteral("mainCentral"));
    central->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the colour on this one widget; a bare rule would cascade to the tabs
    // and toolbar inside it.
    central->setStyleSheet(QStringLiteral("QWidget#mainCentral { background:#333333; }"));
    auto *layout = new QVBoxLayout(central);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabWidget);
    setCentralWidget(central);

    m_mainToolbar = new MainToolbar(this);
    // Read after setMinimumSize(), so the width is at least the minimum computed above.
    m_mainToolbar->setFixedWidth(width());
    m_mainToolbar->setIconSize(QSize(20, 20));
    m_mainToolbar->setStyleSheet(QLatin1String(kToolbarStyle));
    m_tabWidget->setCornerWidget(m_mainToolbar, Qt::TopRightCorner);
    m_entries = new ToolbarEntries(this, m_mainToolbar);

    TabBar *bar = m_tabWidget->tab_bar();
    // Requests run both ways: the tab bar's signals call slots of this window, while the window's
    // search and event_window_* signals go down to the tab bar and tab widget. These are direct
    // calls within one thread, so the slots have finished when an emit returns.
    connect(bar, &TabBar::load_toolbar, this, &MainWindow::load_toolbar);
    connect(bar, &QTabBar::currentChanged, this, &MainWindow::adjustLocation);
    connect(bar, &TabBar::display_search_toolbar, this, &MainWindow::display_search_toolbar);
    connect(bar, &TabBar::tabbar_raw_download, this, &MainWindow::display_raw_download);
    connect(bar, &TabBar::tabbar_wz_transcode, this, &MainWindow::display_wz_transcode);
    connect(bar, &TabBar::tabbar_show_vivezozu, this, &MainWindow::display_vivezozu_new_version);
    connect(bar, &TabBar::tabbar_register_manual_favoris, this, &MainWindow::register_manual_favoris);
    connect(m_mainToolbar, &MainToolbar::signalMousePressEvent, this, &MainWindow::catch_tabwidget_mousepressevent);
    connect(this, &MainWindow::set_search_text, bar, &TabBar::get_search_text);
    connect(this, &MainWindow::set_search_next_text, bar, &TabBar::get_search_next_text);
    connect(this, &MainWindow::set_search_previous_text, bar, &TabBar::get_search_previous_text);
    connect(bar, &TabBar::tabbar_send_wzlog, this, &MainWindow::send_wzlog);
    connect(bar, &TabBar::tabbar_analyse_tab, this, &MainWindow::analyse_current_tab);
    connect(this, &MainWindow::event_window_move, m_tabWidget, &TabWidget::event_window_move);
    connect(this, &MainWindow::event_window_move_finished, m_tabWidget, &TabWidget::event_window_move_finished);
    connect(this, &MainWindow::event_window_resize_finished, m_tabWidget, &TabWidget::event_window_resize_finished);
    connect(this, &MainWindow::event_window_resize, m_tabWidget, &TabWidget::event_window_resize);
    connect(this, &MainWindow::event_window_activate, m_tabWidget, &TabWidget::event_window_activate);
    connect(this, &MainWindow::event_window_deactivate, m_tabWidget, &TabWidget::event_window_deactivate);
    connect(this, &MainWindow::event_window_hide, m_tabWidget, &TabWidget::event_window_hide);
    connect(this, &MainWindow::event_window_show, m_tabWidget, &TabWidget::event_window_show);
    connect(this, &MainWindow::event_show_url, m_tabWidget, &TabWidget::event_show_url);
    connect(this, &MainWindow::event_window_unload_video_plugins, m_tabWidget,
            &TabWidget::event_window_unload_video_plugins);

    logText("[INFO] Main Window ::Constructor DONE");
    CrashFileChecker::check();

    // Created once the tabs are connected. A resize handled before this point finds a null
    // pointer, which resizeEvent() checks.
    m_windowEvents = new WindowEventWatcher(this);
    setAttribute(Qt::WA_MouseTracking);
}

MainWindow::~MainWindow()
{
    // The base destructor hides a shown window: that hide is no window event
    // to log or to pass to the tabs, which are on their way out too.
    delete m_windowEvents;
    m_windowEvents = nullptr;
}

// Replaces the box for all windows at once; passing an empty Notice brings the message box back.
void MainWindow::set_information_notice(Notice notice)
{
    information_notice() = std::move(notice);
}

void MainWindow::show_information(const QString &text, const QString &informative)
{
    if (information_notice()) {
        information_notice()(text, informative);
        return;
    }
    QMessageBox box;
    box.setStyleSheet(WzTheme::dialogStyleSheet());
    box.setText(text);
    box.setInformativeText(informative);
    box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
    box.setIcon(QMessageBox::Information);
    DialogPlacement::over_main_window(&box);
    // Blocks until the box is closed, but in a nested event loop: timers, network replies and
    // events of other windows still run meanwhile.
    box.exec();
}

// The start page is added before the other view because resizeEvent() takes index 0 to be its tab.
// The automatic connection comes last, when the page, its update banner and the tabs are in place.
void MainWindow::setConnection(bool autoConnect)
{
    logText("[INFO] Main Window :: set Connection");
    QWidget *container = m_startPage->create();
    BrowserApplication *application = BrowserApplication::instance();
    if (application && application->is_update_found())
        m_startPage->show_update_banner(application->get_update_summary());
    m_tabWidget->addTab(container, QString());
    m_tabWidget->createFalseView(TabOptions());
    logText("[INFO] Main Window :: Connection Screen displayed");
    if (autoConnect)
        m_startPage->auto_connect();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_windowEvents)
        m_windowEvents->window_resized();
    emit event_window_resize(event);
    // A resize can come before setConnection() has created the page, hence the container test. The
    // page is told its new size only while its tab is the current one.
    if (m_startPage->container() && m_tabWidget->currentIndex() == 0)
        m_startPage->set_window_size(event->size());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    logText("[INFO] Main Window :: closeEvent");
    if (Centralwidget_wzdownload *panel = m_tabWidget->get_download_panel()) {
        Download_presentation *presentation = panel->download_presentation;
        // The one place where the close can be refused. It comes before any saving or teardown, so
        // a refusal leaves the window as it was. Without a panel, a presentation or an active
        // download there is no question.
        if (presentation && presentation->active_downloads_count() > 0) {
            if (!presentation->ask_cancel_downloads(this)) {
                event->ignore();
                return;
            }
            logText("[INFO] Main Window :: YES to CANCEL DOWNLOAD");
            WZDownload_log::clear_download_log();
        }
    }
    logText("[INFO] Main Window :: closeEvent :: quit");
    // save_userworkspace() creates the worker without passing this window as its parent, so it has
    // to be released by hand.
    if (m_workspaceWorker) {
        m_workspaceWorker->deleteLater();
        m_workspaceWorker = nullptr;
    }

    // Read while the window is still whole, before the tabs and the banner are taken down.
    const QRect rect = geometry();
    const bool maximized = isMaximized();
    {
        Settings settings;
        settings.set_main_window_geometry(rect.x(), rect.y(), rect.width(), rect.height(), maximized);
    }
    logLine(QStringLiteral("[INFO] Main Window :: closeEvent :: register geometry :: %1x%2x%3x%4x%5")
                .arg(rect.x())
                .arg(rect.y())
                .arg(rect.width())
                .arg(rect.height())
                .arg(maximized ? 1 : 0));

    WZDownload_log::clear_finished();
    clear_download_manager_settings();
    event->accept();

    if (m_bandeau) {
        logText("[INFO] Main Window :: closeEvent :: close bandeau");
        // Must come before close_window(): bandeau_closed() clears m_bandeau, and if it ran during
        // the close, the deleteLater() call that follows would go through a null pointer.
        disconnect(m_bandeau, &Bandeau_display::bandeau_closed, this, &MainWindow::bandeau_closed);
        m_bandeau->close_window();
        m_bandeau->deleteLater();
        m_bandeau = nullptr;
    }
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        // Tabs without a web view, such as the start page, give null here. Plugins are unloaded
        // while the views still exist, before closeAllTabs() below.
        if (WebView *view = m_tabWidget->view_at(i)) {
            logLine(QStringLiteral("[INFO] Main Window :: closeEvent :: unload plugins in view ") + QString::number(i));
            view->unload_all_plugins();
        }
    }
    logText("[INFO] Main Window :: closeEvent :: close all tabs");
    m_tabWidget->closeAllTabs();
    logText("[INFO] Main Window :: closeEvent :: delete tabs container");
    // Deletion waits for the event loop, since this code still runs inside a handler of the window
    // that owns the widget.
    m_tabWidget->deleteLater();
    logText("[INFO] Main Window :: closeEvent :: delete ");
    // An accepted close destroys the window, not just hides it. It must therefore be created with
    // new, and a pointer kept to it elsewhere dangles soon after.
    deleteLater();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    BrowserApplication *application = BrowserApplication::instance();
    // showEvent() also runs when a hidden window is shown again and for each further window; the
    // flag on the application limits the resume below to the first show in the process.
    if (!application || application->is_first_show_done())
        return;
    // Set before the information box opens: its nested event loop could show another window, which
    // would otherwise start the same resume a second time.
    application->set_first_show_done(true);

    const QList<DownloadFileRecord> records = WZDownload_log::get_downloading_files();
    if (records.isEmpty())
        return;
    // A wider sum than the sizes: many large files must not wrap the total.
    qint64 total = 0;
    for (const DownloadFileRecord &record : records) {
        bool ok = false;
        // A size that does not parse as an int leaves ok false and adds nothing. Two sizes of
        // 1500000000 give 3000000000, which fits the qint64 total but not an int.
        const int size = record.get_file_size().toInt(&ok);
        if (ok)
            total += size;
    }

    show_information(tr("Téléchargements détectés"), tr("Reprise automatique des téléchargements"));

    // The early return on an empty list is what makes first() valid here. The archive path of the
    // first record serves for the whole group.
    auto *item = new DownloadMultiItems_Presentation(records, records.first().get_archive_path());
    item->setType(QStringLiteral("multi"));
    // A total of 0 means that no size was readable; the item then keeps the size it has by
    // default.
    if (total > 0) {
        logLine(QStringLiteral("[INFO] Main Window :: set full datasize ") + QString::number(total));
        item->set_full_datasize(total);
    }
    // The window starts it in its turn.
    display_download_details(item);
}
