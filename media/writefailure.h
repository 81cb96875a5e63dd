#pragma once

#include <QString>

class QIODevice;

// The cause of a failed write as the user reads it: the system's text for its
// error number (translated with Qt's own texts, "No space left on device").
namespace WriteFailure {
QString from_errno(int error_number);
// An FFmpeg result: its error number when it carries one, else FFmpeg's text.
QString from_averror(int result);
// Writes all of data, again after a short write so that a full disk is told
// by the write that fails; false then, and the device's errorString() says why.
bool write_whole(QIODevice &device, const char *data, qint64 size);
}
