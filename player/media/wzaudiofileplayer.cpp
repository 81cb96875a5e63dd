/*
 * Decodes a sound file block by block on its own thread and serves the samples that fit the video
 * clock. A timer runs decode_pump(), which calls decode_block() until about a second is queued;
 * push_pcm() appends the chunks and read_pcm() takes them from the front. The queue and
 * front_offset are shared between both sides under queue_mutex, while the clock and the stop flag
 * are atomic. Reader, decoder and block position have no lock, so seek(), change_wzaudio_file()
 * and request_stop() must run on the audio thread while it is active.
 */
#include "wzaudiofileplayer.h"

#include "audiooutput.h"
#include "audiopulldevice.h"
#include "logger.h"
#include "memoryinput.h"
#include "qtaudiooutput.h"
#include "wzaudiovideofilereader.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstring>

namespace {
const QString Unit = QStringLiteral("WZAudioFilePlayer :: ");

void warn(const QString &text, int block)
{
    logLine(QStringLiteral("[WARN] ") + Unit + text + QString::number(block));
}

// Same codec, same sound layout: the decoder of the previous file serves.
bool same_parameters(const AVCodecParameters *a, const AVCodecParameters *b)
{
    if (!a || !b)
        return false;
    if (a->codec_id != b->codec_id || a->sample_rate != b->sample_rate || a->format != b->format ||
        av_channel_layout_compare(&a->ch_layout, &b->ch_layout) != 0 || a->extradata_size != b->extradata_size)
        return false;
    // The sizes were found equal above, so one length serves for both buffers; with no extradata
    // there is nothing to compare and the pointers are left alone.
    return a->extradata_size == 0 || std::memcmp(a->extradata, b->extradata, size_t(a->extradata_size)) == 0;
}
} // namespace

WZAudioFilePlayer::WZAudioFilePlayer(const QString &filepath, QObject *parent) : QObject(parent), file_path(filepath)
{
    thread = new QThread();
    thread->setObjectName(QStringLiteral("WZAudioFilePlayer"));
    // From here on queued calls and the started() handler run on the new thread. Qt moves only
    // objects without a parent.
    moveToThread(thread);
    connect(thread, &QThread::started, this, &WZAudioFilePlayer::on_thread_started);
}

WZAudioFilePlayer::~WZAudioFilePlayer()
{
    if (thread && QThread::currentThread() != thread) {
        if (thread->isRunning()) {
            // The flag is set directly because the queued request is not taken until a running
            // decode loop returns to the event loop; the flag makes that loop leave early. The
            // request then releases everything on the audio thread and quits it.
            stop_requested.store(true);
            QMetaObject::invokeMethod(this, "request_stop", Qt::QueuedConnection);
            if (!thread->wait(stop_wait_ms)) {
                logLine(QStringLiteral("[ERROR] ") + Unit +
                        QStringLiteral("audio thread did not stop in time, leaking it to avoid UB"));
                thread = nullptr;
                return;
            }
        }
        // The thread has ended, maybe before it took the stop request.
        release_all();
        delete thread;
        thread = nullptr;
    } else if (thread) {
        request_stop();
    }
}

void WZAudioFilePlayer::start()
{
    if (!thread || thread->isRunning())
        return;
    // Cleared before the thread runs, since a flag left by an earlier stop would keep
    // decode_pump() from decoding.
    stop_requested.store(false);
    thread->start(QThread::InheritPriority);
}

qint64 WZAudioFilePlayer::block_time(const QString &timestamp)
{
    const QDateTime t = QDateTime::fromString(timestamp, QStringLiteral("yyyyMMddHHmmsszzz"));
    return t.isValid() ? t.toMSecsSinceEpoch() : -1;
}

// A plain atomic store, so the clock can be set from another thread without waiting for the audio
// thread. Until it is above 0, read_pcm() returns silence.
void WZAudioFilePlayer::set_video_clock_ms(qlonglong ms) { video_clock.store(ms); }

