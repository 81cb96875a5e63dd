#include "browserapplication.h"
#include "commandline.h"

#include "messageboxsslprompter.h"
#include "networkaccessmanager.h"

#include "http_singleton.h"
#include "logger.h"
#include "mainwindow.h"
#include "settings.h"

#include <QFileDialog>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>

namespace {
constexpr int kFirstUpdateCheckMs = 5000;
}

BrowserApplication::BrowserApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    const QString title = Http_singleton::product_name() + QLatin1Char(' ') + Http_singleton::app_version();
    logLine(QStringLiteral("[INFO] Application :: START ") + title);
    logText("[INFO] Application :: INFORMATIONS");
    logLine(QStringLiteral("[INFO] Application :: product        ") + QSysInfo::prettyProductName());
    logLine(QStringLiteral("[INFO] Application :: arch           ") + QSysInfo::currentCpuArchitecture());
    logLine(QStringLiteral("[INFO] Application :: kernel         ") + QSysInfo::kernelType());
    logLine(QStringLiteral("[INFO] Application :: kernel version ") + QSysInfo::kernelVersion());
    logLine(QStringLiteral("[INFO] Application :: abi            ") + QSysInfo::buildAbi());
    logLine(QStringLiteral("[INFO] Application :: is standalone  ")
            + QLatin1String(Http_singleton::instance()->is_standalone() ? "1" : "0"));
    logText("[INFO] Application :: INFORMATIONS");
    parseCommandLine();

    // Certificate questions of the network layer open over the current main window.
    static MessageBoxSslPrompter prompter([] { return static_cast<QWidget *>(instance()->getWindow()); });
    NetworkAccessManager::setPrompter(&prompter);

    // Favourites export and import ask for their file over the current main window.
    Settings::set_file_prompts(
        [](const QString &title, const QString &path, const QString &filter) {
            return QFileDialog::getSaveFileName(instance()->getWindow(), title, path, filter);
        },
        [](const QString &title, const QString &path, const QString &filter) {
            return QFileDialog::getOpenFileName(instance()->getWindow(), title, path, filter);
        });
}

BrowserApplication::~BrowserApplication()
{
    for (const QPointer<MainWindow> &window : std::as_const(m_windows))
        delete window.data();
}

BrowserApplication *BrowserApplication::instance()
{
    return static_cast<BrowserApplication *>(QCoreApplication::instance());
}

void BrowserApplication::parseCommandLine()
{
    CommandLine line;
    line.parse(QCoreApplication::arguments());
    m_fullScreen = line.fullScreen;
    m_connectUrl = line.connectUrl;
    m_kioskSize = line.kioskSize;
}

void BrowserApplication::dropClosedWindows()
{
    for (int i = m_windows.size() - 1; i >= 0; --i) {
        if (m_windows.at(i).isNull())
            m_windows.removeAt(i);
    }
}

MainWindow *BrowserApplication::newMainWindow(bool connectScreen)
{
    dropClosedWindows();
    m_connectScreen = connectScreen;
    logLine(QStringLiteral("[INFO] Application :: new window :: ") + QLatin1String(connectScreen ? "1" : "0"));
    auto *window = new MainWindow();
    m_connectScreen = false;
    m_windows.prepend(window);
    if (connectScreen) {
        placeConnectionWindow(window);
    } else if (!Http_singleton::instance()->is_kiosk_mode()) {
        logText("[INFO] Application :: new window :: add window");
    } else {
        logText("[INFO] Application :: new window :: kiosk mode");
        if (m_kioskSize.width() > 0 && m_kioskSize.height() > 0) {
            logLine(QStringLiteral("[INFO] Application :: new window :: set minimum size ")
                    + QString::number(m_kioskSize.width()) + QLatin1Char('x') + QString::number(m_kioskSize.height()));
            window->setMinimumSize(m_kioskSize);
        }
        logText("[INFO] Application :: new window :: show fullscreen");
        window->showFullScreen();
    }
    return m_windows.first();
}

void BrowserApplication::placeConnectionWindow(MainWindow *window)
{
    if (m_fullScreen) {
        logText("[INFO] Application :: new window :: show full screen");
        window->showFullScreen();
        return;
    }
    Settings settings;
    QRect rect = settings.get_main_window_geometry();
    const bool maximized = settings.get_main_window_maximized();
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
                    .arg(i).arg(available.x()).arg(available.y()).arg(available.width()).arg(available.height()));
        if (available.contains(rect)) {
            logLine(QStringLiteral("[INFO] Application :: new window :: screen %1 contain previous geometry").arg(i));
            match = true;
        }
    }
    if (!match) {
        logText("[INFO] Application :: new window :: set primary screen geometry for application");
        if (QScreen *primary = QGuiApplication::primaryScreen())
            rect = primary->availableGeometry();
    }
    logLine(QStringLiteral("[INFO] Application :: new window :: set geometry :: %1,%2 // %3x%4")
                .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()));
    window->setGeometry(rect);
    if (maximized) {
        logText("[INFO] Application :: new window :: show maximized");
        window->showMaximized();
    } else {
        logText("[INFO] Application :: new window :: show");
        window->show();
    }
}

MainWindow *BrowserApplication::getWindow()
{
    dropClosedWindows();
    if (m_windows.isEmpty())
        newMainWindow(false);
    for (int i = 0; i < m_windows.size(); ++i) {
        if (m_windows.at(i)->isActiveWindow()) {
            logLine(QStringLiteral("[INFO] Application :: get window :: %1 is active").arg(i));
            return m_windows.at(i);
        }
    }
    logText("[INFO] Application :: get window :: return default");
    return m_windows.first();
}

QList<MainWindow *> BrowserApplication::getWindows()
{
    dropClosedWindows();
    QList<MainWindow *> windows;
    for (auto it = m_windows.crbegin(); it != m_windows.crend(); ++it)
        windows.append(it->data());
    return windows;
}

void BrowserApplication::startAutoUpdate()
{
    Http_singleton *context = Http_singleton::instance();
    if (!context->is_autoupdate_enabled() || context->is_kiosk_mode() || m_autoUpdateScheduled)
        return;
    m_autoUpdateScheduled = true;
    context->set_update_available(true);
    QTimer::singleShot(kFirstUpdateCheckMs, this, &BrowserApplication::autoUpdateCheckDue);
}
