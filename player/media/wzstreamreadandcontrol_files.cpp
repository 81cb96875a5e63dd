// The playback engine's prefetch of the neighbouring minute files and its
// moves from one file to the next or previous one.
#include "wzstreamreadandcontrol.h"

#include "logger.h"

#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString Unit = QStringLiteral("WZStream read & control :: ");

void info(const QString &text) { logLine(QStringLiteral("[INFO] ") + Unit + text); }

bool same_file(const QFileInfo &a, const QFileInfo &b)
{
    const QString ca = a.canonicalFilePath();
    return !ca.isEmpty() && ca == b.canonicalFilePath();
}
} // namespace

void WZStreamReadAndControl::triggerPrefetch(const QString &stream)
{
    const qsizetype i = m_seek_files.indexOf(m_seek_file);
    if (i < 0 || i + 1 >= m_seek_files.size())
        return;
    m_next_target = m_seek_files.at(i + 1);
    m_next_stream = stream;
    logLine(QStringLiteral("[DEBUG] Triggering prefetch for: ") + m_next_target.fileName());
    const QFileInfo target = m_next_target;
    const QString wanted = stream;
    m_next_prefetch = QtConcurrent::run(QThreadPool::globalInstance(), [this, target, wanted] {
        QString detected;
        return read_seek_file(target, wanted, detected);
    });
}

void WZStreamReadAndControl::triggerPrefetchPrev(const QString &stream)
{
    qsizetype i = -1;
    for (qsizetype j = 0; j < m_seek_files.size(); ++j) {
        if (m_seek_files.at(j).filePath() == m_seek_file.filePath()) {
            i = j;
            break;
        }
    }
    if (i <= 0)
        return;
    m_prev_target = m_seek_files.at(i - 1);
    m_prev_stream = stream;
    const QFileInfo target = m_prev_target;
    const QString wanted = stream;
    m_prev_prefetch = QtConcurrent::run(QThreadPool::globalInstance(), [this, target, wanted] {
        QString detected;
        return read_seek_file(target, wanted, detected);
    });
}

void WZStreamReadAndControl::reset_forward_prefetch()
{
    info(QStringLiteral("reset Forward Prefetch"));
    m_next_prefetch.waitForFinished();
    m_next_prefetch = QFuture<QList<WZFrame>>();
    m_next_target = QFileInfo();
}

void WZStreamReadAndControl::reset_backward_prefetch()
{
    info(QStringLiteral("reset backward Prefetch"));
    m_prev_prefetch.waitForFinished();
    m_prev_prefetch = QFuture<QList<WZFrame>>();
    m_prev_target = QFileInfo();
}

bool WZStreamReadAndControl::check_next_prefetch(const QFileInfo &expected) const
{
    if (!m_next_prefetch.isValid()) {
        logLine(QStringLiteral("[DBG] next step :: prefetch invalid"));
        return false;
    }
    if (!same_file(expected, m_next_target)) {
        logLine(QStringLiteral("[WARN] next step :: prefetch target mismatch: expected=") + expected.fileName() +
                QStringLiteral(" got=") + m_next_target.fileName());
        return false;
    }
    return true;
}

bool WZStreamReadAndControl::check_previous_prefetch(const QFileInfo &expected) const
{
    if (!m_prev_prefetch.isValid()) {
        logLine(QStringLiteral("[DBG] prev step :: prefetch invalid"));
        return false;
    }
    if (!same_file(expected, m_prev_target)) {
        logLine(QStringLiteral("[WARN] prev step :: prefetch target mismatch: expected=") + expected.fileName() +
                QStringLiteral(" got=") + m_prev_target.fileName());
        return false;
    }
    return true;
}

QFileInfo WZStreamReadAndControl::next_file_in_list() const
{
    for (qsizetype i = 0; i < m_seek_files.size(); ++i) {
        if (same_file(m_seek_files.at(i), m_seek_file))
            return i + 1 < m_seek_files.size() ? m_seek_files.at(i + 1) : QFileInfo();
    }
    return QFileInfo();
}

QFileInfo WZStreamReadAndControl::previous_file_in_list() const
{
    for (qsizetype i = 0; i < m_seek_files.size(); ++i) {
        if (same_file(m_seek_files.at(i), m_seek_file))
            return i > 0 ? m_seek_files.at(i - 1) : QFileInfo();
    }
    return QFileInfo();
}