void WZAudioFilePlayer::on_thread_started()
{
    logLine(QStringLiteral("[INFO] ") + Unit + QStringLiteral("thread started :: ") + file_path);
    open_reader(file_path);
    open_output();
    // Created here rather than in the constructor so that the timer belongs to the audio thread
    // and decode_pump() runs there.
    decode_timer = new QTimer(this);
    connect(decode_timer, &QTimer::timeout, this, &WZAudioFilePlayer::decode_pump);
    decode_timer->start(PumpIntervalMs);
}

void WZAudioFilePlayer::open_reader(const QString &path)
{
    delete reader;
    const QList<QFileInfo> files{QFileInfo(path)};
    reader = new WZAudioVideoFileReader(files, QStringLiteral("1"));
    reader->set_raw_mode(true);
    QString id = QStringLiteral("1");
    reader->read_seek_file(files, id, QString(), QString(), false);
    // A negative count is treated as a file without blocks; decode_pump() then neither decodes nor
    // reports an end.
    block_count = qMax(0, reader->get_frame_count());
    current_block = 0;
    finished = false;
    anchor_ms = -1;
    samples_out = 0;
    logLine(QStringLiteral("[INFO] ") + Unit + QStringLiteral("open reader :: ") + path + QStringLiteral(" :: blocks ") +
            QString::number(block_count));
}

void WZAudioFilePlayer::open_output()
{
    AudioOutput *out = output_factory ? output_factory() : new QtAudioOutput();
    if (!out)
        return;
    // The device must be open for reading before the output starts, because a sink in pull mode
    // reads from it right away.
    pull_device = new AudioPullDevice(this, this);
    pull_device->open(QIODevice::ReadOnly);
    // Without a working output the player goes on: the pump still fills the queue up to AheadMs,
    // and has_output() tells the difference.
    if (!out->start(pull_device)) {
        delete out;
        pull_device->close();
        delete pull_device;
        pull_device = nullptr;
        return;
    }
    output = out;
}

void WZAudioFilePlayer::close_output()
{
    // The output goes first because it reads from the pull device; the device must outlive it.
    if (output) {
        output->stop();
        delete output;
        output = nullptr;
    }
    if (pull_device) {
        pull_device->close();
        delete pull_device;
        pull_device = nullptr;
    }
}

// Only the output is suspended. The pump keeps running until the queue is full, so sound is ready
// on resume.
void WZAudioFilePlayer::pause()
{
    if (output)
        output->suspend();
}

void WZAudioFilePlayer::resume()
{
    if (output)
        output->resume();
}

void WZAudioFilePlayer::decode_pump()
{
    if (stop_requested.load() || !reader)
        return;
    while (!stop_requested.load() && current_block < block_count && queued_ms() < AheadMs) {
        // The position advances even when the block could not be decoded, so a bad block is
        // skipped instead of being tried again at each tick.
        decode_block(current_block);
        ++current_block;
    }
    // Reported once per pass; open_reader() and seek() clear the flag. It marks the end of
    // decoding, while queued sound may still be waiting to be played.
    if (!finished && block_count > 0 && current_block >= block_count) {
        finished = true;
        emit parsing_finished();
    }
}

qint64 WZAudioFilePlayer::queued_ms() const
{
    QMutexLocker lock(&queue_mutex);
    qint64 total = 0;
    // Whole chunks are counted, including the part of the front one already played, and each is
    // rounded down: 4096 bytes count as 21 ms.
    for (const PcmChunk &c : queue)
        total += c.pcm.size() / BytesPerMs;
    return total;
}

int WZAudioFilePlayer::queued_chunks() const
{
    QMutexLocker lock(&queue_mutex);
    return int(queue.size());
}

std::deque<WZAudioFilePlayer::PcmChunk> WZAudioFilePlayer::queued() const
{
    QMutexLocker lock(&queue_mutex);
    return queue;
}

void WZAudioFilePlayer::push_pcm(const char *bytes, qint64 length, qint64 start_ms)
{
    if (!bytes || length < 1)
        return;
    PcmChunk chunk;
    chunk.start_ms = start_ms;
    chunk.pcm = QByteArray(bytes, length);
    // The bytes are copied before the lock is taken, so a pull waits only for the append.
    QMutexLocker lock(&queue_mutex);
    queue.push_back(std::move(chunk));
}

