/*
 * Sends the minutes of an indexed recording, or a single picture, as multipart posts, one post at
 * a time. run() prepares the job on the worker thread and waits in an event loop while the
 * destination check runs; the check's signals reach slots on the owner's thread, where the posts,
 * the watchdog and the answers are handled. For a recording, send_next_minute, send_frame, post
 * and send_frames_finished form a loop that advances next_index until finish_recording. Both
 * threads share the members without a lock, so run() fills them before the check starts and does
 * not touch them afterwards. Every ending goes through end_job, which acts once per job and lets
 * run() return.
 */
#include "wz_transmitter.h"

#include "curluploadreply.h"
#include "logger.h"
#include "networkaccessmanager.h"
#include "pagetext.h"
#include "sha256digest.h"
#include "transmitanswer.h"
#include "uploadbody.h"
#include "wz_transcode_log.h"
#include "wz_transcode_test_connection.h"
#include "wzseekparser.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

#include <utility>

WZ_Transmitter::WZ_Transmitter() = default;

// The thread must have left run() before the members it uses are destroyed, so the flags and
// quit() come first and wait() blocks until then. Timer and network are released afterwards, when
// no worker can still end the job.
WZ_Transmitter::~WZ_Transmitter()
{
    logText("[INFO] WZ_Transmitter :: destroy");
    stop();
    quit();
    wait();
    drop_watchdog();
    release_network();
}

// log_dir depends on the destination and on the file paths, so set_files works it out again and
// the two setters may be called in either order.
void WZ_Transmitter::set_destination(const QString &s, const QString &p, const QString &c)
{
    server = s;
    port = p;
    code = c;
    log_dir = WZ_Transcode_log::working_dir(server, port, code, {data_path, picture_path});
}

void WZ_Transmitter::set_files(const QString &data, const QString &seek, const QString &image)
{
    data_path = data;
    seek_path = seek;
    picture_path = image;
    // The job's log lies beside the files it sends.
    log_dir = WZ_Transcode_log::working_dir(server, port, code, {data_path, picture_path});
}

// Only sets flags, so it can be called from another thread. The post on its way is not aborted
// here; the next handler that runs sees the flag and ends the job.
void WZ_Transmitter::stop()
{
    stop_flag = true;
    running_flag = false;
}

// The minute on its way is not cut off: send_frames_finished looks at pause_flag only after that
// minute is accepted and journalled. The timer may be touched only in the thread it lives in,
// hence the thread test.
void WZ_Transmitter::pause()
{
    pause_flag = true;
    if (QThread::currentThread() == thread())
        drop_watchdog();
}

// Scales the record count by data size when the data file is longer than the index covers. With
// 100 records over 1000 indexed bytes and 1500 data bytes, the result is 100 * 1500 / 1000 = 150.
int WZ_Transmitter::frames_expected() const
{
    const int listed = qMax(int(records.size()), index_lines);
    if (data_bytes <= indexed_bytes || indexed_bytes <= 0)
        return listed;
    // The frames of the data past the index, as many per byte as those listed.
    const qint64 estimate = qint64(records.size()) * data_bytes / indexed_bytes;
    // The lower bound keeps the total above what is listed even when the surplus is tiny: 100
    // records, 1000 indexed and 1001 data bytes give an estimate of 100, which is raised to 101.
    // The upper bound keeps the value within int.
    return int(qBound<qint64>(qint64(listed) + 1, estimate, INT_MAX));
}

QString WZ_Transmitter::masked(const QString &text) const
{
    return WZ_Transcode_log::mask(text, code);
}

void WZ_Transmitter::show(const QString &text)
{
    emit progress_text(text);
}

void WZ_Transmitter::journal_lost(const QString &file_line)
{
    // The call from the picture's upload body arrives through the event loop, so the job may have
    // ended in the meantime; then nothing is reported.
    if (job_ended)
        return;
    logLine(masked("[ERROR] WZ_Transmitter :: journal not saved :: " + file_line));
    // Must come before fail(), which emits error: receivers then learn the cause ahead of the
    // job's end.
    emit journal_failed();
    fail(shown_name() + QStringLiteral(" - ") + WZ_Transcode_log::save_failure_text(),
         file_line + " transmit ERROR :: journal not saved");
}

