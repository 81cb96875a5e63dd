/*
 * Turns the cause of a failed write into readable text, and repeats short device writes until all
 * bytes are out or one is refused.
 */
#include "writefailure.h"

#include <QIODevice>

extern "C" {
#include <libavutil/error.h>
}

QString WriteFailure::from_errno(int error_number)
{
    return qt_error_string(error_number);
}

QString WriteFailure::from_averror(int result)
{
    // AVERROR(e) is -e; FFmpeg's own codes are tags far below any errno.
    if (result < 0 && result > -4096)
        return from_errno(AVUNERROR(result));
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(result, text, sizeof text);
    return QString::fromUtf8(text);
}

bool WriteFailure::write_whole(QIODevice &device, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 written = device.write(data, size);
        // Zero counts as a failure too, since a device that takes nothing would keep this loop
        // running forever.
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}
