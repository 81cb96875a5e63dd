#include "encodeitem_presentation.h"

#include "export_error.h"
#include "ff_export.h"
#include "logger.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace {
void info(const QString &text) { logLine(QStringLiteral("[INFO] Encode Item Presentation :: ") + text); }
}

EncodeItem_Presentation::EncodeItem_Presentation(const QString &file_name) : fileName(file_name), file(file_name)
{
    info(QStringLiteral("construct"));
    auto *layout = new QGridLayout(this);
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));
    layout->addWidget(icon, 0, 0, 3, 1);
    fileNameLabel = new QLabel(this);
    fileNameLabel->setTextFormat(Qt::PlainText);
    fileNameLabel->setText(fileName);
    fileNameLabel->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(fileNameLabel, 0, 1);
    progressBar = new QProgressBar(this);
    progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar {    border: 1px solid grey; border-radius: 5px; text-align: center;color:white; font: 14px;"
        "background-color: rgba(255,255,255,0.2);padding-top:3px;padding-bottom:3px;}"));
    progressBar->hide();
    layout->addWidget(progressBar, 1, 1);
    downloadInfoLabel = new QLabel(this);
    downloadInfoLabel->setTextFormat(Qt::PlainText);
    downloadInfoLabel->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(downloadInfoLabel, 2, 1);
    layout->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    tryAgainButton = new QPushButton(tr("Réessayer"), this);
    stopButton = new QPushButton(tr("Arrêter"), this);
    openButton = new QPushButton(tr("Ouvrir"), this);
    openRepButton = new QPushButton(tr("Dossier"), this);
    for (QPushButton *b : {tryAgainButton, stopButton, openButton, openRepButton})
        buttons->addWidget(b);
    layout->addLayout(buttons, 0, 2, 3, 1);
    tryAgainButton->hide();
    stopButton->setEnabled(false);
    stopButton->hide();
    connect(stopButton, &QPushButton::clicked, this, &EncodeItem_Presentation::stop);
    connect(openButton, &QPushButton::clicked, this, &EncodeItem_Presentation::open);
    connect(openRepButton, &QPushButton::clicked, this, &EncodeItem_Presentation::openRep);
    connect(tryAgainButton, &QPushButton::clicked, this, &EncodeItem_Presentation::tryAgain);
}

EncodeItem_Presentation::~EncodeItem_Presentation()
{
    // A job whose thread never ran can go now; a running one goes on its finished signal.
    if (exporter && !exporter->isRunning() && !started)
        delete exporter.data();
}

void EncodeItem_Presentation::set_exporter(ff_export *job) { exporter = job; }

bool EncodeItem_Presentation::isSucceeded() const { return finishedFlag && tryAgainButton->isHidden(); }

QString EncodeItem_Presentation::information() const { return downloadInfoLabel->text(); }

int EncodeItem_Presentation::progress_value() const { return progressBar->value(); }

int EncodeItem_Presentation::progress_maximum() const { return progressBar->maximum(); }

void EncodeItem_Presentation::setFinished()
{
    info(QStringLiteral("setFinished"));
    finishedFlag = true;
    started = false;
    stopped = false;
}

void EncodeItem_Presentation::setStarted()
{
    info(QStringLiteral("setStarted"));
    finishedFlag = false;
    started = true;
}

void EncodeItem_Presentation::start_downloading_item()
{
    info(QStringLiteral("start_downloading_item"));
    setStarted();
    stopButton->setEnabled(true);
    stopButton->show();
    openButton->setEnabled(false);
    openButton->hide();
    openRepButton->setEnabled(false);
    openRepButton->hide();
    progressBar->show();
    if (!exporter) {
        logLine(QStringLiteral("[ERROR] Encode Item Presentation :: download_encode object not allocated"));
        return;
    }
    ff_export *job = exporter;
    connect(job, &QThread::finished, this, &EncodeItem_Presentation::finished);
    // Released on its thread's end in every case (ending, error or stop), never while it runs.
    connect(job, &QThread::finished, job, &QObject::deleteLater);
    connect(job, &ff_export::error, this, &EncodeItem_Presentation::error);
    connect(job, &ff_export::frame_downloaded_encoded, this, &EncodeItem_Presentation::frame_downloaded_encoded);
    connect(this, &EncodeItem_Presentation::stop_button_pressed, job, &ff_export::set_stop);
    info(QStringLiteral("start download encode object"));
    job->start(QThread::InheritPriority);
}

void EncodeItem_Presentation::frame_downloaded_encoded(QString current_timestamp, QString end_timestamp)
{
    const QDateTime current = QDateTime::fromString(current_timestamp, QStringLiteral("yyyyMMddHHmmsszzz"));
    const QDateTime end = QDateTime::fromString(current.date().toString(QStringLiteral("yyyyMMdd")) + end_timestamp,
                                                QStringLiteral("yyyyMMddHHmmss"));
    const qint64 left = current.secsTo(end);
    if (totalSeconds < 0) {
        totalSeconds = int(left);
        progressBar->setMaximum(qMax(totalSeconds, 0));
    }
    progressBar->setValue(int(totalSeconds - left));
    downloadInfoLabel->setText(QStringLiteral("Encodage en cours [ ") + current.toString(QStringLiteral("HH:mm:ss.zzz")) +
                               QStringLiteral(" > ") + end.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral(" ]"));
}

void EncodeItem_Presentation::error(int code)
{
    downloadInfoLabel->setText(tr("%1").arg(export_error::error_text(code)));
    tryAgainButton->setEnabled(true);
    tryAgainButton->show();
    stop();
    stopped = true;
    emit statusChanged();
}

void EncodeItem_Presentation::stop()
{
    info(QStringLiteral("stop"));
    emit stop_button_pressed();
}

void EncodeItem_Presentation::finished()
{
    info(QStringLiteral("finished"));
    progressBar->hide();
    stopButton->setEnabled(false);
    stopButton->hide();
    openButton->setEnabled(true);
    openButton->show();
    openRepButton->setEnabled(true);
    openRepButton->show();
    setFinished();
    info(QStringLiteral("finished :: downloadInfoLabel :: ") + downloadInfoLabel->text());
    emit statusChanged();
}

void EncodeItem_Presentation::open()
{
    const QString path = QFileInfo(file).absoluteFilePath();
    info(QStringLiteral("open rep ") + path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void EncodeItem_Presentation::openRep()
{
    const QString path = QFileInfo(file).absolutePath();
    info(QStringLiteral("open rep ") + path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void EncodeItem_Presentation::tryAgain()
{
    logLine(QStringLiteral("[INFO] Encode Item Presentation ::tryAgain ") + QString::number(stopped ? 1 : 0));
    if (stopped) {
        info(QStringLiteral("tryAgain :: tryAgainFromError"));
        emit tryAgainFromError(getType());
        return;
    }
    finishedFlag = false;
    started = true;
    if (tryAgainButton->isEnabled()) {
        tryAgainButton->setEnabled(false);
        tryAgainButton->hide();
        stopButton->setEnabled(true);
        stopButton->show();
        openRepButton->setEnabled(false);
        openRepButton->hide();
        progressBar->show();
        emit statusChanged();
    }
}
