// The day's recordings as plain lists for the scenes, and the days of a root.
#include "vivezozuinferfacecontroller.h"
#include "recordingdays.h"

#include "logger.h"
#include "playerdaylists.h"
#include "playerprompter.h"
#include "recordinglayout.h"
#include "wzfile.h"

#include <QDate>
#include <QDir>

namespace {
const QString Info = QStringLiteral("[INFO] VIVezozu Interface Controller :: ");
const QString Warn = QStringLiteral("[WARN] VIVezozu Interface Controller :: ");
} // namespace

QStringList VIVezozuInferfaceController::get_available_days(QString root_directory)
{
    if (root_directory.isEmpty())
        return {};
    logLine(Info + QStringLiteral("get available days :: in directory ") + root_directory);
    QString root = root_directory;
    if (root.contains(QLatin1String("file://")))
        root.remove(QStringLiteral("file://"));

    QStringList days;
    const QDir folder(root);
    if (!folder.exists()) {
        logLine(Warn + QStringLiteral("get available days :: ") + root + QStringLiteral(" is not a directory"));
    } else {
        for (const QFileInfo &day : RecordingDays::days(root)) {
            logLine(Info + QStringLiteral("get available days :: available day append ") + day.fileName());
            days.append(day.fileName());
        }
        if (!folder.isEmpty(QDir::Dirs | QDir::NoDotAndDotDot))
            m_root_directory = root;
        if (!days.isEmpty())
            m_selected_date = days.last();
    }
    if (days.isEmpty())
        prompter()->message(QMessageBox::Warning, QStringLiteral("Attention"),
                            QStringLiteral("Aucun enregistrement trouvé dans le dossier ") + root);
    return days;
}

QList<qint64> VIVezozuInferfaceController::day_timestamp_list() const
{
    return PlayerDayLists::timestamps(camera_files_for_selected_date());
}

QVariantList VIVezozuInferfaceController::day_alarm_list_string() const
{
    return PlayerDayLists::alarms(m_day_alarm_files, m_selected_camera_id);
}

QVariantList VIVezozuInferfaceController::day_tags_list_string() const
{
    QStringList texts;
    for (const QFileInfo &entry : m_day_tag_files) {
        logLine(Info + QStringLiteral("day_tags_list_string ") + entry.absoluteFilePath());
        const QString text = WZFile::decrypt_file(entry);
        // The decrypted tag is the operator's note: its size only reaches the log.
        logLine(Info + QStringLiteral("day_tags_list_string :: json value ") + QString::number(text.toUtf8().size()) +
                QStringLiteral(" bytes"));
        texts.append(text);
    }
    return PlayerDayLists::tags(texts, m_selected_camera_id);
}

QStringList VIVezozuInferfaceController::day_audio_list_string() const
{
    QStringList paths;
    paths.reserve(m_day_audio_files.size());
    for (const QFileInfo &entry : m_day_audio_files)
        paths.append(entry.absoluteFilePath());
    return paths;
}

QVariantList VIVezozuInferfaceController::day_preview_list_string() const
{
    return PlayerDayLists::previews(m_day_preview_files, m_selected_camera_id);
}

int VIVezozuInferfaceController::check_timeline_type(const QString &folder)
{
    if (folder.isEmpty())
        return -1;
    const int count = QDir(folder).entryList({QStringLiteral("*.wzvideo")}, QDir::Files).size();
    logLine(Info + QStringLiteral("check_timeline_type :: file list count       : ") + QString::number(count));
    return count == 0 ? 1 : 0;
}

QList<QFileInfo> VIVezozuInferfaceController::wznfo_with_multiple_directory(const QString &folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    logLine(Info + QStringLiteral("wznfo with multiple directory :: dir list count :: ") +
            QString::number(entries.size()));
    QList<QFileInfo> found;
    for (const QFileInfo &entry : entries) {
        if (!entry.isDir()) {
            logLine(Warn + QStringLiteral("wznfo with multiple directory :: invalid dir :: ") + entry.filePath());
            continue;
        }
        found += QDir(entry.filePath()).entryInfoList({QStringLiteral("*.wznfo")}, QDir::Files);
    }
    return found;
}

void VIVezozuInferfaceController::video_export_end()
{
    prompter()->message(QMessageBox::Information, QStringLiteral("Information"),
                        QStringLiteral("Votre exportation est terminée."));
}

void VIVezozuInferfaceController::show_index_failure(const QStringList &messages, bool for_current_date)
{
    // One message as it came; many as their count and the first of them.
    constexpr int Shown = 10;
    QString text = messages.value(0);
    if (messages.size() > 1) {
        text = QStringLiteral("Indexation terminée : ") + QString::number(messages.size()) +
               QStringLiteral(" erreurs.\n\n") + messages.mid(0, Shown).join(QLatin1Char('\n'));
        if (messages.size() > Shown)
            text += QStringLiteral("\n… et ") + QString::number(messages.size() - Shown) +
                    QStringLiteral(" autres (détails dans le journal).");
    }
    prompter()->message(QMessageBox::Warning, QStringLiteral("Attention"), text);
    if (for_current_date)
        logLine(Info + QStringLiteral("failed to regenerate index for current date :: ") + m_root_directory +
                QLatin1Char('/') + m_selected_date);
    emit indexFailed();
}
