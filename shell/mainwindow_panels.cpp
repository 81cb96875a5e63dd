// The camera banner and the native panels opened as tabs.
#include "mainwindow.h"

#include "bandeau_display.h"
#include "browserapplication.h"
#include "bandeauconfig.h"
#include "centralwidget_vivezozu.h"
#include "centralwidget_wzdownload.h"
#include "centralwidget_wztranscode.h"
#include "download_presentation.h"
#include "downloadmultiitems_presentation.h"
#include "logger.h"
#include "maintoolbar.h"
#include "tabwidget.h"
#include "vivezozuinferfacecontroller.h"
#include "webview.h"
#include "wz_player_qmlpresentation.h"
#include "wz_transcode_presentation.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace {
const char *kPanelStyle = "background-color:#333333;";

// Prepares a container whose single panel fills it edge to edge. The layout belongs to the
// container, and addWidget() on it makes the panel a child too, which is why panels may be created
// without a parent.
QHBoxLayout *panel_layout(QWidget *container)
{
    auto *layout = new QHBoxLayout(container);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    container->setAcceptDrops(true);
    container->setStyleSheet(QLatin1String(kPanelStyle));
    return layout;
}
} // namespace

// Opens the banner for the session and login of the given view. It does nothing if one exists, so
// callers need not check first.
void MainWindow::open_bandeau(WebView *view)
{
    if (!view || m_bandeau)
        return;
    const QString base = view->session().base_address();
    logLine(QStringLiteral("[INFO] Main Window :: open bandeau display :: ") + base);
    m_bandeau = new Bandeau_display(view->get_session_id(), view->get_user_login(), base, this);
    connect(m_bandeau, &Bandeau_display::bandeau_display_camera, this, &MainWindow::bandeau_display_camera);
    connect(m_bandeau, &Bandeau_display::bandeau_closed, this, &MainWindow::bandeau_closed);
}

// Opens the banner, or restarts an existing one. A restart goes through the closing signal:
// bandeau_closed_and_restart() drops the old banner and calls this slot again, which then finds
// none and opens a new one from the current web tab.
void MainWindow::on_action_bandeau_display_triggered()
{
    logText("[INFO] Main Window :: Event bandeau display");
    if (!m_bandeau) {
        open_bandeau(m_tabWidget->current_web_view());
        return;
    }
    logText("[INFO] Main Window :: Event bandeau display :: close bandeau");
    // The slots are swapped before close_window(), so that the closing signal of this banner leads
    // to the restart and not to the plain cleanup.
    disconnect(m_bandeau, &Bandeau_display::bandeau_closed, this, &MainWindow::bandeau_closed);
    connect(m_bandeau, &Bandeau_display::bandeau_closed, this, &MainWindow::bandeau_closed_and_restart);
    // A banner without a window has nothing to close, so it is dropped directly.
    if (m_bandeau->has_window()) {
        m_bandeau->close_window();
    } else {
        m_bandeau->deleteLater();
        m_bandeau = nullptr;
    }
}

void MainWindow::bandeau_closed()
{
    logText("[INFO] Main Window :: Event bandeau display closed");
    if (m_bandeau) {
        // This slot is called from the banner's own signal: a plain delete would destroy the
        // sender while it is still emitting. The pointer is cleared at once, so a new banner can
        // be opened before the old one is gone.
        m_bandeau->deleteLater();
        m_bandeau = nullptr;
    }
}

void MainWindow::bandeau_closed_and_restart()
{
    // Has to come first: it clears m_bandeau, and with the pointer still set the next call would
    // take the closing branch again.
    bandeau_closed();
    on_action_bandeau_display_triggered();
}

