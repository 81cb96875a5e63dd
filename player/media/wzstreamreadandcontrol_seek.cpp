// The playback engine's seek index reader, stream opening and positioning.
#include "wzstreamreadandcontrol.h"

#include "exportoutcome.h"
#include "logger.h"
#include "recordinglayout.h"
#include "wzaudiofileplayer.h"
#include "wzseekfile.h"
#include "wzseekparser.h"

#include <QDateTime>
#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString Unit = QStringLiteral("WZStream read & control :: ");

// A "yyyyMMddHHmmss" local time in milliseconds since the epoch, 0 when it
// does not read. Digits that name a time are read as the list's stamps are,
// their hour looked up once; anything else goes through the pattern.
qint64 target_second_ms(const QString &timestamp)
{
    // The stamp reader is given 17 digits, so three zeros stand in for the milliseconds:
    // 20240131120000 goes in as 20240131120000000. A negative result falls through to the pattern
    // below.
    if (timestamp.size() == 14) {
        char16_t stamp[17] = {};
        std::copy_n(timestamp.utf16(), 14, stamp);
        std::fill_n(stamp + 14, 3, u'0');
        const qint64 ms = WZStreamReadAndControl::timestamp_ms(QStringView(stamp, 17));
        if (ms >= 0)
            return ms;
    }
    const QDateTime target = QDateTime::fromString(timestamp, QStringLiteral("yyyyMMddHHmmss"));
    // An unreadable time becomes 0, which in set_read_timestamp lies at or before any frame time
    // that is not negative, so the first key frame is taken.
    return target.isValid() ? target.toMSecsSinceEpoch() : 0;
}

// The whole file at path, read in one call when its size holds; false when
// it does not open.
bool read_whole(const QString &path, QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The extra byte lets the first read come back short and end the loop: a file of 1000 bytes
    // gets room for 1001, reads 1000 and needs no second call. What is not a regular file, or has
    // no size to ask for, starts with 64 KiB.
    qsizetype room = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? qsizetype(st.st_size) + 1 : 64 * 1024;
    bool read = true;
    qsizetype got = 0;
    bytes.resize(room);
    for (;;) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(room - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            read = false;
            break;
        }
        got += n;
        // Short of the room: the end (a file still written grows the room).
        if (n == 0 || got < room)
            break;
        // The room was filled exactly, so there may be more: 1001 becomes 2002, and reading goes
        // on at offset got.
        room *= 2;
        bytes.resize(room);
    }
    ::close(fd);
    // Cuts the unused room off, so the parser sees only bytes that were read.
    bytes.resize(got);
    return read;
}

void info(const QString &text) { logLine(QStringLiteral("[INFO] ") + Unit + text); }
void error_line(const QString &text) { logLine(QStringLiteral("[ERROR] ") + Unit + text); }
} // namespace

// Reads without a stop flag, so the read runs to its end.
QList<WZFrame> WZStreamReadAndControl::read_seek_file(const QFileInfo &file, const QString &wanted_stream,
                                                      QString &detected_stream)
{
    return read_seek_file(file, wanted_stream, detected_stream, nullptr);
}

