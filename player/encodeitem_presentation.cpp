/*
 * Drives one export thread from a row of the download window. start_downloading_item() wires the
 * job's signals to the row and starts it; progress then arrives as timestamps, a failure as
 * write_failed() followed by error(), and the thread's end as finished(). stop() passes a request
 * to the job by signal and does not wait for it. The job must be set before the start, and it is
 * held by a QPointer because it is released on its own finished signal.
 */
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
    setupRow();
    fileNameLabel->setText(fileName);
    connect(stopButton, &QPushButton::clicked, this, &EncodeItem_Presentation::stop);
}

void EncodeItem_Presentation::init() {}

EncodeItem_Presentation::~EncodeItem_Presentation()
{
    // A job whose thread never ran can go now; a running one goes on its finished signal.
    if (exporter && !exporter->isRunning() && !isStarted())
        delete exporter.data();
}

void EncodeItem_Presentation::set_exporter(ff_export *job) { exporter = job; }

QString EncodeItem_Presentation::information() const { return downloadInfoLabel->text(); }

int EncodeItem_Presentation::progress_value() const { return progressBar->value(); }

int EncodeItem_Presentation::progress_maximum() const { return progressBar->maximum(); }

void EncodeItem_Presentation::start_downloading_item()
{
    info(QStringLiteral("start_downloading_item"));
    setStarted();
    showRunning();
    if (!exporter) {
        logLine(QStringLiteral("[ERROR] Encode Item Presentation :: download_encode object not allocated"));
        return;
    }
    ff_export *job = exporter;
    // The connections are made before start(), so no early signal of the thread is missed.
    connect(job, &QThread::finished, this, &EncodeItem_Presentation::finished);
    // Released on its thread's end in every case (ending, error or stop), never while it runs.
    connect(job, &QThread::finished, job, &QObject::deleteLater);
    connect(job, &ff_export::error, this, &EncodeItem_Presentation::error);
    connect(job, &ff_export::write_failed, this, &EncodeItem_Presentation::write_failed);
    connect(job, &ff_export::frame_downloaded_encoded, this, &EncodeItem_Presentation::frame_downloaded_encoded);
    connect(this, &EncodeItem_Presentation::stop_button_pressed, job, &ff_export::set_stop);
    info(QStringLiteral("start download encode object"));
    job->start(QThread::InheritPriority);
}

void EncodeItem_Presentation::frame_downloaded_encoded(QString current_timestamp, QString end_timestamp)
{
    const QDateTime current = QDateTime::fromString(current_timestamp, QStringLiteral("yyyyMMddHHmmsszzz"));
    // The end comes as a bare HHmmss, so the date of the current frame is put in front; both times
    // are taken to lie on one day.
    const QDateTime end = QDateTime::fromString(current.date().toString(QStringLiteral("yyyyMMdd")) + end_timestamp,
                                                QStringLiteral("yyyyMMddHHmmss"));
    const qint64 left = current.secsTo(end);
    // A negative total means not yet known, and the first frame fixes it. With a first frame at
    // 10:15:00 and the end 101600 the maximum is 60; a frame at 10:15:20 leaves 40 seconds, so the
    // value becomes 20.
    if (totalSeconds < 0) {
        totalSeconds = int(left);
        progressBar->setMaximum(qMax(totalSeconds, 0));
    }
    progressBar->setValue(int(totalSeconds - left));
    downloadInfoLabel->setText(QStringLiteral("Encodage en cours [ ") + current.toString(QStringLiteral("HH:mm:ss.zzz")) +
                               QStringLiteral(" > ") + end.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral(" ]"));
}

void EncodeItem_Presentation::write_failed(QString cause)
{
    info(QStringLiteral("write failed :: ") + cause);
    writeCause = cause;
}

void EncodeItem_Presentation::error(int code)
{
    // A stored write cause is more precise than the code and takes its place; it is then cleared
    // so that a later error does not repeat it.
    const QString text = writeCause.isEmpty() ? export_error::error_text(code) : export_error::write_error_text(writeCause);
    writeCause.clear();
    downloadInfoLabel->setText(tr("%1").arg(text));
    tryAgainButton->setEnabled(true);
    tryAgainButton->show();
    stop();
    m_stopped = true;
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
    showDone();
    setFinished();
    m_stopped = false;
    info(QStringLiteral("finished :: downloadInfoLabel :: ") + downloadInfoLabel->text());
    emit statusChanged();
}

void EncodeItem_Presentation::open()
{
    const QString path = QFileInfo(file).absoluteFilePath();
    info(QStringLiteral("open rep ") + path);
    open_on_desktop(QUrl::fromLocalFile(path));
}

void EncodeItem_Presentation::openRep()
{
    // absolutePath() drops the file name, so the folder is opened, while open() passes the file
    // itself.
    const QString path = QFileInfo(file).absolutePath();
    info(QStringLiteral("open rep ") + path);
    open_on_desktop(QUrl::fromLocalFile(path));
}

void EncodeItem_Presentation::tryAgain()
{
    logLine(QStringLiteral("[INFO] Encode Item Presentation ::tryAgain ") + QString::number(isStopped() ? 1 : 0));
    // A stopped row does not restart itself: it emits its type and leaves the new attempt to the
    // receiver.
    if (isStopped()) {
        info(QStringLiteral("tryAgain :: tryAgainFromError"));
        emit tryAgainFromError(getType());
        return;
    }
    setStarted();
    // The button's enabled state is the guard: once it is disabled here, a repeated call changes
    // no widget.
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
