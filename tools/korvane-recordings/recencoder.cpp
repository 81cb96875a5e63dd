/*
 * Makes encoded pictures and sound in memory for synthetic recordings. Pictures and the steady
 * tone go through libavcodec, the tone then being muxed into one transport stream per second; the
 * beeps come from running the ffmpeg program. The public functions keep their results in caches
 * for the life of the process, keyed by their arguments. One mutex guards all the caches and is
 * held while encoding, so concurrent calls wait for each other and the same request is encoded
 * once.
 */
#include "recencoder.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

// Lets unique_ptr release the context on every return path, including the early ones after a
// failed open.
struct CodecFree
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};

// Expects planar 4:2:0 frames, whose two chroma planes have half the width and height. Rows are
// reached through linesize, which may be larger than the width because of padding.
void fill_pattern(AVFrame *frame, int index)
{
    // Moving diagonal bars in luma, slowly changing chroma.
    for (int y = 0; y < frame->height; ++y) {
        uint8_t *row = frame->data[0] + y * frame->linesize[0];
        // Bars are 8 pixels wide and move 3 pixels per picture: the top left pixel is dark at
        // index 0 (0 / 8 = 0) and bright at index 3 (9 / 8 = 1). The dark bars brighten from 40 at
        // the left to 139 at the right of a 320 pixel row.
        for (int x = 0; x < frame->width; ++x)
            row[x] = uint8_t(((x + y + index * 3) / 8 % 2) ? 200 : 40 + (x * 100 / frame->width));
    }
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < frame->height / 2; ++y) {
            uint8_t *row = frame->data[plane] + y * frame->linesize[plane];
            // The offset runs from -32 to 31 and is mirrored between the planes, so the first
            // stays within 96 to 159 and the second within 97 to 160.
            for (int x = 0; x < frame->width / 2; ++x)
                row[x] = uint8_t(128 + (plane == 1 ? 1 : -1) * ((index * 2 + x) % 64 - 32));
        }
    }
}

