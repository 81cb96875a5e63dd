// The program as it ships, after a crash: prints when the report form opens,
// fills in the e-mail address and the description, saves a screenshot of it
// and of its details, presses "Envoyer", and ends once the dump is gone and
// the word on the report is shown (or after 20 s).
#include "detaildialog.h"
#include "reporterwidget.h"
#include "startup.h"
#include "ui_reporterwidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

// Flushes after each line: stdout into a pipe is fully buffered, so without it the reader would
// see nothing until the program ends.
void report(const char *key, const QString &value)
{
    std::printf("%s=%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

// Polls with a timer because the form is built later, inside lumoraMain(); ticks arrive only once
// an event loop runs.
void watch()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer] {
        ReporterWidget *form = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<ReporterWidget *>(w); f && f->isVisible())
                form = f;
        if (!form)
            return;
        // Stopped before the form is touched, or the next tick would fill it in and press its
        // buttons a second time.
        timer->stop();
        report("form", form->windowTitle());
        report("date", form->ui()->crashdateLabel->text());
        form->ui()->emailLineEdit->setText(QStringLiteral("operateur@site.fr"));
        form->ui()->commentTextEdit->setPlainText(QStringLiteral("Export vidéo de la caméra 3 en cours."));
        form->ui()->detailButton->click();
        // The wait gives the detail dialog opened by the click time to appear. With the form as
        // context, the step is dropped if the form is destroyed first.
        QTimer::singleShot(300, form, [form] {
            const QString shot = qEnvironmentVariable("CRASH_DRIVER_SHOT");
            if (!shot.isEmpty()) {
                report("shot", form->grab().save(shot) ? shot : QStringLiteral("failed"));
                // The path must contain ".png": shot.png gives shot_details.png beside it.
                const QString details = QString(shot).replace(QStringLiteral(".png"), QStringLiteral("_details.png"));
                report("details_shot", form->detailDialog()->grab().save(details) ? details : QStringLiteral("failed"));
            }
            // Line breaks become '|' so that the value stays on its one key=value line.
            report("details", form->detailDialog()->text().replace(QLatin1Char('\n'), QLatin1Char('|')));
            form->ui()->restartButton->click();
            report("sent", QString::number(!form->isVisible()));
            const QString dump = qEnvironmentVariable("CRASH_DRIVER_DUMP");
            // Owned by the application and without a reference to the form, so the wait goes on
            // even if the form is gone.
            auto *wait = new QTimer(QCoreApplication::instance());
            auto *clock = new QElapsedTimer;
            clock->start();
            QObject::connect(wait, &QTimer::timeout, [wait, clock, dump] {
                const bool gone = !QFileInfo::exists(dump);
                QMessageBox *told = nullptr;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                        told = box;
                // Both signs are needed to end early. At 20 s it goes on regardless, and the lines
                // below then show which one is absent: dump_gone=0 or an empty told.
                if ((!gone || !told) && clock->elapsed() < 20000)
                    return;
                wait->stop();
                report("dump_gone", QString::number(gone));
                report("told", told ? told->windowTitle() + QLatin1Char('|') + told->text() : QString());
                const QString shot = qEnvironmentVariable("CRASH_DRIVER_SHOT");
                if (told && !shot.isEmpty())
                    told->grab().save(QString(shot).replace(QStringLiteral(".png"), QStringLiteral("_told.png")));
                // The exit code is 0 after a timeout too, so the result has to be read from the
                // printed lines.
                QCoreApplication::exit(0);
            });
            wait->start(50);
        });
    });
    timer->start(50);
}

} // namespace

// Qt calls watch() while the application object is being constructed, which lets main() run the
// program's own entry point unchanged.
Q_COREAPP_STARTUP_FUNCTION(watch)

int main(int argc, char *argv[])
{
    return lumoraMain(argc, argv);
}
