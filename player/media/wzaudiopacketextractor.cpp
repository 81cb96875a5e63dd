/*
 * Turns the blocks of audio recordings into one list of timed sound packets. Each path is walked
 * through a WZAudioVideoFileReader in raw mode, and each block in range is demuxed from memory,
 * its sound packets cloned into the list. The codec parameters, rate and frame size come from the
 * first block that supplies them and serve later blocks and files too. The list owns its packets
 * until free_packets runs, which also happens at the start of the next extraction.
 */
#include "wzaudiopacketextractor.h"

#include "logger.h"
#include "memoryinput.h"
#include "wzaudiovideofilereader.h"

#include <QDateTime>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
const QString Unit = QStringLiteral("WZAudioPacketExtractor :: ");
}

WZAudioPacketExtractor::WZAudioPacketExtractor() = default;

WZAudioPacketExtractor::~WZAudioPacketExtractor() { free_packets(); }

void WZAudioPacketExtractor::free_packets()
{
    for (TimedPacket &p : list)
        av_packet_free(&p.packet);
    list.clear();
    // The free also nulls the pointer, so the next extraction takes its parameters anew.
    avcodec_parameters_free(&parameters);
}

bool WZAudioPacketExtractor::extract(const QStringList &paths, qint64 from, qint64 to)
{
    free_packets();
    for (const QString &path : paths)
        extract_file(path, from, to);
    if (!list.isEmpty() && parameters) {
        logLine(QStringLiteral("[INFO] ") + Unit + QString::number(list.size()) + QStringLiteral(" paquets AAC extraits (") +
                QString::number(rate) + QStringLiteral(" Hz)"));
        return true;
    }
    logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("aucun paquet AAC extrait"));
    free_packets();
    return false;
}

void WZAudioPacketExtractor::extract_file(const QString &path, qint64 from, qint64 to)
{
    if (!QFileInfo::exists(path)) {
        logLine(QStringLiteral("[INFO] ") + Unit + QStringLiteral("no .wzaudio :: ") + path);
        return;
    }
    WZAudioVideoFileReader reader({QFileInfo(path)}, QStringLiteral("1"));
    // Without raw mode read_frame would leave raw_block() empty, as this reader has no decoder.
    reader.set_raw_mode(true);
    // read_seek_file may replace this id with one the file holds; read_frame must get the replaced
    // one.
    QString id = QStringLiteral("1");
    reader.read_seek_file({QFileInfo(path)}, id, QString(), QString(), false);
    const int count = reader.get_frame_count();
    if (count < 1) {
        logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("index vide :: ") + path);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const QDateTime stamp =
            QDateTime::fromString(reader.get_frame_at(i).get_timestamp(), QStringLiteral("yyyyMMddHHmmsszzz"));
        // An unreadable stamp gives -1 and is skipped. A block may start up to 999 ms before from:
        // with from 10000, one at 9001 is kept and one at 9000 is not.
        const qint64 t = stamp.isValid() ? stamp.toMSecsSinceEpoch() : -1;
        if (t < 0 || (from >= 0 && t + 999 < from))
            continue;
        if (to >= 0 && t >= to)
            break;
        if (!reader.read_frame(false, i, id)) {
            logLine(QStringLiteral("[WARN] ") + Unit + QStringLiteral("readFrame KO au bloc ") + QString::number(i));
            continue;
        }
        if (!reader.raw_block().isEmpty())
            extract_block(reader.raw_block(), t);
    }
}

void WZAudioPacketExtractor::extract_block(const QByteArray &block, qint64 block_time)
{
    MemoryInput input(block);
    if (input.open() != MemoryInput::Open::Ok)
        return;
    AVFormatContext *format = input.context();
    const int sound = input.first_audio_stream();
    if (sound < 0)
        return;
    if (!parameters) {
        const AVCodecParameters *par = format->streams[sound]->codecpar;
        parameters = avcodec_parameters_alloc();
        if (!parameters)
            return;
        if (avcodec_parameters_copy(parameters, par) < 0) {
            avcodec_parameters_free(&parameters);
            return;
        }
        if (par->sample_rate > 0)
            rate = par->sample_rate;
        if (par->frame_size > 0)
            samples = par->frame_size;
    }
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return;
    qint64 k = 0;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == sound) {
            // With 1024 samples at 8000 Hz, packet 1 comes 128 ms after the block's start and
            // packet 2 comes 256 ms after. Multiplying before dividing keeps rounding errors from
            // adding up.
            const qint64 time = rate < 1 ? block_time : block_time + k * samples * 1000 / rate;
            ++k;
            if (AVPacket *kept = av_packet_clone(packet))
                list.append({kept, time});
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}
