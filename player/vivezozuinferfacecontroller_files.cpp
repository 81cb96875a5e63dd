// The road from a time to a minute file of the selected camera, and the step
// to the neighbouring file.
#include "vivezozuinferfacecontroller.h"

#include "canvas.h"
#include "logger.h"
#include "playerdaylists.h"
#include "recordinglayout.h"
#include "wzstreamreadandcontrol.h"

#include <QTime>

namespace {
const QString Info = QStringLiteral("[INFO] VIVezozu Interface Controller :: ");
const QString Warn = QStringLiteral("[WARN] VIVezozu Interface Controller :: ");

// Entries whose seek index is missing, or whose data and seek files are both
// empty, are left out of one search.
QList<QFileInfo> playable(const QList<QFileInfo> &list, const QString &remove_log, bool log_empty)
{
    QList<QFileInfo> kept;
    kept.reserve(list.size());
    for (const QFileInfo &entry : list) {
        const QFileInfo seek(RecordingLayout::seek_path(entry.absolutePath() + QLatin1Char('/') + entry.fileName()));
        if (!seek.exists()) {
            logLine(remove_log + entry.filePath());
            continue;
        }
        const QFileInfo data(entry.filePath());
        if (seek.size() < 1 && data.exists() && data.size() < 1) {
            if (log_empty)
                logLine(Info + QStringLiteral("timeline get datetime :: file") + data.filePath() +
                        QStringLiteral(" size ") + QString::number(data.size()));
            continue;
        }
        kept.append(entry);
    }
    return kept;
}

// The data file the engine opened for a requested one: the same, or the
// first usable minute after an unusable one.
QString opened_file(const WZStreamReadAndControl &engine, const QString &requested)
{
    const QString seek = engine.current_seek_file().filePath();
    if (seek.isEmpty() || seek == RecordingLayout::seek_path(requested) ||
        RecordingLayout::file_kind(seek) != RecordingLayout::FileKind::VideoSeek)
        return requested;
    return RecordingLayout::data_path(seek);
}
} // namespace

QList<QFileInfo> VIVezozuInferfaceController::camera_files_for_selected_date() const
{
    return PlayerDayLists::camera_files(m_day_video_files, m_selected_camera_id, m_selected_date);
}

bool VIVezozuInferfaceController::timeline_get_datetime(const QString &timestamp, int camera_id, int tolerance)
{
    logLine(Info + QStringLiteral("timeline send click get datetime :: time ") + timestamp +
            QStringLiteral(" // camera_id ") + QString::number(camera_id) + QStringLiteral(" // approx ") +
            QString::number(tolerance));
    QList<QFileInfo> media = m_day_video_files + m_day_audio_files;
    if (media.isEmpty()) {
        logLine(Warn + QStringLiteral("timeline get datetime :: medialist is empty"));
        return false;
    }
    media = playable(media, Info + QStringLiteral("timeline get datetime :: remove "), true);

    const int chosen = PlayerDayLists::timeline_choice(media, timestamp, camera_id, tolerance, m_file_duration_s);
    if (chosen < 0) {
        logLine(Warn + QStringLiteral("timeline get datetime :: file not found"));
        return false;
    }
    change_camera(media[chosen]);
    return true;
}

void VIVezozuInferfaceController::follow_played_file()
{
    if (m_reader && RecordingLayout::file_kind(m_current_file) == RecordingLayout::FileKind::Video)
        m_current_file = opened_file(*m_reader, m_current_file);
}