// If one of the three values is missing, all three are replaced by those stored for origin_file,
// so a destination is never mixed from two sources. False means that a value is still empty after
// that.
bool WZ_Transmitter::destination_complete()
{
    if (server.isEmpty() || port.isEmpty() || code.isEmpty()) {
        const QHash<QString, QString> stored = WZ_Transcode_log::json_get_transmission_parameters(origin_file);
        set_destination(stored.value(QStringLiteral("server")), stored.value(QStringLiteral("port")),
                        stored.value(QStringLiteral("transmission_key")));
    }
    if (server.isEmpty() || port.isEmpty() || code.isEmpty()) {
        logText("[INFO] WZ_Transmitter :: ERROR SERVER PARAMS");
        return false;
    }
    return true;
}

void WZ_Transmitter::run()
{
    // A transmitter may be started again after a pause, so counters, pause_flag and job_ended
    // start afresh. stop_flag is left as it is: a stop given before the start still ends the job
    // in transmit_data.
    running_flag = true;
    pause_flag = false;
    job_ended = false;
    next_index = 0;
    repeats = 0;
    bytes_sent = 0;
    bytes_total = 0;
    speed_sum = 0;
    speed_samples = 0;
    last_progress = 0;
    image_speed = 0;
    job_timer.start();
    batch_timer.start();

    QString start;
    QString test_file;
    if (!data_path.isEmpty() && !seek_path.isEmpty()) {
        image_job = false;
        logLine(masked("[INFO] WZ_Transmitter :: Start transmitter wzvideo file : " + data_path));
        // readSeek has already reported the failure and ended the job when it returns false.
        if (!readSeek(seek_path))
            return;
        // A restart goes on after the last minute the destination accepted.
        const QString accepted = WZ_Transcode_log::json_get_accepted_minute(origin_file, data_path);
        // Timestamps and the accepted minute are digits from year down to minute, so comparing the
        // text compares the time. With 202401021530 accepted, a record at 20240102153059999 is
        // skipped and one at 20240102153100000 is the first to send.
        if (!accepted.isEmpty())
            while (next_index < records.size() && records.at(next_index).get_timestamp().left(12) <= accepted)
                ++next_index;
        // When each minute was accepted before, next_index equals the record count; the last
        // record then supplies the start time for the check, and send_next_minute goes straight to
        // the end. readSeek guarantees at least one record.
        const int from = qMin(next_index, int(records.size()) - 1);
        first_minute = QDateTime::fromString(records.at(from).get_timestamp(), QStringLiteral("yyyyMMddHHmmsszzz"))
                           .toString(QStringLiteral("yyyyMMddHHmm"));
        start = first_minute + QStringLiteral("00");
        test_file = seek_path;
    } else if (!picture_path.isEmpty()) {
        image_job = true;
        logLine(masked("[INFO] WZ_Transmitter :: Start transmitter image file : " + picture_path));
        check_datetime_for_wzalarm();
        // The check gets seconds, not milliseconds: 20240102153045123 becomes 20240102153045. Text
        // that does not parse in this form is passed on unchanged.
        const QDateTime t = QDateTime::fromString(file_datetime, QStringLiteral("yyyyMMddHHmmsszzz"));
        start = t.isValid() ? t.toString(QStringLiteral("yyyyMMddHHmmss")) : file_datetime;
        test_file = picture_path;
        // Encoded here, on the worker thread, which spares the owner's thread the work. The digest
        // is taken over the encoded payload, not the file on disk, and is what the journal records
        // for a picture in flight.
        jpeg_payload = image_payload(picture_path, file_datetime);
        jpeg_digest = QString::fromLatin1(Sha256Digest::of(jpeg_payload));
        if (image_sent_before())
            return;
    } else {
        logText("[ERROR] WZ_Transmitter :: no file to transmit");
        end_job(End::Error);
        return;
    }
    if (!destination_complete()) {
        fail(shown_name() + QStringLiteral(" - ERREUR DE TRANSMISSION"), QString());
        return;
    }

    // Created inside run(), so the check lives in the worker thread and its network events need
    // the exec() below. This object belongs to another thread, so both signals are queued and
    // transmit_data runs there.
    auto *test = new WZ_Transcode_test_connection(server, port, code);
    connect(test, &WZ_Transcode_test_connection::test_ok, this, &WZ_Transmitter::transmit_data);
    connect(test, &WZ_Transcode_test_connection::test_error, this, &WZ_Transmitter::display_error_message);
    test->test_connection(start, test_file);
    // Keeps running after the check, through all posts, until end_job calls exit(0). Only then is
    // the check deleted, in the thread that created it.
    exec();
    delete test;
}

