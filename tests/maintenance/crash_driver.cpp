// The program as it ships, after a crash: prints when the report form opens,
// saves a screenshot of it, fills in the e-mail address and the description,
// presses "Envoyer", and ends once the dump is gone (or after 20 s).
#include "reporterwidget.h"
#include "startup.h"
#include "ui_reporterwidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

void report(const char *key, const QString &value)
{
    std::printf("%s=%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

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
        timer->stop();
        report("form", form->windowTitle());
        report("date", form->ui()->crashdateLabel->text());
        QTimer::singleShot(300, form, [form] {
            const QString shot = qEnvironmentVariable("CRASH_DRIVER_SHOT");
            if (!shot.isEmpty())
                report("shot", form->grab().save(shot) ? shot : QStringLiteral("failed"));
            form->ui()->emailLineEdit->setText(QStringLiteral("operateur@site.fr"));
            form->ui()->commentTextEdit->setPlainText(QStringLiteral("Export vidéo de la caméra 3 en cours."));
            form->ui()->restartButton->click();
            report("sent", QString::number(!form->isVisible()));
            const QString dump = qEnvironmentVariable("CRASH_DRIVER_DUMP");
            auto *wait = new QTimer(QCoreApplication::instance());
            auto *clock = new QElapsedTimer;
            clock->start();
            QObject::connect(wait, &QTimer::timeout, [wait, clock, dump] {
                const bool gone = !QFileInfo::exists(dump);
                if (!gone && clock->elapsed() < 20000)
                    return;
                wait->stop();
                report("dump_gone", QString::number(gone));
                QCoreApplication::exit(0);
            });
            wait->start(50);
        });
    });
    timer->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watch)

int main(int argc, char *argv[])
{
    return lumoraMain(argc, argv);
}
