/*
 * Runs one export on a worker thread: a WZStreamParser reader fetches the recording and appends
 * frames to frame_queue, and a loop under run() takes them from the head until end_timestamp is
 * passed, a stop is asked for or the queue stays empty too long. Formats with "raw" in their name
 * are saved to a temporary file and remuxed, others go through an encoder; finish_files() then
 * adds the descriptor and the archive. queue_mutex guards both the queue and the parser pointer,
 * while stop_requested tells the loops to end. Outcomes reach the caller as signals.
 */
#include "wzdownload_encode_data.h"

#include "frame.h"
#include "httpaddress.h"
#include "logger.h"
#include "maskquery.h"
#include "pendingoutput.h"
#include "writefailure.h"
#include "wzdownload_log.h"
#include "wzstreamencoder.h"
#include "wzstreamparser.h"
#include "wzstreamremux.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {
// Shared by all exports of the process and atomic, since set_poll_intervals() may change them
// while worker threads read them. Both are sleep times in milliseconds for an empty queue.
std::atomic<int> encode_poll_ms{500};
std::atomic<int> remux_poll_ms{200};
// Empty polls in a row that are still accepted; the next one ends the wait. With the 500 ms
// default that is 31 sleeps, about 15.5 s, and with 200 ms about 6.2 s.
constexpr int kEmptyPolls = 30;
// An encode with fewer frames is thrown away: 49 are discarded, 50 may become a file.
constexpr int kMinFrames = 50;
constexpr int kRemuxAttempts = 50;
// A write that failed; its cause goes just before it, and the row shows that.

// "yyyyMMddHHmmss" read as the UTC wall-clock digits the frames' time texts
// use, so that adding seconds never crosses a daylight-saving change.
QDateTime read_start(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyyMMddHHmmss"));
    if (!time.isValid())
        return {};
    // Relabels the parsed digits as UTC without converting them, so 12:00 stays 12:00 whatever the
    // local zone.
    time.setTimeSpec(Qt::UTC);
    return time;
}

void log_info(const QString &text)
{
    logLine(QStringLiteral("[INFO] Raw data downloader :: ") + text);
}
}

void WZDownload_encode_data::set_poll_intervals(int encode_ms, int remux_ms)
{
    encode_poll_ms = encode_ms;
    remux_poll_ms = remux_ms;
}

WZDownload_encode_data::WZDownload_encode_data() = default;

WZDownload_encode_data::WZDownload_encode_data(QString url_scheme, QString url_host, QString url_port,
                                               QString request_path)
    : url_host(std::move(url_host)), url_port(std::move(url_port)), request_path(std::move(request_path)),
      url_scheme(std::move(url_scheme))
{
}

