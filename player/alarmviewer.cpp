#include "alarmviewer.h"

#include "dialogalarmviewerprompter.h"
#include "logger.h"
#include "recordinglayout.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {

AlarmViewerPrompter *installed_prompter = nullptr;

AlarmViewerPrompter *prompter()
{
    static DialogAlarmViewerPrompter standard;
    return installed_prompter ? installed_prompter : &standard;
}

QString without_thumb(QString text)
{
    return text.remove(QStringLiteral("-thumb"));
}

} // namespace

void AlarmViewer::set_prompter(AlarmViewerPrompter *p)
{
    installed_prompter = p;
}

AlarmViewer::AlarmViewer(const QImage &picture, const QString &name)
{
    const QString safe = RecordingLayout::safe_file_name(name);
    logLine(QStringLiteral("[INFO] AlarmViewer :: load image ") + safe);
    build_window();
    registerName = safe;
    image = picture;
    load_image(image, safe);
}

AlarmViewer::AlarmViewer(const QString &picture_path, const QString &file_name, const QString &camera)
{
    // Only the file name loses "-thumb": a folder named so stays as it is.
    const QFileInfo thumb(picture_path);
    sourcePath = QDir(thumb.path()).filePath(without_thumb(thumb.fileName()));
    logLine(QStringLiteral("[INFO] AlarmViewer :: filename ") + sourcePath);
    logLine(QStringLiteral("[INFO] AlarmViewer :: vignette ") + file_name);
    build_window();
    registerName = alarm_register_name(file_name, camera);

    QImageReader reader(sourcePath);
    load_image(reader.read(), sourcePath);
}

QString AlarmViewer::alarm_register_name(const QString &file_name, const QString &camera)
{
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    const QStringList parts = file_name.split(QLatin1Char('_'));
    QString name = QString(camera).remove(blanks) + QLatin1Char('_');
    if (parts.size() == 4)
        name += parts.at(1) + QLatin1Char('_') + parts.at(2) + QLatin1Char('_') + without_thumb(parts.at(3));
    else if (parts.size() >= 3)
        name += parts.at(1) + QLatin1Char('_') + without_thumb(parts.at(2));
    else
        name += without_thumb(file_name);
    return RecordingLayout::safe_file_name(name);
}

void AlarmViewer::build_window()
{
    setAttribute(Qt::WA_DeleteOnClose);
    imageLabel = new QLabel;
    imageLabel->setBackgroundRole(QPalette::Base);
    imageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imageLabel->setScaledContents(true);

    scrollArea = new QScrollArea;
    scrollArea->setBackgroundRole(QPalette::Dark);
    scrollArea->setWidget(imageLabel);
    scrollArea->setWidgetResizable(true);
    setCentralWidget(scrollArea);

    fileMenu = menuBar()->addMenu(tr("&Fichier"));
    QAction *save_action = fileMenu->addAction(QIcon(QStringLiteral(":/imgs/save36.png")), QStringLiteral("Enregistrer"));
    save_action->setToolTip(QStringLiteral("Enregistrer l'alarme"));
    save_action->setCheckable(true);
    connect(save_action, &QAction::triggered, this, &AlarmViewer::save);
}

QPixmap AlarmViewer::shown_pixmap() const
{
    return imageLabel->pixmap();
}

bool AlarmViewer::load_image(const QImage &picture, const QString &name)
{
    if (picture.isNull()) {
        prompter()->message(QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                            tr("Cannot load %1.").arg(QDir::toNativeSeparators(name)));
        setWindowFilePath(QString());
        imageLabel->setPixmap(QPixmap());
        imageLabel->adjustSize();
        return false;
    }
    loadedName = name;
    imageLabel->setPixmap(QPixmap::fromImage(picture));
    scaleFactor = 1.0;
    const int w = picture.width();
    const int h = picture.height();
    imageLabel->resize(w, h);

    setGeometry(0, 0, w, h);
    resize(w, h);
    setWindowFilePath(registerName);

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, w, h);
    logLine(QStringLiteral("[INFO] AlarmViewer :: width ") + QString::number(w) + QStringLiteral(" > ")
            + QString::number(available.width()));
    logLine(QStringLiteral("[INFO] AlarmViewer :: height ") + QString::number(h) + QStringLiteral(" > ")
            + QString::number(available.height()));
    if (w > available.width() || h > available.height())
        resize(qRound(w / 2.0), qRound(h / 2.0));
    return true;
}

void AlarmViewer::fitToWindow()
{
    scrollArea->setWidgetResizable(true);
    update();
}

bool AlarmViewer::write_to(const QString &path) const
{
    // Written beside the target and renamed over it: the file the user agreed
    // to replace is replaced whole, or left as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!sourcePath.isEmpty()) {
        QFile in(sourcePath);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        char buffer[64 * 1024];
        for (;;) {
            const qint64 n = in.read(buffer, sizeof buffer);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            if (out.write(buffer, n) != n)
                return false;
        }
    } else {
        QImageWriter writer(&out, QFileInfo(path).suffix().toLatin1());
        if (image.isNull() || !writer.write(image))
            return false;
    }
    return out.commit();
}

void AlarmViewer::save()
{
    logLine(QStringLiteral("[INFO] AlarmViewer :: register name ") + registerName);
    const QString home = QDir::homePath();
    QString folder = home + QLatin1Char('/');
    if (QFileInfo(home + QStringLiteral("/Downloads")).isDir())
        folder = home + QStringLiteral("/Downloads/");
    else if (QFileInfo(home + QStringLiteral("/Téléchargements")).isDir())
        folder = home + QStringLiteral("/Téléchargements/");

    const QString chosen = prompter()->save_file_name(tr("Enregistrer sous ..."), folder + registerName, tr("jpg (*.jpg)"));
    if (chosen.isEmpty())
        return;
    if (write_to(chosen))
        prompter()->message(QMessageBox::Information, QStringLiteral("Information"),
                            QStringLiteral("Fichier enregistré avec succés."));
    else
        prompter()->message(QMessageBox::Warning, QStringLiteral("Attention"),
                            QStringLiteral("Erreur lors de l'enregistrement du fichier"));
    close();
}
