/*
 * Starts the program and ties its modules together: the constructor reads the command line, then
 * installs the prompters, bridges and network access that other modules call back into. The file
 * prompts and the download rows ask getWindow when they run, so they follow the window in use at
 * that moment. Windows sit newest first in a list of guarded pointers, which is cleared of deleted
 * ones before a lookup or a creation. A start address goes through checkConnect, with
 * checkWzapictrlConnect as the second try. The updater made by startAutoUpdate feeds both the
 * notices in the windows and the update dialog.
 */
#include "browserapplication.h"
#include "encodeitem_presentation.h"
#include "exportcontroller.h"
#include "canvas.h"
#include "commandline.h"

#include "connectiontest.h"
#include "crashfilechecker.h"
#include "dialogupdateprompter.h"
#include "downloadbinary.h"
#include "downloaditem_presentation.h"
#include "downloadmanager.h"
#include "downloadmultiitems_presentation.h"
#include "recordingdownloads.h"
#include "downloadencodeitem_presentation.h"
#include "wzdownload_encode_data.h"
#include "http_singleton.h"
#include "logger.h"
#include "safeurl.h"
#include "mainwindow.h"
#include "messageboxsslprompter.h"
#include "networkaccessmanager.h"
#include "reporterwidget.h"
#include "settings.h"
#include "shellbandeau.h"
#include "shellbridge.h"
#include "updatedialog.h"

#include <QFileDialog>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>

namespace {
// Delay from startAutoUpdate to the check it schedules, in milliseconds.
constexpr int kFirstUpdateCheckMs = 5000;
// Limit handed to the primary and to the fallback server check alike, in milliseconds: the second
// try gets its own full 15 seconds, not what the first one left.
constexpr int kServerCheckTimeoutMs = 15000;

// Null until getDownloadManager is first called; read it through that method, which also connects
// the download rows.
DownloadManager *g_downloadManager = nullptr;

QString title()
{
    return Http_singleton::product_name() + QLatin1Char(' ') + Http_singleton::app_version();
}

// The updater's dialogs, over the window the application names.
DialogUpdatePrompter &updatePrompter()
{
    // Made at the first call, which must come after the QApplication base is built. Later calls
    // return the same object, so a window set through it holds for the installed prompter too.
    static DialogUpdatePrompter prompter;
    return prompter;
}

} // namespace

BrowserApplication::BrowserApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    logLine(QStringLiteral("[INFO] Application :: START ") + title());
    logText("[INFO] Application :: INFORMATIONS");
    logLine(QStringLiteral("[INFO] Application :: product        ") + QSysInfo::prettyProductName());
    logLine(QStringLiteral("[INFO] Application :: arch           ") + QSysInfo::currentCpuArchitecture());
    logLine(QStringLiteral("[INFO] Application :: kernel         ") + QSysInfo::kernelType());
    logLine(QStringLiteral("[INFO] Application :: kernel version ") + QSysInfo::kernelVersion());
    logLine(QStringLiteral("[INFO] Application :: abi            ") + QSysInfo::buildAbi());
    logLine(QStringLiteral("[INFO] Application :: is standalone  ")
            + QLatin1String(Http_singleton::instance()->is_standalone() ? "1" : "0"));
    logText("[INFO] Application :: INFORMATIONS");
    // Has to run before the first main window is made: newMainWindow reads the full screen flag,
    // the start address and the kiosk size that this stores.
    parseCommandLine();

    // Certificate questions of the network layer open over the current main window.
    static MessageBoxSslPrompter prompter([] { return static_cast<QWidget *>(instance()->getWindow()); });
    // Only a pointer is handed over. The prompter is a function static, so it outlives this
    // constructor, and its lambda looks the window up again for each question.
    NetworkAccessManager::setPrompter(&prompter);
    // The updater's questions and progress window, and the crash report form.
    // A prompter a test driver installed first stays.
    if (!UpdatePrompter::installed())
        UpdatePrompter::install(&updatePrompter());
    CrashFileChecker::set_report_form(&ReporterWidget::open_form);

    // Snapshot uploads of the video views go through the program's network
    // access, so that its TLS policy and proxy apply.
    SnapshotUpload::set_network_access([] {
        // Runs at each request for the network access, not here. The manager is made at the first
        // request and shared by later ones; the guarded pointer turns null if it is deleted, and
        // the next request then makes a new one.
        BrowserApplication *application = instance();
        if (!application)
            return static_cast<QNetworkAccessManager *>(nullptr);
        if (!application->uploadNetwork) {
            application->uploadNetwork = new NetworkAccessManager(application);
            // Only certificates the operator accepted for the upload's server pass.
            application->uploadNetwork->setSslErrorsAccepted(true);
        }
        // Both returns are cast to the base type because a lambda without a declared return type
        // needs its return statements to agree on one.
        return static_cast<QNetworkAccessManager *>(application->uploadNetwork.data());
    });

    // The page bridge reaches the download manager and the main windows here.
    static ShellBridge bridge;
    // A static for the same reason as the prompter above: the pointer given away must stay valid
    // after the constructor ends.
    BridgeShell::install(&bridge);
    // The camera banner opens a clicked camera in a new main window through this.
    static ShellBandeau bandeau;
    BandeauShell::install(&bandeau);

    // Favourites export and import ask for their file over the current main window.
    Settings::set_file_prompts(
        [](const QString &caption, const QString &path, const QString &filter) {
            // A cancelled dialog gives a null string, which goes back to the caller as it is.
            return QFileDialog::getSaveFileName(instance()->getWindow(), caption, path, filter);
        },
        [](const QString &caption, const QString &path, const QString &filter) {
            return QFileDialog::getOpenFileName(instance()->getWindow(), caption, path, filter);
        });
}