// Takes over a live banner, for instance from another main window. Null, or the banner already
// held, changes nothing.
void MainWindow::adopt_bandeau(Bandeau_display *banner)
{
    if (!banner || banner == m_bandeau)
        return;
    if (m_bandeau) {
        logText("[WARN] Main Window :: adopt bandeau :: un bandeau existait déjà, fermeture");
        // Disconnected first because bandeau_closed() clears m_bandeau, which the lines after
        // close_window() still use.
        disconnect(m_bandeau, &Bandeau_display::bandeau_closed, this, &MainWindow::bandeau_closed);
        m_bandeau->close_window();
        m_bandeau->deleteLater();
        m_bandeau = nullptr;
    }
    // The former window is found through the banner's parent, so this must run before setParent().
    // If it did not let go, both windows would hold the banner and both would answer its signals.
    if (auto *owner = qobject_cast<MainWindow *>(banner->parent()); owner && owner != this)
        owner->release_bandeau(banner);
    logText("[INFO] Main Window :: adopt bandeau");
    m_bandeau = banner;
    // From here on the banner is destroyed with this window and no longer with the former one.
    banner->setParent(this);
    connect(banner, &Bandeau_display::bandeau_display_camera, this, &MainWindow::bandeau_display_camera);
    connect(banner, &Bandeau_display::bandeau_closed, this, &MainWindow::bandeau_closed);
}

void MainWindow::release_bandeau(Bandeau_display *banner)
{
    if (!banner || banner != m_bandeau)
        return;
    logText("[INFO] Main Window :: release bandeau");
    // Cuts all connections from the banner to this window, the camera requests as well as the
    // closing signal, and leaves those to other objects alone.
    disconnect(banner, nullptr, this, nullptr);
    m_bandeau = nullptr;
}

void MainWindow::bandeau_display_camera(QString url, QString key)
{
    m_tabWidget->openCameraFromBandeau(QUrl(url), key);
}

void MainWindow::catch_tabwidget_mousepressevent(QMouseEvent *event)
{
    logText("[INFO] Main Window :: catch tabwidget mouse press event");
    if (event->button() != Qt::RightButton)
        return;
    // The event was received by the toolbar, so its position is already in the coordinates that
    // actionAt() expects.
    QAction *action = m_mainToolbar->actionAt(event->position().toPoint());
    // actionAt() gives null for a press between entries; the first test keeps that from matching a
    // banner action that is null too.
    if (action && action == m_entries->banner_action()) {
        logText("[INFO] Main Window :: catch tabwidget mouse press event :: display bandeau configuration");
        on_action_bandeau_config_triggered();
    }
}

// Needs a web tab for its session and login, and opens one dialog at a time: m_bandeauConfig stays
// set until the closed signal comes.
void MainWindow::on_action_bandeau_config_triggered()
{
    logText("[INFO] Main Window :: event bandeau configuration");
    WebView *view = m_tabWidget->current_web_view();
    if (m_bandeauConfig || !view)
        return;
    const QString base = view->session().base_address();
    logLine(QStringLiteral("[INFO] Main Window :: event bandeau configuration :: create configuration :: ") + base);
    m_bandeauConfig = new BandeauConfig(view->get_session_id(), view->get_user_login(), base, this);
    connect(m_bandeauConfig, &BandeauConfig::closed, this, &MainWindow::bandeau_configuration_closed);
    // Accepting the dialog rebuilds a banner that has a window at this moment; one opened later is
    // not connected. Qt drops the connection by itself if either object is deleted first.
    if (m_bandeau && m_bandeau->has_window())
        connect(m_bandeauConfig, &QDialog::accepted, m_bandeau, &Bandeau_display::rebuild);
}

void MainWindow::bandeau_configuration_closed()
{
    if (m_bandeauConfig) {
        // The dialog is the sender of the signal handled here, so its deletion waits for the event
        // loop.
        m_bandeauConfig->deleteLater();
        m_bandeauConfig = nullptr;
    }
}

void MainWindow::make_panel_current(QWidget *panel)
{
    // Found by its page, so that closing earlier tabs does not lose it.
    const int index = m_tabWidget->indexOf(panel);
    if (index >= 0)
        m_tabWidget->setCurrentIndex(index);
}