void VIVezozuInferfaceController::change_camera(const QFileInfo &file)
{
    const QString path = file.filePath();
    logLine(Info + QStringLiteral("change camera :: ") + path);
    const RecordingLayout::FileKind kind = RecordingLayout::file_kind(path);
    if (kind != RecordingLayout::FileKind::Video && kind != RecordingLayout::FileKind::Audio)
        return;
    if (!m_reader) {
        logLine(QStringLiteral("[ERROR] Vivezozu Display :: change camera :: global reader is null"));
        return;
    }
    const QString stream = QString::number(m_selected_videostream);
    if (m_reader->stream_id() == stream) {
        logLine(Info + QStringLiteral("change camera :: continue decoding :: filename ") + path);
        const QString direction = m_playback_rate < 0 ? QStringLiteral("previous") : QStringLiteral("next");
        if (m_reader->continue_read(path, stream, true, direction)) {
            m_current_file = opened_file(*m_reader, path);
            m_play_state = 1;
        }
        return;
    }
    if (m_canvas)
        m_canvas->run_control()->set_ending();
    logLine(Info + QStringLiteral("change camera :: init decoder :: ") + path);
    const QFileInfo seek(RecordingLayout::seek_path(path));
    QStringList camera_files;
    for (const QFileInfo &entry : camera_files_for_selected_date())
        camera_files.append(entry.absoluteFilePath());
    if (!m_reader->init_displayer(seek, stream, camera_files)) {
        m_play_state = 0;
        return;
    }
    m_play_state = 1;
    m_current_file = opened_file(*m_reader, path);
    if (m_canvas) {
        m_canvas->run_control()->set_stream_start(true);
        reconfigure(*m_canvas, [this](ViewConfig &c) {
            c.text_overlay = true;
            c.set_text_size(QStringLiteral("normal"));
            c.overlay_text = m_selected_camera;
        });
    }
    m_reader->read_forward();
    emit startRead();
}

void VIVezozuInferfaceController::set_file(const QString &direction)
{
    if (m_current_file.isEmpty()) {
        logLine(Warn + QStringLiteral("set file :: current file empty :: ") + m_current_file);
        return;
    }
    logLine(Info + QStringLiteral("set file :: current file :: ") + m_current_file);
    const QFileInfo current(m_current_file);
    const QStringList parts = current.fileName().split(QLatin1Char('_'));
    if (parts.size() < 3)
        return;
    const QString camera = parts[0];
    const QString date = parts[1];
    const QString time = parts[2].section(QLatin1Char('.'), 0, 0);
    const QTime start = QTime::fromString(time, QStringLiteral("HHmmss"));
    const bool next = direction.contains(QLatin1String("next"));
    const QString new_time =
        start.addSecs(next ? m_file_duration_s : -m_file_duration_s).toString(QStringLiteral("HHmmss"));

    const bool audio = RecordingLayout::file_kind(m_current_file) == RecordingLayout::FileKind::Audio;
    // The next minute's name is spelt like this one's, suffix case included.
    const QString extension = QLatin1Char('.') + current.suffix();
    const QList<QFileInfo> list = audio ? day_audio_files() : day_video_files();
    const QString new_name = camera + QLatin1Char('_') + date + QLatin1Char('_') + new_time + extension;

    // The time folder is the last one holding the time: a parent folder with
    // the same digits in its name keeps them.
    QString folder = current.path();
    const int at = folder.lastIndexOf(QLatin1Char('/') + time);
    if (at >= 0)
        folder.replace(at + 1, time.size(), new_time);

    QString new_path;
    if (file_name_in_list(list, new_name)) {
        new_path = folder + QLatin1Char('/') + new_name;
    } else {
        logLine(Info + QStringLiteral("set file :: day video list NOT contain ") + new_name);
        const QList<QFileInfo> cleaned = playable(list, Info + QStringLiteral("set file :: remove "), false);
        QString winner;
        bool have = false;
        int best = 0;
        for (const QFileInfo &entry : cleaned) {
            const QStringList p = entry.fileName().split(QLatin1Char('_'));
            if (p.size() < 3 || p[0] != camera)
                continue;
            const QString entry_time = p[2].section(QLatin1Char('.'), 0, 0);
            if (next) {
                if (entry_time > time) {
                    winner = entry.filePath();
                    break;
                }
                continue;
            }
            const int d = start.secsTo(QTime::fromString(entry_time, QStringLiteral("HHmmss")));
            if (d >= 0)
                break;
            if (!have || d > best) {
                have = true;
                best = d;
                winner = entry.filePath();
            }
        }
        new_path = winner.isEmpty() ? new_name : winner;
    }
    logLine(Info + QStringLiteral("set file :: new file :: ") + new_path);

    const QString stream = QString::number(m_selected_videostream);
    if (m_play_state == 1) {
        const QString engine_direction =
            playback_rate() <= 0 ? QStringLiteral("previous") : QStringLiteral("next");
        if (m_reader->continue_read(new_path, stream, true, engine_direction)) {
            m_play_state = 1;
            m_current_file = opened_file(*m_reader, new_path);
        }
    } else if (m_play_state == 2) {
        if (m_reader->continue_read(new_path, stream, true, direction))
            m_current_file = opened_file(*m_reader, new_path);
    }
}
