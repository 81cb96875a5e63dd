/*
 * Re-encodes one video file, on its own thread, into pairs of a .wzvideo and a .wzseek file, one
 * pair per minute. run() calls transcode(), which opens the input and the decoder and sends every
 * decoded picture through encode_picture() into the open pair; minute_change() closes that pair
 * and opens the next. A failing step returns false up to run(), which cleans up and reports.
 * run_flag ends the loops early, while made_video and made_seek tell which files of the open pair
 * still belong to the job and must be removed if it does not finish.
 */
#include "wz_transcode.h"

#include "http_singleton.h"
#include "logger.h"
#include "wz_transcode_log.h"
#include "wzstreamencoder.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {
const char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
}

WZ_Transcode::WZ_Transcode()
{
    // The log level is global to the FFmpeg libraries, so it also applies to any other user of
    // them in the process.
    av_log_set_level(16);
    const QString data_dir = QDir::homePath() + QStringLiteral("/.") + Http_singleton::product_label();
    QDir().mkpath(data_dir);
    output_dir = WZ_Transcode_log::transmission_dir();
    QDir().mkpath(output_dir);
    quality = QStringLiteral("ORIGINAL");
}

WZ_Transcode::~WZ_Transcode()
{
    logText("[INFO] WZTranscode :: destruct");
    stop();
    quit();
    // The thread works on the contexts and files that release() frees, so it must have ended
    // first. quit() is needed because a completed job idles in exec() and would not return by
    // itself.
    wait();
    release();
}

// Drops the seconds: 14:05:37 gives a name ending in "_140500". A first minute that starts late is
// therefore named like a full one, and the same start time leads to the same names again.
QString WZ_Transcode::minute_base_name(const QDateTime &t)
{
    return QStringLiteral("1_") + t.toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral("00");
}

