/*
 * Turns the actions of the scenes into seeks and pauses of the playback engine. The reader reports
 * the time it shows through setTime, which keeps it as "HHmmss"; the start button and a change of
 * camera or stream hand that text back to read_at. There timestamp_for makes a full time stamp of
 * it, timeline_get_datetime looks for the file, and the reader seeks. m_play_state follows along
 * as 0 stopped, 1 playing or 2 paused, and decides what the buttons do.
 */
#include "vivezozuinferfacecontroller.h"

#include "canvas.h"
#include "exportcontroller.h"
#include "logger.h"
#include "messageboxplayerprompter.h"
#include "recordinglayout.h"
#include "wzstreamreadandcontrol.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace {
const QString Info = QStringLiteral("[INFO] VIVezozu Interface Controller :: ");
const QString Warn = QStringLiteral("[WARN] VIVezozu Interface Controller :: ");
const QString Error = QStringLiteral("[ERROR] VIVezozu Interface Controller :: ");
const QString StampForm = QStringLiteral("yyyyMMddHHmmss");

// Made at the first call and kept until the program ends, so the pointer that prompter() hands out
// outlives every controller.
MessageBoxPlayerPrompter &standard_prompter()
{
    static MessageBoxPlayerPrompter prompter;
    return prompter;
}
} // namespace

VIVezozuInferfaceController::VIVezozuInferfaceController(QObject *) : QObject(nullptr)
{
    logLine(Info + QStringLiteral("construct"));
    m_reader = new WZStreamReadAndControl();
    connect(m_reader, &WZStreamReadAndControl::set_next_file, this, &VIVezozuInferfaceController::set_next_file);
    connect(m_reader, &WZStreamReadAndControl::set_previous_file, this,
            &VIVezozuInferfaceController::set_previous_file);
    connect(m_reader, &WZStreamReadAndControl::setTime, this, &VIVezozuInferfaceController::setTime);
    connect(m_reader, &WZStreamReadAndControl::send_available_videostream, this,
            &VIVezozuInferfaceController::recv_available_videostream);

    m_export_controller = new ExportController(this);
    connect(m_export_controller, &ExportController::endingsignal, this,
            &VIVezozuInferfaceController::video_export_end);
}

VIVezozuInferfaceController::~VIVezozuInferfaceController()
{
    logLine(Info + QStringLiteral("destruct"));
    // The reader was created without a parent, so it must be deleted here; it goes while the
    // members its connected slots use still exist. The export controller is a child object and
    // goes with the base class.
    delete m_reader;
    m_reader = nullptr;
    // A running integrity check is asked to stop and goes when its thread ends.
    if (m_integrity_dialog || m_integrity_check)
        integrity_check_done();
}

// The pointer is borrowed: it is stored but not deleted by the destructor, so the caller keeps the
// prompter alive while it is installed.
void VIVezozuInferfaceController::set_prompter(PlayerPrompter *prompter)
{
    m_prompter = prompter;
}

PlayerPrompter *VIVezozuInferfaceController::prompter() const
{
    return m_prompter ? m_prompter : &standard_prompter();
}

// Stores the number without telling the reader and without a signal; a caller changes the playback
// itself.
void VIVezozuInferfaceController::set_play_state(int state)
{
    if (m_play_state != state)
        m_play_state = state;
}

bool VIVezozuInferfaceController::file_name_in_list(const QList<QFileInfo> &list, const QString &name)
{
    for (const QFileInfo &entry : list) {
        if (entry.fileName() == name)
            return true;
    }
    return false;
}

// Judges the last part of the path: "/a/b" is tested as "b", but "/a/b/" as an empty text, since
// QFileInfo sees no file name after a closing slash.
bool VIVezozuInferfaceController::is_korvane_directory(QString directory) const
{
    return RecordingLayout::is_recordings_root_name(QFileInfo(directory).fileName());
}

