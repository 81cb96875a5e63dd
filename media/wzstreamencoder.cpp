/*
 * Encodes pictures and sends the packets either into an FFmpeg container, with an optional copied
 * audio stream, or into the caller's data file and index file. initEncoder opens codec, container
 * and header; encodeFrame then converts, stamps and encodes one picture at a time, and
 * end_encoding drains the encoder and writes the trailer. Packets from both encoding calls pass
 * through receive_packets, which picks the destination. The first write failure is kept in
 * write_cause, and from then on pictures and audio are refused. The conversion follows the source,
 * while the encoded size stays the one given to initEncoder.
 */
#include "wzstreamencoder.h"

#include "exportoutcome.h"

#include "logger.h"
#include "writefailure.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cerrno>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Ties the codec name a caller passes to FFmpeg's codec id, to the container used when the file
// name suggests none, and to the type written in index lines.
struct CodecEntry
{
    const char *name;
    AVCodecID id;
    const char *format;
    const char *content_type;
};

// "raw" has no container of its own, so with a file name FFmpeg does not recognise initEncoder
// ends with an error.
const CodecEntry kCodecs[] = {
    {"mjpeg", AV_CODEC_ID_MJPEG, "mjpeg", "frame/jpeg"},
    {"libx264", AV_CODEC_ID_H264, "h264", "frame/h264"},
    {"mpeg4", AV_CODEC_ID_MPEG4, "m4v", "frame/mpeg4"},
    {"hevc", AV_CODEC_ID_HEVC, "hevc", "frame/h265"},
    {"av1", AV_CODEC_ID_AV1, "av1", "frame/av1"},
    {"vp9", AV_CODEC_ID_VP9, "vp9", "frame/vp9"},
    {"raw", AV_CODEC_ID_RAWVIDEO, nullptr, ""},
};

// The name must match exactly, case included; null means that the codec is not offered.
const CodecEntry *find_codec(const QString &name)
{
    for (const CodecEntry &e : kCodecs)
        if (name == QLatin1String(e.name))
            return &e;
    return nullptr;
}

const AVRational kMilliseconds{1, 1000};

// "yyyyMMddHHmmsszzz" read as UTC, so that a wall-clock time that the local zone
// skips (the spring clock change) still reads as a date.
QDateTime read_time_text(const QString &text)
{
    return QDateTime::fromString(text + QLatin1String("UTC"), QStringLiteral("yyyyMMddHHmmsszzzt"));
}

} // namespace

WZStreamEncoder::WZStreamEncoder() = default;

// Only frees. Packets still held by the encoder and the trailer are written by end_encoding, which
// has to run before this for a complete file.
WZStreamEncoder::~WZStreamEncoder()
{
    free_conversion();
    avcodec_free_context(&codec_context);
    close_output();
    logText("[INFO] WZStream Encoder :: destruct");
}