BrowserApplication::~BrowserApplication()
{
    // Windows already deleted elsewhere have left a null pointer in the list, and deleting null
    // does nothing. The list itself is not changed while it is walked.
    for (const QPointer<MainWindow> &window : std::as_const(windows))
        delete window.data();
    // Created without a parent, so no object tree would delete it.
    delete m_connectionTest;
    // What keeps network connections goes while the application object is
    // whole: a secure connection closed later, on its network thread, looks
    // for the application object that is no longer there.
    delete updater;
    // Other methods test this pointer before using the updater, so it must not keep the old
    // address. The updater is also a child of this object; deleting it first takes it out of the
    // child list, so the base destructor does not delete it again.
    updater = nullptr;
    delete uploadNetwork.data();
}

BrowserApplication *BrowserApplication::instance()
{
    // The cast is unchecked: the running application object must be a BrowserApplication. Before
    // it exists and after it is gone the result is null, which several callers test for.
    return static_cast<BrowserApplication *>(QCoreApplication::instance());
}

namespace {
// The manager's downloads become rows of the download window of the current
// main window, which starts them in its turn.
void connect_download_items(DownloadManager *manager)
{
    // Called whenever the recording downloads need a network access; the parent passed in owns the
    // new manager.
    RecordingDownloads::set_network_factory([](QObject *parent) {
        auto *network = new NetworkAccessManager(parent);
        // A download from a server whose certificate the operator accepted in
        // this run (its pages, its check) passes; no other certificate does.
        network->setSslErrorsAccepted(true);
        return network;
    });
    RecordingDownloads *recordings = manager->recordingDownloads();
    // Takes over the rows it is given: they go to the window, or are deleted when there is none.
    // It captures nothing, so the handlers below can keep a copy after this function has returned.
    const auto show = [](QList<Presentation_Interface *> items) {
        MainWindow *window = BrowserApplication::instance() ? BrowserApplication::instance()->getWindow() : nullptr;
        if (!window) {
            qDeleteAll(items);
            return false;
        }
        window->display_download_details(items);
        return true;
    };
    // The manager is the context object of these connections, so they end with it. The window is
    // looked up before the row is made, so the early return has nothing to free.
    QObject::connect(recordings, &RecordingDownloads::archive_item_ready, manager,
                     [](const QList<DownloadFileRecord> &records, const QString &path, qint64 total) {
                         MainWindow *window = BrowserApplication::instance()->getWindow();
                         if (!window)
                             return;
                         auto *item = new DownloadMultiItems_Presentation(records, path);
                         item->setType(QStringLiteral("multi"));
                         // A total of zero or less is not passed on, and the row keeps the size it
                         // was built with.
                         if (total > 0)
                             item->set_full_datasize(total);
                         window->display_download_details(item);
                     });
    // One signal becomes one batch: a row is built for each record, in the records' order, and
    // they are shown in a single call.
    QObject::connect(recordings, &RecordingDownloads::single_items_ready, manager,
                     [manager, show](QNetworkAccessManager *network, const QList<DownloadFileRecord> &records,
                                     const QList<bool> &packages) {
                         QList<Presentation_Interface *> items;
                         for (int i = 0; i < records.size(); ++i) {
                             const DownloadFileRecord &record = records.at(i);
                             auto *item = new DownloadItem_Presentation(network, record.get_file_url(), false, manager,
                                                                        record.get_register_path(),
                                                                        record.get_file_size());
                             item->setType(QStringLiteral("single"));
                             // value() gives false past the end of the list, so a record without
                             // an entry counts as no package. With three records and packages
                             // holding only true, row 0 gets just the expected SHA-256, while rows
                             // 1 and 2 get their whole file record.
                             if (!packages.value(i))
                                 item->set_file_record(record);
                             else
                                 item->set_expected_sha256(record.get_sha256());
                             items << item;
                         }
                         show(items);
                     });
    QObject::connect(recordings, &RecordingDownloads::encode_item_ready, manager,
                     [manager, show](WZDownload_encode_data *thread, const QString &file_name) {
                         auto *item = new DownloadEncodeItem_Presentation(manager, file_name);
                         item->setType(QStringLiteral("encode"));
                         item->set_download_encode(thread);
                         show({item});
                     });
    QObject::connect(recordings, &RecordingDownloads::wzdata_item_ready, manager,
                     [manager, show](QNetworkAccessManager *network, const QString &url, const QString &path) {
                         // Unlike the rows for single files, this one passes true as its third
                         // argument and an empty text for the size.
                         auto *item = new DownloadItem_Presentation(network, url, true, manager, path, QString());
                         show({item});
                     });
}
}