qint64 WZAudioFilePlayer::read_pcm(char *data, qint64 length)
{
    if (!data || length <= 0)
        return 0;
    // Silence is laid down first; each early return below, and any part the copy loop does not
    // reach, then needs no handling of its own.
    std::memset(data, 0, size_t(length));
    const qint64 clock = video_clock.load();
    // One stereo S16 frame is 4 bytes. Rounding down keeps left and right in place: of 1003 bytes
    // asked for, 1000 can be filled and the last 3 stay silent.
    const qint64 wanted = length & ~qint64(3);
    if (clock <= 0 || wanted == 0)
        return length;

    QMutexLocker lock(&queue_mutex);
    // Drops used-up chunks and those that ended more than WindowMs before the clock. At clock
    // 10000 a chunk ending at 9799 goes, one ending at 9800 stays.
    while (!queue.empty()) {
        const PcmChunk &front = queue.front();
        const qint64 n = front.pcm.size();
        if (front_offset < n && front.start_ms + n / BytesPerMs >= clock - WindowMs)
            break;
        queue.pop_front();
        front_offset = 0;
    }
    if (queue.empty())
        return length;

    {
        const PcmChunk &front = queue.front();
        const qint64 n = front.pcm.size();
        qint64 pos = front.start_ms + front_offset / BytesPerMs;
        if (pos < clock) {
            // Skips the late part of the front chunk. At clock 10000 a 400 ms chunk from 9900
            // loses 100 * 192 = 19200 bytes. A chunk that lies wholly before the clock is skipped
            // to its end, and the copy loop removes it.
            const qint64 skip = qMin((clock - pos) * BytesPerMs, n - front_offset) & ~qint64(3);
            if (skip > 0) {
                front_offset += skip;
                pos = front.start_ms + front_offset / BytesPerMs;
            }
        }
        // Too early: the chunk stays queued and this pull is silent. At clock 10000 sound from
        // 10201 on is held back, while sound from 10200 is played at once.
        if (pos > clock + WindowMs)
            return length;
    }

    qint64 copied = 0;
    qint64 expected = -1;
    while (!queue.empty()) {
        PcmChunk &front = queue.front();
        const qint64 n = front.pcm.size();
        // Stops at a jump in time, so that sound from after a gap is not joined to the sound
        // before it. If one chunk ends at 10021 and the next starts at 10500, the rest of the
        // buffer stays silent, and later pulls test that chunk against the clock. Only a chunk not
        // yet begun is tested.
        if (expected >= 0 && front_offset == 0 && std::llabs(front.start_ms - expected) > WindowMs)
            break;
        if (front_offset >= n) {
            expected = front.start_ms + n / BytesPerMs;
            queue.pop_front();
            front_offset = 0;
            continue;
        }
        // A chunk larger than the space left is taken in part; front_offset remembers where the
        // next pull continues.
        const qint64 take = qMin(n - front_offset, wanted - copied);
        std::memcpy(data + copied, front.pcm.constData() + front_offset, size_t(take));
        copied += take;
        front_offset += take;
        if (front_offset >= n) {
            expected = front.start_ms + n / BytesPerMs;
            queue.pop_front();
            front_offset = 0;
        }
        if (copied >= wanted)
            break;
    }
    return length;
}