QList<RecEncoder::Picture> encode_pictures(RecCodec codec, QSize size, int fps, int frames, int gop)
{
    // Without a given distance there is one key picture per second.
    if (gop <= 0)
        gop = fps;
    QList<RecEncoder::Picture> out;
    const AVCodec *encoder = nullptr;
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
    switch (codec) {
    case RecCodec::H264:
        encoder = avcodec_find_encoder_by_name("libx264");
        break;
    case RecCodec::MPEG4:
        encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        break;
    case RecCodec::MJPEG:
        encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        // The MJPEG encoder works with full-range samples, which this format denotes.
        format = AV_PIX_FMT_YUVJ420P;
        break;
    }
    if (!encoder) {
        fprintf(stderr, "korvane-recordings: no encoder\n");
        return out;
    }
    std::unique_ptr<AVCodecContext, CodecFree> context(avcodec_alloc_context3(encoder));
    context->width = size.width();
    context->height = size.height();
    context->pix_fmt = format;
    // One tick is one picture, so the picture number can serve directly as pts below.
    context->time_base = AVRational{1, fps};
    context->framerate = AVRational{fps, 1};
    context->gop_size = gop;
    // Without B-frames, packets leave the encoder in display order, so entry k of the result is
    // picture k.
    context->max_b_frames = 0;
    context->thread_count = 1;
    if (codec == RecCodec::H264) {
        av_opt_set(context->priv_data, "preset", "ultrafast", 0);
        av_opt_set(context->priv_data, "tune", "zerolatency", 0);
        // Equal limits and no scene cut detection pin the key pictures to a fixed grid: a gop of
        // 10 puts them at 0, 10, 20 and so on, whatever the content.
        const std::string params = "keyint=" + std::to_string(gop) + ":min-keyint=" + std::to_string(gop) + ":scenecut=0";
        av_opt_set(context->priv_data, "x264-params", params.c_str(), 0);
    } else {
        context->bit_rate = 200000;
        context->qmin = 2;
        context->qmax = 10;
    }
    if (avcodec_open2(context.get(), encoder, nullptr) < 0) {
        fprintf(stderr, "korvane-recordings: encoder not opened\n");
        return out;
    }
    AVFrame *frame = av_frame_alloc();
    // Format and size must be set before av_frame_get_buffer(), which computes the planes from
    // them.
    frame->format = format;
    frame->width = size.width();
    frame->height = size.height();
    av_frame_get_buffer(frame, 0);
    AVPacket *packet = av_packet_alloc();

    // Takes packets until the encoder wants more input or is finished; one sent frame may yield
    // none. The bytes are copied into a QByteArray because av_packet_unref() releases the packet's
    // data.
    auto drain = [&] {
        while (avcodec_receive_packet(context.get(), packet) == 0) {
            out.append({QByteArray(reinterpret_cast<const char *>(packet->data), packet->size),
                        (packet->flags & AV_PKT_FLAG_KEY) != 0});
            av_packet_unref(packet);
        }
    };
    for (int i = 0; i < frames; ++i) {
        // The encoder may still hold a reference to the previous picture's buffer. This gives the
        // frame a buffer of its own in that case, so that drawing does not alter a picture still
        // being encoded.
        av_frame_make_writable(frame);
        fill_pattern(frame, i);
        frame->pts = i;
        // Asks for the key picture explicitly on the same grid; NONE leaves the type to the
        // encoder.
        frame->pict_type = i % gop == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        avcodec_send_frame(context.get(), frame);
        drain();
    }
    // A null frame tells the encoder that the input has ended, so the drain after it also gets the
    // pictures it held back.
    avcodec_send_frame(context.get(), nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    return out;
}

// Write callback of the muxer's output; opaque is the QByteArray that ts_piece() returns.
// Returning size reports that everything was taken.
int write_to_array(void *opaque, uint8_t *data, int size)
{
    static_cast<QByteArray *>(opaque)->append(reinterpret_cast<const char *>(data), size);
    return size;
}

// One MPEG-TS piece around the packets, with its own tables.
QByteArray ts_piece(const AVCodecContext *codec, const QList<AVPacket *> &packets)
{
    QByteArray out;
    AVFormatContext *mux = nullptr;
    avformat_alloc_output_context2(&mux, nullptr, "mpegts", nullptr);
    if (!mux)
        return out;
    AVStream *stream = avformat_new_stream(mux, nullptr);
    avcodec_parameters_from_context(stream->codecpar, codec);
    stream->time_base = AVRational{1, codec->sample_rate};
    const int buffer_size = 4096;
    auto *buffer = static_cast<unsigned char *>(av_malloc(buffer_size));
    // The buffer must come from av_malloc() because the I/O context may replace it with another.
    mux->pb = avio_alloc_context(buffer, buffer_size, 1, &out, nullptr, &write_to_array, nullptr);
    if (avformat_write_header(mux, nullptr) >= 0) {
        for (AVPacket *p : packets) {
            // The muxer takes over the reference it is given, so it gets a clone, and the caller
            // keeps its own packets to free.
            AVPacket *copy = av_packet_clone(p);
            // stream->time_base must be read after the header is written, because the MPEG-TS
            // muxer sets it to its 90 kHz clock there: a pts of 8000 samples at 8 kHz becomes
            // 90000.
            av_packet_rescale_ts(copy, codec->time_base, stream->time_base);
            copy->stream_index = 0;
            av_interleaved_write_frame(mux, copy);
            av_packet_free(&copy);
        }
        av_write_trailer(mux);
    }
    // Moves what is still buffered into out, and so has to run before the context is freed.
    avio_flush(mux->pb);
    // Frees the buffer through the context, not through the local pointer, which may be stale by
    // now.
    av_freep(&mux->pb->buffer);
    avio_context_free(&mux->pb);
    avformat_free_context(mux);
    return out;
}

// A steady 440 Hz tone in mono at 8 kHz, one transport stream per second. Timestamps count
// samples, so second k ends at 8000 * (k + 1). Empty when the encoder cannot be opened.
QList<QByteArray> encode_sound(int seconds)
{
    QList<QByteArray> out;
    const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    std::unique_ptr<AVCodecContext, CodecFree> context(avcodec_alloc_context3(encoder));
    context->sample_rate = 8000;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&context->ch_layout, 1);
    context->bit_rate = 24000;
    context->time_base = AVRational{1, 8000};
    if (avcodec_open2(context.get(), encoder, nullptr) < 0)
        return out;
    const int frame_size = context->frame_size;
    AVFrame *frame = av_frame_alloc();
    frame->format = context->sample_fmt;
    frame->nb_samples = frame_size;
    av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
    frame->sample_rate = 8000;
    av_frame_get_buffer(frame, 0);
    AVPacket *packet = av_packet_alloc();

    qint64 sample = 0;
    QList<AVPacket *> pending;
    // The clones keep the data alive after the unref. They belong to pending until a block takes
    // them, and whichever list holds them has to free them.
    auto drain = [&] {
        while (avcodec_receive_packet(context.get(), packet) == 0)
            pending.append(av_packet_clone(packet)), av_packet_unref(packet);
    };
    const qint64 total = qint64(seconds) * 8000;
    qint64 next_cut = 8000;
    // The encoder holds samples back and is not flushed here, so the tone may run up to two frames
    // past the end to complete the last second.
    while (sample < total + frame_size * 2) {
        av_frame_make_writable(frame);
        auto *samples = reinterpret_cast<float *>(frame->data[0]);
        for (int i = 0; i < frame_size; ++i)
            samples[i] = float(0.3 * std::sin(2 * M_PI * 440.0 * double(sample + i) / 8000.0));
        frame->pts = sample;
        sample += frame_size;
        avcodec_send_frame(context.get(), frame);
        drain();
        // Cut a block at each second of encoded sound.
        while (!pending.isEmpty() && pending.last()->pts + frame_size >= next_cut && out.size() < seconds) {
            QList<AVPacket *> block;
            while (!pending.isEmpty() && pending.first()->pts < next_cut)
                block.append(pending.takeFirst());
            out.append(ts_piece(context.get(), block));
            for (AVPacket *p : block)
                av_packet_free(&p);
            next_cut += 8000;
        }
        if (out.size() >= seconds)
            break;
    }
    // Packets that start after the last cut belong to no block and are dropped.
    for (AVPacket *p : pending)
        av_packet_free(&p);
    av_packet_free(&packet);
    av_frame_free(&frame);
    return out;
}