// Reads the index that belongs to file and returns the records of wanted_stream. An empty list can
// mean a stop, a name of no known type, an index that does not open or no matching record.
// detected_stream is written only when the index has streams but not the wanted one, so callers
// pass it empty and test it afterwards.
QList<WZFrame> WZStreamReadAndControl::read_seek_file(const QFileInfo &file, const QString &wanted_stream,
                                                      QString &detected_stream, const std::atomic_bool *stop)
{
    if (stop && stop->load())
        return {};
    const QString path = file.filePath();
    const RecordingLayout::StreamType type = RecordingLayout::stream_type(path);
    const QString seek_path = RecordingLayout::seek_path(path);
    if (type == RecordingLayout::StreamType::None || seek_path.isEmpty())
        return {};
    const QString data_path = WZSeekFile::data_path(path);

    QByteArray bytes;
    if (!read_whole(seek_path, bytes))
        return {};
    // One look at the data file: a size when it is there.
    QFileInfo data(data_path);
    const qint64 data_size = data.size();
    // A missing data file also has size 0 in QFileInfo; -1 lets the parser tell it from one that
    // is there but empty.
    WZSeekParser parser(type, data.exists() ? data_size : -1);
    parser.set_stop_flag(stop);
    // The label takes the file name up to its first underscore: 12_20240131_120000 gives CAMERA
    // 12.
    parser.set_record_texts(data_path,
                            QStringLiteral("CAMERA ") + QFileInfo(seek_path).fileName().section(QLatin1Char('_'), 0, 0));
    parser.set_decoder_names(true);
    parser.set_wanted_stream(wanted_stream.isNull() ? QStringLiteral("") : wanted_stream);
    parser.reserve_for(bytes);
    parser.feed(bytes);
    parser.finish();
    // After a stop the partly built list is dropped, and no stream names are announced.
    if (stop && stop->load())
        return {};
    // A broken line only shortens the list: the records the parser kept before it are still
    // returned.
    if (parser.broken())
        logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("read seek file :: unreadable line ") +
                QString::number(parser.broken_line_number()) + QStringLiteral(", the list ends there :: ") + seek_path);

    const QStringList &streams = parser.streams();
    if (!streams.isEmpty() && !streams.contains(wanted_stream)) {
        QString first = streams.first();
        first.remove(QStringLiteral("video"));
        first.remove(QStringLiteral("audio"));
        detected_stream = first;
    }
    emit send_available_videostream(streams);
    return parser.take_records();
}

// Fills m_frames from m_seek_file, which must be set before the call; seek_files only replaces the
// list of neighbours. stream goes both ways: it names the wanted stream and comes back changed
// when the file has only others.
QList<WZFrame> WZStreamReadAndControl::load_frame_list(const QList<QFileInfo> &seek_files, QString &stream)
{
    set_frames({});
    m_seek_files = seek_files;

    // A read-ahead still running for this same file and stream is waited for rather than reading
    // the index twice. If it yields nothing, the direct read below follows.
    if (m_next_prefetch.isRunning() && m_next_target.filePath() == m_seek_file.filePath() &&
        m_next_stream == stream) {
        m_next_prefetch.waitForFinished();
        // The read-ahead kept the records of this stream only, all in range.
        m_next_frames = m_next_prefetch.result();
        if (!m_next_frames.isEmpty()) {
            set_frames(m_next_frames);
            setup_fps(estimate_fps(m_frames));
            return m_frames;
        }
    }

    QString detected;
    QList<WZFrame> records = read_seek_file(m_seek_file, stream, detected);
    // The caller's string and m_stream both take the name found, so later reads ask for the stream
    // that is loaded. The second read reports into a string that is ignored, which limits this to
    // one retry.
    if (!detected.isEmpty()) {
        stream = detected;
        m_stream = detected;
        info(QStringLiteral("ID STREAM NOT FOUND, set to ") + detected);
        // The file's own stream plays rather than nothing.
        QString again;
        records = read_seek_file(m_seek_file, detected, again);
    }
    // The reader kept the records of `stream` only, all in range.
    set_frames(std::move(records));
    reset_forward_prefetch();
    triggerPrefetch(stream);
    if (!m_frames.isEmpty()) {
        setup_fps(estimate_fps(m_frames));
    } else {
        error_line(QStringLiteral("Read Seek File :: no frame found"));
        emit error(int(ExportOutcome::NoVideoInRange));
    }
    return m_frames;
}