void BrowserApplication::connectExportController(ExportController *controller)
{
    // The controller is sender and context at once, so the connection lasts as long as it does.
    // The row receives its job before it is displayed, because the download window may start it
    // from then on.
    QObject::connect(controller, &ExportController::video_job_ready, controller, [](ff_export *job, const QString &path) {
        auto *row = new EncodeItem_Presentation(path);
        row->setType(QStringLiteral("vivezozu"));
        row->set_exporter(job);
        MainWindow *window = BrowserApplication::instance() ? BrowserApplication::instance()->getWindow() : nullptr;
        if (!window) {
            delete row;
            return;
        }
        // The download window starts its rows (two at most at a time).
        window->display_download_details(QList<Presentation_Interface *>{row});
    });
}

DownloadManager *BrowserApplication::getDownloadManager()
{
    // Created on first use. The row connections are made before the manager is returned, so no
    // caller can start a download whose signals would find no receiver.
    if (!g_downloadManager) {
        g_downloadManager = new DownloadManager(nullptr);
        connect_download_items(g_downloadManager);
    }
    return g_downloadManager;
}

void BrowserApplication::parseCommandLine()
{
    CommandLine line;
    line.parse(QCoreApplication::arguments());
    fullScreen = line.fullScreen;
    connectUrl = line.connectUrl;
    kioskSize = line.kioskSize;
}

void BrowserApplication::dropClosedWindows()
{
    // Walks from the end so that a removal shifts only entries already visited. With [A, null, B],
    // index 1 is removed after B was seen, and A is still at index 0. A window that is merely
    // hidden keeps its entry.
    for (int i = windows.size() - 1; i >= 0; --i) {
        if (windows.at(i).isNull())
            windows.removeAt(i);
    }
}