// Builds the download tab with its first items; an empty list gives an empty panel. Callers check
// get_download_panel() beforehand, as this method does not look for an existing one.
void MainWindow::create_download_panel(const QList<Presentation_Interface *> &items)
{
    auto *container = new Centralwidget_wzdownload(this);
    auto *panel = new Download_presentation();
    // Later calls and closeEvent() reach the list of downloads through this pointer, so it is set
    // before the tab is added.
    container->download_presentation = panel;
    panel->set_geometry(m_tabWidget->geometry());
    panel_layout(container)->addWidget(panel);
    container->setGeometry(m_tabWidget->geometry());
    for (Presentation_Interface *item : items)
        panel->add_item(item);
    m_tabWidget->addTab(container, QStringLiteral("TELECHARGEMENTS"));
    make_panel_current(container);
}

// Adds the item to the download tab if there is one, otherwise opens the tab with it. Either way
// the tab becomes the current one.
void MainWindow::display_download_details(DownloadMultiItems_Presentation *item)
{
    logText("[INFO] Main Window :: display_download_details :: multi items version");
    if (Centralwidget_wzdownload *container = m_tabWidget->get_download_panel()) {
        container->download_presentation->add_item(item);
        make_panel_current(container);
        return;
    }
    create_download_panel({item});
}

void MainWindow::display_download_details(QList<Presentation_Interface *> items)
{
    logText("[INFO] Main Window :: display_download_details for download encode items");
    if (Centralwidget_wzdownload *container = m_tabWidget->get_download_panel()) {
        // An empty list with a panel already open adds nothing and does not change the current
        // tab. Without a panel the same list opens an empty one below.
        if (items.isEmpty())
            return;
        for (Presentation_Interface *item : items) {
            logLine(QStringLiteral("[INFO] Main Window :: display_download_details :: item->get_filename() + ")
                    + item->get_filename());
            container->download_presentation->add_item(item);
        }
        make_panel_current(container);
        return;
    }
    create_download_panel(items);
}

void MainWindow::display_download_details()
{
    display_download_details(QList<Presentation_Interface *>());
}

// Opens at most one such tab; if it is already there, the call returns without changing the
// current tab.
void MainWindow::display_wz_transcode()
{
    logText("[INFO] Main Window :: display_wz_transcode");
    if (m_tabWidget->has_transcode_panel())
        return;
    auto *container = new CentralWidget_WZTranscode(this);
    auto *panel = new WZ_Transcode_presentation(container);
    container->m_presentation = panel;
    panel->set_geometry(m_tabWidget->geometry());
    container->setGeometry(m_tabWidget->geometry());
    panel_layout(container)->addWidget(panel);
    container->setAcceptDrops(true);
    container->setStyleSheet(QStringLiteral("background-color:#333333;"));
    m_tabWidget->addTab(container, QStringLiteral("TRANSMISSION VIDEO"));
    make_panel_current(container);
}

// Opens at most one player tab, by the same rule as the transcode panel.
void MainWindow::display_vivezozu_new_version()
{
    logText("[INFO] Main Window :: display wzplayer new version");
    if (m_tabWidget->has_player_panel())
        return;
    auto *container = new Centralwidget_vivezozu(this);
    auto *panel = new WZ_Player_qmlpresentation(nullptr);
    // Its video exports become rows of the download tab.
    BrowserApplication::connectExportController(panel->controller()->export_controller());
    // The player was created without a parent; adding it to the layout makes it a child of the
    // container, which then deletes it.
    panel_layout(container)->addWidget(panel);
    container->m_player = panel;
    m_tabWidget->addTab(container, QStringLiteral("VIVEZOZU"));
    make_panel_current(container);
}

void MainWindow::display_raw_download()
{
    logText("[INFO] Main Window :: display_raw_download");
}
