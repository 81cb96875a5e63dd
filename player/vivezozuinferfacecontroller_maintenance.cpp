// Snapshots, re-indexing, the integrity check, the export start and the
// alarm pictures.
#include "vivezozuinferfacecontroller.h"

#include "alarmviewer.h"
#include "canvas.h"
#include "exportcontroller.h"
#include "integritycheck.h"
#include "integritydialog.h"
#include "logger.h"
#include "recordinglayout.h"
#include "wzindexcontroller.h"

#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>

#include <utility>

namespace {
const QString Info = QStringLiteral("[INFO] VIVezozu Interface Controller :: ");
} // namespace

void VIVezozuInferfaceController::open_snapshot(bool full)
{
    QImage image;
    // The time stamp of the shown frame names the picture. The canvas writes
    // its snapshot label over it, which the export start reads: it is put back.
    const QString stamp = m_canvas ? m_canvas->status().get_timestamp() : QString();
    if (m_canvas) {
        image = full ? m_canvas->get_snapshot_full(QString(), QString()) : m_canvas->get_snapshot(QString(), QString());
        // The player feeds the canvas without a display thread, which the
        // full-size snapshot reads: the picture as shown stands in for it.
        if (full && image.isNull())
            image = m_canvas->get_snapshot(QString(), QString());
        m_canvas->status().set_timestamp(stamp);
    }
    auto *viewer = new AlarmViewer(image.copy(), stamp + QStringLiteral(".jpg"));
    viewer->show();
}

void VIVezozuInferfaceController::snapshot_full_button()
{
    open_snapshot(true);
}

void VIVezozuInferfaceController::snapshot_button()
{
    open_snapshot(false);
}

void VIVezozuInferfaceController::ensure_index_controller(bool for_current_date)
{
    if (m_index_controller)
        return;
    m_index_controller = new WZIndexController(this);
    connect(m_index_controller, &WZIndexController::allFinished, this,
            [this, for_current_date]() { index_run_finished(for_current_date); });
    // A run's messages are told together once it has ended.
    connect(m_index_controller, &WZIndexController::errorOccurred, this,
            [this](QString message) { m_index_failures.append(message); });
}

void VIVezozuInferfaceController::index_run_finished(bool for_current_date)
{
    if (!m_index_failures.isEmpty())
        m_index_reports.append(std::exchange(m_index_failures, {}));
    // A run that ends while a box is open is told after that box.
    if (!m_index_box_open) {
        m_index_box_open = true;
        while (!m_index_reports.isEmpty())
            show_index_failure(m_index_reports.takeFirst(), for_current_date);
        m_index_box_open = false;
    }
    if (for_current_date)
        logLine(Info + QStringLiteral("finished regenerate index for current date :: ") + m_root_directory +
                QLatin1Char('/') + m_selected_date);
    emit indexGenerated();
}

void VIVezozuInferfaceController::regenerate_index()
{
    ensure_index_controller(false);
    emit startIndexGeneration();
    logLine(Info + QStringLiteral("start regenerate full index :: ") + m_root_directory);
    m_index_controller->background_generation(m_root_directory);
}

void VIVezozuInferfaceController::regenerate_index_for_current_date()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &VIVezozuInferfaceController::regenerate_index_for_current_date,
                                  Qt::QueuedConnection);
        return;
    }
    ensure_index_controller(true);
    emit startIndexGeneration();
    const QString day = m_root_directory + QLatin1Char('/') + m_selected_date;
    logLine(Info + QStringLiteral("start regenerate index for current date :: ") + day);
    m_index_controller->background_generation(day);
}

void VIVezozuInferfaceController::check_integrity()
{
    if (m_integrity_dialog)
        return;
    m_integrity_check = new IntegrityCheck(m_root_directory + QLatin1Char('/') + m_selected_date);
    m_integrity_dialog = new IntegrityDialog(m_root_directory, m_selected_date);
    IntegrityCheck *check = m_integrity_check;
    IntegrityDialog *dialog = m_integrity_dialog;
    dialog->follow(check);
    connect(dialog, &IntegrityDialog::finished, this, &VIVezozuInferfaceController::integrity_check_done);
    dialog->show();
    check->start(QThread::InheritPriority);
}

void VIVezozuInferfaceController::integrity_check_done()
{
    logLine(Info + QStringLiteral("integrity check done"));
    if (m_integrity_dialog)
        m_integrity_dialog->deleteLater();
    m_integrity_dialog = nullptr;
    if (IntegrityCheck *check = m_integrity_check) {
        m_integrity_check = nullptr;
        disconnect(check, nullptr, nullptr, nullptr);
        connect(check, &QThread::finished, check, &QObject::deleteLater);
        check->user_stop();
        if (check->isFinished())
            check->deleteLater();
    }
}

void VIVezozuInferfaceController::video_export()
{
    const QString day = m_root_directory + QLatin1Char('/') + m_selected_date;
    logLine(Info + QStringLiteral("export :: ") + day);
    const QString stamp = m_canvas ? m_canvas->status().get_timestamp() : QString();
    logLine(Info + QStringLiteral("export ::  timestamp ") + stamp);
    if (!QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz")).isValid() &&
        !QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).isValid())
        return;
    m_export_controller->setupExport(m_day_video_files, m_selected_camera_id, QString::number(m_selected_videostream),
                                      day, stamp);
    emit openExportRequested();
}

void VIVezozuInferfaceController::open_alarm_popup(QString image_path)
{
    logLine(Info + QStringLiteral("open alarm popup :: ") + image_path);
    auto *viewer = new AlarmViewer(image_path, QFileInfo(image_path).fileName(), m_selected_camera);
    viewer->show();
}

QString VIVezozuInferfaceController::get_alarm_thumbnail_path(QString datetime) const
{
    const QRegularExpression &alarm = RecordingLayout::alarm_name_pattern();
    for (const QFileInfo &entry : m_day_alarm_files) {
        const QString name = entry.fileName();
        const QRegularExpressionMatch match = alarm.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const int camera = match.captured(1).toInt(&ok);
        if ((ok ? camera : 0) == m_selected_camera_id && match.captured(3).remove(QLatin1Char('_')) == datetime &&
            name.contains(QLatin1String("-thumb")))
            return entry.absoluteFilePath();
    }
    return QString();
}