void BrowserApplication::ensureConnectionTest(MainWindow *window)
{
    // The signals are connected only when the test object is made. Without this return a second
    // call would connect the same slots again on another object and lose the first one.
    if (m_connectionTest)
        return;
    m_connectionTest = new ConnectionTest();
    // connectError leads to the fallback check. qOverload picks the signal by its argument list,
    // which isConnected needs below since it exists in two forms, each joined to the matching
    // connection slot.
    connect(m_connectionTest, qOverload<QString, QString, bool>(&ConnectionTest::connectError), this,
            &BrowserApplication::checkWzapictrlConnect);
    // An ssl_error runs checkConnect again with the arguments the signal carries, so the primary
    // path is tried anew.
    connect(m_connectionTest, &ConnectionTest::ssl_error, this, &BrowserApplication::checkConnect);
    connect(m_connectionTest, qOverload<QString, QString, bool>(&ConnectionTest::isConnected), window,
            qOverload<QString, QString, bool>(&MainWindow::connection));
    connect(m_connectionTest, qOverload<QString, QString, bool, QString, bool>(&ConnectionTest::isConnected), window,
            qOverload<QString, QString, bool, QString, bool>(&MainWindow::connection));
}

MainWindow *BrowserApplication::newMainWindow(bool _connectScreen)
{
    // Three cases follow: a connection window, placed and shown here; an ordinary extra window,
    // which this method only lists and leaves for the caller to show; and a kiosk window, shown
    // full screen. The connection case is tested first, so it also applies in kiosk mode when
    // asked for.
    dropClosedWindows();
    connectScreen = _connectScreen;
    logLine(QStringLiteral("[INFO] Application :: new window :: ") + QLatin1String(_connectScreen ? "1" : "0"));
    if (_connectScreen) {
        auto *window = new MainWindow();
        currentWindow = window;
        // Must come before the address check below: checkConnect does nothing but log while there
        // is no connection test.
        ensureConnectionTest(window);
        window->setConnection(true);
        if (!connectUrl.isEmpty()) {
            m_connectionTest->set_use_ca_certificate(false);
            checkConnect(connectUrl, false);
        }
        connectScreen = false;
        // Prepending keeps the newest window first, which the return at the end and getWindow's
        // default both rely on.
        windows.prepend(window);
        placeConnectionWindow(window);
    } else if (!Http_singleton::instance()->is_kiosk_mode()) {
        logText("[INFO] Application :: new window :: add window");
        auto *window = new MainWindow();
        currentWindow = window;
        windows.prepend(window);
    } else {
        logText("[INFO] Application :: new window :: kiosk mode");
        auto *window = new MainWindow();
        currentWindow = window;
        ensureConnectionTest(window);
        if (!connectUrl.isEmpty()) {
            m_connectionTest->set_use_ca_certificate(false);
            checkConnect(connectUrl, false);
        }
        connectScreen = false;
        windows.prepend(window);
        // Both sides must be positive. The default of -1 by -1 sets no minimum, and neither would
        // 1280 by 0.
        if (kioskSize.width() > 0 && kioskSize.height() > 0) {
            logLine(QStringLiteral("[INFO] Application :: new window :: set minimum size ")
                    + QString::number(kioskSize.width()) + QLatin1Char('x') + QString::number(kioskSize.height()));
            window->setMinimumSize(kioskSize);
        }
        logText("[INFO] Application :: new window :: show fullscreen");
        window->showFullScreen();
    }
    // Each branch has just prepended its window, so the first entry is the new one.
    return windows.first();
}

void BrowserApplication::placeConnectionWindow(MainWindow *window)
{
    // Full screen from the command line wins over the saved geometry, which is then not even read.
    if (fullScreen) {
        logText("[INFO] Application :: new window :: show full screen");
        window->showFullScreen();
        return;
    }
    Settings settings;
    QRect rect = settings.get_main_window_geometry();
    const bool maximized = settings.get_main_window_maximized();
    // This exact rectangle, at 0,0 with a size of -1 by -1, is taken as having no place to
    // restore.
    if (rect == QRect(0, 0, -1, -1)) {
        logText("[INFO] Application :: new window :: show maximized");
        window->showMaximized();
        return;
    }
    const QList<QScreen *> screens = QGuiApplication::screens();
    logLine(QStringLiteral("[INFO] Application :: new window :: screen available ") + QString::number(screens.size()));
    bool match = false;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect available = screens.at(i)->availableGeometry();
        logLine(QStringLiteral("[INFO] Application :: new window :: screen %1 :: geometry %2x%3 - %4x%5")
                    .arg(i)
                    .arg(available.x())
                    .arg(available.y())
                    .arg(available.width())
                    .arg(available.height()));
        // The whole rectangle must fit in one screen's available area. On a single 1920 by 1080
        // screen, a saved window at 1800,0 of 800 by 600 does not match, as its right part would
        // lie outside; a window spread over two screens does not match either.
        if (available.contains(rect)) {
            logLine(QStringLiteral("[INFO] Application :: new window :: screen %1 contain previous geometry").arg(i));
            match = true;
        }
    }
    if (!match) {
        logText("[INFO] Application :: new window :: set primary screen geometry for application");
        // Without a primary screen the saved rectangle is kept as it is.
        if (QScreen *primary = QGuiApplication::primaryScreen())
            rect = primary->availableGeometry();
    }
    logLine(QStringLiteral("[INFO] Application :: new window :: set geometry :: %1,%2 // %3x%4")
                .arg(rect.x())
                .arg(rect.y())
                .arg(rect.width())
                .arg(rect.height()));
    // Set before the window is shown, also when it will be maximized, so that it has a normal size
    // to return to.
    window->setGeometry(rect);
    if (maximized) {
        logText("[INFO] Application :: new window :: show maximized");
        window->showMaximized();
    } else {
        logText("[INFO] Application :: new window :: show");
        window->show();
    }
}