void WZStreamReadAndControl::switch_to_next_file()
{
    info(QStringLiteral("next :: end reached, checking next prefetch..."));
    if (m_next_prefetch.isValid() && m_next_prefetch.isFinished() && !same_file(m_next_target, m_seek_file) &&
        m_next_target.filePath() != m_seek_file.filePath()) {
        QList<WZFrame> list = m_next_prefetch.result();
        if (!list.isEmpty()) {
            m_seek_file = m_next_target;
            set_frames(std::move(list));
            m_index = 0;
            if (m_data_file.isOpen())
                m_data_file.close();
            m_data_path.clear();
            info(QStringLiteral("next :: switching to next file (prefetched): ") + m_seek_file.fileName());
            after_move();
            reset_forward_prefetch();
            triggerPrefetch(m_stream);
            QMetaObject::invokeMethod(this, "read_and_display_next_frame", Qt::QueuedConnection, Q_ARG(bool, false));
            return;
        }
    }
    qsizetype i = -1;
    for (qsizetype j = 0; j < m_seek_files.size(); ++j) {
        if (same_file(m_seek_files.at(j), m_seek_file)) {
            i = j;
            break;
        }
    }
    if (i < 0) {
        logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("next :: current file not found in list"));
        drop_timer();
        return;
    }
    if (i + 1 >= m_seek_files.size()) {
        info(QStringLiteral("next :: end of list reached"));
        drop_timer();
        return;
    }
    for (qsizetype j = i + 1; j < m_seek_files.size(); ++j) {
        const QFileInfo entry = m_seek_files.at(j);
        info(QStringLiteral("next :: synchronously loading: ") + entry.fileName());
        QString detected;
        QList<WZFrame> records = read_seek_file(entry, m_stream, detected);
        if (records.isEmpty() && !detected.isEmpty() && detected != m_stream) {
            info(QStringLiteral("next :: requested stream '") + m_stream + QStringLiteral("' not found, retry with detected '") +
                 detected + QStringLiteral("'"));
            QString again;
            records = read_seek_file(entry, detected, again);
            if (!records.isEmpty())
                m_stream = detected;
        }
        if (records.isEmpty())
            continue;
        m_seek_file = entry;
        set_frames(std::move(records));
        m_index = 0;
        if (m_data_file.isOpen())
            m_data_file.close();
        m_data_path.clear();
        info(QStringLiteral("next :: switched to next file (sync): ") + entry.fileName() + QStringLiteral(" (stream=") +
             m_stream + QStringLiteral(")"));
        after_move();
        reset_forward_prefetch();
        triggerPrefetch(m_stream);
        QMetaObject::invokeMethod(this, "read_and_display_next_frame", Qt::QueuedConnection, Q_ARG(bool, false));
        return;
    }
    logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("next :: no usable next file found (sync fallback failed)"));
    drop_timer();
}

void WZStreamReadAndControl::switch_to_previous_file()
{
    info(QStringLiteral("prev :: begin reached, checking prev prefetch..."));
    if (m_prev_prefetch.isValid() && m_prev_prefetch.isFinished() && !same_file(m_prev_target, m_seek_file) &&
        m_prev_target.filePath() != m_seek_file.filePath()) {
        QList<WZFrame> list = m_prev_prefetch.result();
        if (!list.isEmpty()) {
            m_seek_file = m_prev_target;
            set_frames(std::move(list));
            // One past the last frame: the next backward tick shows the last
            // one, so the boundary leaves no hole.
            m_index = int(m_frames.size());
            if (m_data_file.isOpen())
                m_data_file.close();
            m_data_path.clear();
            info(QStringLiteral("prev :: switching to previous file (prefetched): ") + m_seek_file.fileName());
            after_move();
            reset_backward_prefetch();
            triggerPrefetchPrev(m_stream);
            QMetaObject::invokeMethod(this, "read_and_display_previous_frame", Qt::QueuedConnection,
                                      Q_ARG(bool, false));
            return;
        }
    }
    qsizetype i = -1;
    for (qsizetype j = 0; j < m_seek_files.size(); ++j) {
        if (same_file(m_seek_files.at(j), m_seek_file)) {
            i = j;
            break;
        }
    }
    if (i <= 0) {
        info(QStringLiteral("prev :: no previous file available (start of list reached)"));
        drop_timer();
        return;
    }
    for (qsizetype j = i - 1; j >= 0; --j) {
        const QFileInfo entry = m_seek_files.at(j);
        info(QStringLiteral("prev :: synchronously loading: ") + entry.fileName());
        QString detected;
        QList<WZFrame> records = read_seek_file(entry, m_stream, detected);
        if (records.isEmpty() && !detected.isEmpty() && detected != m_stream) {
            info(QStringLiteral("prev :: requested stream '") + m_stream + QStringLiteral("' not found, retry with detected '") +
                 detected + QStringLiteral("'"));
            QString again;
            records = read_seek_file(entry, detected, again);
            if (!records.isEmpty()) {
                m_stream = detected;
                m_next_target = QFileInfo();
            }
        }
        if (records.isEmpty())
            continue;
        m_seek_file = entry;
        set_frames(std::move(records));
        m_index = int(m_frames.size());
        if (m_data_file.isOpen())
            m_data_file.close();
        m_data_path.clear();
        info(QStringLiteral("prev :: switched to previous file (sync): ") + entry.fileName() + QStringLiteral(" (stream=") +
             m_stream + QStringLiteral(")"));
        after_move();
        reset_backward_prefetch();
        triggerPrefetchPrev(m_stream);
        QMetaObject::invokeMethod(this, "read_and_display_previous_frame", Qt::QueuedConnection, Q_ARG(bool, false));
        return;
    }
    logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("prev :: no usable previous file found (sync fallback failed)"));
    drop_timer();
}

