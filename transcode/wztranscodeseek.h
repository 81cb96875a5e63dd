#pragma once

#include "wzframe.h"

#include <QString>

// Reads the seek index of a recording for the send list: a line is taken when
// it has six ":" fields, a real "yyyyMMddHHmmsszzz" time stamp, non-empty
// fields two to five and a byte count other than -1. Lines are cut by a
// 512-byte buffer, so a longer line comes in pieces, each taken as a line.
class WZTranscodeSeek
{
public:
    // The first valid line's frame (offset 0); on none, empty texts and
    // size and offset -1. *opened tells whether the file opened.
    static WZFrame first_frame(const QString &path, bool *opened = nullptr);
    // The last valid line's frame (offsets summed from the sizes before it);
    // on none, empty texts and size and offset 0; an unreadable file gives -1.
    static WZFrame last_frame(const QString &path, bool *opened = nullptr);
    // The frame a line makes, or false when the line is not valid.
    static bool parse_line(const QByteArray &line, WZFrame *frame);
    static WZFrame empty_frame(qint32 size_and_offset);
};
