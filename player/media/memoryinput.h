#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>

struct AVFormatContext;
struct AVIOContext;

// A byte source over one block held in memory, read through the callbacks of
// an FFmpeg custom I/O context, so that one block of a .wzaudio file is
// demuxed as an MPEG transport stream. open() builds the I/O and format
// contexts over the block; the destructor releases both.
class MemoryInput
{
public:
    static constexpr int BufferSize = 4096;

    explicit MemoryInput(const QByteArray &block);
    MemoryInput(const uint8_t *data, qint64 size);
    ~MemoryInput();
    MemoryInput(const MemoryInput &) = delete;
    MemoryInput &operator=(const MemoryInput &) = delete;

    // FFmpeg callbacks; opaque is the MemoryInput.
    static int read(void *opaque, uint8_t *buffer, int capacity);
    static int64_t seek(void *opaque, int64_t offset, int whence);

    enum class Open { Ok, NoMemory, OpenFailed, NoStreamInfo };
    // Opens the block as "mpegts" and reads its stream information.
    Open open();
    AVFormatContext *context() const { return format; }
    // The index of the block's first sound stream, -1 when it has none.
    int first_audio_stream() const;

    const uint8_t *data;
    qint64 size;
    qint64 position = 0;

private:
    void close();

    AVIOContext *io = nullptr;
    AVFormatContext *format = nullptr;
};
