// The road from a time to a minute file of the selected camera, and the step
// to the neighbouring file.
#include "vivezozuinferfacecontroller.h"

#include "canvas.h"
#include "logger.h"
#include "recordinglayout.h"
#include "wzstreamreadandcontrol.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace {
const QString Info = QStringLiteral("[INFO] VIVezozu Interface Controller :: ");
const QString Warn = QStringLiteral("[WARN] VIVezozu Interface Controller :: ");

QTime name_time(const QString &part)
{
    return QTime::fromString(part.section(QLatin1Char('.'), 0, 0), QStringLiteral("HHmmss"));
}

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
        !seek.endsWith(QLatin1String(".wzseek")))
        return requested;
    return RecordingLayout::with_suffix(seek, QStringLiteral(".wzvideo"));
}
} // namespace

QList<QFileInfo> VIVezozuInferfaceController::camera_files_for_selected_date() const
{
    static const QRegularExpression day_pattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
    static const QRegularExpression time_pattern(QStringLiteral("\\d{6}"));
    const QString camera = QString::number(m_selected_camera_id);
    QList<QFileInfo> files;
    for (const QFileInfo &entry : m_day_video_files) {
        const QStringList parts = entry.filePath().split(QLatin1Char('/'));
        if (parts.size() <= 3)
            continue;
        const int n = parts.size();
        const QString &root = parts[n - 4];
        const QString &day = parts[n - 3];
        const QString &time = parts[n - 2];
        const QString &file = parts[n - 1];
        if (!is_korvane_directory(root) || !day.contains(day_pattern) || day != m_selected_date ||
            !time.contains(time_pattern) || !file.endsWith(QLatin1String(".wzvideo"), Qt::CaseInsensitive) ||
            file.split(QLatin1Char('_')).first() != camera)
            continue;
        files.append(entry);
    }
    return files;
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

    const QDateTime stamp = QDateTime::fromString(timestamp, QStringLiteral("yyyyMMddHHmmss"));
    const QTime t = stamp.time();
    const int k = tolerance;
    const QString change = Info + QStringLiteral("timeline get datetime :: change for file                 ");
    int chosen = -1;
    int last_passed = -1;
    for (int i = 0; i < media.size() && chosen < 0; ++i) {
        const QStringList parts = media[i].fileName().split(QLatin1Char('_'));
        if (parts.size() < 3)
            continue;
        if (camera_id == -1)
            camera_id = parts[0].toInt();
        if (parts[0].toInt() != camera_id || stamp.date() != QDate::fromString(parts[1], QStringLiteral("yyyyMMdd")))
            continue;
        last_passed = i;
        const QTime s = name_time(parts[2]);
        if (k == 0) {
            // S <= t < E, within the day.
            if (!s.isValid())
                continue;
            const int from_start = s.secsTo(t);
            if (from_start >= 0 && from_start < m_file_duration_s)
                chosen = i;
            continue;
        }
        QTime n;
        if (i + 1 < media.size()) {
            const QStringList next = media[i + 1].fileName().split(QLatin1Char('_'));
            if (next.size() >= 3)
                n = name_time(next[2]);
        }
        const int o = t.secsTo(s);
        const int x = n.isValid() ? t.secsTo(n) : 0;
        if (0 < o && o < k) {
            chosen = i;
        } else if (0 < x && x < k) {
            if (qAbs(o) < k && qAbs(o) < x) {
                logLine(Info + QStringLiteral("timeline get datetime :: video time to file              ") +
                        QString::number(o));
                chosen = i;
            } else {
                logLine(Info + QStringLiteral("timeline get datetime ::video time to next file         ") +
                        QString::number(x));
                chosen = i + 1;
            }
            logLine(change + media[chosen].filePath());
        } else if (0 < qAbs(o) && qAbs(o) < k && !(0 < qAbs(x) && qAbs(x) < k)) {
            logLine(Info + QStringLiteral("timeline get datetime :: video time to begin file        ") +
                    QString::number(o));
            logLine(change + media[i].filePath());
            chosen = i;
        }
    }
    if (chosen < 0 && last_passed >= 0 && k > 0) {
        const QStringList parts = media[last_passed].fileName().split(QLatin1Char('_'));
        const QTime e = name_time(parts[2]).addSecs(m_file_duration_s);
        const int to_end = t.secsTo(e);
        if (-k < to_end && to_end < 0) {
            logLine(Info + QStringLiteral("timeline get datetime :: video time to end file          ") +
                    QString::number(to_end));
            logLine(change + media[last_passed].filePath());
            chosen = last_passed;
        }
    }
    if (chosen < 0) {
        logLine(Warn + QStringLiteral("timeline get datetime :: file not found"));
        return false;
    }
    change_camera(media[chosen]);
    return true;
}

void VIVezozuInferfaceController::change_camera(const QFileInfo &file)
{
    const QString path = file.filePath();
    logLine(Info + QStringLiteral("change camera :: ") + path);
    if (!path.contains(QLatin1String(".wzvideo")) && !path.contains(QLatin1String(".wzaudio")))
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
        m_canvas->set_ending();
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
        m_canvas->set_stream_start(true);
        m_canvas->set_text_overlay(true);
        m_canvas->set_text_size(QStringLiteral("normal"));
        m_canvas->set_overlay_text(m_selected_camera);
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

    const bool audio = !m_current_file.contains(QLatin1String(".wzvideo")) &&
                       m_current_file.contains(QLatin1String(".wzaudio"));
    const QString extension = audio ? QStringLiteral(".wzaudio") : QStringLiteral(".wzvideo");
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
