#pragma once

#include "recplan.h"

#include <QString>

// Damage done to a generated recording, one kind at a time.
class RecFaults
{
public:
    // Replaces seek line `line` (0-based) by text.
    static bool replace_line(const QString &seek_path, int line, const QByteArray &text);
    // A line that does not read ("not a line").
    static bool bad_line(const QString &seek_path, int line);
    // The byte count of line `line` changed by delta.
    static bool wrong_byte_count(const RecFile &file, int line, qint64 delta);
    // Replaces the byte count of line `line` by a text ("abc", "").
    static bool byte_count_text(const RecFile &file, int line, const QByteArray &text);
    static bool remove_seek(const RecFile &file);
    static bool empty_seek(const RecFile &file);
    // Cuts the data file to its first `bytes` bytes.
    static bool truncate_data(const RecFile &file, qint64 bytes);
    // A file that the journal does not hold, at relative path under the day.
    static QString extra_file(const RecDay &day, const QString &relative = QStringLiteral("101500/extra.txt"));
    // XOR 0xff on the byte at offset (negative: from the end).
    static bool flip_byte(const QString &path, qint64 offset = 0);
};