// Fills records and offsets, which share one index: offsets.value(i) is where the frame of
// records.at(i) starts in the data file. On failure it has already called fail(), so the caller
// just returns.
bool WZ_Transmitter::readSeek(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(masked("[INFO] WZ_Transmitter :: readSeek :: Error Opening Seek File " + path));
        fail("[" + shown_name() + "] - ERROR_IO_FILE", QString());
        return false;
    }
    records.clear();
    offsets.clear();
    WZSeekParser parser(RecordingLayout::StreamType::Video, QFileInfo(data_path).size());
    parser.set_large_files(true);
    parser.set_stop_flag(&stop_flag);
    // The whole index is read: the lines past a bad one say how much is left out.
    const QByteArray index = file.readAll();
    if (!stop_flag && !pause_flag) {
        parser.reserve_for(index);
        parser.feed(index);
        parser.finish();
    }
    // Compared with records.size() in finish_recording: 1000 lines but 900 records mean that 100
    // frames were left out.
    index_lines = index_line_count(index);
    broken_line = parser.broken_line_number();
    data_short = parser.past_end_count() > 0;
    indexed_bytes = parser.next_offset();
    // The size is read again after parsing, so bytes appended to the data file in the meantime
    // count as data past the index.
    data_bytes = QFileInfo(data_path).size();
    records = parser.take_records();
    offsets = parser.take_offsets();
    if (records.isEmpty()) {
        logLine(masked("[ERROR] WZ_Transmitter :: readSeek :: no record in " + path));
        fail(shown_name() + QStringLiteral(" - ERREUR DE TRANSMISSION"), QString());
        return false;
    }
    return true;
}

// Either text may be empty and is then skipped. The bar text goes out before end_job emits error,
// and the log line is masked here, so callers may pass it with the code in it.
void WZ_Transmitter::fail(const QString &bar_text, const QString &log_line)
{
    if (!bar_text.isEmpty())
        show(bar_text);
    if (!log_line.isEmpty())
        WZ_Transcode_log::appendTextLog(log_dir, masked(log_line));
    end_job(End::Error);
}

void WZ_Transmitter::end_job(End how)
{
    // Several paths can reach the end of the same job, such as a timeout and a late answer; the
    // first one decides which signal is emitted.
    if (job_ended)
        return;
    job_ended = true;
    running_flag = false;
    // run() can fail on the worker thread before anything is posted. Timer, network objects and
    // the open file belong to the owner's thread and are left alone in that case.
    if (QThread::currentThread() == thread()) {
        drop_watchdog();
        release_network();
        data_file.close();
    }
    const QString file = image_job ? picture_path : data_path;
    // Refused or lost on the way: a retry, or the next start, sends it again.
    if (image_job && how == End::Error && !WZ_Transcode_log::json_set_in_flight(origin_file, picture_path, QString())) {
        logLine(masked("[ERROR] WZ_Transmitter :: journal not saved :: Jpeg file " + picture_path));
        emit journal_failed();
    }
    if (how == End::Finished)
        emit finished(origin_file, file);
    else if (how == End::Error)
        emit error(origin_file, file);
    // Makes exec() in run() return, so the worker can delete the check and finish.
    exit(0);
}

