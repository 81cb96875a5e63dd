// The program's start-up, driven as a user would: as the application object
// is built, the driver prints the web engine's switches; once the first main window
// shows, the driver prints what start-up left in the process and closes that
// window (or, with STARTUP_DRIVER_END=exit3, ends the event loop with 3).
#include "browserapplication.h"
#include "mainwindow.h"
#include "startup.h"

#include <QCoreApplication>
#include <QFont>
#include <QLocale>
#include <QTimer>

#include <cstdio>

namespace {

void report(const char *key, const QString &value)
{
    std::printf("%s=%s\n", key, value.toUtf8().constData());
}

void reportEnvironment(const char *name)
{
    report(name, qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QStringLiteral("(unset)"));
}

void closeFirstWindow()
{
    // Threads run from the application object on (the platform's event reader,
    // thread pools): the web engine's switches must be in place by then.
    report("flags_at_application", qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")
                                       ? qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
                                       : QStringLiteral("(unset)"));
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer] {
        BrowserApplication *application = BrowserApplication::instance();
        const QList<MainWindow *> windows = application->getWindows();
        if (windows.isEmpty() || !windows.first()->isVisible())
            return;
        timer->stop();
        for (const char *name : {"QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY",
                                 "QTWEBENGINE_CHROMIUM_FLAGS", "QTWEBENGINE_REMOTE_DEBUGGING"})
            reportEnvironment(name);
        report("windows", QString::number(windows.size()));
        report("fullscreen", QString::number(windows.first()->isFullScreen()));
        report("font", QApplication::font().family());
        report("import", application->get_connect_url());
        report("update", QString::number(application->get_updater() != nullptr));
        report("translation", QCoreApplication::translate("QPlatformTheme", "Cancel"));
        report("locale", QLocale().name());
        std::fflush(stdout);
        if (qgetenv("STARTUP_DRIVER_END") == "exit3")
            QCoreApplication::exit(3);
        else
            windows.first()->close();
    });
    timer->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(closeFirstWindow)

int main(int argc, char *argv[])
{
    return lumoraMain(argc, argv);
}