QString WZ_Transcode::ffmpeg_error(int code) const
{
    char text[255] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Returns false so that a failing step can log, set the message and leave in one statement. The
// message is what the user sees; an empty one makes run() fall back to a general text.
bool WZ_Transcode::fail(const QString &log_line, const QString &message)
{
    logLine(log_line);
    error_message = message;
    return false;
}

void WZ_Transcode::run()
{
    timer.start();
    error_message.clear();
    const bool ok = transcode();
    // Closes both files before discard_open_pair() may remove them.
    release();
    if (!run_flag) {
        // A job told to stop ends without a report, whatever cut it short. The
        // minute it was writing is neither sent nor queued: it goes, or it
        // would stay in the destination's folder with nothing to say it is there.
        if (made_video || made_seek)
            discard_open_pair(QStringLiteral("Transcode STOPPED :: ") + filename + QStringLiteral(" :: minute en cours retirée"));
        // After a stop, transcode() still returns true if no step failed. The thread then waits
        // for quit() like a completed one, whereas a failure cut short by the stop ends it here.
        if (ok)
            exec(); // idle until told to quit
        return;
    }
    if (ok) {
        exec(); // idle until told to quit
        return;
    }
    discard_open_pair("Transcode ERROR :: " + filename + " :: "
                      + (error_message.isEmpty() ? QStringLiteral("Echec de transcodage") : error_message));
    logText("[ERROR] WZTranscode :: Error during transcoding");
    emit progress_text("[" + filename + "] Erreur - "
                  + (error_message.isEmpty() ? QStringLiteral("Echec de transcodage") : error_message));
    // Emitted last, when the files of the open pair have been dealt with and the contexts are
    // freed.
    emit error(filename);
}

// Can run more than once, as each pointer is null afterwards and the FFmpeg free functions accept
// that; the destructor calls it again after run(). encoder_frame only borrows decoded_frame, and
// decoder points to a static description in the library, so these two are reset without being
// freed.
void WZ_Transcode::release()
{
    if (video_file) {
        fclose(video_file);
        video_file = nullptr;
    }
    if (seek_file) {
        fclose(seek_file);
        seek_file = nullptr;
    }
    delete encoder;
    encoder = nullptr;
    av_frame_free(&decoded_frame);
    encoder_frame = nullptr;
    avcodec_free_context(&decoder_context);
    avformat_close_input(&input_context);
    decoder = nullptr;
}

// Removes just the files whose flag is set, those that open_pair() created and that have not been
// announced yet. The job's line is logged even if there was nothing to remove.
void WZ_Transcode::discard_open_pair(const QString &job_log_line)
{
    // Removed first: on a full disk the job log line needs the room.
    if (made_video) {
        if (QFile::remove(video_path))
            WZ_Transcode_log::appendTextLog(output_dir, "Remove video file :: " + video_path);
        else
            WZ_Transcode_log::appendTextLog(output_dir, "Error on remove video file :: " + video_path);
    }
    if (made_seek) {
        if (QFile::remove(seek_path))
            WZ_Transcode_log::appendTextLog(output_dir, "Remove seek file :: " + seek_path);
        else
            WZ_Transcode_log::appendTextLog(output_dir, "Error on remove seek file :: " + seek_path);
    }
    made_video = false;
    made_seek = false;
    WZ_Transcode_log::appendTextLog(output_dir, job_log_line);
}

bool WZ_Transcode::open_pair(const QDateTime &t)
{
    // The directory and the name are joined without a separator, so output_dir has to end with a
    // slash.
    current_base = output_dir + minute_base_name(t);
    video_path = current_base + QStringLiteral(".wzvideo");
    seek_path = current_base + QStringLiteral(".wzseek");
    // A pair still waiting for its upload is never emptied by a new run.
    if (WZ_Transcode_log::json_is_file_waiting(video_path) || WZ_Transcode_log::json_is_file_waiting(seek_path)
        || WZ_Transcode_log::json_is_file_waiting(current_base))
        return fail("[ERROR] WZTranscode :: run :: pair still queued for upload " + current_base,
                    QStringLiteral("Echec d'ouverture du fichier video."));
    // From here on the paths name the new pair, and each flag is raised once its file exists. If
    // the video file cannot be opened, made_seek is already true and the lone seek file is removed
    // by run().
    made_video = false;
    made_seek = false;
    seek_file = fopen(QFile::encodeName(seek_path).constData(), "wb+");
    if (!seek_file)
        return fail(QStringLiteral("[ERROR] WZTranscode :: run :: failed to open seek file"),
                    QStringLiteral("Echec d'ouverture du fichier seek."));
    made_seek = true;
    video_file = fopen(QFile::encodeName(video_path).constData(), "wb+");
    made_video = video_file != nullptr;
    if (!video_file)
        return fail(QStringLiteral("[ERROR] WZTranscode :: run :: failed to open video file"),
                    QStringLiteral("Echec d'ouverture du fichier video."));
    WZ_Transcode_log::appendTextLog(output_dir, "Open output video file       :: " + video_path);
    WZ_Transcode_log::appendTextLog(output_dir, "Open output seek file        :: " + seek_path);
    WZ_Transcode_log::appendTextLog(output_dir, "Begin write video file       :: " + video_path);
    WZ_Transcode_log::appendTextLog(output_dir, "Begin write seek file        :: " + seek_path);
    return true;
}

namespace {
// The buffered bytes reach the file, or the close says they did not.
bool close_whole(FILE *file)
{
    if (!file)
        return true;
    // ferror() also catches a write that failed earlier, long before this flush.
    const bool written = fflush(file) == 0 && !ferror(file);
    // fclose() stands first in the expression so that the file is closed even when the flush
    // failed.
    return fclose(file) == 0 && written;
}
}

// Closes both files and tells whether all their bytes were written. The flag changes just the
// order of the closing and of the log lines.
bool WZ_Transcode::close_pair(bool log_video_first)
{
    bool whole = true;
    if (log_video_first) {
        logLine("[INFO] WZTranscode :: run :: Close output video file       :: " + video_path);
        // The call stands left of "&& whole" on purpose: the other way round, a failure on one
        // file would skip the closing of the other.
        whole = close_whole(video_file) && whole;
        WZ_Transcode_log::appendTextLog(output_dir, "Close output video file       :: " + video_path);
        logLine("[INFO] WZTranscode :: run :: Close output seek file       :: " + seek_path);
        whole = close_whole(seek_file) && whole;
        WZ_Transcode_log::appendTextLog(output_dir, "Close output seek file        :: " + seek_path);
    } else {
        logLine("[INFO] WZTranscode :: run :: Close output seek file       :: " + seek_path);
        whole = close_whole(seek_file) && whole;
        logLine("[INFO] WZTranscode :: run :: Close output video file       :: " + video_path);
        whole = close_whole(video_file) && whole;
        WZ_Transcode_log::appendTextLog(output_dir, "Close output video file       :: " + video_path);
        WZ_Transcode_log::appendTextLog(output_dir, "Close output seek file        :: " + seek_path);
    }
    // Without these nulls release() would close the same files a second time.
    video_file = nullptr;
    seek_file = nullptr;
    return whole;
}

// Starts a new pair when the next picture falls into another minute; true also means that there
// was nothing to do.
bool WZ_Transcode::minute_change()
{
    // Once stopped, no minute is announced: the open one goes with the stop.
    if (!run_flag)
        return true;
    // The time of the next packet decides: a pair holds the frames of its minute only.
    const QDateTime next = current_time.addMSecs(fps > 0 ? 1000 / fps : 0);
    // At 25 fps one picture lasts 40 ms. With current_time at 14:05:59.970, next is 14:06:00.010,
    // and minute 06 against 05 triggers the change. The lowercase "mm" is the minute in Qt, "MM"
    // the month.
    if (!next.isValid() || !minute_mark.isValid()
        || next.toString(QStringLiteral("mm")) == minute_mark.toString(QStringLiteral("mm")))
        return true;
    minute_mark = next;
    // On failure the flags are still set, so run() removes the incomplete pair and it is not
    // announced.
    if (!close_pair(true))
        return fail("[ERROR] WZTranscode :: run :: failed to write " + current_base,
                    QStringLiteral("Echec d'écriture du fichier video."));
    // From here the finished pair belongs to whoever receives the signal. The flags must be down
    // before open_pair() sets new paths: if it refuses a pair that is still queued, raised flags
    // would make run() delete those waiting files.
    made_video = false;
    made_seek = false;
    emit minute_finished(filename, current_base);
    return open_pair(next);
}

// Does the whole job from opening the input to announcing the last minute. Returns early on
// failure without freeing anything but the packet; the rest is left to release() in run().
bool WZ_Transcode::transcode()
{
    frame_count = 0;
    made_video = false;
    made_seek = false;
    have_first_ts = false;
    last_index = -1;
    stream_index = -1;

    // The start time names the pairs and dates the pictures. It is the time set for the job or,
    // without one, the modification time of the file.
    start_time = file_datetime.isEmpty()
                     ? QFileInfo(filename).lastModified()
                     : QDateTime::fromString(file_datetime, QString::fromLatin1(kTimeFormat));
    logLine("[INFO] WZTranscode :: run :: open input file " + filename);
    WZ_Transcode_log::appendTextLog(output_dir, "Open input file      ::" + filename);

    int ret = avformat_open_input(&input_context, QFile::encodeName(filename).constData(), nullptr, nullptr);
    if (ret < 0)
        return fail("[ERROR] WZTranscode ::Could not open input file " + filename + " : error " + ffmpeg_error(ret),
                    ffmpeg_error(ret));
    ret = avformat_find_stream_info(input_context, nullptr);
    if (ret < 0)
        return fail("[ERROR] WZTranscode :: run :: Could not open find stream info : error " + ffmpeg_error(ret),
                    ffmpeg_error(ret));
    av_dump_format(input_context, 0, QFile::encodeName(filename).constData(), 0);

    // The loop does not stop at the first match, so the last video stream is used: video, audio,
    // video selects stream 2.
    for (unsigned i = 0; i < input_context->nb_streams; ++i)
        if (input_context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            stream_index = int(i);
    if (stream_index < 0)
        return fail(QStringLiteral("[ERROR] WZTranscode :: run :: Could not find stream "),
                    QStringLiteral("Flux video introuvable."));
    AVStream *stream = input_context->streams[stream_index];
    avg_frame_rate = stream->avg_frame_rate;
    logLine(QStringLiteral("[INFO] WZTranscode :: run :: select stream %1").arg(stream_index));

    decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return fail(QStringLiteral("[ERROR] WZTranscode :: run :: Could not find input codec "),
                    QStringLiteral("Codec d'entre introuvable."));
    logLine("[INFO] WZTranscode :: run :: Alloc context for codec " + QString::fromUtf8(decoder->name));
    decoder_context = avcodec_alloc_context3(decoder);
    if (!decoder_context)
        return fail(QStringLiteral("[ERROR] WZTranscode :: run :: Could not allocate a decoding context"),
                    QStringLiteral("Context de decodage introuvable."));
    ret = avcodec_parameters_to_context(decoder_context, stream->codecpar);
    if (ret < 0)
        return fail("[ERROR] WZTranscode :: Could not set codec parameters to context : error " + ffmpeg_error(ret),
                    QStringLiteral("Echec de conversion de parametres."));
    decoder_context->pkt_timebase = stream->time_base;

    double duration = 0;
    // The division is done on integers and yields whole seconds: 900900 ticks of 1/90000 s give
    // 10, not 10.01. The fallback is the container's duration, which FFmpeg counts in
    // microseconds.
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE && stream->time_base.den > 0)
        duration = double(qint64(stream->time_base.num) * stream->duration / stream->time_base.den);
    else if (input_context->duration > 0)
        duration = double(input_context->duration) / 1000000.0;
    if (!(duration > 0))
        return fail(QStringLiteral("[ERROR] WZTranscode :: run :: failed to get duration : %1").arg(duration),
                    QString());
    logLine(QStringLiteral("[INFO] WZTranscode :: run :: duration :: %1").arg(duration));

    double rate = 0;
    // A known picture count gives the rate directly: 300 pictures in 10 s make 30. Otherwise the
    // average rate is used, and 29.97 over 10 s makes an expected total of 299.
    if (stream->nb_frames > 0) {
        frame_total = stream->nb_frames;
        rate = double(stream->nb_frames) / duration;
    } else {
        // The true rate: 30000/1001 is 29.97, not 29.
        rate = avg_frame_rate.den > 0 ? av_q2d(avg_frame_rate) : 0.0;
        frame_total = qint64(duration * rate);
        logLine(QStringLiteral("[INFO] WZTranscode :: run :: frame count :: %1").arg(frame_total));
    }
    // Rounded to a whole number because it serves as a divisor in minute_change() and as a time
    // base in encode_picture(); zero is refused just below for the same reason.
    fps = int(std::lround(rate));
    logLine(QStringLiteral("[INFO] WZTranscode :: run :: output fps :: %1").arg(fps));
    if (fps <= 0)
        return fail(QStringLiteral("[ERROR] WZTranscode :: run :: no frame rate"), QString());

    if (quality.contains(QLatin1String("MEDIUM"))) {
        width = 1280; height = 960; bitrate = 1048576;
    } else if (quality.contains(QLatin1String("HIGH"))) {
        width = 1920; height = 1080; bitrate = 2097152;
    } else if (quality.contains(QLatin1String("LOW"))) {
        width = 640; height = 480; bitrate = 524288;
    } else {
        // Any other quality text, "ORIGINAL" included, keeps the input's size. It is known before
        // the decoder is opened, as the stream parameters were copied above. The bit rate is that
        // of the whole container, all streams together.
        width = decoder_context->width;
        height = decoder_context->height;
        bitrate = int(input_context->bit_rate);
    }
    logLine(QStringLiteral("[INFO] WZTranscode :: run :: selected bitrate :: %1").arg(bitrate));
    logLine(QStringLiteral("[INFO] WZTranscode :: run :: selected size :: %1x%2").arg(width).arg(height));
    // The signal carries an int, so a larger total is capped.
    emit progress_maximum(int(qMin<qint64>(frame_total, INT_MAX)));

    ret = avcodec_open2(decoder_context, decoder, nullptr);
    if (ret < 0)
        return fail("[ERROR] WZTranscode :: run :: Could not open input codec : error " + ffmpeg_error(ret),
                    QStringLiteral("Echec d'ouverture du codec d'entre."));
    QDir().mkpath(output_dir);
    decoded_frame = av_frame_alloc();
    if (!decoded_frame)
        return fail(QStringLiteral("[ERROR] WZTranscode :: run :: frame alloc"), QString());

    encoder = new WZStreamEncoder();
    encoder->set_start_datetime(start_time);
    // Same input, same pairs: a re-sent minute must match what the recorder holds.
    encoder->set_reproducible(true);
    // Every packet goes to the minute files: the encoder's own output is the null device.
    if (!encoder->initEncoder(QStringLiteral("/dev/null"), QStringLiteral("libx264"), bitrate, fps, width, height, false,
                              QStringLiteral("large"), decoder_context->pix_fmt, nullptr, 10))
        return false;

    // Both clocks start together: current_time moves on with the pictures, and minute_mark stays
    // at the minute of the open pair.
    current_time = start_time;
    minute_mark = start_time;
    if (!open_pair(start_time))
        return false;
    write_start = QDateTime::currentDateTime();

    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return fail(QStringLiteral("[ERROR] WZTranscode :: run :: packet alloc"), QString());
    bool ok = true;
    while (ok && run_flag && av_read_frame(input_context, packet) >= 0) {
        ok = packet_step(packet);
        // av_read_frame() hands over a new reference each time, so it is released after every
        // step, a failed one included.
        av_packet_unref(packet);
        if (ok)
            ok = minute_change();
    }
    av_packet_free(&packet);
    if (!ok)
        return false;

    if (run_flag) {
        // The pictures the decoder still holds belong to the last pair.
        if (avcodec_send_packet(decoder_context, nullptr) >= 0) {
            // The null packet puts the decoder into draining mode, where it gives out the pictures
            // it held back for reordering. Here the minute is checked after each picture, since
            // there are no more packets.
            while (ok && run_flag && avcodec_receive_frame(decoder_context, decoded_frame) >= 0) {
                ok = encode_picture(decoded_frame);
                av_frame_unref(decoded_frame);
                if (ok)
                    ok = minute_change();
            }
        }
        if (!ok)
            return false;
    }
    logText("[INFO] WZTranscode :: run :: end encoder");
    // Comes before close_pair() because the encoder is handed the files that are still open. A
    // stopped job passes null instead, as run() will remove its pair.
    const bool drained = encoder->end_encoding(run_flag ? video_file : nullptr, run_flag ? seek_file : nullptr,
                                               &current_time);
    delete encoder;
    encoder = nullptr;
    // Closed before either result is looked at, so a failed drain does not skip it. After a stop
    // neither result counts as an error.
    const bool whole = close_pair(false);
    if (!drained && run_flag)
        return fail(QStringLiteral("[ERROR] WZTranscode :: run :: encoder not finished"),
                    QStringLiteral("Echec d'encodage de la frame"));
    if (!whole && run_flag)
        return fail("[ERROR] WZTranscode :: run :: failed to write " + current_base,
                    QStringLiteral("Echec d'écriture du fichier video."));

    if (run_flag) {
        // The last pair is handed over as in minute_change(), flags first. Its minute_finished
        // comes before finished, so a receiver knows all the pairs when the job reports its end.
        made_video = false;
        made_seek = false;
        emit minute_finished(filename, current_base);
        emit progress_text("Encodage termine  [" + filename + "]");
        emit finished(filename);
        // 3725 s are logged as 01:02:05.
        const qint64 s = timer.elapsed() / 1000;
        WZ_Transcode_log::appendTextLog(output_dir, "End of file reached :: " + filename + " in "
                                                        + QStringLiteral("%1:%2:%3")
                                                              .arg(s / 3600, 2, 10, QLatin1Char('0'))
                                                              .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
                                                              .arg(s % 60, 2, 10, QLatin1Char('0')));
        logLine("[INFO] WZTranscode :: run :: end of file reached " + filename);
        logLine("[INFO] WZTranscode :: run :: stop time :: "
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")));
        logLine(QStringLiteral("[INFO] WZTranscode :: run :: diff time ::  %1")
                    .arg(write_start.secsTo(QDateTime::currentDateTime())));
    }
    return true;
}

// Decodes one packet and encodes what comes out. Packets of other streams, such as sound, are
// passed over.
bool WZ_Transcode::packet_step(AVPacket *packet)
{
    if (packet->stream_index != stream_index || !run_flag)
        return true;
    if (avcodec_send_packet(decoder_context, packet) < 0)
        return true; // a damaged packet is skipped, the next one may decode
    // One packet can give no picture or several, so the decoder is asked until it has none left.
    // run_flag is read each time so that a stop does not wait for the rest.
    while (run_flag && avcodec_receive_frame(decoder_context, decoded_frame) >= 0) {
        const bool ok = encode_picture(decoded_frame);
        av_frame_unref(decoded_frame);
        if (!ok)
            return false;
    }
    return true;
}

// Reports progress, gives the picture its number and encodes it into the open pair. A stop that
// comes in meanwhile counts as success, so that it is not reported as an error.
bool WZ_Transcode::encode_picture(AVFrame *picture)
{
    ++frame_count;
    // Widened to 64 bits before the multiplication, which could overflow an int on a long
    // recording. The total may be an estimate, so the result can pass 100.
    const qint64 percent = frame_total > 0 ? qint64(frame_count) * 100 / frame_total : 0;
    emit progress_text(QStringLiteral("%1 %  Encodage en cours  [%2]").arg(percent).arg(filename));
    emit set_progress(frame_count);
    encoder_frame = picture;
    if (!run_flag || !encoder)
        return true;

    // The picture number counts steps of 1/fps from the first picture's own time stamp.
    qint64 index = last_index + 1;
    // A picture without a time stamp simply takes the number after the last one, 0 for the first.
    const qint64 ts = picture->best_effort_timestamp;
    if (ts != AV_NOPTS_VALUE) {
        if (!have_first_ts) {
            first_ts = ts;
            have_first_ts = true;
        }
        const AVRational tb = input_context->streams[stream_index]->time_base;
        // With a time base of 1/90000 and 25 fps, a picture 7200 ticks after the first gets number
        // 2, so a gap in the input stays a gap. qMax() keeps the numbers rising: if a stamp
        // repeats or runs back, the picture gets last_index + 1.
        index = qMax(last_index + 1, av_rescale_q(ts - first_ts, tb, AVRational{1, fps}));
    }
    last_index = index;
    // The range is tested first because the encoder takes the number as an int.
    if (index > INT_MAX
        || !encoder->encodeFrame(encoder_frame, width, height, QString(), QString(), int(index), video_file,
                                 seek_file, &current_time))
        return fail(QStringLiteral("[ERROR] WZTranscode :: run :: encode frame"),
                    QStringLiteral("Echec d'encodage de la frame"));
    return true;
}