void WZ_Transmitter::release_network()
{
    if (current_reply) {
        // Disconnected before the abort, because abort() emits finished and would otherwise lead
        // back into the handlers of a job that is being closed. deleteLater is needed since this
        // may run inside a slot called by the reply itself.
        current_reply->disconnect(this);
        if (current_reply->isRunning())
            current_reply->abort();
        current_reply->deleteLater();
        current_reply = nullptr;
    }
    if (network) {
        network->disconnect(this);
        network->release();
        network = nullptr;
    }
}

void WZ_Transmitter::transmit_data(bool is_vpn_exception)
{
    vpn_exception = is_vpn_exception;
    // A stop that came during the check emits error here; the later steps end silently on a stop.
    if (stop_flag) {
        end_job(End::Error);
        return;
    }
    if (image_job) {
        // The picture was already encoded in run(); opening it only confirms that the file is
        // still there and readable.
        QFile probe(picture_path);
        if (!probe.open(QIODevice::ReadOnly)) {
            logLine(masked("[INFO] WZ_Transmitter :: Error Opening Video File " + picture_path));
            fail(shown_name() + QStringLiteral(" - ERROR_IO_FILE"), QString());
            return;
        }
        probe.close();
        send_jpeg();
        return;
    }
    data_file.setFileName(data_path);
    if (!data_file.open(QIODevice::ReadOnly)) {
        logLine(masked("[INFO] WZ_Transmitter :: Error Opening Video File " + data_path));
        fail("[" + shown_name() + "] - ERROR_IO_FILE", QString());
        return;
    }
    WZ_Transcode_log::appendTextLog(log_dir, masked("Transmit video file :: " + data_path));
    send_next_minute();
}

void WZ_Transmitter::send_next_minute()
{
    if (stop_flag) {
        end_job(End::Silent);
        return;
    }
    // Reached when a restart finds that the destination has accepted all minutes already. After a
    // normal last minute, send_frames_finished calls finish_recording itself.
    if (next_index >= records.size()) {
        logText("[INFO] WZ_Transmitter :: FINISH TRANSMIT");
        finish_recording();
        return;
    }
    // The minute of the first record not sent yet: a minute without any
    // record is passed over, not taken for the end.
    current_minute = records.at(next_index).get_timestamp().left(12);
    // Counts the run of neighbouring records that share the minute. It is at least 1, since the
    // first record matches the prefix cut from it.
    int count = 0;
    while (next_index + count < records.size()
           && records.at(next_index + count).get_timestamp().startsWith(current_minute))
        ++count;
    send_frame(next_index, count, current_minute);
}

// The value ends with a line break, so the next part's boundary can follow directly.
QByteArray WZ_Transmitter::field_part(const QByteArray &name, const QByteArray &value)
{
    return "--" + boundary() + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

// Builds a complete body in memory: the file part first, then the fields, then the closing
// boundary. file_head has to bring its own blank line, because the payload is appended straight
// after it.
QByteArray WZ_Transmitter::envelope(const QByteArray &file_head, const QByteArray &payload,
                                    const QList<QPair<QByteArray, QByteArray>> &fields)
{
    const QByteArray b = boundary();
    QByteArray out;
    out.reserve(payload.size() + 1024);
    out += "--" + b + "\r\n" + file_head + payload + "\r\n";
    for (const auto &field : fields)
        out += field_part(field.first, field.second);
    out += "--" + b + "--\r\n";
    return out;
}

// size must be the exact length of the body that follows, as it is sent as Content-Length. The
// boundary is the same one that the parts are built with.
QNetworkRequest WZ_Transmitter::upload_request(qint64 size) const
{
    const QUrl url = WZ_Transcode_test_connection::destination_url(server, port, QStringLiteral("/cgi-bin/wzrecimport"));
    QNetworkRequest request(url);
    QUrl referer = url;
    referer.setPath(QString());
    request.setRawHeader("Referer", referer.toString(QUrl::FullyEncoded).toUtf8());
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary());
    request.setRawHeader("Content-Length", QByteArray::number(size));
    return request;
}