// Not recursive, so the public functions that lock it must not call one another.
QMutex cache_mutex;

} // namespace

QList<RecEncoder::Picture> RecEncoder::pictures(RecCodec codec, QSize size, int fps, int frames, int gop)
{
    static QHash<QString, QList<Picture>> cache;
    // Every argument that affects the pictures has to be part of the key; otherwise two different
    // requests would share one result.
    const QString key = QStringLiteral("%1/%2x%3/%4/%5/%6").arg(int(codec)).arg(size.width()).arg(size.height()).arg(fps).arg(frames).arg(gop);
    QMutexLocker lock(&cache_mutex);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, encode_pictures(codec, size, fps, frames, gop));
    // The copy is made before the lock is released, so no caller touches the cache itself.
    return *it;
}

// Returns one piece per second, or an empty list if any step failed. The empty list is cached too,
// so ffmpeg is not run again for that length in this process.
QList<QByteArray> RecEncoder::beeps(int seconds)
{
    static QHash<int, QList<QByteArray>> cache;
    QMutexLocker lock(&cache_mutex);
    auto it = cache.find(seconds);
    if (it != cache.end())
        return *it;
    QList<QByteArray> out;
    QTemporaryDir dir;
    if (dir.isValid()) {
        // The lt(mod()) factor is 1 for the first BeepMs of each second and 0 after it; a BeepMs
        // of 100 would give a limit of 0.1. The commas inside are escaped because a bare comma
        // separates filters in ffmpeg's syntax.
        const QString source = QStringLiteral("aevalsrc=0.5*sin(2*PI*%1*t)*lt(mod(t\\,1)\\,%2):s=48000:d=%3")
                                   .arg(BeepHz)
                                   .arg(BeepMs / 1000.0)
                                   .arg(seconds);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), source, QStringLiteral("-c:a"), QStringLiteral("aac"),
                      QStringLiteral("-b:a"), QStringLiteral("64k"), QStringLiteral("-f"), QStringLiteral("segment"),
                      QStringLiteral("-segment_time"), QStringLiteral("1"), QStringLiteral("-segment_format"),
                      QStringLiteral("mpegts"), dir.filePath(QStringLiteral("b%04d.ts"))});
        // waitForFinished() is also false when the program could not be started or takes longer
        // than two minutes.
        if (ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0) {
            for (int k = 0; k < seconds; ++k) {
                // Must match the b%04d.ts pattern given to ffmpeg: k = 7 reads b0007.ts. Pieces
                // beyond the wanted seconds are left unread.
                QFile piece(dir.filePath(QStringLiteral("b%1.ts").arg(k, 4, 10, QLatin1Char('0'))));
                if (!piece.open(QIODevice::ReadOnly))
                    break;
                out.append(piece.readAll());
            }
        } else {
            fprintf(stderr, "korvane-recordings: ffmpeg beeps failed: %s\n", ffmpeg.readAllStandardError().constData());
        }
    }
    // All or nothing, so that callers can take entry k as second k.
    if (out.size() != seconds)
        out.clear();
    cache.insert(seconds, out);
    return out;
}

QList<QByteArray> RecEncoder::sound(int seconds)
{
    static QHash<int, QList<QByteArray>> cache;
    QMutexLocker lock(&cache_mutex);
    auto it = cache.find(seconds);
    if (it == cache.end())
        it = cache.insert(seconds, encode_sound(seconds));
    return *it;
}
