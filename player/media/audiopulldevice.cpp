/*
 * Passes an audio sink's reads directly to an AudioPullSource, refuses writes with -1, and returns
 * 0 bytes when source or buffer is null or the length is not positive.
 */
#include "audiopulldevice.h"

#include "audiopullsource.h"

#include <limits>

AudioPullDevice::AudioPullDevice(AudioPullSource *source, QObject *parent) : QIODevice(parent), source(source) {}

qint64 AudioPullDevice::bytesAvailable() const { return std::numeric_limits<qint64>::max(); }

qint64 AudioPullDevice::readData(char *data, qint64 max_size)
{
    if (!source || !data || max_size <= 0)
        return 0;
    return source->pull(data, max_size);
}

qint64 AudioPullDevice::writeData(const char *, qint64) { return -1; }
