/*
 * Lets libavformat demux an MPEG-TS block held in memory, through read and seek callbacks that
 * move one position over the bytes. open() starts from a closed state and builds the I/O context
 * first, then the format context on top of it; close() takes them down in the reverse order and
 * copes with a half-built state.
 */
#include "memoryinput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cstring>

// Only the pointer is kept, so the block must stay alive and unchanged as long as this object
// reads from it.
MemoryInput::MemoryInput(const QByteArray &block)
    : data(reinterpret_cast<const uint8_t *>(block.constData())), size(block.size())
{
}

MemoryInput::MemoryInput(const uint8_t *data, qint64 size) : data(data), size(size < 0 ? 0 : size) {}

MemoryInput::~MemoryInput() { close(); }

int MemoryInput::read(void *opaque, uint8_t *buffer, int capacity)
{
    auto *m = static_cast<MemoryInput *>(opaque);
    const qint64 left = m->size - m->position;
    // With 100 bytes left, a request for 4096 copies 100 and the next call reports the end of
    // file, for which FFmpeg expects this code and not 0.
    if (capacity <= 0 || left <= 0)
        return AVERROR_EOF;
    const int n = int(qMin<qint64>(capacity, left));
    std::memcpy(buffer, m->data + m->position, size_t(n));
    m->position += n;
    return n;
}

int64_t MemoryInput::seek(void *opaque, int64_t offset, int whence)
{
    auto *m = static_cast<MemoryInput *>(opaque);
    if (whence == AVSEEK_SIZE)
        return m->size;
    int64_t result = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        result = offset;
        break;
    case SEEK_CUR:
        result = m->position + offset;
        break;
    case SEEK_END:
        result = m->size + offset;
        break;
    default:
        return -1;
    }
    // A position equal to size is allowed; the next read there reports the end.
    if (result < 0 || result > m->size)
        return -1;
    m->position = result;
    return result;
}

MemoryInput::Open MemoryInput::open()
{
    close();
    position = 0;
    auto *buffer = static_cast<uint8_t *>(av_malloc(BufferSize));
    if (!buffer)
        return Open::NoMemory;
    io = avio_alloc_context(buffer, BufferSize, 0, this, &MemoryInput::read, nullptr, &MemoryInput::seek);
    if (!io) {
        av_free(buffer);
        return Open::NoMemory;
    }
    format = avformat_alloc_context();
    if (!format) {
        close();
        return Open::NoMemory;
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&format, nullptr, av_find_input_format("mpegts"), nullptr) < 0) {
        format = nullptr; // freed by avformat_open_input on failure
        close();
        return Open::OpenFailed;
    }
    if (avformat_find_stream_info(format, nullptr) < 0) {
        close();
        return Open::NoStreamInfo;
    }
    return Open::Ok;
}

void MemoryInput::close()
{
    if (format)
        avformat_close_input(&format);
    // avformat_close_input() leaves custom I/O alone, so it is freed here. The buffer is taken
    // from the context because libavformat may have replaced the one allocated in open().
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

int MemoryInput::first_audio_stream() const
{
    if (!format)
        return -1;
    for (unsigned s = 0; s < format->nb_streams; ++s) {
        if (format->streams[s]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return int(s);
    }
    return -1;
}