void WZ_Transmitter::send_frame(int first, int count, const QString &minute)
{
    logLine("[INFO] WZ_Transmitter :: send frame :: server        :: " + server);
    logLine("[INFO] WZ_Transmitter :: send frame :: port          :: " + port);
    logText("[INFO] WZ_Transmitter :: send frame :: transmit_code :: ***");

    // The frames stay in the file: the body reads them from there, and
    // digests them, as the network takes them.
    StreamedUploadBody::Layout layout;
    layout.head = "--" + boundary() + "\r\nContent-Disposition: form-data; name=\"wzframe\"; filename=\"DSCF1055.jpg\"\r\n"
                  "Content-Type: application/octet-stream\r\n\r\n";
    // One piece per frame plus a closing one. Each piece is some text followed by a range of the
    // data file, so three frames give four pieces.
    layout.payload.reserve(count + 1);
    const qint64 file_size = data_file.size();
    QByteArray text = "Content-type: multipart/mixed/wzdata; boundary=\"myboundary\"\n\n";
    for (int i = first; i < first + count; ++i) {
        const WZFrame &f = records.at(i);
        // The stream name needs the prefix: an id of 0 becomes video0, while video0 stays as it
        // is.
        const QString stream = f.get_streamid().contains(QLatin1String("video")) ? f.get_streamid()
                                                                                 : "video" + f.get_streamid();
        text += "--myboundary\nStreamid: " + stream.toLatin1() + "\nContent-Type: " + f.get_content_type().toLatin1()
              + "\nFramesize: " + f.get_framesize().toLatin1() + "\nKeyframe: " + f.get_keyframe().toLatin1()
              + "\nContent-Length: " + QByteArray::number(f.get_size()) + "\nTimestamp: " + f.get_timestamp().toLatin1()
              + "\n\n";
        // Fewer bytes when the file ends before the frame does.
        const qint64 at = offsets.value(i);
        // For a frame of 500 bytes at offset 1000 in a file of 1200 bytes the length is 200; for
        // an offset beyond the end it is 0, never negative.
        const qint64 length = qMax<qint64>(0, qMin<qint64>(f.get_size(), file_size - at));
        // Hands over the text gathered so far and leaves a line break as the start of the next
        // text, which separates this frame from the following inner boundary.
        layout.payload.append({std::exchange(text, QByteArrayLiteral("\n")), at, length});
    }
    // The line break left over after the last frame, with no file bytes behind it.
    layout.payload.append({text, 0, 0});
    // Moved on before the answer is known. A repeat does not depend on it, because it uses
    // last_request and last_layout, and the journal records the minute only once it is accepted.
    next_index = first + count;

    const QByteArray when = (minute + QStringLiteral("00")).toUtf8();
    // The digest is known only after the payload has been read, so its field comes last and the
    // tail is split around it. field_part with an empty value ends in a line break; chopped(2)
    // removes that, so the digest follows the field's header directly, and the second tail puts
    // the line break back.
    layout.tail_before_digest = "\r\n" + field_part("key", code.toUtf8()) + field_part("datetime", when)
                              + field_part("buffertime", when)
                              + field_part("buffersize", QByteArray::number(layout.payload_size()))
                              + field_part("sha", QByteArray()).chopped(2);
    layout.tail_after_digest = "\r\n--" + boundary() + "--\r\n";
    const qint64 size = layout.size();
    QNetworkRequest request = upload_request(size);
    // Sent as the body reads it, never gathered in memory first.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    logLine("[INFO] WZ_Transmitter :: send frame :: URL :: " + request.url().toString());
    logLine(QStringLiteral("[INFO] WZ_Transmitter :: send frame :: data size %1").arg(size));

    // The previous minute's reply and manager go before new ones are made; each minute gets its
    // own manager, prepared again for the destination.
    release_network();
    network = new NetworkAccessManager();
    WZ_Transcode_test_connection::prepare(network, request.url());
    network->setUserAgentVpn(vpn_exception);
    emit progress_maximum(100);
    // Kept for repeats. The move has to come after the sizes were taken from layout above.
    last_layout = std::move(layout);
    // Each minute may try the direct upload again, even if the one before had to switch to the
    // manager.
    manager_only = false;
    post(request, false);
}