// Loads m_seek_file, opens a decoder for the content type of its first record and tries the key
// frames in order until one is read. On success m_index is 0 whichever key frame that was; on
// failure m_frames is empty.
bool WZStreamReadAndControl::open_stream_file(const QString &stream)
{
    m_stream = stream;
    m_index = 0;
    // load_frame_list may write to both its argument and m_stream, so it gets a string of its own.
    QString copy = m_stream;
    if (load_frame_list(m_seek_files, copy).isEmpty()) {
        error_line(QStringLiteral(" init displayer for stream :: failed to read SEEK file"));
        return false;
    }
    m_decoder_open = init_decoder(m_frames.first().get_content_type());
    if (!m_decoder_open) {
        error_line(QStringLiteral(" init displayer for stream :: failed to init decoder"));
        set_frames({}); // nothing of a stream that did not open is played later
        return false;
    }
    for (; m_index < m_frames.size(); ++m_index) {
        if (is_keyframe(m_index) && read_frame(true, m_index, m_stream)) {
            m_index = 0;
            return true;
        }
    }
    error_line(QStringLiteral(" init displayer for stream :: failed to read first frame"));
    set_frames({});
    return false;
}

// Tells whether a key frame of m_frames can be read, stopping at the first that can; with none,
// the whole list is tried. m_last_read is put back at the end, so the trial leaves no trace in the
// reading position.
bool WZStreamReadAndControl::showable_frames()
{
    const int last_read = m_last_read;
    bool shown = false;
    for (int i = 0; i < m_frames.size() && !shown; ++i)
        shown = is_keyframe(i) && read_frame(true, i, m_stream);
    m_last_read = last_read;
    return shown;
}

// Steps from the current file through m_seek_files until one has a readable key frame. With files
// 0 to 4 and the current one 2, forward tries 3 and 4, backward 1 and 0. If none will do,
// m_seek_file and m_stream return to what was asked and m_frames stays empty.
bool WZStreamReadAndControl::give_way(bool forward)
{
    m_unproven = false;
    m_unusable = false;
    const QFileInfo asked = m_seek_file;
    const QString stream = m_stream;
    const qsizetype at = current_file_index();
    bool found = false;
    // The test on at matters for a file that is not listed: -1 plus one step forward would
    // otherwise start at the first file.
    for (qsizetype j = at + (forward ? 1 : -1); at >= 0 && j >= 0 && j < m_seek_files.size() && !found;
         j += forward ? 1 : -1) {
        log_skipped(m_seek_file);
        m_seek_file = m_seek_files.at(j);
        // Loading a file can switch m_stream to another stream found there; each step goes back to
        // the one asked for.
        m_stream = stream;
        QString copy = stream;
        load_frame_list(QList<QFileInfo>(m_seek_files), copy);
        found = showable_frames();
    }
    if (found) {
        init_audio(m_seek_file);
    } else {
        m_seek_file = asked;
        m_stream = stream;
        set_frames({});
    }
    // Reading starts at the end it comes from. Going backward with no frames left, this gives -1.
    m_index = forward ? 0 : int(m_frames.size()) - 1;
    m_resync = true;
    return found;
}

// Tries the current frames and moves to a neighbour when none can be read. True therefore means
// that something can be shown, perhaps from another file than before. m_unusable is cleared after
// the trial, whose result alone decides.
bool WZStreamReadAndControl::prove_minute(bool forward)
{
    const bool shown = showable_frames();
    m_unusable = false;
    return shown || give_way(forward);
}

void WZStreamReadAndControl::log_skipped(const QFileInfo &seek_file)
{
    logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("unusable file skipped: ") +
            WZSeekFile::data_path(seek_file.filePath()));
}

// Opens the stream in m_seek_file or, failing that, in the first later file that works; earlier
// files are not tried.
bool WZStreamReadAndControl::init_stream(const QString &stream)
{
    info(QStringLiteral(" init displayer for stream ") + stream);
    if (open_stream_file(stream))
        return true;
    // A minute that cannot be shown at the play position: the first usable
    // one after it plays.
    const qsizetype at = current_file_index();
    // A file that is not in the list has no known successor, so the loop then starts past its end
    // and does nothing.
    for (qsizetype j = at < 0 ? m_seek_files.size() : at + 1; j < m_seek_files.size(); ++j) {
        log_skipped(m_seek_file);
        m_seek_file = m_seek_files.at(j);
        if (open_stream_file(stream)) {
            // init_displayer has opened the audio of the file asked for; a replacement needs its
            // own.
            init_audio(m_seek_file);
            return true;
        }
    }
    return false;
}

