/*
 * Finds the first or last valid frame in a recording's index by streaming the file line by line.
 * Both searches hand a callback to read_lines, which runs parse_line on each piece and decides
 * whether to go on.
 */
#include "wztranscodeseek.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

namespace {
// The result only tells whether the file opened; stopping early or finding nothing still returns
// true. The callback returns false to stop.
template <typename Visit>
bool read_lines(const QString &path, Visit visit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    char buffer[512];
    while (file.bytesAvailable() > 0) {
        const qint64 length = file.readLine(buffer, sizeof buffer);
        if (length <= 0)
            break;
        if (!visit(QByteArray(buffer, int(length))))
            break;
    }
    file.close();
    return true;
}
}

WZFrame WZTranscodeSeek::empty_frame(qint32 size_and_offset)
{
    WZFrame frame;
    frame.set_size(size_and_offset);
    frame.set_offset(size_and_offset);
    return frame;
}

// Fields past the sixth are ignored. The frame is written only after every check has passed, and
// its offset is left to the caller.
bool WZTranscodeSeek::parse_line(const QByteArray &line, WZFrame *frame)
{
    const QStringList fields = QString::fromUtf8(line).split(QLatin1Char(':'));
    if (fields.size() < 6)
        return false;
    if (!QDateTime::fromString(fields.at(0), QStringLiteral("yyyyMMddHHmmsszzz")).isValid())
        return false;
    for (int i = 1; i <= 4; ++i) {
        if (fields.at(i).isEmpty())
            return false;
    }
    bool ok = false;
    // Trimming removes the line ending, so "1200\n" gives 1200. Text that is not a number, or is
    // too large for an int, counts as 0 and the line stays valid.
    int size = fields.at(5).trimmed().toInt(&ok);
    if (!ok)
        size = 0;
    if (size == -1)
        return false;
    frame->set_timestamp(fields.at(0));
    frame->set_streamid(fields.at(1));
    frame->set_content_type(fields.at(2));
    frame->set_framesize(fields.at(3));
    frame->set_keyframe(fields.at(4));
    frame->set_size(size);
    return true;
}

WZFrame WZTranscodeSeek::first_frame(const QString &path, bool *opened)
{
    WZFrame result = empty_frame(-1);
    const bool ok = read_lines(path, [&](const QByteArray &line) {
        WZFrame frame;
        if (!parse_line(line, &frame))
            return true;
        frame.set_offset(0);
        result = frame;
        return false;
    });
    if (opened)
        *opened = ok;
    return result;
}

WZFrame WZTranscodeSeek::last_frame(const QString &path, bool *opened)
{
    WZFrame result = empty_frame(0);
    bool any = false;
    const bool ok = read_lines(path, [&](const QByteArray &line) {
        WZFrame frame;
        if (!parse_line(line, &frame))
            return true;
        // Each frame starts where the one before it ends: sizes 100, 250 and 80 give offsets 0,
        // 100 and 350. The sum needs the previous frame, so result is replaced only afterwards.
        frame.set_offset(any ? result.get_offset() + result.get_size() : 0);
        result = frame;
        any = true;
        return true;
    });
    if (opened)
        *opened = ok;
    if (!ok)
        return empty_frame(-1);
    return result;
}