void WZAudioFilePlayer::decode_block(int i)
{
    QString id = QStringLiteral("1");
    if (!reader->read_frame(false, i, id)) {
        warn(QStringLiteral("decode block :: readFrame failed at "), i);
        return;
    }
    const QByteArray block = reader->raw_block();
    if (block.isEmpty()) {
        warn(QStringLiteral("decode block :: empty block "), i);
        return;
    }
    const qint64 t = block_time(reader->get_frame_at(i).get_timestamp());
    if (t < 0) {
        warn(QStringLiteral("decode block :: invalid timestamp at "), i);
        return;
    }
    // Reads from the block without a copy of its own in view, so the block is declared first and
    // is destroyed after it. The format context belongs to this object and is not freed here.
    MemoryInput input(block);
    switch (input.open()) {
    case MemoryInput::Open::Ok:
        break;
    case MemoryInput::Open::NoMemory:
        return;
    case MemoryInput::Open::OpenFailed:
        warn(QStringLiteral("decode block :: open_input failed at "), i);
        return;
    case MemoryInput::Open::NoStreamInfo:
        warn(QStringLiteral("decode block :: find_stream_info failed at "), i);
        return;
    }
    AVFormatContext *format = input.context();
    const int sound = input.first_audio_stream();
    if (sound < 0 || !ensure_decoder(format->streams[sound]->codecpar)) {
        warn(QStringLiteral("decode block :: no audio stream / decoder at "), i);
        return;
    }
    // Chunk times come from the count of samples put out, 48 per ms, so that small differences in
    // block times leave no gaps or overlaps. With anchor 0 and 48000 samples out, the expected
    // time is 1000: a block at 1300 continues the count, one at 1600 starts a new anchor.
    if (anchor_ms < 0 || std::llabs(t - (anchor_ms + samples_out / 48)) > ReanchorMs) {
        anchor_ms = t;
        samples_out = 0;
    }

    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return;
    auto take_frames = [this] {
        while (decoder && avcodec_receive_frame(decoder, decoded) >= 0) {
            // Unreferencing also clears the format, rate and layout, which swr_convert_frame()
            // needs to allocate the output buffer, so they are set again for each frame.
            av_frame_unref(converted);
            converted->format = AV_SAMPLE_FMT_S16;
            converted->sample_rate = 48000;
            av_channel_layout_default(&converted->ch_layout, 2);
            const int rc = swr_convert_frame(resampler, converted, decoded);
            if (rc < 0) {
                logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("swr_convert_frame failed :: ") +
                        QString::number(rc));
            } else if (converted->nb_samples > 0) {
                // Interleaved stereo S16 lies in the first plane at 4 bytes per sample pair. The
                // start time is computed before samples_out grows, so it marks the beginning of
                // this chunk: after 1024 samples the next one starts 21 ms past the anchor.
                push_pcm(reinterpret_cast<const char *>(converted->data[0]), qint64(converted->nb_samples) * 4,
                         anchor_ms + samples_out / 48);
                samples_out += converted->nb_samples;
            }
            av_frame_unref(decoded);
        }
    };
    // The stop flag is tested per packet so that a stop need not wait for the whole block. The
    // decoder is not drained at the end; frames it still holds come out with the next block.
    while (!stop_requested.load() && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == sound && avcodec_send_packet(decoder, packet) >= 0)
            take_frames();
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

// Keeps one decoder across blocks and files as long as the stream parameters match, and builds
// whichever part is absent. A failure after the codec was found frees everything, so the next
// block starts again from nothing.
bool WZAudioFilePlayer::ensure_decoder(const AVCodecParameters *parameters)
{
    if (decoder && !same_parameters(decoder_parameters, parameters)) {
        // Another codec or layout in this file: a decoder of its own.
        free_decoder();
    }
    if (!decoder) {
        const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
        if (!codec) {
            logLine(QStringLiteral("[ERROR] ") + Unit + QStringLiteral("decoder not found for codec id ") +
                    QString::number(int(parameters->codec_id)));
            return false;
        }
        decoder = avcodec_alloc_context3(codec);
        // A copy of its own is kept for comparison, because the parameters passed in belong to a
        // format context that is released with its block.
        decoder_parameters = avcodec_parameters_alloc();
        if (!decoder || !decoder_parameters || avcodec_parameters_to_context(decoder, parameters) < 0 ||
            avcodec_parameters_copy(decoder_parameters, parameters) < 0 || avcodec_open2(decoder, codec, nullptr) < 0) {
            free_decoder();
            return false;
        }
        // Streams that state no rate or channel count are taken as 8000 Hz mono, so that the
        // resampler has a usable input format.
        if (decoder->sample_rate <= 0)
            decoder->sample_rate = 8000;
        if (decoder->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&decoder->ch_layout, 1);
    }
    if (!decoded)
        decoded = av_frame_alloc();
    if (!converted)
        converted = av_frame_alloc();
    if (!decoded || !converted) {
        free_decoder();
        return false;
    }
    // Tested apart from the decoder, because flush() frees the resampler alone.
    if (!resampler) {
        resampler = swr_alloc();
        AVChannelLayout in_layout;
        if (decoder->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&in_layout, &decoder->ch_layout);
        else
            av_channel_layout_default(&in_layout, 1);
        AVChannelLayout out_layout;
        av_channel_layout_default(&out_layout, 2);
        if (!resampler || av_opt_set_chlayout(resampler, "ichl", &in_layout, 0) < 0 ||
            av_opt_set_sample_fmt(resampler, "in_sample_fmt", decoder->sample_fmt, 0) < 0 ||
            av_opt_set_int(resampler, "in_sample_rate", decoder->sample_rate, 0) < 0 ||
            av_opt_set_chlayout(resampler, "ochl", &out_layout, 0) < 0 ||
            av_opt_set_sample_fmt(resampler, "out_sample_fmt", AV_SAMPLE_FMT_S16, 0) < 0 ||
            av_opt_set_int(resampler, "out_sample_rate", 48000, 0) < 0 || swr_init(resampler) < 0) {
            av_channel_layout_uninit(&in_layout);
            logLine(QStringLiteral("[ERROR] ") + Unit + QStringLiteral("swr_init failed"));
            free_decoder();
            return false;
        }
        av_channel_layout_uninit(&in_layout);
    }
    return decoder && resampler;
}