MainWindow *BrowserApplication::newMainWindow(bool _connectScreen, bool autoConnectEnable, int x, int y, int width,
                                              int height, int maximized)
{
    // The variant for a caller that knows the geometry. It starts no address check, and it uses
    // the position, size and maximized values only for a connection window that is not full
    // screen; otherwise they are ignored.
    dropClosedWindows();
    connectScreen = _connectScreen;
    logLine(QStringLiteral("[INFO] Application :: new window with size :: ")
            + QLatin1String(_connectScreen ? "1" : "0"));
    auto *window = new MainWindow();
    currentWindow = window;
    if (_connectScreen) {
        window->setConnection(autoConnectEnable);
        connectScreen = false;
        windows.prepend(window);
        if (fullScreen) {
            logText("[INFO] Application :: new window with size :: show full screen");
            window->showFullScreen();
        } else {
            window->setGeometry(QRect(x, y, width, height));
            // Any non-zero value counts as maximized.
            if (maximized != 0) {
                logText("[INFO] Application :: new window with size :: show maximized");
                window->showMaximized();
            } else {
                logText("[INFO] Application :: new window with size :: show default");
                window->show();
            }
        }
    } else {
        // The window is only listed: showing and placing it is left to the caller.
        windows.prepend(window);
    }
    return windows.first();
}

MainWindow *BrowserApplication::getWindow()
{
    dropClosedWindows();
    // Makes this more than a lookup: with no window left, a new one is created, so a caller gets a
    // window even after the last was closed.
    if (windows.isEmpty())
        newMainWindow(false);
    for (int i = 0; i < windows.size(); ++i) {
        // No null test is needed here, since deleted windows were dropped above. When another
        // program has the focus no window is active, and the newest one is returned.
        if (windows.at(i)->isActiveWindow()) {
            logLine(QStringLiteral("[INFO] Application :: get window :: %1 is active").arg(i));
            return windows.at(i);
        }
    }
    logText("[INFO] Application :: get window :: return default");
    return windows.first();
}

QList<MainWindow *> BrowserApplication::getWindows()
{
    dropClosedWindows();
    QList<MainWindow *> list;
    // The list is kept newest first, so walking it backwards returns the windows oldest first.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        list.append(it->data());
    return list;
}

QString BrowserApplication::server_address(const QUrl &url)
{
    int port = url.port();
    // QUrl gives -1 for an address that names no port. An https address then gets 443 and any
    // other scheme 80, while an explicit 8443 is kept.
    if (port < 0)
        port = url.scheme().contains(QLatin1String("https")) ? 443 : 80;
    return SafeUrl::serverRoot(url.scheme(), url.host(), QString::number(port));
}

void BrowserApplication::checkConnect(QString url_auto_connect, bool isHttps)
{
    const QString server = server_address(QUrl(url_auto_connect));
    logLine(QStringLiteral("[INFO] Application :: check connect :: url :: ") + server);
    // The test object exists only once newMainWindow has made a connection or kiosk window; before
    // that the call just writes its log line.
    if (!m_connectionTest)
        return;
    // The full start address is handed over with the server root before the check starts, while
    // the request itself goes to the root with the primary path.
    m_connectionTest->setUrls(server, url_auto_connect);
    m_connectionTest->urlExists(server, ConnectionTest::primaryPath(), kServerCheckTimeoutMs, isHttps);
}