// Works at any stage of a setup. The streams belong to output_context and are freed with it, so
// their pointers are cleared too. A format with AVFMT_NOFILE does its own input and output, so its
// pb is not closed here.
void WZStreamEncoder::close_output()
{
    if (output_context) {
        if (output_context->pb && !(output_context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&output_context->pb);
        avformat_free_context(output_context);
        output_context = nullptr;
    }
    video_stream = nullptr;
    audio_stream = nullptr;
}

void WZStreamEncoder::free_conversion()
{
    sws_freeContext(convert_context);
    sws_freeContext(to_bgra_context);
    sws_freeContext(from_bgra_context);
    convert_context = to_bgra_context = from_bgra_context = nullptr;
    av_frame_free(&encoder_frame);
    av_frame_free(&overlay_frame);
    // No real picture has a size of -1, so the next encodeFrame finds a difference and builds a
    // new conversion.
    conv_width = conv_height = conv_format = -1;
}

int WZStreamEncoder::point_size_for(const QString &text_size, int current)
{
    if (text_size == QLatin1String("small"))
        return 12;
    if (text_size == QLatin1String("normal"))
        return 16;
    if (text_size == QLatin1String("large"))
        return 20;
    if (text_size == QLatin1String("extralarge"))
        return 26;
    // An unknown size name keeps the current point size.
    return current;
}

// A time part of 093005120 is shown as 09:30:05:120, with the label and a bar in front when there
// is a label. Text that does not read as a time is shown as it came.
QString WZStreamEncoder::overlay_text(const QString &time_text, const QString &label)
{
    const QDateTime t = read_time_text(time_text);
    const QString when = t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz")) : time_text;
    return label.isEmpty() ? when : label + " | " + when;
}

bool WZStreamEncoder::initEncoder(const QString &path, const QString &name, int rate, int frames_per_second,
                                  int w, int h, bool overlay, const QString &text_size,
                                  AVPixelFormat source_format, const AVCodecParameters *audio_parameters,
                                  int crf)
{
    logLine("[INFO] WZStream Encoder :: init encoder :: video codec " + name);
    file_path = path.toUtf8();
    codec_name = name;
    time_overlay = overlay;

    const CodecEntry *entry = find_codec(name);
    if (!entry) {
        logLine("[ERROR] WZStream Encoder :: init encoder :: Failed to set video codec " + name);
        return false;
    }
    // One object makes one file: after a finished encoding output_context is still set, so a
    // second call is refused here.
    if (codec_context || output_context) {
        logText("[ERROR] WZStream Encoder :: init encoder :: already initialised");
        return false;
    }
    font_point_size = point_size_for(text_size, font_point_size);
    fps = frames_per_second;
    bit_rate = rate;
    width = w;
    height = h;
    logLine(QStringLiteral("[INFO] WZStream Encoder :: init encoder :: fps %1").arg(fps));
    logLine(QStringLiteral("[INFO] WZStream Encoder :: init encoder :: codec size %1x%2").arg(width).arg(height));

    // The container follows the file name; a name FFmpeg knows no container
    // for (the null device, a recording file) takes the codec's own, without
    // asking FFmpeg to guess from it first.
    const AVOutputFormat *named = av_guess_format(nullptr, file_path.constData(), nullptr);
    avformat_alloc_output_context2(&output_context, named, named ? nullptr : entry->format, file_path.constData());
    if (!output_context) {
        logText("[ERROR] WZStream Encoder :: init encoder :: Output format allocation error");
        emit error(int(ExportOutcome::EncoderSetup4));
        return false;
    }
    // Refuses containers that have no default video codec, such as audio-only ones.
    if (output_context->oformat->video_codec == AV_CODEC_ID_NONE) {
        logText("[ERROR] WZStream Encoder :: init encoder :: Output format has no video");
        emit error(int(ExportOutcome::EncoderSetup4));
        close_output();
        return false;
    }

    logText("[INFO] WZStream Encoder :: init encoder :: Add video stream");
    // Looked up by id, so the name in the table does not decide which of FFmpeg's encoders for
    // that codec is taken.
    codec = avcodec_find_encoder(entry->id);
    if (!codec) {
        logText("[ERROR] WZStream Encoder :: init encoder :: Could not find encoder");
        emit error(int(ExportOutcome::EncoderSetup2));
        close_output();
        return false;
    }
    video_stream = avformat_new_stream(output_context, nullptr);
    if (!video_stream) {
        logText("[ERROR] WZStream Encoder :: add video stream :: Could not allocate stream");
        close_output();
        return false;
    }
    video_stream->id = int(output_context->nb_streams) - 1;
    codec_context = avcodec_alloc_context3(codec);
    if (!codec_context) {
        logText("[ERROR] WZStream Encoder :: add video stream :: Could not alloc an encoding context");
        close_output();
        return false;
    }

    const bool with_audio = audio_parameters != nullptr;
    if (with_audio) {
        // With audio, pictures are stamped in milliseconds by their own clock times, so the
        // encoder counts in milliseconds too. Without B-frames the packets leave in display order.
        codec_context->time_base = kMilliseconds;
        codec_context->max_b_frames = 0;
    } else {
        // Equal to 1/fps: at 25 this is 100/2500, so picture index 50 lies at 2 seconds.
        codec_context->time_base = AVRational{100, fps * 100};
    }
    codec_context->framerate = AVRational{fps, 1};
    // Asks for a key picture at least every fps pictures, about one second at the nominal rate.
    codec_context->gop_size = fps;
    codec_context->codec_type = AVMEDIA_TYPE_VIDEO;
    codec_context->codec_id = entry->id;
    codec_context->width = width;
    codec_context->height = height;
    if (entry->id == AV_CODEC_ID_H264 || entry->id == AV_CODEC_ID_HEVC || entry->id == AV_CODEC_ID_AV1) {
        logLine("[INFO] WZStream Encoder :: init encoder :: init codec context for " + name);
        codec_context->pix_fmt = AV_PIX_FMT_YUV420P;
    } else {
        // MJPEG gets the full-range variant of 4:2:0, the others the plain one.
        codec_context->pix_fmt = entry->id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        codec_context->qmin = 2;
        codec_context->qmax = 31;
        codec_context->max_qdiff = 1;
        codec_context->rc_max_rate = 0;
        codec_context->rc_min_rate = 0;
    }
    const bool uses_crf = entry->id == AV_CODEC_ID_H264 || entry->id == AV_CODEC_ID_HEVC
                       || entry->id == AV_CODEC_ID_VP9;
    // crf is a private option of the encoder, hence priv_data, and it must be set before
    // avcodec_open2 reads it.
    if (uses_crf)
        av_opt_set(codec_context->priv_data, "crf", QByteArray::number(crf).constData(), 0);
    if (reproducible && entry->id == AV_CODEC_ID_H264)
        av_opt_set(codec_context->priv_data, "mbtree", "0", 0);

    // Constant-quality codecs follow crf; the others take the bit rate (bits per second).
    if (bit_rate > 0) {
        // A rate of 2000000 is applied to av1 or mpeg4 but only logged for hevc, which follows
        // crf. A rate of 8000 is refused for mjpeg, and zero or less is passed over silently.
        if (uses_crf || entry->id == AV_CODEC_ID_RAWVIDEO) {
            logLine(QStringLiteral("[WARN] WZStream Encoder :: init encoder :: bit rate %1 not applied to %2 "
                                   "(constant quality)").arg(bit_rate).arg(name));
        } else if (bit_rate < 10000) {
            logLine(QStringLiteral("[WARN] WZStream Encoder :: init encoder :: bit rate %1 b/s refused "
                                   "(below 10000), encoder default kept").arg(bit_rate));
        } else {
            codec_context->bit_rate = bit_rate;
            logLine(QStringLiteral("[INFO] WZStream Encoder :: init encoder :: bit rate %1 b/s").arg(bit_rate));
        }
    }
    // Containers such as MP4 keep the codec's headers once, outside the packets. The flag has to
    // be set before the encoder opens, as that is when it produces them.
    if (output_context->oformat->flags & AVFMT_GLOBALHEADER)
        codec_context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    logLine("[INFO] WZStream Encoder :: init encoder :: Find for encoder " + name);
    if (fps < 1 || avcodec_open2(codec_context, codec, nullptr) < 0) {
        logText("[ERROR] WZStream Encoder :: init encoder :: Could not open encoder ");
        emit error(int(ExportOutcome::EncoderSetup2));
        avcodec_free_context(&codec_context);
        close_output();
        return false;
    }
    // Has to follow avcodec_open2, since the opened encoder supplies the extradata that the
    // container needs.
    if (avcodec_parameters_from_context(video_stream->codecpar, codec_context) < 0) {
        logText("[ERROR] WZStream Encoder :: init encoder :: fail to copy parameters ");
        avcodec_free_context(&codec_context);
        close_output();
        return false;
    }
    // Only a wish: avformat_write_header may choose another time base, which is why packets are
    // rescaled to the stream's own before writing.
    video_stream->time_base = codec_context->time_base;

    if (with_audio) {
        // The parameters are copied before the stream is added, so that a failed
        // copy leaves no half-made stream in the container.
        AVCodecParameters *copy = avcodec_parameters_alloc();
        // Stays null on every audio failure, and the setup then goes on with the video stream
        // alone.
        AVStream *stream = nullptr;
        if (copy && avcodec_parameters_copy(copy, audio_parameters) >= 0) {
            stream = avformat_new_stream(output_context, nullptr);
            if (!stream)
                logText("[WARN] WZStream Encoder :: init encoder :: could not allocate audio stream -> video only");
            else
                std::swap(stream->codecpar, copy);
        } else {
            logText("[WARN] WZStream Encoder :: init encoder :: failed to copy audio codec params -> video only");
        }
        // After the swap, copy holds the empty parameters the stream was created with; without it,
        // the unused copy. Either way exactly one set is freed here, and null is accepted.
        avcodec_parameters_free(&copy);
        if (stream) {
            audio_stream = stream;
            // The tag belongs to the source's container; zero lets this muxer choose its own.
            stream->codecpar->codec_tag = 0;
            stream->id = int(output_context->nb_streams) - 1;
            // Missing values fall back to 8000 Hz and 1024 samples, which makes a packet 1024/8000
            // s = 128 ms long.
            audio_sample_rate = audio_parameters->sample_rate < 1 ? 8000 : audio_parameters->sample_rate;
            audio_frame_size = audio_parameters->frame_size < 1 ? 1024 : audio_parameters->frame_size;
            stream->time_base = AVRational{1, audio_sample_rate};
            logLine(QStringLiteral("[INFO] WZStream Encoder :: init encoder :: audio stream added (stream-copy, %1 Hz)")
                        .arg(audio_sample_rate));
        }
    }

    logText("[INFO] WZStream Encoder :: init encoder :: dump format ");
    av_dump_format(output_context, 0, file_path.constData(), 1);
    logText("[INFO] WZStream Encoder :: init encoder :: IO Open");
    if (!(output_context->oformat->flags & AVFMT_NOFILE)
        && avio_open(&output_context->pb, file_path.constData(), AVIO_FLAG_WRITE) < 0) {
        logLine("[ERROR] WZStream Encoder :: Could not open " + path);
        emit error(int(ExportOutcome::FileNotOpened));
        avcodec_free_context(&codec_context);
        close_output();
        return false;
    }
    // Comes after both streams are added and the file is open, because the header describes the
    // streams and is written at once.
    const int header = avformat_write_header(output_context, nullptr);
    if (header < 0) {
        logLine(QStringLiteral("[ERROR] WZStream Encoder :: init encoder :: Could not write header (%1)").arg(header));
        emit error(int(ExportOutcome::FileNotOpened));
        avcodec_free_context(&codec_context);
        close_output();
        return false;
    }
    // Lets encodeFrame, write_audio_packet and end_encoding work; before this they return false.
    header_written = true;
    logText("[INFO] WZStream Encoder :: init encoder :: Initialisation DONE");
    // If this fails, the container stays open with its header written and no conversion is
    // recorded, so a following encodeFrame tries to build one for its picture.
    return setup_conversion(width, height, source_format);
}

// Builds what is needed to turn a source of this size and format into the encoder's picture. It
// needs an open codec_context for the target format, and each failure frees what was built so far,
// so a half-made conversion is never used.
bool WZStreamEncoder::setup_conversion(int src_width, int src_height, AVPixelFormat src_format)
{
    free_conversion();
    if (src_width < 1 || src_height < 1 || src_format < 0) {
        logLine(QStringLiteral("[ERROR] WZStream Encoder :: setup conversion :: invalid source %1x%2 fmt %3")
                    .arg(src_width).arg(src_height).arg(int(src_format)));
        return false;
    }
    const AVPixelFormat enc_format = codec_context->pix_fmt;
    convert_context = sws_getContext(src_width, src_height, src_format, width, height, enc_format, SWS_SPLINE,
                                     nullptr, nullptr, nullptr);
    encoder_frame = av_frame_alloc();
    if (!convert_context || !encoder_frame) {
        logText("[ERROR] WZStream Encoder :: setup conversion :: no conversion context");
        free_conversion();
        return false;
    }
    encoder_frame->format = enc_format;
    encoder_frame->width = width;
    encoder_frame->height = height;
    if (av_frame_get_buffer(encoder_frame, 32) < 0) {
        logText("[ERROR] WZStream Encoder :: setup conversion :: picture allocation failed");
        free_conversion();
        return false;
    }
    // The text is painted on a BGRA copy at the source's size and then scaled with the picture: a
    // 1280-wide source encoded at 640 shows it at half its height.
    if (time_overlay) {
        overlay_frame = av_frame_alloc();
        if (overlay_frame) {
            overlay_frame->format = AV_PIX_FMT_BGRA;
            overlay_frame->width = src_width;
            overlay_frame->height = src_height;
        }
        if (!overlay_frame || av_frame_get_buffer(overlay_frame, 32) < 0) {
            logText("[ERROR] WZStream Encoder :: setup conversion :: overlay allocation failed");
            free_conversion();
            return false;
        }
        font = QGuiApplication::font();
        // Without a positive size the application font keeps its own.
        if (font_point_size > 0)
            font.setPointSize(font_point_size);
        // Measured once per conversion, so paint_overlay need not measure the font for each
        // picture.
        line_height = QFontMetrics(font).height();
        to_bgra_context = sws_getContext(src_width, src_height, src_format, src_width, src_height,
                                         AV_PIX_FMT_BGRA, SWS_SPLINE, nullptr, nullptr, nullptr);
        from_bgra_context = sws_getContext(src_width, src_height, AV_PIX_FMT_BGRA, width, height, enc_format,
                                           SWS_SPLINE, nullptr, nullptr, nullptr);
        if (!to_bgra_context || !from_bgra_context) {
            logText("[ERROR] WZStream Encoder :: setup conversion :: no overlay conversion context");
            free_conversion();
            return false;
        }
    }
    // Recorded last, so that encodeFrame takes only a complete conversion as matching its picture.
    conv_width = src_width;
    conv_height = src_height;
    conv_format = src_format;
    return true;
}

bool WZStreamEncoder::paint_overlay(const AVFrame *picture, const QString &time_text, const QString &label)
{
    sws_scale(to_bgra_context, picture->data, picture->linesize, 0, conv_height, overlay_frame->data,
              overlay_frame->linesize);
    // The image wraps the frame's memory without a copy, so the painter draws straight into the
    // pixels that are converted next. The frame must outlive the image.
    QImage image(overlay_frame->data[0], conv_width, conv_height, overlay_frame->linesize[0],
                 QImage::Format_RGB32);
    if (image.isNull())
        return false;
    {
        // The inner block ends the painter before the pixels are read by the second conversion.
        QPainter painter(&image);
        painter.setFont(font);
        // With a line height of 20 the black bar is 30 high and the text starts at 20 / 4 = 5,
        // which leaves 5 below it.
        painter.fillRect(0, 0, conv_width, int(1.5 * line_height), Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(QRect(2, line_height / 4, conv_width, line_height), Qt::AlignTop | Qt::AlignLeft,
                         overlay_text(time_text, label));
    }
    sws_scale(from_bgra_context, overlay_frame->data, overlay_frame->linesize, 0, conv_height,
              encoder_frame->data, encoder_frame->linesize);
    return true;
}

// Without audio the stamp is the picture's index, counted in 1/fps. With audio it is the
// milliseconds since the first picture, so that sound and picture share one time line.
qint64 WZStreamEncoder::presentation_time(const QString &time_text, int index)
{
    if (!audio_stream)
        return index;
    const QDateTime t = read_time_text(time_text);
    if (!t.isValid())
        return index;
    const qint64 ms = t.toMSecsSinceEpoch();
    if (ms < 0)
        return index;
    qint64 pts;
    if (first_time_ms < 0) {
        first_time_ms = ms;
        pts = 0;
    } else {
        // Keeps stamps strictly rising when clock times repeat or step back. Pictures at 0, 40 and
        // again 40 ms get 0, 40 and max(40, 41) = 41.
        pts = qMax(ms - first_time_ms, last_pts + 1);
    }
    last_pts = pts;
    return pts;
}

bool WZStreamEncoder::encodeFrame(const AVFrame *picture, int, int, const QString &time_text,
                                  const QString &label, int index, FILE *data_file, FILE *index_file,
                                  QDateTime *clock_out)
{
    // After a failed write each further call ends here without a log line, as write_failed has
    // already logged the cause.
    if (!write_cause.isEmpty())
        return false;
    if (!codec_context || !header_written || finished) {
        logText("[ERROR] WZStream Encoder :: encode frame :: encoder not initialised");
        return false;
    }
    if (!picture || !picture->data[0] || picture->width < 1 || picture->height < 1) {
        logText("[ERROR] WZStream Encoder :: encode frame :: no picture");
        return false;
    }
    // A picture of another size or format than the last one gets its own conversion.
    if (picture->width != conv_width || picture->height != conv_height || picture->format != conv_format) {
        logLine(QStringLiteral("[INFO] WZStream Encoder :: encode frame :: source changed to %1x%2 fmt %3")
                    .arg(picture->width).arg(picture->height).arg(picture->format));
        if (!setup_conversion(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format)))
            return false;
    }
    // The encoder may still hold a reference to the last picture it was sent. This gives the frame
    // a buffer of its own in that case, so the new pixels do not overwrite a picture waiting to be
    // encoded.
    if (av_frame_make_writable(encoder_frame) < 0) {
        logText("[ERROR] WZStream Encoder :: encode frame :: picture not writable");
        return false;
    }
    if (!time_overlay) {
        sws_scale(convert_context, picture->data, picture->linesize, 0, conv_height, encoder_frame->data,
                  encoder_frame->linesize);
    } else {
        paint_overlay(picture, time_text, label);
    }
    encoder_frame->pts = presentation_time(time_text, index);

    // receive_packets takes out what is ready after each picture, so the encoder has room for the
    // next one here.
    const int sent = avcodec_send_frame(codec_context, encoder_frame);
    if (sent == AVERROR_EOF) {
        logText("[INFO] WZStream Encoder :: send frame EOF.");
        return true;
    }
    if (sent < 0) {
        logText("[ERROR] WZStream Encoder :: Error sending a frame for encoding");
        return false;
    }
    AVPacket *packet = av_packet_alloc();
    if (!packet) {
        logText("[ERROR] WZStream Encoder :: Error on packet alloc");
        return false;
    }
    // One picture may yield no packet yet, or several. No packet is a success too: what the
    // encoder holds back comes out with later pictures or in end_encoding.
    const bool ok = receive_packets(packet, data_file, index_file, clock_out);
    av_packet_free(&packet);
    return ok;
}

// Takes out all packets that are ready and sends each to the two files or to the container. The
// files are used only when both of them and clock_out are given.
bool WZStreamEncoder::receive_packets(AVPacket *packet, FILE *data_file, FILE *index_file, QDateTime *clock_out)
{
    const bool to_files = data_file && index_file && clock_out;
    // Stays set for good, so an end_encoding without files drops the held packets and does not put
    // them into the container.
    if (to_files)
        transcoder_mode = true;
    bool ok = true;
    // The loop goes on after a failed write so that the encoder is emptied and each packet
    // released; ok then keeps the remaining packets from being written.
    while (avcodec_receive_packet(codec_context, packet) == 0) {
        if (to_files) {
            // The clock moves first, because the index line carries this packet's own time.
            advance_clock(packet);
            *clock_out = clock;
            if (ok && fwrite(packet->data, 1, size_t(packet->size), data_file) != size_t(packet->size))
                ok = write_failed("Error writing packet to data file", WriteFailure::from_errno(errno));
            // Written after the data, so a line is added only for a packet whose bytes fwrite
            // accepted.
            if (ok && !write_index_line(index_file, packet))
                ok = write_failed("Error writing index line", WriteFailure::from_errno(errno));
        } else if (transcoder_mode) {
            // Transcoder packets never go into the container.
        } else if (ok) {
            // A packet without a duration gets one picture's worth: at 25 fps that is 40 in the
            // millisecond base used with audio, or 1 in the 1/fps base.
            if (packet->duration == 0)
                packet->duration = audio_stream ? av_rescale_q(1, AVRational{1, fps}, codec_context->time_base) : 1;
            // Converts pts, dts and duration together. Should the muxer have chosen 1/90000, a
            // duration of 1 at 25 fps becomes 3600.
            av_packet_rescale_ts(packet, codec_context->time_base, video_stream->time_base);
            packet->stream_index = video_stream->index;
            if (!write_video_packet(packet))
                ok = false;
        }
        av_packet_unref(packet);
    }
    return ok;
}

void WZStreamEncoder::advance_clock(const AVPacket *packet)
{
    // Whole milliseconds from the integer time stamp: no drift however long the file.
    const qint64 ms = packet->dts == AV_NOPTS_VALUE ? 0 : av_rescale_q(packet->dts, codec_context->time_base, kMilliseconds);
    // The first packet leaves the clock at its starting value, and later ones add the difference
    // of rounded stamps. At 30 fps the stamps 0, 33, 67 and 100 give steps of 33, 34 and 33. Only
    // differences count, so a negative first dts does no harm.
    if (clock_started)
        clock = clock.addMSecs(ms - last_dts_ms);
    clock_started = true;
    last_dts_ms = ms;
}

// After the time, a key packet of 5000 bytes from libx264 at 1920x1080 gives
// ":video1:frame/h264:1920x1080:1:5000". The size is the encoded one, not the source's. As packets
// are appended back to back, adding up the byte counts leads to each packet's place in the data.
bool WZStreamEncoder::write_index_line(FILE *index_file, const AVPacket *packet)
{
    const CodecEntry *entry = find_codec(codec_name);
    const QByteArray line = clock.toString(QStringLiteral("yyyyMMddHHmmsszzz")).toLatin1() + ":video1:"
                          + QByteArray(entry ? entry->content_type : "") + ":" + QByteArray::number(width) + "x"
                          + QByteArray::number(height) + ":" + ((packet->flags & AV_PKT_FLAG_KEY) ? "1" : "0")
                          + ":" + QByteArray::number(packet->size) + "\n";
    return fwrite(line.constData(), 1, size_t(line.size()), index_file) == size_t(line.size());
}

// With two streams the muxer has to order packets by time, so it may hold some back; a lone video
// stream is written directly. The interleaving call takes over the packet's reference and leaves
// it blank, so the caller's unref is right in both cases.
bool WZStreamEncoder::write_video_packet(AVPacket *packet)
{
    const int ret = audio_stream ? av_interleaved_write_frame(output_context, packet)
                                 : av_write_frame(output_context, packet);
    if (ret < 0)
        return write_failed("Error writing video packet", WriteFailure::from_averror(ret));
    return true;
}

// Keeps and logs only the first cause, since later failures mostly follow from it. It returns
// false so that callers can pass the result straight on.
bool WZStreamEncoder::write_failed(const char *step, const QString &cause)
{
    if (write_cause.isEmpty()) {
        // write_cause also serves as the mark that a write failed, so it must not stay empty; a
        // missing cause becomes the text for a general I/O error.
        write_cause = cause.isEmpty() ? WriteFailure::from_errno(EIO) : cause;
        // The transcoder's packets go to its own files, not to the container's path.
        const QString where = transcoder_mode ? QString() : QString::fromUtf8(file_path) + QStringLiteral(" :: ");
        logLine(QStringLiteral("[ERROR] WZStream Encoder :: ") + QLatin1String(step) + QStringLiteral(" :: ") + where
                + write_cause);
    }
    return false;
}

// time_ms has to count from the first picture's time to line up with the video. At 8000 Hz and a
// time base of 1/8000, 250 ms becomes stamp 2000. The packet's data goes to the muxer, and the
// packet is blank after the write.
bool WZStreamEncoder::write_audio_packet(AVPacket *packet, qint64 time_ms)
{
    if (!audio_stream || !packet || !header_written || finished || !write_cause.isEmpty())
        return false;
    packet->stream_index = audio_stream->index;
    packet->pts = packet->dts = av_rescale_q(time_ms, kMilliseconds, audio_stream->time_base);
    if (audio_sample_rate > 0)
        packet->duration = av_rescale_q(audio_frame_size, AVRational{1, audio_sample_rate}, audio_stream->time_base);
    // The old byte position belonged to the source file, so it is marked unknown.
    packet->pos = -1;
    const int ret = av_interleaved_write_frame(output_context, packet);
    if (ret < 0)
        return write_failed("Error writing audio packet", WriteFailure::from_averror(ret));
    return true;
}

bool WZStreamEncoder::end_encoding(FILE *data_file, FILE *index_file, QDateTime *clock_out)
{
    logText("[INFO] WZStream Encoder :: end_encoding");
    if (!output_context || !header_written || finished)
        return false;
    // Set before the work starts, so a second call returns false and no picture or audio is taken
    // after it, whatever the outcome below.
    finished = true;
    if (!write_cause.isEmpty()) {
        // Nothing more goes to a file that already refused a write.
        if (output_context->pb && !(output_context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&output_context->pb);
        return false;
    }
    bool ok = true;
    // A null picture tells the encoder that no more will come, and it then gives out the packets
    // it held back.
    if (codec_context && video_stream && avcodec_send_frame(codec_context, nullptr) >= 0) {
        if (transcoder_mode && !(data_file && index_file && clock_out))
            logText("[WARN] WZStream Encoder :: end_encoding :: no data file, held packets dropped");
        AVPacket *packet = av_packet_alloc();
        if (!packet) {
            logText("[ERROR] WZStream Encoder :: Error on packet alloc");
            ok = false;
        } else {
            ok = receive_packets(packet, data_file, index_file, clock_out);
            av_packet_free(&packet);
        }
    }
    // The trailer follows the last packets because it completes the container, and it is left out
    // once a write has failed.
    if (write_cause.isEmpty()) {
        const int trailer = av_write_trailer(output_context);
        if (trailer < 0)
            ok = write_failed("end_encoding :: Error writing trailer", WriteFailure::from_averror(trailer));
    }
    if (output_context->pb && !(output_context->oformat->flags & AVFMT_NOFILE)) {
        // Buffered bytes may meet a full disk only now. The error is read before the close, since
        // avio_closep frees the context that holds it.
        avio_flush(output_context->pb);
        if (output_context->pb->error < 0)
            ok = write_failed("end_encoding :: Error writing file", WriteFailure::from_averror(output_context->pb->error));
        const int closed = avio_closep(&output_context->pb);
        if (closed < 0)
            ok = write_failed("end_encoding :: Error closing file", WriteFailure::from_averror(closed));
    }
    // Covers failures that were not writes, such as a packet that could not be allocated; write
    // failures have been logged with their cause.
    if (!ok && write_cause.isEmpty())
        logLine("[ERROR] WZStream Encoder :: end_encoding :: file incomplete " + QString::fromUtf8(file_path));
    return ok;
}
