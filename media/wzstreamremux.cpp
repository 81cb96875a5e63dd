#include "wzstreamremux.h"

#include "logger.h"
#include "writefailure.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace {

// Everything one remux opens, released on every way out.
struct RemuxState
{
    AVPacket *packet = nullptr;
    AVFormatContext *input = nullptr;
    AVFormatContext *output = nullptr;
    AVDictionary *options = nullptr;

    ~RemuxState()
    {
        av_packet_free(&packet);
        avformat_close_input(&input);
        if (output) {
            if (output->pb && !(output->oformat->flags & AVFMT_NOFILE))
                avio_closep(&output->pb);
            avformat_free_context(output);
        }
        av_dict_free(&options);
    }
};

// 0, or the error number of the failure.
int sync_file(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// Renames from to to, never over a file there and never by a copy; 0, or
// the error number of the failure.
int move_without_replacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag.
    if (QFileInfo::exists(to))
        return EEXIST;
    return std::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

// The presentation rank of every packet of a stream with reordered pictures
// (B-frames), in decoding order: a raw stream carries no presentation times,
// so a decoding pass tells the order the pictures come out in. Empty when the
// pass fails; the stream is then timed in decoding order.
std::vector<int64_t> presentation_ranks(const QByteArray &path, int stream_index)
{
    std::vector<int64_t> ranks;
    RemuxState s;
    av_dict_set(&s.options, "protocol_whitelist", "file", 0);
    if (avformat_open_input(&s.input, path.constData(), nullptr, &s.options) < 0
        || avformat_find_stream_info(s.input, nullptr) < 0 || stream_index >= int(s.input->nb_streams))
        return {};
    const AVCodecParameters *parameters = s.input->streams[stream_index]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
    AVCodecContext *context = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    s.packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool ok = context && frame && s.packet && avcodec_parameters_to_context(context, parameters) >= 0;
    if (ok) {
        context->skip_loop_filter = AVDISCARD_ALL;
        context->thread_count = 0;
        ok = avcodec_open2(context, decoder, nullptr) >= 0;
    }
    std::vector<int64_t> order; // decoding index of the n-th picture shown
    int64_t decoded = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(context, frame) >= 0) {
            order.push_back(frame->pts);
            av_frame_unref(frame);
        }
    };
    while (ok && av_read_frame(s.input, s.packet) >= 0) {
        if (s.packet->stream_index == stream_index) {
            s.packet->pts = s.packet->dts = decoded++;
            if (avcodec_send_packet(context, s.packet) < 0 && avcodec_send_packet(context, s.packet) < 0)
                ok = false;
            drain();
        }
        av_packet_unref(s.packet);
    }
    if (ok) {
        avcodec_send_packet(context, nullptr);
        drain();
    }
    av_frame_free(&frame);
    avcodec_free_context(&context);
    if (!ok || int64_t(order.size()) != decoded)
        return {};
    ranks.assign(size_t(decoded), -1);
    for (size_t shown = 0; shown < order.size(); ++shown) {
        const int64_t index = order[shown];
        if (index < 0 || index >= decoded || ranks[size_t(index)] != -1)
            return {};
        ranks[size_t(index)] = int64_t(shown);
    }
    return ranks;
}

} // namespace

WZStreamRemux::WZStreamRemux()
{
    logText("[INFO] WZStream Remux :: create instance");
}

WZStreamRemux::~WZStreamRemux()
{
    logText("[INFO] WZStream Remux :: create destroy");
}

bool WZStreamRemux::write_failed(const QString &step, const QString &cause)
{
    if (m_write_error.isEmpty()) {
        m_write_error = cause.isEmpty() ? WriteFailure::from_errno(EIO) : cause;
        logLine(QStringLiteral("[ERROR] WZStream Remux :: ") + step + QStringLiteral(" :: ") + m_write_error);
    }
    return false;
}

const char *WZStreamRemux::input_protocols()
{
    return "file,http,https,tcp,tls";
}