// Starts a new post and remembers it, so that slot_transfer_timeout can send the same one again.
// network must already be set up by the caller.
void WZ_Transmitter::post(const QNetworkRequest &request, bool image)
{
    drop_watchdog();
    last_request = request;
    last_is_image = image;
    network_error = false;
    batch_timer.restart();
    current_reply = send_post(request, image);
    connect_reply(image);
    // A certificate question of the upload holds the watchdog: the time the
    // operator takes to answer is no time without progress.
    connect(network, &NetworkAccessManager::stop_timer, this, &WZ_Transmitter::drop_watchdog, Qt::UniqueConnection);
    connect(network, &NetworkAccessManager::restart_timer, this, &WZ_Transmitter::resume_watchdog,
            Qt::UniqueConnection);
    arm_watchdog();
}

// Also used for repeats, so it works only from the saved layout or body and leaves watchdog,
// timers and signals to its callers.
QNetworkReply *WZ_Transmitter::send_post(const QNetworkRequest &request, bool image)
{
    if (!image) {
        if (!manager_only && CurlUploadReply::usable(*network, request.url()))
            return new CurlUploadReply(network, request, data_path, last_layout, network);
        auto *body = new StreamedUploadBody(data_path, last_layout);
        QNetworkReply *reply = network->post(request, body);
        // As a child of the reply, the body lives as long as the reply does, and
        // send_frames_finished can find it there to ask whether reading failed.
        body->setParent(reply);
        return reply;
    }
    // Noted once the connection stands, before the first byte leaves: a stop
    // from then on keeps the picture from a second copy. Not noted, nothing leaves.
    auto *device = new UploadBody(last_body, [this, origin = origin_file, path = picture_path, digest = jpeg_digest] {
        if (WZ_Transcode_log::json_set_in_flight(origin, path, digest))
            return true;
        // Queued, because this runs while the upload is reading its body: journal_lost ends the
        // job and aborts the very reply that owns this body.
        QMetaObject::invokeMethod(this, [this] { journal_lost("Jpeg file " + picture_path); }, Qt::QueuedConnection);
        return false;
    });
    QNetworkReply *reply = network->post(request, device);
    device->setParent(reply);
    return reply;
}

// Needed after every send_post, since a repeat is a new reply without connections. Finished and
// progress go to the handlers of the job's kind; errors share one slot.
void WZ_Transmitter::connect_reply(bool image)
{
    QNetworkReply *reply = current_reply;
    if (image) {
        connect(reply, &QNetworkReply::finished, this, &WZ_Transmitter::slot_jpeg_finished);
        connect(reply, &QNetworkReply::uploadProgress, this, &WZ_Transmitter::slot_jpeg_uploadProgress);
    } else {
        connect(reply, &QNetworkReply::finished, this, &WZ_Transmitter::send_frames_finished);
        connect(reply, &QNetworkReply::uploadProgress, this, &WZ_Transmitter::slot_uploadProgress);
    }
    connect(reply, &QNetworkReply::errorOccurred, this, &WZ_Transmitter::slot_error);
}

void WZ_Transmitter::arm_watchdog()
{
    if (!watchdog) {
        watchdog = new QTimer(this);
        watchdog->setSingleShot(true);
        connect(watchdog, &QTimer::timeout, this, &WZ_Transmitter::slot_transfer_timeout);
    }
    // Starting a timer that is already running begins its interval anew, so each call grants the
    // full watchdog_ms again.
    watchdog->start(watchdog_ms);
}

void WZ_Transmitter::resume_watchdog()
{
    // The question may be answered after the job was stopped or the reply ended; a timer started
    // then would time a post that no longer exists.
    if (running_flag && !stop_flag && current_reply && current_reply->isRunning())
        arm_watchdog();
}

void WZ_Transmitter::drop_watchdog()
{
    if (watchdog) {
        watchdog->stop();
        // This is also called from the timer's own timeout slot, where deleting it at once would
        // destroy the sender during its signal.
        watchdog->deleteLater();
        watchdog = nullptr;
    }
}

