/*
 * Damages recordings that already lie on disk, so that data, seek index and journal stop agreeing.
 * Seek edits load the whole index, change one line and write it all back. The RecFile and RecDay
 * descriptions passed in are never updated and go on holding the undamaged values.
 */
#include "recfaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_all(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

bool RecFaults::replace_line(const QString &seek_path, int line, const QByteArray &text)
{
    // Splitting keeps the empty piece after the final newline, so joining restores the ending: two
    // lines give three pieces.
    QList<QByteArray> lines = read_all(seek_path).split('\n');
    if (line < 0 || line >= lines.size())
        return false;
    lines[line] = text;
    return write_all(seek_path, lines.join('\n'));
}

bool RecFaults::bad_line(const QString &seek_path, int line)
{
    return replace_line(seek_path, line, "not a line");
}

bool RecFaults::byte_count_text(const RecFile &file, int line, const QByteArray &text)
{
    QList<QByteArray> lines = read_all(file.seek_path).split('\n');
    if (line < 0 || line >= lines.size())
        return false;
    QByteArray &l = lines[line];
    // Keeps everything through the last colon: "x:0:812" with "abc" becomes "x:0:abc". Without a
    // colon the index is -1, and text replaces the whole line.
    l = l.left(l.lastIndexOf(':') + 1) + text;
    return write_all(file.seek_path, lines.join('\n'));
}

bool RecFaults::wrong_byte_count(const RecFile &file, int line, qint64 delta)
{
    if (line < 0 || line >= file.blocks.size())
        return false;
    // Starts from the described block, not the file, so repeated calls do not add up: 812 with
    // delta 5 stays 817.
    return byte_count_text(file, line, QByteArray::number(file.blocks.at(line).bytes + delta));
}

bool RecFaults::remove_seek(const RecFile &file)
{
    return QFile::remove(file.seek_path);
}

bool RecFaults::empty_seek(const RecFile &file)
{
    return write_all(file.seek_path, QByteArray());
}

bool RecFaults::truncate_data(const RecFile &file, qint64 bytes)
{
    return QFile::resize(file.data_path, bytes);
}

QString RecFaults::extra_file(const RecDay &day, const QString &relative)
{
    const QString path = day.folder + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).path());
    return write_all(path, "extra") ? path : QString();
}

bool RecFaults::flip_byte(const QString &path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // In a 10-byte file, offset -1 becomes 9.
    const qint64 at = offset < 0 ? file.size() + offset : offset;
    if (at < 0 || at >= file.size() || !file.seek(at))
        return false;
    char c = 0;
    // Reading moves the position on, so it is set back before writing.
    if (file.read(&c, 1) != 1 || !file.seek(at))
        return false;
    c = char(c ^ 0xff);
    return file.write(&c, 1) == 1;
}