void WZAudioFilePlayer::free_decoder()
{
    // These FFmpeg functions accept null and reset the pointer, so the method can run on a
    // half-built decoder or twice in a row.
    swr_free(&resampler);
    av_frame_free(&decoded);
    av_frame_free(&converted);
    avcodec_free_context(&decoder);
    avcodec_parameters_free(&decoder_parameters);
}

void WZAudioFilePlayer::flush()
{
    {
        QMutexLocker lock(&queue_mutex);
        queue.clear();
        front_offset = 0;
    }
    // The decoder is kept but forgets its buffered input. The resampler is freed so that no old
    // samples leak into the new position, and an anchor of -1 makes the next block set its own
    // time.
    if (decoder)
        avcodec_flush_buffers(decoder);
    swr_free(&resampler);
    anchor_ms = -1;
    samples_out = 0;
}

int WZAudioFilePlayer::block_for_clock(qint64 clock) const
{
    if (!reader)
        return 0;
    // Finds the last block that starts at or before the clock, relying on blocks in time order.
    // For starts 1000, 2000 and 3000, clock 2500 gives block 1; a clock before the first start
    // gives 0. Unreadable times are passed over.
    int result = 0;
    for (int i = 0; i < block_count; ++i) {
        const qint64 t = block_time(reader->get_frame_at(i).get_timestamp());
        if (t < 0)
            continue;
        if (t > clock)
            break;
        result = i;
    }
    return result;
}

void WZAudioFilePlayer::seek(qlonglong clock)
{
    // Old sound must leave the queue before the pump runs: a full queue would keep it from
    // decoding, and stale chunks would stand in front of the new ones.
    flush();
    const int block = block_for_clock(clock);
    finished = false;
    current_block = block;
    logLine(QStringLiteral("[INFO] ") + Unit + QStringLiteral("seek ") + QString::number(clock) +
            QStringLiteral(" ms -> block ") + QString::number(block));
    // The sound of the new place is ready for the next pull, not one pump tick later.
    decode_pump();
}

void WZAudioFilePlayer::change_wzaudio_file(QString filepath)
{
    file_path = filepath;
    // The output stays open across the change. Decoding begins at block 0 whatever the clock says,
    // and read_pcm() drops what is late.
    open_reader(filepath);
    flush();
    decode_pump();
}

void WZAudioFilePlayer::release_all()
{
    // The output ends first, so that nothing pulls while the rest is taken down. Each pointer is
    // null afterwards, which lets the destructor call this again after request_stop().
    close_output();
    free_decoder();
    delete reader;
    reader = nullptr;
}

void WZAudioFilePlayer::request_stop()
{
    stop_requested.store(true);
    // The timer is deleted on the thread it belongs to, before the reader goes, so no further tick
    // can start a decode.
    if (decode_timer) {
        decode_timer->stop();
        delete decode_timer;
        decode_timer = nullptr;
    }
    release_all();
    if (thread)
        thread->quit();
}