RemuxOutcome WZStreamRemux::remux(QString &input, const QString &temporary_output, QString &final_output, double fps)
{
    logLine("[INFO] WZStream Remux :: remux url " + input + " to file " + final_output);
    m_write_error.clear();
    {
        // Blanks of the file name only: the folder is the caller's, as it is.
        const QString name = QFileInfo(final_output).fileName();
        final_output = final_output.left(final_output.size() - name.size()) + QString(name).replace(QLatin1Char(' '), QLatin1Char('_'));
    }
    input.remove(QStringLiteral("&wzmultipart=1"));
    logLine("[INFO] WZStream Remux :: remux url after convert " + input + " to file " + temporary_output);

    const int rate = int(100 * fps);
    if (rate < 1) {
        logLine(QStringLiteral("[ERROR] WZStream Remux :: invalid frame rate %1").arg(fps));
        return RemuxOutcome::Failed;
    }
    const AVRational packet_rate{100, rate};
    const int announced = qMax(1, int(fps));

    RemuxState s;
    s.packet = av_packet_alloc();
    if (!s.packet) {
        logText("[ERROR] WZStream Remux :: Could not allocate AVPacket");
        return RemuxOutcome::Failed;
    }
    const QByteArray in_path = input.toUtf8();
    av_dict_set(&s.options, "protocol_whitelist", input_protocols(), 0);
    int ret = avformat_open_input(&s.input, in_path.constData(), nullptr, &s.options);
    av_dict_free(&s.options);
    if (ret < 0) {
        logLine(QStringLiteral("[ERROR] WZStream Remux :: Could not open input :: %1").arg(ret));
        return RemuxOutcome::InputNotOpened;
    }
    if (avformat_find_stream_info(s.input, nullptr) < 0) {
        logText("[ERROR] WZStream Remux :: Failed to retrieve input stream information");
        return RemuxOutcome::NoStreamInfo;
    }
    av_dump_format(s.input, 0, in_path.constData(), 0);

    const QByteArray out_path = temporary_output.toUtf8();
    avformat_alloc_output_context2(&s.output, nullptr, nullptr, out_path.constData());
    if (!s.output) {
        logLine("[ERROR] WZStream Remux :: Could not create output context for " + temporary_output);
        return RemuxOutcome::NoOutputContext;
    }

    std::vector<int> stream_map(s.input->nb_streams, -1);
    for (unsigned i = 0; i < s.input->nb_streams; ++i) {
        const AVStream *in = s.input->streams[i];
        const AVMediaType type = in->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        AVStream *out = avformat_new_stream(s.output, nullptr);
        if (!out) {
            logText("[ERROR] WZStream Remux :: Failed allocating output stream");
            return RemuxOutcome::NoOutputStream;
        }
        stream_map[i] = out->index;
        if (avcodec_parameters_copy(out->codecpar, in->codecpar) < 0) {
            logText("[ERROR] WZStream Remux :: Failed to copy codec parameters");
            return RemuxOutcome::ParametersNotCopied;
        }
        out->codecpar->codec_tag = 0;
        out->time_base = in->time_base;
        out->avg_frame_rate = AVRational{announced, 1};
        out->r_frame_rate = AVRational{announced, 1};
    }
    av_dump_format(s.output, 0, out_path.constData(), 1);

    if (!(s.output->oformat->flags & AVFMT_NOFILE)) {
        av_dict_set(&s.options, "protocol_whitelist", "file", 0);
        ret = avio_open2(&s.output->pb, out_path.constData(), AVIO_FLAG_WRITE, nullptr, &s.options);
        av_dict_free(&s.options);
        if (ret < 0) {
            logLine("[ERROR] WZStream Remux :: Could not open output file :: " + WriteFailure::from_averror(ret));
            return RemuxOutcome::OutputNotOpened;
        }
    }
    ret = avformat_write_header(s.output, nullptr);
    if (ret < 0) {
        logLine("[ERROR] WZStream Remux :: Error occurred when opening output file :: " + WriteFailure::from_averror(ret));
        return RemuxOutcome::HeaderNotWritten;
    }

    // Each output stream counts its own packets: the n-th packet of a stream is
    // decoded at n / fps, and shown at its presentation rank / fps, shifted so
    // that no picture is shown before it is decoded.
    std::vector<int64_t> counters(s.output->nb_streams, 0);
    std::vector<std::vector<int64_t>> ranks(s.output->nb_streams);
    std::vector<int64_t> shifts(s.output->nb_streams, 0);
    for (unsigned i = 0; i < s.input->nb_streams; ++i) {
        const AVCodecParameters *in = s.input->streams[i]->codecpar;
        if (stream_map[i] < 0 || in->codec_type != AVMEDIA_TYPE_VIDEO || in->video_delay <= 0)
            continue;
        std::vector<int64_t> &r = ranks[size_t(stream_map[i])];
        r = presentation_ranks(in_path, int(i));
        logLine(QStringLiteral("[INFO] WZStream Remux :: reordered pictures in stream %1 :: %2 packets ranked")
                    .arg(i)
                    .arg(r.size()));
        for (size_t n = 0; n < r.size(); ++n)
            shifts[size_t(stream_map[i])] = qMax<int64_t>(shifts[size_t(stream_map[i])], int64_t(n) - r[n]);
    }
    int read = 0;
    while (true) {
        read = av_read_frame(s.input, s.packet);
        if (read < 0) {
            logText("[WARN] WZStream Remux :: failed to read frame");
            break;
        }
        const int index = s.packet->stream_index;
        if (index < 0 || index >= int(stream_map.size()) || stream_map[index] < 0) {
            av_packet_unref(s.packet);
            continue;
        }
        AVStream *out = s.output->streams[stream_map[index]];
        int64_t &n = counters[out->index];
        s.packet->stream_index = out->index;
        const AVRounding rounding = AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
        const std::vector<int64_t> &r = ranks[size_t(out->index)];
        const int64_t shown = size_t(n) < r.size() ? r[size_t(n)] + shifts[size_t(out->index)] : n;
        s.packet->dts = av_rescale_q_rnd(n, packet_rate, out->time_base, rounding);
        s.packet->pts = av_rescale_q_rnd(r.empty() ? n : shown, packet_rate, out->time_base, rounding);
        s.packet->duration = av_rescale_q(1, packet_rate, out->time_base);
        s.packet->pos = -1;
        ret = av_interleaved_write_frame(s.output, s.packet);
        av_packet_unref(s.packet);
        if (ret < 0) {
            write_failed(QStringLiteral("Error muxing packet"), WriteFailure::from_averror(ret));
            break;
        }
        ++n;
    }

    // A file that refused a write gets no trailer: the first failure ends it.
    if (m_write_error.isEmpty()) {
        ret = av_write_trailer(s.output);
        if (ret < 0)
            write_failed(QStringLiteral("Error writing trailer"), WriteFailure::from_averror(ret));
    }
    av_packet_free(&s.packet);
    avformat_close_input(&s.input);
    if (s.output->pb && !(s.output->oformat->flags & AVFMT_NOFILE)) {
        avio_flush(s.output->pb);
        if (s.output->pb->error < 0)
            write_failed(QStringLiteral("Error writing output file"), WriteFailure::from_averror(s.output->pb->error));
        ret = avio_closep(&s.output->pb);
        if (ret < 0)
            write_failed(QStringLiteral("Error closing output file"), WriteFailure::from_averror(ret));
    }
    // A write that failed has said why already.
    if (!m_write_error.isEmpty())
        return RemuxOutcome::Failed;
    if (read != AVERROR_EOF) {
        logText("[ERROR] WZStream Remux :: Error occurred ");
        return RemuxOutcome::Failed;
    }
    logText("[INFO] WZStream Remux :: Completed");

    // The input goes only once the result is safely under its final name. A
    // rename, never a copy: a copy cut short would stand under that name.
    const int synced = sync_file(temporary_output);
    if (synced != 0) {
        write_failed("Could not write " + temporary_output, WriteFailure::from_errno(synced));
        return RemuxOutcome::Failed;
    }
    const int moved = move_without_replacing(temporary_output, final_output);
    if (moved != 0) {
        write_failed("Could not move " + temporary_output + " to " + final_output + " :: input kept",
                     WriteFailure::from_errno(moved));
        return RemuxOutcome::OutputNotPlaced;
    }
    if (!QFile::remove(input) && QFileInfo::exists(input))
        logLine("[WARN] WZStream Remux :: could not delete input " + input);
    return RemuxOutcome::Done;
}
