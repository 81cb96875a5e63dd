#include "wzaudiopacketextractor.h"

#include "logger.h"
#include "wzaudiovideofilereader.h"

#include <QDateTime>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace {
const QString Unit = QStringLiteral("WZAudioPacketExtractor :: ");

struct MemoryReader
{
    const QByteArray *bytes;
    qint64 position = 0;
};

int read_memory(void *opaque, uint8_t *buffer, int size)
{
    auto *m = static_cast<MemoryReader *>(opaque);
    const qint64 left = m->bytes->size() - m->position;
    if (left <= 0)
        return AVERROR_EOF;
    const int n = int(qMin<qint64>(left, size));
    memcpy(buffer, m->bytes->constData() + m->position, size_t(n));
    m->position += n;
    return n;
}
} // namespace

WZAudioPacketExtractor::WZAudioPacketExtractor() = default;

WZAudioPacketExtractor::~WZAudioPacketExtractor() { release(); }

void WZAudioPacketExtractor::release()
{
    for (TimedPacket &p : list)
        av_packet_free(&p.packet);
    list.clear();
    avcodec_parameters_free(&parameters);
    rate = 8000;
    samples = 1024;
}

bool WZAudioPacketExtractor::extract(const QStringList &paths, qint64 from, qint64 to)
{
    release();
    for (const QString &path : paths) {
        if (!QFileInfo::exists(path)) {
            logLine(QStringLiteral("[INFO] ") + Unit + QStringLiteral("no .wzaudio :: ") + path);
            continue;
        }
        WZAudioVideoFileReader reader({QFileInfo(path)}, QStringLiteral("1"));
        reader.set_raw_mode(true);
        QString id = QStringLiteral("1");
        reader.read_seek_file({QFileInfo(path)}, id, QString(), QString(), false);
        const int count = reader.get_frame_count();
        if (count < 1) {
            logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("index vide :: ") + path);
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const WZFrame record = reader.get_frame_at(i);
            const QDateTime t = QDateTime::fromString(record.get_timestamp(), QStringLiteral("yyyyMMddHHmmsszzz"));
            if (!t.isValid())
                continue;
            const qint64 time = t.toMSecsSinceEpoch();
            if (from >= 0 && time + 999 < from)
                continue;
            if (to >= 0 && time >= to)
                break;
            if (!reader.read_frame(false, i, id)) {
                logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("readFrame KO au bloc ") + QString::number(i));
                continue;
            }
            demux_block(reader.raw_block(), time);
        }
    }
    if (!list.isEmpty() && parameters) {
        logLine(QStringLiteral("[INFO] ") + Unit + QString::number(list.size()) + QStringLiteral(" paquets AAC extraits (") +
                QString::number(rate) + QStringLiteral(" Hz)"));
        return true;
    }
    logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("aucun paquet AAC extrait"));
    release();
    return false;
}

void WZAudioPacketExtractor::demux_block(const QByteArray &block, qint64 block_time)
{
    MemoryReader memory{&block};
    const int buffer_size = 4096;
    auto *buffer = static_cast<uint8_t *>(av_malloc(buffer_size));
    AVIOContext *io = buffer ? avio_alloc_context(buffer, buffer_size, 0, &memory, read_memory, nullptr, nullptr) : nullptr;
    AVFormatContext *input = io ? avformat_alloc_context() : nullptr;
    if (!input) {
        if (io)
            av_freep(&io->buffer);
        else
            av_free(buffer);
        avio_context_free(&io);
        return;
    }
    input->pb = io;
    input->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&input, nullptr, av_find_input_format("mpegts"), nullptr) >= 0) {
        if (avformat_find_stream_info(input, nullptr) >= 0) {
            int sound = -1;
            for (unsigned s = 0; s < input->nb_streams; ++s) {
                if (input->streams[s]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                    sound = int(s);
                    break;
                }
            }
            if (sound >= 0) {
                const AVCodecParameters *par = input->streams[sound]->codecpar;
                if (!parameters) {
                    parameters = avcodec_parameters_alloc();
                    if (parameters && avcodec_parameters_copy(parameters, par) < 0)
                        avcodec_parameters_free(&parameters);
                    if (par->sample_rate > 0)
                        rate = par->sample_rate;
                    if (par->frame_size > 0)
                        samples = par->frame_size;
                }
                AVPacket *packet = av_packet_alloc();
                qint64 k = 0;
                while (packet && av_read_frame(input, packet) >= 0) {
                    if (packet->stream_index == sound) {
                        AVPacket *kept = av_packet_clone(packet);
                        if (kept)
                            list.append({kept, block_time + k * samples * 1000 / rate});
                        ++k;
                    }
                    av_packet_unref(packet);
                }
                av_packet_free(&packet);
            }
        }
        avformat_close_input(&input);
    } else {
        avformat_free_context(input);
    }
    if (io)
        av_freep(&io->buffer);
    avio_context_free(&io);
}
