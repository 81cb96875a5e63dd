// The playback engine's prefetch of the neighbouring minute files and its
// moves from one file to the next or previous one.
#include "wzstreamreadandcontrol.h"

#include "logger.h"

#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

namespace {
const QString Unit = QStringLiteral("WZStream read & control :: ");

void info(const QString &text) { logLine(QStringLiteral("[INFO] ") + Unit + text); }

// The device and inode of an existing file, or of nothing.
struct FileId
{
    // A path that cannot be stat'ed leaves exists false and both numbers 0, so no unset field of
    // st is read. stat follows symbolic links, so a link and the file it points to get the same
    // identity.
    explicit FileId(const QFileInfo &file)
    {
        struct stat st;
        exists = ::stat(QFile::encodeName(file.filePath()).constData(), &st) == 0;
        device = exists ? st.st_dev : 0;
        inode = exists ? st.st_ino : 0;
    }
    // A missing file equals nothing, not even itself; without the exists tests two missing files
    // would match as 0 and 0.
    bool operator==(const FileId &other) const
    {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
    bool exists;
    dev_t device;
    ino_t inode;
};

// One file that exists under both names.
bool same_file(const QFileInfo &a, const QFileInfo &b)
{
    return FileId(a) == FileId(b);
}
} // namespace

// Reads the index of the entry after the current file on the global pool. At the end of the list,
// or when the current file is not in it, nothing starts and the former target and task stay as
// they were. An earlier task is not stopped here, so the callers below reset first.
void WZStreamReadAndControl::triggerPrefetch(const QString &stream)
{
    const qsizetype i = current_file_index();
    if (i < 0 || i + 1 >= m_seek_files.size())
        return;
    m_next_target = m_seek_files.at(i + 1);
    m_next_stream = stream;
    logLine(QStringLiteral("[DEBUG] Triggering prefetch for: ") + m_next_target.fileName());
    // The task gets its own copies, because the members may change on the owning thread while the
    // worker is still parsing.
    const QFileInfo target = m_next_target;
    const QString wanted = stream;
    // Each task has its own flag: the one set for a dropped task stays set, and the lambda's
    // shared pointer keeps it alive after m_next_stop has gone on to a new flag.
    m_next_stop = std::make_shared<std::atomic_bool>(false);
    m_next_prefetch = QtConcurrent::run(QThreadPool::globalInstance(), [this, target, wanted, stop = m_next_stop] {
        // The detected stream is thrown away: an index without the wanted stream gives no records
        // here, and the retry with the file's own stream is left to find_usable_file.
        QString detected;
        return read_seek_file(target, wanted, detected, stop.get());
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
    // Covers both a file that was not found (-1) and the first entry (0), which has nothing before
    // it.
    if (i <= 0)
        return;
    m_prev_target = m_seek_files.at(i - 1);
    m_prev_stream = stream;
    const QFileInfo target = m_prev_target;
    const QString wanted = stream;
    m_prev_stop = std::make_shared<std::atomic_bool>(false);
    m_prev_prefetch = QtConcurrent::run(QThreadPool::globalInstance(), [this, target, wanted, stop = m_prev_stop] {
        QString detected;
        return read_seek_file(target, wanted, detected, stop.get());
    });
}

void WZStreamReadAndControl::reset_forward_prefetch()
{
    info(QStringLiteral("reset Forward Prefetch"));
    // Its list is dropped: a task still parsing gives up.
    if (m_next_stop)
        m_next_stop->store(true);
    retire(m_next_prefetch);
    // An empty path names no existing file, so check_next_prefetch refuses until triggerPrefetch
    // sets a new target.
    m_next_target = QFileInfo();
}

void WZStreamReadAndControl::reset_backward_prefetch()
{
    info(QStringLiteral("reset backward Prefetch"));
    if (m_prev_stop)
        m_prev_stop->store(true);
    retire(m_prev_prefetch);
    m_prev_target = QFileInfo();
}

// Tells only whether the read-ahead is for the expected file, compared by identity and not by the
// spelling of the path. Whether it has finished and gave records is for the caller to test.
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

// Paths are compared first, which costs no stat and lets an exact path win over an earlier entry
// for the same file. With the list a, b, where b is a hard link to a, asking for b gives 1, not 0.
qsizetype WZStreamReadAndControl::file_index(const QFileInfo &file) const
{
    const QString path = file.filePath();
    for (qsizetype i = 0; i < m_seek_files.size(); ++i) {
        if (!path.isEmpty() && m_seek_files.at(i).filePath() == path)
            return i;
    }
    // Only a file that exists can be found under another name; a missing one can still be found by
    // its path above.
    const FileId id(file);
    for (qsizetype i = 0; id.exists && i < m_seek_files.size(); ++i) {
        if (FileId(m_seek_files.at(i)) == id)
            return i;
    }
    return -1;
}

QFileInfo WZStreamReadAndControl::next_file_in_list() const
{
    const qsizetype i = current_file_index();
    return i >= 0 && i + 1 < m_seek_files.size() ? m_seek_files.at(i + 1) : QFileInfo();
}

QFileInfo WZStreamReadAndControl::previous_file_in_list() const
{
    const qsizetype i = current_file_index();
    return i > 0 ? m_seek_files.at(i - 1) : QFileInfo();
}

// Both the timer-driven switches and the single steps end here. The new position is set first,
// then the read-ahead in the reading direction is renewed, and the first read of the new file is
// queued.
void WZStreamReadAndControl::move_to_file(const QFileInfo &file, QList<WZFrame> frames, bool forward, bool stepping,
                                          const QString &log)
{
    // The argument may be a reference to m_next_target or m_prev_target, which the resets below
    // clear. It has to be copied before them and not read after them.
    m_seek_file = file;
    // The frame list must be in place before the index is worked out from its size. Going backward
    // into 1500 records, a step starts at 1499 and the timer at 1500.
    set_frames(std::move(frames));
    // Timer-driven backward reading starts one past the last frame, so the
    // next backward tick shows the last one and the boundary leaves no hole.
    m_index = forward ? 0 : int(m_frames.size()) - (stepping ? 1 : 0);
    if (stepping) {
        m_resync = false;
        m_last_read = forward ? -1 : m_index;
    }
    close_data_file();
    logLine(log);
    after_move();
    // Only the side being read towards is renewed here. The step methods compare the other side's
    // target with the neighbour they expect and restart it when it differs.
    if (forward) {
        // The reset has to come first: triggerPrefetch replaces the stop flag, so the old task
        // could no longer be told to give up, and a later reset would drop the new task.
        reset_forward_prefetch();
        triggerPrefetch(m_stream);
    } else {
        reset_backward_prefetch();
        triggerPrefetchPrev(m_stream);
    }
    // Queued, so the read starts after the present call has returned and a run of short files does
    // not nest calls. The slot is looked up by name at run time: a renamed slot would still
    // compile but not be called.
    QMetaObject::invokeMethod(this, forward ? "read_and_display_next_frame" : "read_and_display_previous_frame",
                              Qt::QueuedConnection, Q_ARG(bool, stepping));
}

// Reads the indexes on the calling thread, up to two reads an entry, so it blocks until a usable
// file or the end of the list is reached. Going forward from 4 with 4 and 5 empty and 6 usable, it
// returns 6 with that file's records.
qsizetype WZStreamReadAndControl::find_usable_file(qsizetype from, bool forward, QList<WZFrame> &records)
{
    const QString tag = forward ? QStringLiteral("next :: ") : QStringLiteral("prev :: ");
    for (qsizetype j = from; j >= 0 && j < m_seek_files.size(); j += forward ? 1 : -1) {
        const QFileInfo entry = m_seek_files.at(j);
        info(tag + QStringLiteral("synchronously loading: ") + entry.fileName());
        QString detected;
        records = read_seek_file(entry, m_stream, detected);
        // A second read is worth its cost only when the index named another stream; with the same
        // name it would just repeat the first.
        if (records.isEmpty() && !detected.isEmpty() && detected != m_stream) {
            info(tag + QStringLiteral("requested stream '") + m_stream + QStringLiteral("' not found, retry with detected '") +
                 detected + QStringLiteral("'"));
            QString again;
            records = read_seek_file(entry, detected, again);
            if (!records.isEmpty()) {
                // The engine changes stream only once the retry has given records, so a fruitless
                // entry leaves the wanted stream in force for the entries after it.
                m_stream = detected;
                // A forward prefetch read the old stream.
                if (!forward)
                    m_next_target = QFileInfo();
            }
        }
        if (!records.isEmpty())
            return j;
    }
    return -1;
}

// Timer-driven end of a file: a finished read-ahead is taken at once, otherwise the following
// files are read here and now. When none is usable the timer is dropped and reading ends.
void WZStreamReadAndControl::switch_to_next_file()
{
    info(QStringLiteral("next :: end reached, checking next prefetch..."));
    // isFinished is tested before result(), which would otherwise block until the task is done.
    // The two target tests keep the current file from being played again, under its own path or a
    // second name.
    if (m_next_prefetch.isValid() && m_next_prefetch.isFinished() && m_next_target.filePath() != m_seek_file.filePath() &&
        !same_file(m_next_target, m_seek_file)) {
        QList<WZFrame> list = m_next_prefetch.result();
        // An empty list falls through to the synchronous search, which can retry the same file
        // with its own stream.
        if (!list.isEmpty()) {
            move_to_file(m_next_target, std::move(list), true, false,
                         QStringLiteral("[INFO] ") + Unit + QStringLiteral("next :: switching to next file (prefetched): ") +
                             m_next_target.fileName());
            return;
        }
    }
    // Without the test for -1 the search would begin at -1 + 1 = 0, the first file of the list.
    const qsizetype i = current_file_index();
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
    QList<WZFrame> records;
    const qsizetype j = find_usable_file(i + 1, true, records);
    if (j < 0) {
        logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("next :: no usable next file found (sync fallback failed)"));
        drop_timer();
        return;
    }
    const QFileInfo entry = m_seek_files.at(j);
    move_to_file(entry, std::move(records), true, false,
                 QStringLiteral("[INFO] ") + Unit + QStringLiteral("next :: switched to next file (sync): ") +
                     entry.fileName() + QStringLiteral(" (stream=") + m_stream + QStringLiteral(")"));
}

void WZStreamReadAndControl::switch_to_previous_file()
{
    info(QStringLiteral("prev :: begin reached, checking prev prefetch..."));
    if (m_prev_prefetch.isValid() && m_prev_prefetch.isFinished() && m_prev_target.filePath() != m_seek_file.filePath() &&
        !same_file(m_prev_target, m_seek_file)) {
        QList<WZFrame> list = m_prev_prefetch.result();
        if (!list.isEmpty()) {
            move_to_file(m_prev_target, std::move(list), false, false,
                         QStringLiteral("[INFO] ") + Unit +
                             QStringLiteral("prev :: switching to previous file (prefetched): ") + m_prev_target.fileName());
            return;
        }
    }
    const qsizetype i = current_file_index();
    // One test for both cases: 0 is the first file and -1 a file not in the list.
    if (i <= 0) {
        info(QStringLiteral("prev :: no previous file available (start of list reached)"));
        drop_timer();
        return;
    }
    QList<WZFrame> records;
    const qsizetype j = find_usable_file(i - 1, false, records);
    if (j < 0) {
        logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("prev :: no usable previous file found (sync fallback failed)"));
        drop_timer();
        return;
    }
    const QFileInfo entry = m_seek_files.at(j);
    move_to_file(entry, std::move(records), false, false,
                 QStringLiteral("[INFO] ") + Unit + QStringLiteral("prev :: switched to previous file (sync): ") +
                     entry.fileName() + QStringLiteral(" (stream=") + m_stream + QStringLiteral(")"));
}

// A single step over the end does not wait for an index. It moves only if the read-ahead is for
// the right file and has records; otherwise the position stays and a later step can try again.
void WZStreamReadAndControl::step_past_end()
{
    const QFileInfo next = next_file_in_list();
    if (next.filePath().isEmpty() || !next.exists()) {
        logLine(QStringLiteral("[INFO] next step :: end of list reached"));
        return;
    }
    // The target can be out of date, for instance after a move backward. This step then only
    // starts the right read-ahead and shows nothing.
    if (!check_next_prefetch(next)) {
        reset_forward_prefetch();
        triggerPrefetch(m_stream);
        logLine(QStringLiteral("[INFO] next step :: prefetch restarted for expected next: ") + next.fileName());
        return;
    }
    if (m_next_prefetch.isFinished() && !m_next_prefetch.result().isEmpty()) {
        move_to_file(m_next_target, m_next_prefetch.result(), true, true,
                     QStringLiteral("[INFO] next step :: switched to next (prefetched): ") + m_next_target.fileName());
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
        move_to_file(m_prev_target, m_prev_prefetch.result(), false, true,
                     QStringLiteral("[INFO] prev step :: switched to previous (prefetched): ") + m_prev_target.fileName());
        return;
    }
    logLine(QStringLiteral("[DBG] prev step :: prefetch consistent but not finished yet"));
}

// When the next file's read-ahead is missing or for another file, this call only starts it.
// Otherwise the switch takes over: it reads the index itself if the task is not done, and drops
// the timer at the end of the list.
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

// Unlike the forward case this does not fall back on a synchronous read: without finished records
// it leaves the position alone.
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
        // Moves as a step, so the index lands on the last record of the previous file and not one
        // past it.
        move_to_file(m_prev_target, m_prev_prefetch.result(), false, true,
                     QStringLiteral("[INFO] prev step :: switched to previous (prefetched, no KF before target)"));
        return;
    }
    logLine(QStringLiteral("[DBG] prev step :: prefetch consistent but not finished (no KF before target)"));
}