bool WZStreamReadAndControl::init_displayer(const QFileInfo &seek_file, const QString &stream,
                                            const QStringList &camera_files)
{
    info(QStringLiteral(" init displayer for stream ") + stream + QStringLiteral(" with ") + seek_file.fileName());
    // Both read-aheads finish before the file list and the current file are replaced.
    m_next_prefetch.waitForFinished();
    m_prev_prefetch.waitForFinished();
    QList<QFileInfo> seek_files;
    for (const QString &path : camera_files) {
        const QFileInfo entry(path);
        // Only video files enter the list, so stepping to a neighbour never lands on an audio
        // recording.
        if (RecordingLayout::file_kind(entry.fileName()) == RecordingLayout::FileKind::Video)
            seek_files.append(QFileInfo(RecordingLayout::seek_path(entry.absoluteFilePath())));
    }
    m_seek_files = seek_files;
    m_seek_file = QFileInfo(seek_file.filePath());
    close_data_file();
    init_audio(seek_file);
    // An audio recording has no pictures to load, so opening its sound completes the call.
    if (RecordingLayout::stream_type(seek_file.fileName()) == RecordingLayout::StreamType::Audio)
        return true;
    return init_stream(stream);
}

bool WZStreamReadAndControl::init_displayer(const QFileInfo &seek_file, const QString &stream,
                                            const QList<QFileInfo> &camera_files)
{
    QStringList paths;
    paths.reserve(camera_files.size());
    for (const QFileInfo &f : camera_files)
        paths << f.filePath();
    return init_displayer(seek_file, stream, paths);
}

// Moves playback to another recording, reading at once if start is set. A direction containing
// "next" reads from the first frame onward, any other from the last frame backward. Apart from
// audio files, stream must equal m_stream; otherwise the call returns false before the audio or
// the frames are touched.
bool WZStreamReadAndControl::continue_read(const QString &data_path, const QString &stream, bool start,
                                           const QString &direction)
{
    info(QStringLiteral("continue read :: filename ") + data_path);
    if (RecordingLayout::stream_type(data_path) == RecordingLayout::StreamType::Audio) {
        logLine(QStringLiteral("[INFO] Vivezozu Canvas :: continue decoding :: audio only"));
        init_audio(QFileInfo(RecordingLayout::seek_path(data_path)));
        return true;
    }
    if (m_stream != stream) {
        error_line(QStringLiteral("continue read :: idstream not match"));
        return false;
    }
    const QFileInfo seek(RecordingLayout::file_kind(data_path) == RecordingLayout::FileKind::Video
                             ? RecordingLayout::seek_path(data_path)
                             : QString());
    init_audio(seek);
    const bool listed = file_index(seek) >= 0;
    QString copy = m_stream;
    // Verdicts on the previous file must not carry over to this one.
    m_unproven = false;
    m_unusable = false;
    m_way_forward = direction.contains(QLatin1String("next"));
    if (!listed) {
        info(QStringLiteral("continue read :: seek not ready :: ") + seek.filePath());
        // Loading with a list of one makes this file the whole of m_seek_files, so give_way has no
        // neighbour to step to from here.
        m_seek_file = seek;
        if (load_frame_list({seek}, copy).isEmpty()) {
            error_line(QStringLiteral("continue read :: frame list is empty"));
            return false;
        }
    } else {
        info(QStringLiteral("continue read :: seek ready :: ") + seek.filePath());
        m_seek_file = seek;
        load_frame_list(QList<QFileInfo>(m_seek_files), copy);
        // A minute without frames gives way to the first usable one in the
        // reading direction; one with frames is proven by the first of its
        // key pictures that is read, the seek's or the reading's.
        if (m_frames.isEmpty())
            give_way(m_way_forward);
        else
            m_unproven = true;
    }
    close_data_file();
    info(QStringLiteral("continue read :: frame List size :: ") + QString::number(m_frames.size()) +
         QStringLiteral(" / ") + direction);
    m_resync = true;
    if (direction.contains(QLatin1String("next"))) {
        m_index = 0;
        if (start)
            read_forward();
    } else {
        m_index = int(m_frames.size()) - 1;
        if (start)
            read_backward();
    }
    return true;
}

