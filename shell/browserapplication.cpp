#include "browserapplication.h"

#include "messageboxsslprompter.h"
#include "networkaccessmanager.h"

#include "http_singleton.h"
#include "logger.h"
#include "mainwindow.h"
#include "settings.h"

#include <QDebug>
#include <QFileDialog>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>

namespace {
constexpr int kFirstUpdateCheckMs = 5000;

QString valueOf(const QString &argument, const QString &option)
{
    QString value = argument;
    return value.remove(option);
}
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
    Http_singleton *context = Http_singleton::instance();
    const QString title = Http_singleton::product_name() + QLatin1Char(' ') + Http_singleton::app_version();
    const QStringList arguments = QCoreApplication::arguments();
    for (const QString &raw : arguments) {
        const QString argument = QString::fromUtf8(raw.toLocal8Bit());
        if (argument.contains(QLatin1String("--fullscreen"))) {
            m_fullScreen = true;
            logText("[INFO] Application :: parameters :: set fullscreen");
        } else if (argument.contains(QLatin1String("--url"))) {
            m_connectUrl = valueOf(argument, QStringLiteral("--url="));
            logLine(QStringLiteral("[INFO] Application :: parameters :: connect url :: ") + m_connectUrl);
        } else if (argument.contains(QLatin1String("--debug"))) {
            context->set_log_level(1);
        } else if (argument.contains(QLatin1String("--remote-debug-port="))) {
            bool ok = false;
            const int port = valueOf(argument, QStringLiteral("--remote-debug-port=")).toInt(&ok);
            if (ok && port >= 1 && port <= 65535) {
                context->set_remote_debug_port(port);
                logLine(QStringLiteral("[INFO] Application :: parameters :: remote debugging enabled on 127.0.0.1:")
                        + QString::number(port));
            } else {
                logText("[WARN] Application :: parameters :: invalid --remote-debug-port value, remote debugging disabled");
            }
        } else if (argument.contains(QLatin1String("--streamingport"))) {
            const QString port = valueOf(argument, QStringLiteral("--streamingport="));
            if (!port.isEmpty())
                context->set_streaming_port(port);
        } else if (argument.contains(QLatin1String("--kiosk="))) {
            m_fullScreen = true;
            context->set_kiosk_mode(true);
            context->set_gpu_decode(false);
            m_connectUrl = valueOf(argument, QStringLiteral("--kiosk="));
        } else if (argument.contains(QLatin1String("--cameras_limit"))) {
            bool ok = false;
            const int limit = valueOf(argument, QStringLiteral("--cameras_limit=")).toInt(&ok);
            if (ok)
                context->set_cameras_limit(limit);
        } else if (argument.contains(QLatin1String("--gpu-decode"))) {
            context->set_gpu_decode(true);
        } else if (argument.contains(QLatin1String("--size="))) {
            const QString value = valueOf(argument, QStringLiteral("--size="));
            if (value.contains(QLatin1Char('x'))) {
                const QStringList parts = value.split(QLatin1Char('x'));
                m_kioskSize = QSize(parts.value(0).toInt(), parts.value(1).toInt());
            }
        } else if (argument.contains(QLatin1String("--user_path="))) {
            context->set_user_path(valueOf(argument, QStringLiteral("--user_path=")));
        } else if (argument.contains(QLatin1String("--version"))) {
            qDebug() << title;
        } else if (argument.contains(QLatin1String("--external_path="))) {
            context->set_external_path(valueOf(argument, QStringLiteral("--external_path=")));
        } else if (argument.contains(QLatin1String("--disable_autoupdate"))) {
            context->set_autoupdate_enabled(false);
        } else if (argument.contains(QLatin1String("--packet_type="))) {
            const QString type = valueOf(argument, QStringLiteral("--packet_type="));
            context->set_packet_type(type);
            if (type.contains(QLatin1String("rpm")) || type.contains(QLatin1String("deb"))) {
                context->set_standalone(false);
                logText("[INFO] Application :: parameters :: set app standalone to FALSE");
            }
        }
    }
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