void VIVezozuInferfaceController::set_selected_camera(QString camera)
{
    m_selected_camera = camera;
    // The scenes know a camera by name, so its id is searched backwards in the table. It stays -1
    // for an unknown name; if two cameras share a name, the one visited last wins, in the hash's
    // unspecified order.
    m_selected_camera_id = -1;
    // Cleared so that the file of the former camera cannot pass the test for an empty file in
    // read_at.
    m_current_file.clear();
    for (auto it = m_hash_camera_id_name.cbegin(); it != m_hash_camera_id_name.cend(); ++it) {
        if (it.value() == camera)
            m_selected_camera_id = it.key();
    }
    m_videostreams.clear();
    m_reader->stop();
    m_play_state = 0;
    if (m_canvas)
        m_canvas->run_control()->set_stream_ended(true);
    emit dataChanged();

    // A camera change keeps the time of day: with "143000" shown, the new camera is read from
    // 14:30:00 too.
    if (!m_current_read_time.isEmpty()) {
        logLine(Info + QStringLiteral("set selected camera to ") + camera + QStringLiteral(" at read time ") +
                m_current_read_time);
        read_at(m_current_read_time, true);
        m_play_state = 1;
    } else {
        logLine(Warn + QStringLiteral("set selected camera to ") + camera + QStringLiteral(" to empty read time ") +
                m_current_read_time);
        if (m_canvas)
            m_canvas->run_control()->set_stream_ended(true);
    }
}

void VIVezozuInferfaceController::set_selected_videostream(int idstream)
{
    m_selected_videostream = idstream;
    logLine(Info + QStringLiteral("set video stream id to ") + QString::number(idstream) +
            QStringLiteral(" at read time ") + m_current_read_time);
    // Seeks again to the time last shown, after the new id was stored. If no time was shown yet,
    // the empty text makes timestamp_for start at the day's first video.
    read_at(m_current_read_time, true);
    m_play_state = 1;
}

// The forms are tried from the most to the least specific, and the first that fits wins. An empty
// result means that no time could be made; read_at then leaves the playback alone.
QString VIVezozuInferfaceController::timestamp_for(const QString &argument, bool time_of_day) const
{
    const QString camera = QString::number(m_selected_camera_id);
    const QDate day = RecordingLayout::day_date(m_selected_date);
    const auto at_time = [&](QTime time) { return QDateTime(day, time).toString(StampForm); };

    if (argument.size() == 14 && QDateTime::fromString(argument, StampForm).isValid()) {
        logLine(Info + QStringLiteral("set wzstream reader read timestamp ") + argument + QStringLiteral(" for camera ") +
                camera);
        return argument;
    }
    // Six digits are ambiguous, so the caller decides: "143000" is 14:30:00 with time_of_day, but
    // 143000 ms, that is 00:02:23, without it. A text that is no valid time falls through to the
    // milliseconds.
    if (time_of_day) {
        const QTime time = QTime::fromString(argument, QStringLiteral("HHmmss"));
        if (time.isValid()) {
            const QString stamp = at_time(time);
            logLine(Info + QStringLiteral("set wzstream reader create timestamp from time ") + stamp +
                    QStringLiteral(" for camera ") + camera);
            return stamp;
        }
    }
    if (!argument.isEmpty()) {
        // Milliseconds since midnight, the form of the scenes (also six digits;
        // a position on the timeline may come with a fraction, which is cut).
        bool ok = false;
        qlonglong ms = argument.toLongLong(&ok);
        if (!ok) {
            const double value = argument.toDouble(&ok);
            // "5400000.7" becomes 5400000, which is 01:30:00; a text that is no number becomes 0,
            // midnight. The limit of 1e15 keeps the value within qlonglong, as converting a double
            // beyond its range is undefined.
            ms = ok && qIsFinite(value) && qAbs(value) < 1e15 ? qlonglong(value) : 0;
        }
        const QString stamp = QDateTime(day, QTime(0, 0)).addMSecs(ms).toString(StampForm);
        logLine(Info + QStringLiteral("set wzstream reader create timestamp from ms ") + stamp +
                QStringLiteral(" for camera ") + camera);
        return stamp;
    }
    if (m_day_video_files.isEmpty()) {
        logLine(Error + QStringLiteral("file liste empty for camera ") + camera);
        return QString();
    }
    // The first entry of the day's list counts whatever its camera. Its name gives the time of
    // day; the date comes from the selected day.
    const QString name = m_day_video_files.first().fileName();
    logLine(Info + QStringLiteral("set wzstream reader create from first file ") + name +
            QStringLiteral(" for camera ") + camera);
    const QRegularExpressionMatch match = RecordingLayout::video_name_pattern().match(name);
    if (!match.hasMatch())
        return QString();
    const QTime time = QTime::fromString(match.captured(3), QStringLiteral("HHmmss"));
    if (!time.isValid())
        return QString();
    const QString stamp = at_time(time);
    logLine(Info + QStringLiteral("set wzstream reader create timestamp from time ") + stamp +
            QStringLiteral(" for camera ") + camera);
    return stamp;
}