// Moves to the first key frame at or after the time, or decodes forward to the wanted frame when
// no such key frame exists, then sends the audio to the matching place.
void WZStreamReadAndControl::set_read_timestamp(QString timestamp)
{
    info(QStringLiteral("set read timestamp :: timestamp ") + timestamp);
    m_resync = true;
    m_pace_valid = false;
    const qint64 target_ms = target_second_ms(timestamp);
    int chosen = -1;
    for (int i = 0; i < m_frames.size(); ++i) {
        // With key frames at 12:00:00 and 12:00:02, a target of 12:00:01 picks the second. The
        // scan takes the first hit, so it relies on frames in time order.
        if (time_of(i) >= target_ms && is_keyframe(i)) {
            chosen = i;
            break;
        }
    }
    qint64 audio_ms = -1;
    if (chosen >= 0) {
        // Audio starts on the whole second: a frame at 5400 ms gives 5000.
        audio_ms = (time_of(chosen) / 1000) * 1000;
        set_index(chosen);
        // set_index leaves the flag up when no key frame of the file can be read. give_way
        // succeeds only with a file that has a readable one, so the repeated call works on proven
        // frames; it also seeks the audio, hence the return.
        if (std::exchange(m_unusable, false)) {
            // The minute shows nothing: the time is set on the one that plays instead.
            if (give_way(m_way_forward))
                set_read_timestamp(timestamp);
            return;
        }
    } else if (!m_frames.isEmpty()) {
        // No key frame at or after the target: the target's frame (the last one
        // when the target lies past the file) from the key frame before it.
        int t = int(m_frames.size()) - 1;
        for (int i = 0; i < m_frames.size(); ++i) {
            if (time_of(i) >= target_ms) {
                t = i;
                break;
            }
        }
        // The bound t + 1 brings t itself into the search: with a target past the file, the last
        // frame may be a key frame.
        const int k = last_keyframe_before(t + 1);
        if (k >= 0) {
            catch_up(k, t);
            shown_at(t);
            // catch_up has taken the decoder from k to t, so reading can carry on from there
            // without a new start at a key frame.
            m_resync = false;
            audio_ms = time_of(t);
            if (audio_ms >= 0)
                emit setTime(m_local.time(audio_ms));
        }
    }
    // Queued, the seek runs later from the event loop of the audio player's thread, not inside
    // this call.
    if (audio_ms >= 0 && m_audio_player)
        QMetaObject::invokeMethod(m_audio_player, "seek", Qt::QueuedConnection, Q_ARG(qlonglong, audio_ms));
}

// Makes index the reading position, shows it if it is a key frame and emits its time. An index
// outside the list is stored, but nothing is shown and no time goes out.
void WZStreamReadAndControl::set_index(int index)
{
    m_index = index;
    m_resync = true;
    m_pace_valid = false;
    info(QStringLiteral("set index :: ") + QString::number(index));
    if (index >= 0 && index < m_frames.size()) {
        if (is_keyframe(index) && read_frame(false, index, m_stream) && !m_unusable)
            shown_at(index);
        // A key picture that does not decode in a minute not yet proven: the
        // minute shows nothing unless another of its key pictures decodes,
        // and gets no time.
        if (m_unusable) {
            // The failed picture condemns the file only if no other key frame can be read either.
            // The flag then stays up for set_read_timestamp to act on.
            m_unusable = !showable_frames();
            if (m_unusable)
                return;
        }
        const qint64 ms = time_of(index);
        emit setTime(m_local.time(ms));
    }
}

// Records the frame now on screen, whether it was read directly or reached through catch_up.
void WZStreamReadAndControl::shown_at(int index)
{
    m_index = index;
    m_on_screen = true;
}