void BrowserApplication::checkWzapictrlConnect(QString serveur, QString url_autoconnect, bool isHttps)
{
    if (!m_connectionTest)
        return;
    // Disconnected before the second try, so that a failure of the fallback path does not call
    // this slot again and loop.
    disconnect(m_connectionTest, qOverload<QString, QString, bool>(&ConnectionTest::connectError), this,
               &BrowserApplication::checkWzapictrlConnect);
    m_connectionTest->setUrls(serveur, url_autoconnect);
    m_connectionTest->urlExists(serveur, ConnectionTest::fallbackPath(), kServerCheckTimeoutMs, isHttps);
}

void BrowserApplication::startAutoUpdate()
{
    Http_singleton *context = Http_singleton::instance();
    // An existing updater makes a repeated call do nothing, so there is one updater and one set of
    // connections.
    if (!context->is_autoupdate_enabled() || context->is_kiosk_mode() || updater)
        return;
    context->set_update_available(true);
    // getWindow may create a window here if none is open.
    updatePrompter().setWindow(getWindow());
    updater = new DownloadBinary(Http_singleton::app_version(), this);
    updater->setQuitAfterLaunch(true);
    updater->setMajorUpgradeProbe(true);
    connect(updater, &DownloadBinary::updateAvailable, this, &BrowserApplication::onUpdateAvailable);
    // A failed check is only logged and takes back the flag raised above; no dialog is opened from
    // here.
    connect(updater, &DownloadBinary::updateCheckFailed, this, [](QString error) {
        logLine(QStringLiteral("[WARN] Auto Update :: check failed :: ") + error);
        Http_singleton::instance()->set_update_available(false);
    });
    // The updater is the timer's context: if it is deleted within the delay, the check is dropped.
    // A coarse timer may be off by about 5 percent, so the check starts after roughly 4.75 to 5.25
    // seconds.
    QTimer::singleShot(kFirstUpdateCheckMs, Qt::CoarseTimer, updater, &DownloadBinary::checkForUpdates);
}

void BrowserApplication::onUpdateAvailable(QVersionNumber, QVersionNumber, QString, QUrl, QString)
{
    // The signal's arguments are left unnamed because the text comes from the updater itself. The
    // flag and the summary stay readable through their getters after the notices have been shown.
    updateFound = true;
    updateSummary = updater ? updater->updateSummary() : QString();
    Http_singleton::instance()->set_update_available(true);
    logLine(QStringLiteral("[INFO] Auto Update :: update available :: ") + updateSummary);
    for (const QPointer<MainWindow> &window : std::as_const(windows)) {
        // Closed windows are not dropped before this loop, so an entry may be null.
        if (window)
            window->show_update_notice(updateSummary);
    }
}

void BrowserApplication::showUpdateDialog()
{
    // Opens nothing without an updater holding a pending update, and lets only one dialog be open
    // at a time.
    if (!updater || updateDialogOpen || !updater->hasPendingUpdate())
        return;
    updateDialogOpen = true;
    MainWindow *window = getWindow();
    // The updater's own questions should open over the same window as the dialog, which may differ
    // from the one set at start.
    updatePrompter().setWindow(window);
    auto *dialog = new UpdateDialog(updater, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Lets the next call open a dialog again. The dialog is not modal and deletes itself on
    // closing, so this method returns while it is still open.
    connect(dialog, &QDialog::finished, this, [this] { updateDialogOpen = false; });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

QIcon BrowserApplication::defaultTabIcon(QUrl url)
{
    Q_UNUSED(url);
    // The image is loaded at the first call and kept. Each call returns a new icon holding only
    // its 16 by 16 rendering, the same for every address.
    if (defaultIcon.isNull())
        defaultIcon = QIcon(QStringLiteral(":/imgs/defaulticon2.png"));
    return QIcon(defaultIcon.pixmap(16, 16, QIcon::Normal, QIcon::Off));
}