void VIVezozuInferfaceController::set_wzstream_reader_read_timestamp(QString timestamp)
{
    read_at(timestamp, false);
}

// Three outcomes: without a current file the playback stops; if the lookup fails while a file is
// current, playback goes on as it was; otherwise the reader seeks.
void VIVezozuInferfaceController::read_at(const QString &argument, bool time_of_day)
{
    const QString stamp = timestamp_for(argument, time_of_day);
    if (stamp.isEmpty()) {
        logLine(Warn + QStringLiteral("set wzstream reader read from empty timestamp"));
        return;
    }
    // Runs before the test of m_current_file, which therefore sees the state after the lookup. The
    // tolerance of 0 accepts a time inside a file and none beside it.
    const bool found = timeline_get_datetime(stamp, m_selected_camera_id, 0);
    if (m_current_file.isEmpty()) {
        logLine(Warn + QStringLiteral("set wzstream reader read on empty file"));
        m_reader->stop();
        m_play_state = 0;
        if (m_canvas)
            m_canvas->run_control()->set_stream_ended(true);
    } else if (!found) {
        logLine(Warn + QStringLiteral("fail to get datetime"));
    } else {
        m_reader->set_read_timestamp(stamp);
        // Must follow the seek, as it looks at what the reader really plays. The state is 1 before
        // startRead goes out, so a directly connected handler already reads it as playing.
        follow_played_file();
        m_play_state = 1;
        emit startRead();
    }
}

void VIVezozuInferfaceController::start_button()
{
    logLine(Info + QStringLiteral("start button"));
    // Resuming from a pause keeps the reader's position; from any other state the file is looked
    // up again and sought.
    if (m_play_state == 2)
        m_reader->toggle_pause();
    else
        read_at(m_current_read_time, true);
    m_play_state = 1;
}

void VIVezozuInferfaceController::pause_button()
{
    // toggle_pause flips the state, so a second call while paused would resume the playback
    // without this test.
    if (m_play_state != 1)
        return;
    m_reader->toggle_pause();
    m_play_state = 2;
}

void VIVezozuInferfaceController::previous_frame_button()
{
    // Stepping starts from a paused reader; if it is paused or stopped already, this call changes
    // nothing.
    pause_button();
    m_reader->read_and_display_previous_frame(true);
}

void VIVezozuInferfaceController::next_frame_button()
{
    logLine(Info + QStringLiteral("next frame button"));
    pause_button();
    m_reader->read_and_display_next_frame(true);
}

void VIVezozuInferfaceController::set_playback_rate(int playback)
{
    logLine(Info + QStringLiteral("set playback rate ") + QString::number(playback));
    m_play_state = 1;
    m_playback_rate = playback;
    m_reader->change_rate(double(playback));
}

void VIVezozuInferfaceController::setTime(QTime time)
{
    // Fractions of a second are dropped. An invalid time gives an empty text, which later reads
    // take as the day's first video.
    m_current_read_time = time.toString(QStringLiteral("HHmmss"));
    emit timeChanged();
}

int VIVezozuInferfaceController::get_current_read_time_is_ms() const
{
    // "013000" gives 5400000. An empty read time gives 0, the same as midnight.
    const QTime time = QTime::fromString(m_current_read_time, QStringLiteral("HHmmss"));
    if (!time.isValid())
        return 0;
    return time.msecsSinceStartOfDay();
}

void VIVezozuInferfaceController::recv_available_videostream(QStringList list)
{
    m_videostreams = list;
    emit updateStreams();
}

void VIVezozuInferfaceController::set_next_file()
{
    set_file(QStringLiteral("next"));
}

void VIVezozuInferfaceController::set_previous_file()
{
    set_file(QStringLiteral("previous"));
}