void WZ_Transmitter::slot_transfer_timeout()
{
    logText("[INFO] WZ_Transmitter :: slot_transfer_timeout");
    drop_watchdog();
    if (stop_flag || !running_flag || !network) {
        end_job(End::Silent);
        return;
    }
    // With MaxRepeats at 3, the first three timeouts send the post again and the fourth fails the
    // job, so the same post leaves at most four times through this path. An accepted minute sets
    // the count back to 0.
    if (++repeats > MaxRepeats) {
        fail(shown_name() + QStringLiteral(" - ERREUR DE TRANSMISSION"),
             (image_job ? "Jpeg file " + picture_path : "Video file " + data_path) + " transmit ERROR :: timeout");
        return;
    }
    // The abandoned post says nothing more; its repeat ends in the same handler.
    if (current_reply) {
        current_reply->disconnect(this);
        current_reply->abort();
        current_reply->deleteLater();
    }
    network_error = false;
    batch_timer.restart();
    // Uses the same manager and request. manager_only still holds, so a minute that already
    // switched away from the direct upload does not go back to it.
    current_reply = send_post(last_request, last_is_image);
    connect_reply(last_is_image);
    arm_watchdog();
}

void WZ_Transmitter::slot_finished()
{
    logText("[INFO] WZ_Transmitter :: slot_finished");
}

void WZ_Transmitter::slot_error(QNetworkReply::NetworkError)
{
    logText("[ERROR] WZ_Transmitter :: Network error");
    // Only noted here: the reply still emits finished after an error, and that handler ends or
    // continues the job.
    network_error = true;
}

void WZ_Transmitter::send_frames_finished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    // An answer from a reply that has been replaced must not count for the minute now on its way.
    if (!reply || reply != current_reply)
        return;
    auto *direct = qobject_cast<CurlUploadReply *>(reply);
    if (direct && direct->certificate_refused()) {
        // A certificate libcurl does not take by itself: the manager's policy
        // decides, or asks, on the same post sent again through the manager.
        manager_only = true;
        // The refused reply is given up first, so that nothing more from it reaches this object.
        // The switch does not count as a repeat.
        reply->disconnect(this);
        reply->deleteLater();
        current_reply = nullptr;
        if (!running_flag || stop_flag) {
            end_job(End::Silent);
            return;
        }
        current_reply = send_post(last_request, false);
        connect_reply(false);
        return;
    }
    const QString answer = TransmitAnswer::upload(reply->readAll()).code;
    drop_watchdog();
    const auto *body = reply->findChild<StreamedUploadBody *>();
    // Only logged: whether the minute counts is still decided by the destination's answer below.
    if ((body && body->failed()) || (direct && direct->body_failed()))
        logLine(masked("[ERROR] WZ_Transmitter :: send frame :: data file unreadable :: " + data_path));
    logLine("[INFO] WZ_Transmitter :: send frames finished :: JSON " + PageText::for_log(masked(answer)));
    if (!running_flag || stop_flag) {
        end_job(End::Silent);
        return;
    }
    const QString name = shown_name();
    if (!TransmitAnswer::accepted(answer)) {
        fail(name + " - " + (answer.isEmpty() ? QStringLiteral("ERREUR DE TRANSMISSION") : answer),
             "Video file " + data_path + " transmit ERROR :: " + PageText::for_log(masked(answer)));
        return;
    }
    repeats = 0;
    // Journalled before the next minute is sent, since a restart resumes after this value. If it
    // cannot be written, the job ends rather than running ahead of its journal.
    if (!WZ_Transcode_log::json_set_accepted_minute(origin_file, data_path, current_minute)) {
        journal_lost("Video file " + data_path);
        return;
    }
    // Tested before pause_flag: a pause that comes during the last minute still lets the recording
    // finish.
    if (next_index >= records.size()) {
        finish_recording();
        return;
    }
    logLine(QStringLiteral("[INFO] WZ_Transmitter :: send frames finished :: current_listindex %1 / %2")
                .arg(next_index)
                .arg(records.size()));
    reply->disconnect(this);
    // The accepted minute is in the journal by now, so the next start continues with the one after
    // it.
    if (pause_flag) {
        WZ_Transcode_log::appendTextLog(log_dir, masked("Video file transmit paused :: " + data_path));
        show(name + " - Transfert en pause...");
        end_job(End::Silent);
        return;
    }
    send_next_minute();
}

