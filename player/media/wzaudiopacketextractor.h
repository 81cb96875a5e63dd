#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct AVCodecParameters;
struct AVPacket;

// Gathers the AAC packets of .wzaudio recordings (each block a short MPEG
// transport stream) with their times, for an export that copies the sound.
class WZAudioPacketExtractor
{
public:
    struct TimedPacket
    {
        AVPacket *packet = nullptr;
        qint64 time_ms = 0; // since the epoch
    };

    WZAudioPacketExtractor();
    ~WZAudioPacketExtractor();
    WZAudioPacketExtractor(const WZAudioPacketExtractor &) = delete;
    WZAudioPacketExtractor &operator=(const WZAudioPacketExtractor &) = delete;

    // from, to: milliseconds since the epoch, or -1 for no bound.
    bool extract(const QStringList &paths, qint64 from, qint64 to);
    const QList<TimedPacket> &packets() const { return list; }
    const AVCodecParameters *codec_parameters() const { return parameters; }
    int sample_rate() const { return rate; }
    int frame_size() const { return samples; }
    // Frees the packets and the codec parameters; the sample rate and the frame
    // size found last stay.
    void free_packets();
    void release() { free_packets(); }

private:
    void extract_file(const QString &path, qint64 from, qint64 to);
    void extract_block(const QByteArray &block, qint64 block_time);

    QList<TimedPacket> list;
    AVCodecParameters *parameters = nullptr;
    int rate = 8000;
    int samples = 1024;
};
