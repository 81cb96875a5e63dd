/*
 * Creates media files with ffmpeg and supplies the values a decoder under test is compared with.
 * make(), reference() and probe() go through run(), which starts the tools; packets() reads a file
 * with libavformat; picture_md5() and pattern() work on frames in memory. Failures show as false,
 * an empty list or untouched defaults, so callers should check before comparing.
 */
#pragma once

// Test media made at run time with the ffmpeg command-line tools.
#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace fixtures {

// Blocks for up to 120 seconds. On failure, out is left unchanged.
inline bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    // A program that could not start also makes waitForFinished() return false. The exit status is
    // tested before the exit code, which means something only after a normal exit.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// ffmpeg -f lavfi -i testsrc ... into path.
inline bool make(const QString &path, const QString &source, const QStringList &encode)
{
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", source};
    args << encode << path;
    return run("ffmpeg", args);
}

// One decoded picture as ffmpeg -f framemd5 sees it.
struct FrameSum
{
    int width = 0;
    int height = 0;
    bool key = false;
    QByteArray md5;
};

// Alignment 1 packs the rows without padding, as in the raw video that framemd5 sums; hashing the
// frame's own buffers would include linesize padding. A 320x240 yuv420p picture gives 115200
// bytes.
inline QByteArray picture_md5(const AVFrame *f)
{
    const auto fmt = static_cast<AVPixelFormat>(f->format);
    const int size = av_image_get_buffer_size(fmt, f->width, f->height, 1);
    QByteArray buffer(size, Qt::Uninitialized);
    av_image_copy_to_buffer(reinterpret_cast<uint8_t *>(buffer.data()), size, f->data, f->linesize, fmt,
                            f->width, f->height, 1);
    return QCryptographicHash::hash(buffer, QCryptographicHash::Md5).toHex();
}

// Reference decode: checksums from framemd5, sizes and key flags from ffprobe.
inline QVector<FrameSum> reference(const QString &path)
{
    QVector<FrameSum> sums;
    QByteArray md5s, probe;
    // Passthrough stops ffmpeg from dropping or repeating pictures to suit a frame rate, and
    // autoscale 0 keeps each picture's own size if the stream changes resolution midway.
    if (!run("ffmpeg", {"-v", "error", "-threads", "1", "-i", path, "-autoscale", "0", "-fps_mode",
                        "passthrough", "-f", "framemd5", "-"}, &md5s)
        || !run("ffprobe", {"-v", "error", "-threads", "1", "-select_streams", "v:0", "-show_entries",
                            "frame=key_frame,width,height", "-of", "json", path}, &probe))
        return sums;
    for (const QByteArray &line : md5s.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        FrameSum s;
        // The checksum is the last comma-separated field of a framemd5 line; the lines starting
        // with # are its header.
        s.md5 = line.split(',').last().trimmed();
        sums.append(s);
    }
    const QJsonArray frames = QJsonDocument::fromJson(probe).object().value("frames").toArray();
    // The two lists are joined by position, so differing counts would pair checksums with the
    // wrong sizes. An audio track, for instance, adds checksum lines and leads to an empty result.
    if (frames.size() != sums.size())
        return {};
    for (int i = 0; i < frames.size(); ++i) {
        const QJsonObject o = frames[i].toObject();
        sums[i].width = o.value("width").toInt();
        sums[i].height = o.value("height").toInt();
        sums[i].key = o.value("key_frame").toInt() == 1;
    }
    return sums;
}

// The packets of a file's first video stream, as a stream reader would hand them over.
inline QVector<QByteArray> packets(const QString &path)
{
    QVector<QByteArray> out;
    AVFormatContext *ctx = nullptr;
    // On failure libavformat frees the context itself, so nothing has to be closed here.
    if (avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return out;
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        const int video = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        // Headers that the demuxer split off travel in-band before each key frame, as cameras send them.
        QByteArray header;
        if (video >= 0 && ctx->streams[video]->codecpar->extradata_size > 0)
            header = QByteArray(reinterpret_cast<const char *>(ctx->streams[video]->codecpar->extradata),
                                ctx->streams[video]->codecpar->extradata_size);
        AVPacket *pkt = av_packet_alloc();
        while (pkt && av_read_frame(ctx, pkt) >= 0) {
            if (pkt->stream_index == video) {
                // A deep copy, needed because av_packet_unref() below may release the packet's
                // data.
                QByteArray data(reinterpret_cast<const char *>(pkt->data), pkt->size);
                // The startsWith() test avoids sending the header twice when the key frame already
                // begins with it.
                if ((pkt->flags & AV_PKT_FLAG_KEY) && !header.isEmpty() && !data.startsWith(header))
                    data.prepend(header);
                out.append(data);
            }
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    avformat_close_input(&ctx);
    return out;
}

// The -1 values survive when ffprobe fails, which tells a failed run from a file with no frames.
struct Probe
{
    int frames = -1;
    double duration = -1;
    QString codec;
    int width = 0;
    int height = 0;
    double fps = 0;
};

// Counts the frames by decoding, as a player would.
inline Probe probe(const QString &path)
{
    Probe p;
    QByteArray out;
    if (!run("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                         "stream=codec_name,width,height,nb_read_frames,avg_frame_rate:format=duration",
                         "-of", "json", path}, &out))
        return p;
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    const QJsonObject s = root.value("streams").toArray().first().toObject();
    // ffprobe writes this count and the duration as JSON strings, but width and height as numbers,
    // hence the different conversions.
    p.frames = s.value("nb_read_frames").toString().toInt();
    p.codec = s.value("codec_name").toString();
    p.width = s.value("width").toInt();
    p.height = s.value("height").toInt();
    // The rate is a fraction: "30000/1001" gives about 29.97, while "0/0" leaves fps at 0.
    const QStringList rate = s.value("avg_frame_rate").toString().split('/');
    if (rate.size() == 2 && rate[1].toDouble() > 0)
        p.fps = rate[0].toDouble() / rate[1].toDouble();
    p.duration = root.value("format").toObject().value("duration").toString().toDouble();
    return p;
}

// A moving test picture, different at every index (every byte of a row that
// holds samples, whatever the planes' layout).
inline AVFrame *pattern(int width, int height, AVPixelFormat format, int index)
{
    // The caller owns the frame and releases it with av_frame_free(). Format and size must be set
    // before av_frame_get_buffer(), which computes the planes from them.
    AVFrame *f = av_frame_alloc();
    f->format = format;
    f->width = width;
    f->height = height;
    av_frame_get_buffer(f, 32);
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
    for (int p = 0; p < 4 && f->data[p]; ++p) {
        // Subsampled heights round up: 5 rows with a shift of 1 give 3 chroma rows, where a plain
        // shift would miss the last one.
        const int h = p ? AV_CEIL_RSHIFT(height, desc->log2_chroma_h) : height;
        const int w = av_image_get_linesize(format, width, p);
        // At x = 0, y = 0 and index 1 the first plane holds 5 and the others 129. Values wrap at 8
        // bits, so index 256 repeats the picture of index 0.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f->data[p][y * f->linesize[p] + x] = uint8_t(p ? 128 + ((x + index) & 31) : (x * 3 + y + index * 5));
    }
    return f;
}

} // namespace fixtures
