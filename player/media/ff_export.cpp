/*
 * Runs an export on a thread of its own: a reader thread puts decoded pictures into frame_queue,
 * and run() takes them out, encodes them and slips in the recorded sound that is due by each
 * picture's time. Callers set the files, window and parameters before start(), as run() reads them
 * without a lock. A stop may come from another thread, so the stop flags are atomic and
 * reader_mutex guards the reader's creation and deletion. A failure is kept in one value, and the
 * end of run() decides from it whether the pending file is committed or discarded.
 */
#include "ff_export.h"

#include "exportoutcome.h"
#include "frame.h"
#include "logger.h"
#include "pendingoutput.h"
#include "recordinglayout.h"
#include "wzaudiopacketextractor.h"
#include "wzaudiovideofilereader.h"
#include "wzstreamencoder.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QRegularExpression>

#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {
const QString Unit = QStringLiteral("VIVezozu Exporter :: ");
void info(const QString &text) { logLine(QStringLiteral("[INFO] ") + Unit + text); }
void fail(const QString &text) { logLine(QStringLiteral("[ERROR] ") + Unit + text); }

// Turns 17 digits of local time, milliseconds last, into epoch milliseconds. Text that does not
// parse gives -1, which run() tests for before using the time.
qint64 msecs_of(const QString &stamp)
{
    const QDateTime t = QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmsszzz"));
    return t.isValid() ? t.toMSecsSinceEpoch() : -1;
}

} // namespace

ff_export::ff_export() = default;

// Raises the flags and stops the queue before waiting, because the export thread may be asleep in
// pop(). The queue is emptied after the reader is joined, when the reader can no longer add to it.
ff_export::~ff_export()
{
    info(QStringLiteral("destruct "));
    stop_flag.store(true);
    user_stop.store(true);
    frame_queue.stop();
    while (isRunning()) {
        info(QStringLiteral("is running, waiting... "));
        wait(500);
    }
    finish_reader();
    drop_queue();
}

bool ff_export::set_parameters(const QString &path, const QString &codec, qint32 value, bool with_overlay,
                               const QString &size)
{
    output = path;
    codec_name = codec;
    encoder_value = value;
    overlay = with_overlay;
    size_word = size;
    return true;
}

