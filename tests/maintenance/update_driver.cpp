// The program as it ships, watched from inside: prints when the update badge
// appears (ms after the first window showed), opens the update dialog from it, saves a screenshot, accepts the
// offer and prints the dialog's outcome and what reached the desktop. The
// save dialog answers UPDATE_DRIVER_SAVE; the desktop only notes the file.
#include "browserapplication.h"
#include "mainwindow.h"
#include "startup.h"
#include "updatedialog.h"
#include "updatedialogcontroller.h"
#include "updateprompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QQuickWidget>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

// One key=value line per event. The flush matters when stdout is a pipe, which is otherwise
// buffered in blocks: a reader would get the lines late, or lose them if the process were killed.
void report(const char *key, const QString &value)
{
    std::printf("%s=%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

class Desktop : public QObject
{
    Q_OBJECT
public slots:
    // Qt calls this by its name, given as a string in watch(), so it has to stay a slot with this
    // signature.
    void open(const QUrl &url) { report("launched", url.toLocalFile()); }
};

class SavePrompter : public UpdatePrompter
{
public:
    void askInstall(const InstallQuestion &, Answer answer) override { answer(false); }
    void saveFileName(const QString &, const QString &, const QString &, Chosen chosen) override
    {
        chosen(qEnvironmentVariable("UPDATE_DRIVER_SAVE"));
    }
    void inform(const QString &title, const QString &text) override { report("told", title + '|' + text); }
};

// Started in watch() and restarted when the first window is seen, so the reported badge time
// leaves out program start-up.
QElapsedTimer &clock()
{
    static QElapsedTimer timer;
    return timer;
}

// Connects before calling acceptUpdate(), so that state changes made during that call are reported
// too. A failure ends the process with code 4; a missing dialog ends it with 5.
void accept(UpdateDialog *dialog)
{
    UpdateDialogController *controller = dialog->controller();
    QObject::connect(controller, &UpdateDialogController::stateChanged, controller, [dialog, controller] {
        report("state", controller->state());
        if (controller->state() == QLatin1String("failed")) {
            report("error", controller->errorMessage());
            // The failed state as the operator sees it, then the end.
            QTimer::singleShot(300, dialog, [dialog] {
                // The path needs ".png" in it for the two pictures to get different names:
                // shot.png becomes shot_failed.png.
                const QString path = qEnvironmentVariable("UPDATE_DRIVER_SHOT");
                if (!path.isEmpty())
                    dialog->grab().save(QString(path).replace(QStringLiteral(".png"), QStringLiteral("_failed.png")));
                QCoreApplication::exit(4);
            });
        }
    });
    controller->acceptUpdate(false);
}

void watch()
{
    clock().start();
    // Static because the URL handler registration keeps a pointer to the object after watch() has
    // returned.
    static Desktop desktop;
    static SavePrompter prompter;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    UpdatePrompter::install(&prompter);

    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer] {
        BrowserApplication *application = BrowserApplication::instance();
        const QList<MainWindow *> windows = application->getWindows();
        if (windows.isEmpty() || !windows.first()->isVisible())
            return;
        // From the first window on: the check is due 5 s after it.
        static const bool shown = (clock().restart(), true);
        // The static above is initialised once, so the clock restarts on the first tick that finds
        // a visible window and not on later ones.
        Q_UNUSED(shown);
        auto *badge = windows.first()->findChild<QToolButton *>(QStringLiteral("toolbarUpdateBadge"));
        if (!badge || !badge->isVisible())
            return;
        // Stopped before the click, since a further tick would click the badge again.
        timer->stop();
        report("badge", QString::number(clock().elapsed()));
        badge->click();
        auto *dialog = windows.first()->findChild<UpdateDialog *>();
        if (!dialog) {
            report("dialog", QStringLiteral("none"));
            QCoreApplication::exit(5);
            return;
        }
        UpdateDialogController *controller = dialog->controller();
        auto shoot = [dialog] {
            const QString path = qEnvironmentVariable("UPDATE_DRIVER_SHOT");
            if (!path.isEmpty())
                report("shot", dialog->grab().save(path) ? path : QStringLiteral("failed"));
            report("versions", dialog->controller()->currentVersion() + QStringLiteral(" -> ")
                                   + dialog->controller()->remoteVersion());
            accept(dialog);
        };
        // The picture waits for the changelog text, then another 300 ms in which pending layout
        // and paint events can run.
        if (!controller->changelogContent().isEmpty())
            QTimer::singleShot(300, dialog, shoot);
        else
            QObject::connect(controller, &UpdateDialogController::changelogChanged, dialog,
                             [dialog, shoot] { QTimer::singleShot(300, dialog, shoot); });
    });
    // Polling every 50 ms means the badge time can be late by about that much.
    timer->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watch)

int main(int argc, char *argv[])
{
    return lumoraMain(argc, argv);
}

#include "update_driver.moc"