void WZStreamReadAndControl::step_past_end()
{
    const QFileInfo next = next_file_in_list();
    if (next.filePath().isEmpty() || !next.exists()) {
        logLine(QStringLiteral("[INFO] next step :: end of list reached"));
        return;
    }
    if (!check_next_prefetch(next)) {
        reset_forward_prefetch();
        triggerPrefetch(m_stream);
        logLine(QStringLiteral("[INFO] next step :: prefetch restarted for expected next: ") + next.fileName());
        return;
    }
    if (m_next_prefetch.isFinished() && !m_next_prefetch.result().isEmpty()) {
        m_seek_file = m_next_target;
        set_frames(m_next_prefetch.result());
        m_resync = false;
        m_index = 0;
        m_last_read = -1;
        if (m_data_file.isOpen())
            m_data_file.close();
        m_data_path.clear();
        logLine(QStringLiteral("[INFO] next step :: switched to next (prefetched): ") + m_seek_file.fileName());
        after_move();
        reset_forward_prefetch();
        triggerPrefetch(m_stream);
        QMetaObject::invokeMethod(this, "read_and_display_next_frame", Qt::QueuedConnection, Q_ARG(bool, true));
        return;
    }
    logLine(QStringLiteral("[DBG] next step :: prefetch consistent but not finished yet"));
}

void WZStreamReadAndControl::step_before_start()
{
    const QFileInfo prev = previous_file_in_list();
    if (prev.filePath().isEmpty() || !prev.exists()) {
        logLine(QStringLiteral("[INFO] prev step :: start of list reached"));
        return;
    }
    if (!check_previous_prefetch(prev)) {
        reset_backward_prefetch();
        triggerPrefetchPrev(m_stream);
        logLine(QStringLiteral("[INFO] prev step :: prefetch restarted for expected prev: ") + prev.fileName());
        return;
    }
    if (m_prev_prefetch.isFinished() && !m_prev_prefetch.result().isEmpty()) {
        m_seek_file = m_prev_target;
        set_frames(m_prev_prefetch.result());
        m_index = int(m_frames.size()) - 1;
        m_resync = false;
        m_last_read = m_index;
        if (m_data_file.isOpen())
            m_data_file.close();
        m_data_path.clear();
        logLine(QStringLiteral("[INFO] prev step :: switched to previous (prefetched): ") + m_seek_file.fileName());
        after_move();
        reset_backward_prefetch();
        triggerPrefetchPrev(m_stream);
        QMetaObject::invokeMethod(this, "read_and_display_previous_frame", Qt::QueuedConnection, Q_ARG(bool, true));
        return;
    }
    logLine(QStringLiteral("[DBG] prev step :: prefetch consistent but not finished yet"));
}

void WZStreamReadAndControl::no_keyframe_forward()
{
    const QFileInfo next = next_file_in_list();
    if (!next.filePath().isEmpty() && !check_next_prefetch(next)) {
        reset_forward_prefetch();
        triggerPrefetch(m_stream);
        return;
    }
    switch_to_next_file();
}

void WZStreamReadAndControl::no_keyframe_backward()
{
    const QFileInfo prev = previous_file_in_list();
    if (prev.filePath().isEmpty() || !prev.exists()) {
        logLine(QStringLiteral("[INFO] prev step :: no previous file (no KF before target)"));
        return;
    }
    if (!check_previous_prefetch(prev)) {
        reset_backward_prefetch();
        triggerPrefetchPrev(m_stream);
        return;
    }
    if (m_prev_prefetch.isFinished() && !m_prev_prefetch.result().isEmpty()) {
        m_seek_file = m_prev_target;
        set_frames(m_prev_prefetch.result());
        m_index = int(m_frames.size()) - 1;
        m_resync = false;
        m_last_read = m_index;
        if (m_data_file.isOpen())
            m_data_file.close();
        m_data_path.clear();
        logLine(QStringLiteral("[INFO] prev step :: switched to previous (prefetched, no KF before target)"));
        after_move();
        reset_backward_prefetch();
        triggerPrefetchPrev(m_stream);
        QMetaObject::invokeMethod(this, "read_and_display_previous_frame", Qt::QueuedConnection, Q_ARG(bool, true));
        return;
    }
    logLine(QStringLiteral("[DBG] prev step :: prefetch consistent but not finished (no KF before target)"));
}