QString ff_export::encoder_name(const QString &codec)
{
    if (codec.compare(QLatin1String("h264"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("libx264");
    if (codec.compare(QLatin1String("h265"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("hevc");
    return codec.toLower();
}

// Runs on the reader's own thread through the direct connection. It must not take reader_mutex:
// finish_reader() holds that lock while it waits for this very thread to end.
void ff_export::readerFinished()
{
    info(QStringLiteral("reader finished"));
    reader_finished.store(true);
}

void ff_export::set_stop()
{
    {
        // Keeps finish_reader() from deleting the reader during the call. If run() has not made
        // the reader yet, stop_flag carries the request to it instead.
        QMutexLocker lock(&reader_mutex);
        if (reader)
            reader->stop();
    }
    stop_flag.store(true);
    user_stop.store(true);
    // Wakes the encoder waiting for a picture and the reader waiting for room.
    frame_queue.stop();
}

void ff_export::drop_queue()
{
    for (Frame *frame : frame_queue.take_all())
        delete frame;
}

void ff_export::finish_reader()
{
    QMutexLocker lock(&reader_mutex);
    if (!reader)
        return;
    reader->stop();
    reader->wait();
    // Read after wait(), when the reader's thread can no longer change it, and before the object
    // is deleted.
    reader_result = reader->loop_result();
    delete reader;
    reader = nullptr;
}

void ff_export::window_bounds(qint64 *from, qint64 *to) const
{
    // The day comes from the first file's name: <camera>_<yyyyMMdd>_<HHmmss>.
    static const QRegularExpression day_pattern(QStringLiteral("_(\\d{8})_\\d{6}\\."));
    const QRegularExpressionMatch m = files.isEmpty() ? QRegularExpressionMatch()
                                                      : day_pattern.match(files.first().fileName());
    const QDate day = m.hasMatch() ? QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd")) : QDate();
    const QTime first = QTime::fromString(begin, QStringLiteral("HHmmss"));
    const QTime last = QTime::fromString(end, QStringLiteral("HHmmss"));
    if (!day.isValid() || !first.isValid() || !last.isValid())
        return;
    // A window from 235000 to 001000 ends before it begins on the clock, so its end moves to the
    // next day: 20 minutes in all. The extra 1000 ms lets the last second count in full, so equal
    // begin and end give a window of one second.
    const QDateTime start(day, first);
    QDateTime stop(day, last);
    if (last < first)
        stop = stop.addDays(1);
    *from = start.toMSecsSinceEpoch();
    *to = stop.toMSecsSinceEpoch() + 1000;
}

void ff_export::run()
{
    {
        QMutexLocker lock(&reader_mutex);
        reader = new WZAudioVideoFileReader(files, stream_id, begin, end);
        reader->set_camera_names(camera_names);
        reader->set_frame_queue(&frame_queue);
        connect(reader, &QThread::finished, this, &ff_export::readerFinished, Qt::DirectConnection);
        reader_finished.store(false);
        if (stop_flag.load())
            reader->stop();
        reader->start(QThread::InheritPriority);
    }

    WZAudioPacketExtractor extractor;
    bool with_sound = false;
    if (audio_flag) {
        QStringList sound_paths;
        for (const QFileInfo &file : files) {
            sound_paths.append(RecordingLayout::companion(file.absoluteFilePath(), RecordingLayout::FileKind::Audio));
        }
        qint64 from = -1;
        qint64 to = -1;
        window_bounds(&from, &to);
        with_sound = extractor.extract(sound_paths, from, to);
        info(with_sound ? QStringLiteral("audio inclus dans l'export")
                        : QStringLiteral("aucun audio à exporter (absent ou filtré)"));
    }

    // Written under a temporary name beside the export, which takes its name
    // only once complete.
    PendingOutput pending(output);
    WZStreamEncoder *encoder = nullptr;
    qint64 t0 = -1;
    int next_packet = 0;
    qint64 last_sound_ms = -1;
    std::optional<ExportOutcome> failure;
    QString cause;
    Frame *frame = nullptr;
    // Ends when the reader has handed over its last picture, or on a stop.
    while (!stop_flag.load() && frame_queue.pop(frame)) {
        if (!encoder) {
            // Pictures before the first key picture are dropped; the reader
            // knows its fps once it has listed the records it decodes.
            if (!frame->get_keyframe() || reader->fps() <= 0) {
                delete frame;
                continue;
            }
            encoder = new WZStreamEncoder();
            // The && keeps the encoder from being set up on a path that could not be opened;
            // either failure is reported as EncoderSetup1.
            const bool ok = pending.open()
                            && encoder->initEncoder(pending.path(), encoder_name(codec_name), encoder_value,
                                                    int(reader->fps()), frame->get_width(), frame->get_height(),
                                                    overlay, size_word, AVPixelFormat(frame->get_pix_fmt()),
                                                    with_sound ? extractor.codec_parameters() : nullptr, 16);
            if (!ok) {
                fail(QStringLiteral("failed to init encoder"));
                delete encoder;
                // The tail of run() finishes and deletes a non-null encoder, so a pointer left
                // standing here would be deleted twice.
                encoder = nullptr;
                delete frame;
                failure = ExportOutcome::EncoderSetup1;
                break;
            }
            t0 = msecs_of(frame->get_frametag());
        }
        const QString time = frame->get_frametag();
        if (encoder->encodeFrame(frame->get_avframe(), frame->get_width(), frame->get_height(), time,
                                 QString::fromUtf8(frame->get_time_text() ? frame->get_time_text() : ""),
                                 frame->get_frame_id())) {
            const int count = ++encoded;
            emit frame_downloaded_encoded(time, end);
            const int total = reader->get_frame_count();
            // 45 pictures of 180 give 25; a total below 1 gives 0 instead of a division by zero.
            emit valueChanged(total < 1 ? 0 : count * 100 / total);
            const qint64 picture_ms = msecs_of(time);
            if (t0 != -1 && with_sound && picture_ms >= 0) {
                const auto &packets = extractor.packets();
                while (next_packet < packets.size() && packets.at(next_packet).time_ms <= picture_ms) {
                    // The index moves on for skipped packets too, so none is looked at twice. With
                    // t0 at 10000 and the last packet placed at 500, one stamped 10490 would land
                    // on 490 and is moved to 501, while 10532 stays at 532.
                    const auto &p = packets.at(next_packet++);
                    if (p.time_ms < t0)
                        continue;
                    // The muxer wants rising times; blocks' last packets may reach past the next block.
                    const qint64 at = qMax(p.time_ms - t0, last_sound_ms + 1);
                    // The encoder gets a copy, and the extractor keeps its own packet until
                    // release(). A clone that fails for lack of memory is null and counts as a
                    // failed write.
                    AVPacket *copy = av_packet_clone(p.packet);
                    const bool written = copy && encoder->write_audio_packet(copy, at);
                    av_packet_free(&copy);
                    last_sound_ms = at;
                    if (!written) {
                        failure = ExportOutcome::WriteFailed;
                        break;
                    }
                }
            }
        }
        // A refused picture is dropped like an encoded one: the loop never
        // stalls on it. A write that failed ends the run there.
        delete frame;
        if (!encoder->write_error().isEmpty())
            failure = ExportOutcome::WriteFailed;
        if (failure)
            break;
    }

    finish_reader();
    if (!failure && reader_result < 0 && !user_stop.load())
        failure = ExportOutcome::VideoDataLost;
    if (encoder) {
        // end_encoding() stands first so that it runs after a failure too; with the tests swapped,
        // it would be skipped. The cause is read afterwards, to take in an error met while
        // finishing.
        if (!encoder->end_encoding() && !failure)
            failure = ExportOutcome::WriteFailed;
        cause = encoder->write_error();
        delete encoder;
    }
    drop_queue();
    extractor.release();

    // A stop after at least one picture is no failure in itself: the short file is committed
    // below. A stop before the first one reports UserStop, and an empty run without a stop reports
    // NoVideoInRange.
    if (!failure && encoded.load() == 0) {
        failure = user_stop.load() ? ExportOutcome::UserStop : ExportOutcome::NoVideoInRange;
        if (failure == ExportOutcome::NoVideoInRange)
            fail(QStringLiteral("aucune frame encodée -> export vide"));
    }
    if (!failure && !pending.commit()) {
        fail(QStringLiteral("export non enregistré sous ") + output + QStringLiteral(" :: ") + pending.failure());
        failure = ExportOutcome::WriteFailed;
        cause = pending.failure();
    }
    if (failure) {
        pending.discard();
        if (failure == ExportOutcome::WriteFailed && !cause.isEmpty()) {
            fail(QStringLiteral("écriture impossible, export arrêté après %1 images").arg(encoded.load()));
            emit write_failed(cause);
        }
        emit error(int(*failure));
        return;
    }
    info(QStringLiteral("Encodage terminé"));
    emit endingsignal();
}
