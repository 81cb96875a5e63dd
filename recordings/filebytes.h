#pragma once

#include <QByteArray>
#include <QString>

// True when the file at path holds exactly these bytes: a writer can then
// leave it alone instead of replacing it with the same content.
bool file_holds(const QString &path, const QByteArray &bytes);

// Replaces the file at path with these bytes as one rename: written whole to a
// new file beside it (the old one's permissions, else the usual ones), then
// renamed over it. Not flushed to the disk: for files that are built again
// from what they describe when they are found short or unreadable. On a
// failure the old file is left as it was; *error tells why.
enum class ReplaceResult { Replaced, OpenFailed, WriteFailed, RenameFailed };
ReplaceResult replace_file(const QString &path, const QByteArray &bytes, QString *error = nullptr);