void WZ_Transmitter::remove_generated(const QString &path, const QString &label)
{
    // Only files that the program made inside its transmission folder.
    if (!WZ_Transcode_log::is_generated_file(path))
        return;
    // Resolves links and relative parts to the real file. For a file that no longer exists the
    // path is empty, the removal fails and the error line is logged.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (QFile::remove(canonical))
        WZ_Transcode_log::appendTextLog(log_dir, masked("Remove " + label + " file :: " + path));
    else
        WZ_Transcode_log::appendTextLog(log_dir, masked("Error on remove " + label + " file :: " + path));
}

// Decides between a partial and a complete transfer once no records are left to send. Both partial
// cases end through fail(), which leaves the files in place; only the complete case removes them.
void WZ_Transmitter::finish_recording()
{
    const QString name = shown_name();
    const double average = speed_samples ? speed_sum / speed_samples : 0.0;
    // Tested before the byte comparison, because an index cut short by a bad line can also cover
    // fewer bytes than the data, and this branch names the cause more precisely.
    if (records.size() < index_lines) {
        // Sent in part: not a finished file. The destination holds the frames
        // before the bad line; the files stay for a look.
        const QString counts = QStringLiteral("%1 / %2").arg(records.size()).arg(index_lines);
        QString where = QStringLiteral(" (lignes d'index illisibles)");
        QString cause = QStringLiteral(", index lines unreadable");
        if (broken_line > 0) {
            where = QStringLiteral(" (index illisible à la ligne %1)").arg(broken_line);
            cause = QStringLiteral(", index line %1 unreadable").arg(broken_line);
        } else if (data_short) {
            where = QStringLiteral(" (données manquantes)");
            cause = QStringLiteral(", data missing");
        }
        fail(name + " - Transfert partiel - " + counts + " images envoyées" + where + " - "
                 + format_size(double(bytes_total), false) + " en " + duration_text(),
             "Video file " + data_path + " transmit PARTIAL :: " + counts + " frames sent" + cause);
        return;
    }
    if (data_bytes > indexed_bytes) {
        // The index ends before the data does: what follows its last frame
        // was never looked at, so the file went in part only and stays.
        fail(name + QStringLiteral(" - Transfert partiel - %1 images envoyées (index incomplet : %2 indexés sur %3)")
                        .arg(records.size())
                        .arg(format_size(double(indexed_bytes), false), format_size(double(data_bytes), false))
                 + " - " + format_size(double(bytes_total), false) + " en " + duration_text(),
             "Video file " + data_path
                 + QStringLiteral(" transmit PARTIAL :: %1 frames sent, index ends at byte %2 of %3")
                       .arg(records.size())
                       .arg(indexed_bytes)
                       .arg(data_bytes));
        return;
    }
    show(name + " - Transfert terminé - " + format_size(double(bytes_total), false) + " en " + duration_text()
         + tr(" - %1/s").arg(format_size(average, false)) + tr(" - %1/s").arg(format_size(average, true)));
    WZ_Transcode_log::appendTextLog(
        log_dir, masked("Video file transmit finished :: " + data_path + " - "
                        + format_size(double(bytes_total), false) + " in " + duration_text() + " - average speed "
                        + tr("%1/s").arg(format_size(average, false))
                        + tr(" - %1/s").arg(format_size(average, true))));
    // Closed before the removal, as Windows does not delete a file that is still held open this
    // way.
    data_file.close();
    remove_generated(data_path, QStringLiteral("video"));
    remove_generated(seek_path, QStringLiteral("seek"));
    // Comes last, so the files have been dealt with when receivers of finished run.
    end_job(End::Finished);
}