// Works out the time range, the file name and the request in advance, so run() only has to carry
// them out. For a start at 12:00:00 with pre_export 10 and export_time 60, start_text ends in
// 115950, end_timestamp in 12:01:00.000 and the requested end in 120101.
WZDownload_encode_data::WZDownload_encode_data(QString url_scheme_, QString url_host_, QString url_port_,
                                               QString session_id, QString start_time, QString register_filepath_,
                                               QString video_format_, QString video_stream_id, QString cam_name_,
                                               int cam_id, int pre_export, int time_overlay_, int export_time_)
    : url_host(std::move(url_host_)), url_port(std::move(url_port_)), url_scheme(std::move(url_scheme_)),
      register_filepath(std::move(register_filepath_)), video_format(std::move(video_format_)),
      cam_name(std::move(cam_name_)), time_overlay(time_overlay_), export_time(export_time_)
{
    logLine(QStringLiteral("[INFO] Raw data downloader :: construct with video format ") + video_format);
    // A unique base name keeps the temporary files of exports running side by side apart.
    m_tmpName = QStringLiteral("tmp-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

    QString end_text;
    const QDateTime start = read_start(start_time);
    if (start.isValid()) {
        start_text = pre_export > 0 ? start.addSecs(-pre_export).toString(QStringLiteral("yyyyMMddHHmmss"))
                                    : start_time;
        end_timestamp = start.addSecs(export_time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // One second past end_timestamp, so that a later frame can arrive and end the loop;
        // otherwise it would have to wait out the empty polls.
        end_text = start.addSecs(qint64(export_time) + 1).toString(QStringLiteral("yyyyMMddHHmmss"));
    } else if (pre_export <= 0) {
        start_text = start_time;
    }

    // The remuxer writes the blanks of the file name as "_": the export names
    // that file from the start, for the row, the archive and the logs.
    if (video_format.toLower().contains(QLatin1String("raw")) && !register_filepath.isEmpty()) {
        const QFileInfo info(register_filepath);
        const QString name = info.fileName().replace(QLatin1Char(' '), QLatin1Char('_'));
        // Only the file name changes, the folder keeps its blanks: "/a b/c d.mp4" becomes "/a
        // b/c_d.mp4".
        register_filepath = register_filepath.left(register_filepath.size() - info.fileName().size()) + name;
    }

    // Without a key the recorder reads "?&id=...": every other field opens with "&".
    HttpAddress::Items fields;
    if (cam_id >= 0)
        fields.append({QStringLiteral("id"), QString::number(cam_id)});
    if (!video_stream_id.isEmpty())
        fields.append({QStringLiteral("resolution"), video_stream_id});
    if (!start_text.isEmpty())
        fields.append({QStringLiteral("starttime"), start_text});
    if (!end_text.isEmpty())
        fields.append({QStringLiteral("endtime"), end_text});
    fields.append({{QStringLiteral("wzmultipart"), QStringLiteral("1")},
                   {QStringLiteral("fps"), QStringLiteral("0")},
                   {QStringLiteral("nofpsctrl"), QStringLiteral("1")}});
    const QString key = session_id.isEmpty() ? QString()
                                             : HttpAddress::query({{QStringLiteral("key"), session_id}});
    request_path = HttpAddress::withQuery(QStringLiteral("/cgi-bin/playback"),
                                          key + QLatin1Char('&') + HttpAddress::query(fields));
}

// The order matters. The worker uses the parser and the queue, so it ends first; the reader
// appends to the queue, so it ends next; only then can the frames left over be deleted.
WZDownload_encode_data::~WZDownload_encode_data()
{
    logText("[INFO] Raw data downloader :: destruct");
    const bool running = isRunning();
    if (running) {
        set_stop();
        wait();
    }
    end_parser();
    {
        QMutexLocker lock(&queue_mutex);
        while (!frame_queue.empty()) {
            delete frame_queue.front();
            frame_queue.pop_front();
        }
    }
    logLine(QStringLiteral("[INFO] Raw data downloader :: destruct :: ") + (running ? QStringLiteral("1")
                                                                                     : QStringLiteral("0")));
}

// Call it before start(): the worker reads both strings without a lock. The descriptor file is
// written only if neither is empty.
void WZDownload_encode_data::set_descriptor(const QString &content64, const QString &file_name)
{
    descriptor_file_content64 = content64;
    descriptor_file_name = file_name;
}

// Asks for the end without waiting for it. The flag is set before the lock is taken: if the parser
// does not exist yet, start_parser() finds the flag after publishing it, so a stop in between is
// not lost.
void WZDownload_encode_data::set_stop()
{
    logText("[INFO] Raw data downloader :: set stop");
    stop_requested = true;
    QMutexLocker lock(&queue_mutex);
    if (parser)
        parser->threadStop(false);
}

// The reason is recorded first, so that a loop which sees the stop also sees that it came from the
// user.
void WZDownload_encode_data::set_stop_from_user()
{
    logText("[INFO] Raw data downloader ::set stop from user");
    stopped_by_user = true;
    set_stop();
}

void WZDownload_encode_data::get_error()
{
    logText("[INFO] Raw data downloader ::get error");
    fail(ExportOutcome::StreamError);
}

QString WZDownload_encode_data::temporary_path(const char *suffix) const
{
    return WZDownload_log::download_dir() + QLatin1Char('/') + m_tmpName + QLatin1String(suffix);
}

// Lies in the export's own folder under a name with a leading dot: for "/v/a.mp4" it is "/v/."
// followed by m_tmpName and ".mp4".
QString WZDownload_encode_data::remux_output_path() const
{
    return QFileInfo(register_filepath).absolutePath() + QStringLiteral("/.") + m_tmpName + QStringLiteral(".mp4");
}

// The cause is emitted before the outcome, so a listener already has it when the failure arrives.
void WZDownload_encode_data::end_write_failed(const QString &cause)
{
    emit write_failed(cause);
    fail(ExportOutcome::WriteFailed);
}

// Called on the worker thread by both loops. The reader gets pointers to this object's queue and
// mutex and has to be ended before they go away.
void WZDownload_encode_data::start_parser(bool raw)
{
    auto *reader = new WZStreamParser(StreamAddress(url_scheme, url_host, url_port, request_path), QString(), false,
                                      nullptr);
    reader->set_name(QStringLiteral("RAW DATA"));
    reader->set_export_mode(true);
    reader->set_raw_mode(raw);
    reader->set_frame_queue(&frame_queue, &queue_mutex);
    reader->set_max_list_size(raw ? 60 : 30);
    // Queued to this object's thread (the GUI thread).
    connect(reader, qOverload<>(&WZStreamParser::error), this, &WZDownload_encode_data::get_error);
    {
        QMutexLocker lock(&queue_mutex);
        parser = reader;
    }
    // A stop that came while the reader was being made reaches it too.
    if (stop_requested)
        reader->threadStop(false);
    reader->start(QThread::currentThread()->priority());
}

// Ends the reader and deletes it; without one it returns at once, so a second call has no effect.
// run_encode() calls it itself, after run_remux() the destructor does.
void WZDownload_encode_data::end_parser()
{
    WZStreamParser *reader;
    {
        QMutexLocker lock(&queue_mutex);
        reader = parser;
    }
    if (!reader)
        return;
    if (reader->isRunning())
        reader->threadStop(false);
    reader->wait(); // never under the queue's mutex: the reader takes it to append
    {
        // Cleared under the mutex before the delete, because set_stop() may call the parser from
        // another thread at this moment.
        QMutexLocker lock(&queue_mutex);
        parser = nullptr;
    }
    delete reader;
}

// Returns the oldest frame or null without taking it out. The queue still owns it, and the pointer
// must not be used after pop_head() has deleted the frame.
Frame *WZDownload_encode_data::head()
{
    QMutexLocker lock(&queue_mutex);
    return frame_queue.empty() ? nullptr : frame_queue.front();
}

void WZDownload_encode_data::pop_head()
{
    Frame *frame;
    {
        QMutexLocker lock(&queue_mutex);
        if (frame_queue.empty())
            return;
        frame = frame_queue.front();
        frame_queue.pop_front();
    }
    delete frame;
}

void WZDownload_encode_data::run()
{
    logLine(QStringLiteral("[INFO] Raw data downloader :: start stream parser :: video format ") + video_format);
    stop_requested = false;
    if (!archive_file_name.isEmpty() && QFileInfo::exists(archive_file_name)) {
        logText("[ERROR] Raw data downloader :: archive file already exist");
        fail(ExportOutcome::ArchiveExists);
        return;
    }
    // Never over an existing file: decided before anything is requested.
    if (QFileInfo::exists(register_filepath)) {
        logLine(QStringLiteral("[ERROR] Raw data downloader :: export file already exist :: ") + register_filepath);
        fail(ExportOutcome::FileNotOpened);
        return;
    }
    if (video_format.toLower().contains(QLatin1String("raw")))
        run_remux();
    else
        run_encode();
}

// Runs once the video has its final name. The descriptor comes first because create_archive()
// needs it as a file; an archive asked for without one ends as DescriptorMissing. With no archive
// name the video, and a descriptor if given, are the result.
ArchiveOutcome WZDownload_encode_data::finish_files(bool descriptor_failure_ends)
{
    Q_UNUSED(descriptor_failure_ends);
    // A descriptor that was not written ends here: the archive would take a
    // file that is not this export's.
    if (!descriptor_file_name.isEmpty() && !descriptor_file_content64.isEmpty()) {
        const ArchiveOutcome result = write_descriptor();
        if (result != ArchiveOutcome::Done)
            return result;
    }
    return archive_file_name.isEmpty() ? ArchiveOutcome::Done : create_archive();
}

// Encodes the decoded frames into the export file. The encoder is created with the first frame
// that has a size, and from then on each way out of the loop deletes it and either commits or
// discards pending.
void WZDownload_encode_data::run_encode()
{
    // Written under a temporary name beside the export, which takes its name
    // only once complete: a failure leaves nothing under it.
    PendingOutput pending(register_filepath);
    WZStreamEncoder *encoder = nullptr;
    int encoded = 0;
    int empty_polls = 0;
    int refused = 0;
    bool waited_out = false;
    start_parser(false);

    while (true) {
        Frame *frame = head();
        if (!frame) {
            QThread::msleep(ulong(encode_poll_ms.load()));
            if (++empty_polls > kEmptyPolls) {
                logLine(QStringLiteral("[ERROR] Raw data downloader :: raw wzstream :: frame waited %1 stop encoding.")
                            .arg(empty_polls));
                // With an encoder open there is no break here: control falls through to the stop
                // branch, which closes the file.
                stop_requested = true;
                waited_out = true;
                if (!encoder) {
                    fail(ExportOutcome::NoVideoInRange);
                    break;
                }
            }
        } else if (!encoder) {
            // Maps the format to the name initEncoder() is given: "H264" becomes "libx264", "h265"
            // becomes "hevc". Other names are passed on in lower case.
            if (video_format.compare(QLatin1String("h264"), Qt::CaseInsensitive) == 0)
                video_format = QStringLiteral("libx264");
            else if (video_format.compare(QLatin1String("h265"), Qt::CaseInsensitive) == 0)
                video_format = QStringLiteral("hevc");
            if (frame->get_width() == -1 || frame->get_height() == -1) {
                logLine(QStringLiteral("[WARN] Raw data downloader :: raw wzstream :: remove frame %1 / invalid size")
                            .arg(frame->get_frame_id()));
                pop_head();
            } else {
                // The first usable frame sets size, rate and pixel format for the whole file. A
                // rate of 0 becomes 25, and fractions are cut off.
                encoder = new WZStreamEncoder;
                // A part without a usable rate would give the encoder no time base.
                const int fps = frame->get_fps() >= 1 ? int(frame->get_fps()) : 25;
                if (!pending.open()
                    || !encoder->initEncoder(pending.path(), video_format.toLower(), 2048, fps, frame->get_width(),
                                             frame->get_height(), time_overlay != 0, QStringLiteral("large"),
                                             AVPixelFormat(frame->get_pix_fmt()), nullptr, 10)) {
                    logText("[ERROR] Raw data downloader :: raw wzstream :: failed to init encoder");
                    delete encoder;
                    encoder = nullptr;
                    pending.discard();
                    set_stop();
                    fail(ExportOutcome::EncoderSetup1);
                    break;
                }
            }
            empty_polls = 0;
            continue; // the head frame is handled at once
        } else {
            const QString time_text = frame->get_frametag();
            // Compared as text, which follows time because the fields run from year to
            // milliseconds with leading zeros. A frame exactly at end_timestamp is still encoded.
            // The first later one stays in the queue, and the destructor deletes it.
            if (time_text > end_timestamp) {
                set_stop();
            } else if (encoder->encodeFrame(frame->get_avframe(), frame->get_width(), frame->get_height(),
                                            time_text, cam_name, frame->get_frame_id())) {
                emit frame_downloaded_encoded(time_text, end_timestamp);
                pop_head();
                ++encoded;
            } else if (!encoder->write_error().isEmpty()) {
                // The first write that fails ends the export.
                const QString cause = encoder->write_error();
                logLine(QStringLiteral("[ERROR] Raw data downloader :: raw wzstream :: export file not written, "
                                       "stopped after %1 frames :: ")
                            .arg(encoded)
                        + register_filepath);
                encoder->end_encoding();
                delete encoder;
                encoder = nullptr;
                pending.discard();
                set_stop();
                end_write_failed(cause);
                break;
            } else {
                // Dropped, not offered again: a refused frame stays refused.
                ++refused;
                logLine(QStringLiteral("[WARN] Raw data downloader :: raw wzstream :: frame %1 refused by the "
                                       "encoder, dropped (%2)")
                            .arg(frame->get_frame_id())
                            .arg(refused));
                pop_head();
            }
            empty_polls = 0;
        }

        if (stop_requested) {
            // Stopped before the encoder existed: pending was never opened, so there is nothing to
            // close or discard.
            if (!encoder) {
                if (!waited_out)
                    emit finished();
                break;
            }
            const bool closed = encoder->end_encoding();
            // Read after end_encoding(), since closing writes too and may be what fails, and
            // before the encoder is deleted.
            const QString encoder_cause = encoder->write_error();
            delete encoder;
            encoder = nullptr;
            // The frame count is tested first: with 10 frames a user's stop gives UserStop and
            // another end VideoDataLost. From 50 frames on, a user's stop still discards the file,
            // and only the other cases can reach commit().
            if (encoded < kMinFrames) {
                pending.discard();
                fail(stopped_by_user ? ExportOutcome::UserStop : ExportOutcome::VideoDataLost);
            } else if (stopped_by_user) {
                pending.discard();
                fail(ExportOutcome::UserStop);
            } else if (!closed || !pending.commit()) {
                // A full disk: the file has no end (no index) and is no export.
                const QString cause = closed ? pending.failure() : encoder_cause;
                logLine(QStringLiteral("[ERROR] Raw data downloader :: raw wzstream :: export file not written :: ")
                        + register_filepath + (closed ? QStringLiteral(" :: ") + cause : QString()));
                pending.discard();
                if (cause.isEmpty())
                    fail(ExportOutcome::WriteFailed);
                else
                    end_write_failed(cause);
            } else if (waited_out) {
                fail(ExportOutcome::NoVideoInRange);
            } else {
                const ArchiveOutcome result = finish_files(true);
                if (result != ArchiveOutcome::Done)
                    fail(export_outcome(result));
                else
                    emit finished();
            }
            break;
        }
    }
    set_stop();
    end_parser();
}

// Saves the stream's frames unchanged to a temporary raw file, then lets WZStreamRemux put them
// into the export file. The rate is only worked out after the loop, because it depends on how many
// frames came in.
void WZDownload_encode_data::run_remux()
{
    log_info(QStringLiteral("start wzstream remuxer :: register filepath :: absolute path ")
             + QFileInfo(register_filepath).absolutePath());
    const QString folder = WZDownload_log::download_dir();
    QDir().mkdir(folder);
    const QString raw_path = temporary_path(".raw");
    const QString output_path = remux_output_path();
    const auto clean = [&raw_path, &output_path] {
        if (QFileInfo::exists(raw_path))
            QFile::remove(raw_path);
        QFile::remove(output_path);
    };
    const auto failure = [this, &clean](ExportOutcome outcome) {
        clean();
        fail(outcome);
    };
    // Unbuffered: a write that fails says so at once, with its cause.
    QFile raw(raw_path);
    if (!raw.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        logLine(QStringLiteral("[ERROR] Raw data downloader :: wzstream remuxer :: failed to open temporary file :: ")
                + raw.errorString());
        failure(ExportOutcome::RemuxOutputNotOpened);
        return;
    }
    logText("[INFO] Raw data downloader :: start wzstream remuxer");
    start_parser(true);

    qint64 written = 0;
    int empty_polls = 0;
    bool timed_out = false;
    QString write_cause;
    qint64 first_time = -1;
    qint64 last_time = -1;
    while (true) {
        Frame *frame = head();
        if (!frame) {
            QThread::msleep(ulong(remux_poll_ms.load()));
            if (++empty_polls > kEmptyPolls) {
                logLine(QStringLiteral("[ERROR] Raw data downloader :: wzstream remuxer :: frame waited %1 stop "
                                       "encoding.")
                            .arg(empty_polls));
                // Only the flag is set here; the set_stop() after the loop passes the stop on to
                // the reader.
                stop_requested = true;
                timed_out = true;
                break;
            }
        } else {
            const QString time_text = frame->get_frametag();
            if (time_text > end_timestamp) {
                set_stop();
            } else if (frame->get_raw_size() > 0) {
                const qint64 size = frame->get_raw_size();
                if (!WriteFailure::write_whole(raw, static_cast<const char *>(frame->get_raw_data()), size)) {
                    write_cause = raw.errorString();
                    logLine(QStringLiteral("[ERROR] Raw data downloader :: wzstream remuxer :: temporary file not "
                                           "written, stopped after %1 frames :: ")
                                .arg(written)
                            + raw_path + QStringLiteral(" :: ") + write_cause);
                    set_stop();
                    break;
                }
                ++written;
                if (first_time < 0)
                    first_time = frame->get_time_value();
                last_time = frame->get_time_value();
                emit frame_downloaded_encoded(time_text, end_timestamp);
                pop_head();
            } else {
                logLine(QStringLiteral("[WARN] Raw data downloader :: wzstream remuxer :: frame %1 without data, "
                                       "dropped")
                            .arg(frame->get_frame_id()));
                pop_head();
            }
            empty_polls = 0;
        }
        if (stop_requested)
            break;
    }
    logText("[INFO] Raw data downloader :: wzstream remuxer :: outfile close");
    // Closed before the remuxer reads it and before clean() removes it, which some platforms
    // refuse for an open file.
    raw.close();
    set_stop();
    if (!write_cause.isEmpty()) {
        clean();
        end_write_failed(write_cause);
        return;
    }
    if (timed_out) {
        failure(ExportOutcome::NoRecordingAtStart);
        return;
    }

    // Frames over the range's length; an empty length takes the frames' own span.
    double fps = 0;
    // 1500 frames over an export_time of 60 give 25. By their own span, 51 frames over 2000 ms
    // have 50 gaps, so 50 * 1000 / 2000 is 25 as well.
    if (export_time > 0)
        fps = double(written) / double(export_time);
    else if (first_time >= 0 && last_time > first_time && written > 1)
        fps = double(written - 1) * 1000.0 / double(last_time - first_time);
    // Keeps the rate above zero: 12 frames without a usable span give 12, no frames give 1.
    if (fps <= 0)
        fps = written > 0 ? double(written) : 1.0;

    WZStreamRemux remuxer;
    QDir().mkdir(folder);
    RemuxOutcome result = RemuxOutcome::Failed;
    // Each attempt starts from fresh copies of the names, so a failed one leaves register_filepath
    // as it was. The name held after success is taken over, because finish_files() archives the
    // file under it.
    for (int attempt = 0; attempt < kRemuxAttempts; ++attempt) {
        QString input = raw_path;
        QString output = register_filepath;
        result = remuxer.remux(input, output_path, output, fps);
        if (result == RemuxOutcome::Done) {
            register_filepath = output;
            break;
        }
        // A write that failed, or a file in the way, stays so: no use trying again.
        if (!remuxer.write_error().isEmpty())
            break;
        logText("[WARN] Raw data downloader :: wzstream remuxer :: retry to remux file");
    }
    if (result != RemuxOutcome::Done) {
        if (!remuxer.write_error().isEmpty()) {
            clean();
            end_write_failed(remuxer.write_error());
            return;
        }
        // The remuxer's own number: an export outcome, or 1.
        clean();
        emit error(int(result));
        return;
    }
    // A failure here removes the temporary files but keeps the remuxed export.
    const ArchiveOutcome files = finish_files(false);
    if (files != ArchiveOutcome::Done) {
        failure(export_outcome(files));
        return;
    }
    emit finished();
}
