/*
 * Holds the naming rules of recordings: which suffix means which kind, how roots, days and times
 * are named, and whether a path lies inside a folder. Most of it works on text alone. The disk is
 * asked only to find a companion's real spelling, to test a day folder and to resolve links. Path
 * containment has two levels: is_under_text compares cleaned text, and is_inside first resolves
 * links on both sides and then uses the same comparison. The regular expressions are built once,
 * at first use, and shared by reference.
 */
#include "recordinglayout.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cstdlib>
#include <utility>
#include <sys/stat.h>

namespace {

// The file name of a path: what follows its last "/" or "\".
QStringView file_name_of(QStringView path)
{
    // Without a separator this is -1, and mid(0) then gives the whole path.
    const qsizetype slash = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

} // namespace

RecordingLayout::FileKind RecordingLayout::file_kind(QStringView path)
{
    const QStringView name = file_name_of(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot that begins the name (a hidden file) is no suffix.
    if (dot <= 0)
        return FileKind::Other;
    static const std::pair<QLatin1String, FileKind> kinds[] = {{QLatin1String(".wzvideo"), FileKind::Video},
                                                                 {QLatin1String(".wzseek"), FileKind::VideoSeek},
                                                                 {QLatin1String(".wzaudio"), FileKind::Audio},
                                                                 {QLatin1String(".wzaudioseek"), FileKind::AudioSeek}};
    // The suffix is compared whole, dot included, so ".wzaudioseek" is not taken for ".wzaudio",
    // and "a.WZVIDEO" is a video.
    const QStringView suffix = name.mid(dot);
    for (const auto &[text, kind] : kinds) {
        if (suffix.compare(text, Qt::CaseInsensitive) == 0)
            return kind;
    }
    return FileKind::Other;
}

QString RecordingLayout::camera_of(QStringView path)
{
    const QStringView name = file_name_of(path);
    // "12_20240105_101500.wzvideo" gives "12". A name without "_" comes back whole, suffix
    // included.
    const qsizetype cut = name.indexOf(u'_');
    return (cut < 0 ? name : name.left(cut)).toString();
}

// The reverse of the table in file_kind: a kind added to one has to be added to the other, or
// companion paths would lose their suffix.
QString RecordingLayout::suffix(FileKind kind)
{
    switch (kind) {
    case FileKind::Video:
        return QStringLiteral(".wzvideo");
    case FileKind::VideoSeek:
        return QStringLiteral(".wzseek");
    case FileKind::Audio:
        return QStringLiteral(".wzaudio");
    case FileKind::AudioSeek:
        return QStringLiteral(".wzaudioseek");
    case FileKind::Other:
        break;
    }
    return QString();
}

// A seek file counts as the stream it belongs to; other files have none.
RecordingLayout::StreamType RecordingLayout::stream_type(const QString &path)
{
    switch (file_kind(path)) {
    case FileKind::Video:
    case FileKind::VideoSeek:
        return StreamType::Video;
    case FileKind::Audio:
    case FileKind::AudioSeek:
        return StreamType::Audio;
    case FileKind::Other:
        break;
    }
    return StreamType::None;
}

QString RecordingLayout::stream_type_text(StreamType type)
{
    switch (type) {
    case StreamType::Video:
        return QStringLiteral("video");
    case StreamType::Audio:
        return QStringLiteral("audio");
    case StreamType::None:
        break;
    }
    return QString();
}

// For "/d/1.wzvideo" this gives "/d/1.wzseek", in the spelling found on disk. A path that already
// is a seek file comes back unchanged, and one of another kind gives an empty string. The result
// need not exist.
QString RecordingLayout::seek_path(const QString &path)
{
    switch (file_kind(path)) {
    case FileKind::Video:
        return companion(path, FileKind::VideoSeek);
    case FileKind::Audio:
        return companion(path, FileKind::AudioSeek);
    case FileKind::VideoSeek:
    case FileKind::AudioSeek:
        return path;
    case FileKind::Other:
        break;
    }
    return QString();
}

// The mirror of seek_path: data files come back unchanged, and their seek files lead to them.
QString RecordingLayout::data_path(const QString &path)
{
    switch (file_kind(path)) {
    case FileKind::VideoSeek:
        return companion(path, FileKind::Video);
    case FileKind::AudioSeek:
        return companion(path, FileKind::Audio);
    case FileKind::Video:
    case FileKind::Audio:
        return path;
    case FileKind::Other:
        break;
    }
    return QString();
}

QString RecordingLayout::companion(const QString &path, FileKind kind)
{
    // Other has an empty suffix, and going on would return the path with its suffix cut off,
    // "/d/1" for "/d/1.wzseek".
    if (kind == FileKind::Other)
        return QString();
    return as_on_disk(with_suffix(path, suffix(kind)));
}

QString RecordingLayout::as_on_disk(const QString &path)
{
    // The usual case costs one existence test; the folder is read only when the exact name is
    // absent.
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "1.wzseek" is looked for in the current folder and "/1.wzseek" in the root, where left(0)
    // would give an empty folder name.
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    const QString name = path.mid(slash + 1);
    // Only when the name is not there as written: one pass over its folder;
    // of several spellings, the first in character order.
    QString found;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); it.hasNext();) {
        it.next();
        const QString entry = it.fileName();
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && (found.isEmpty() || entry < found))
            found = entry;
    }
    // Only the file name takes the spelling on disk; the folder part stays as given. With no match
    // the asked path is returned, so a result does not prove that the file exists.
    return found.isEmpty() ? path : path.left(slash + 1) + found;
}

QString RecordingLayout::with_suffix(const QString &path, const QString &suffix)
{
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot that begins the file name (a hidden file) is not a suffix.
    if (dot <= slash + 1)
        return path + suffix;
    return path.left(dot) + suffix;
}

bool RecordingLayout::stream_selected(const QString &record_stream, const QString &wanted)
{
    // An empty choice selects every stream.
    return wanted.isEmpty() || record_stream == wanted;
}

QString RecordingLayout::decoder_name(const QString &content_type)
{
    // The first match wins, by substring in lower case, so "video/H264" is caught by "264". A type
    // that matches nothing, the empty one included, gives "mjpeg".
    const QString type = content_type.toLower();
    if (type.contains(QLatin1String("264")))
        return QStringLiteral("libx264");
    if (type.contains(QLatin1String("mpeg4")))
        return QStringLiteral("mpeg4");
    if (type.contains(QLatin1String("265")))
        return QStringLiteral("hevc");
    if (type.contains(QLatin1String("aac")))
        return QStringLiteral("aac");
    return QStringLiteral("mjpeg");
}

QString RecordingLayout::safe_file_name(const QString &name)
{
    // The characters Windows forbids in file names, the two path separators among them.
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]"));
    QString safe = name;
    safe.replace(forbidden, QStringLiteral("_"));
    // Control characters have no place in a file name either.
    for (QChar &c : safe) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    // Windows drops trailing spaces and dots from names. "a/b: c. " ends as "a_b_ c", while "."
    // and ".." become empty and take the fallback name below.
    while (!safe.isEmpty() && (safe.endsWith(QLatin1Char(' ')) || safe.endsWith(QLatin1Char('.'))))
        safe.chop(1);
    if (safe.isEmpty())
        return QStringLiteral("fichier");
    return safe;
}

const QRegularExpression &RecordingLayout::root_name_pattern()
{
    // Four groups of four hexadecimal digits after the prefix, as in
    // "korvane_0a1b-22cc-3d4e-ffff", in any case. The anchors keep a longer name that merely
    // contains this from matching.
    static const QRegularExpression pattern(QStringLiteral("^(?:korvane)_[0-9a-f]{4}(?:-[0-9a-f]{4}){3}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool RecordingLayout::is_recordings_root_name(const QString &name)
{
    return root_name_pattern().match(name).hasMatch();
}

bool RecordingLayout::is_day_name(const QString &name)
{
    return day_date(name).isValid();
}

QDate RecordingLayout::day_date(const QString &name)
{
    // The fixed shape in ASCII digits, then a date that exists.
    if (name.size() != 10)
        return QDate();
    // Ten characters less the two dashes make eight digits, so n cannot run past the array.
    int digits[8];
    int n = 0;
    for (qsizetype i = 0; i < 10; ++i) {
        const char16_t c = name.at(i).unicode();
        if (i == 4 || i == 7) {
            if (c != u'-')
                return QDate();
        } else if (c < u'0' || c > u'9') {
            return QDate();
        } else {
            digits[n++] = c - u'0';
        }
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    // "2024-02-30" has the right shape but is no date, and gives an invalid QDate.
    return QDate::isValid(year, month, day) ? QDate(year, month, day) : QDate();
}

namespace {

// The folder names of a path, "/" and "\" both separating them, as
// [start, end) ranges; empty names (doubled separators) are left out.
QList<std::pair<qsizetype, qsizetype>> components(const QString &path)
{
    QList<std::pair<qsizetype, qsizetype>> out;
    qsizetype begin = 0;
    // Runs one step past the end, so the last name is closed like the others: "/r//d" gives [1, 2)
    // and [4, 5).
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path.at(i) != QLatin1Char('/') && path.at(i) != QLatin1Char('\\'))
            continue;
        if (i > begin)
            out.append({begin, i});
        begin = i + 1;
    }
    return out;
}

QString part(const QString &path, const std::pair<qsizetype, qsizetype> &range)
{
    return path.mid(range.first, range.second - range.first);
}

} // namespace

QString RecordingLayout::recordings_root_of(const QString &path)
{
    const auto parts = components(path);
    // Searched from the end, so with one root inside another the inner one is returned. The result
    // is cut from the path as written and ends without a separator.
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        if (is_recordings_root_name(part(path, parts.at(i))))
            return path.left(parts.at(i).second);
    }
    return QString();
}

QString RecordingLayout::day_name(const QDate &date)
{
    const QString name = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    // The text is checked by the rule that reads it back: a year that does not fit four digits
    // gives an empty string and not a name that no listing would accept.
    return is_day_name(name) ? name : QString();
}

bool RecordingLayout::names_a_day(const QString &path, qsizetype *day_start)
{
    const auto parts = components(path);
    // Looks from the front for a root name with a day name directly after it. Only the text
    // counts, so the path need not exist.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (is_recordings_root_name(part(path, parts.at(i))) && is_day_name(part(path, parts.at(i + 1)))) {
            // The offset is that of the day name's first character in path; without a match
            // *day_start is left untouched.
            if (day_start)
                *day_start = parts.at(i + 1).first;
            return true;
        }
    }
    return false;
}

bool RecordingLayout::is_day_folder(const QFileInfo &entry)
{
    if (!entry.isDir() || !is_day_name(entry.fileName()))
        return false;
    // isDir follows links, so a linked day must also resolve to a place inside the folder that
    // holds the link.
    return !entry.isSymLink() || is_inside(entry.absoluteFilePath(), entry.absolutePath());
}

bool RecordingLayout::is_time_name(const QString &name)
{
    // Only the shape is tested: "996199" passes, although it is no time of day.
    static const QRegularExpression pattern(QStringLiteral("^\\d{6}$"));
    return pattern.match(name).hasMatch();
}

// Resolves the links of a path even when its last parts do not exist yet. The longest existing
// beginning is resolved and the rest put back: with "/a/b" a link to "/c", the path "/a/b/new/x"
// gives "/c/new/x".
QString RecordingLayout::resolved_path(const QString &path)
{
    QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A dangling link on the way is followed too: a write through it would
    // create its target. The hops are bounded, as the system bounds them.
    for (int hops = 0; hops < 40; ++hops) {
        // head is the beginning still being tried, tail the names taken off its end; together they
        // make up absolute.
        QString head = absolute;
        QStringList tail;
        bool followed = false;
        while (!followed) {
            const QByteArray name = QFile::encodeName(head);
            char real[PATH_MAX];
            // Fails as soon as any part is missing, and head is then shortened by one name.
            if (::realpath(name.constData(), real)) {
                const QString found = QFile::decodeName(real);
                return tail.isEmpty() ? found : QDir::cleanPath(found + QLatin1Char('/') + tail.join(QLatin1Char('/')));
            }
            struct stat st;
            // realpath failed although a link stands here, so its target is missing or cannot be
            // reached. The target replaces head, the tail is put back and the outer loop starts
            // over, which counts as one hop.
            if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
                const QString target = QFileInfo(head).symLinkTarget();
                absolute = QDir::cleanPath(tail.isEmpty() ? target : target + QLatin1Char('/') + tail.join(QLatin1Char('/')));
                followed = true;
                continue;
            }
            const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
            // Even the top could not be resolved; the cleaned path is the best answer left.
            if (slash < 0 || head == QLatin1String("/"))
                return absolute;
            tail.prepend(head.mid(slash + 1));
            head = slash == 0 ? QStringLiteral("/") : head.left(slash);
        }
    }
    // Reached after 40 hops, as in a loop of links: the path comes back as far as it was followed.
    return absolute;
}

bool RecordingLayout::is_under_text(const QString &path, const QString &folder)
{
    const QString p = QDir::cleanPath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    QString f = QDir::cleanPath(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (f.isEmpty() || p.isEmpty())
        return false;
    // The closing slash makes the prefix end at a whole name: "/r/day1/x" does not lie under
    // "/r/day". A folder of "/" has it already.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    // The folder counts as under itself; a caller that wants only what lies below must rule that
    // out, as under_day does.
    return p == f.chopped(1) || p.startsWith(f);
}

bool RecordingLayout::is_inside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    // Both sides are resolved, since a folder that is itself reached through a link would
    // otherwise not match its own files.
    return is_under_text(resolved_path(path), resolved_path(folder));
}

const QRegularExpression &RecordingLayout::video_name_pattern()
{
    // Not anchored, so it also matches within a full path. "12_20240105_101500.wzvideo" captures
    // "12", "20240105" and "101500"; only the suffix ignores case.
    static const QRegularExpression pattern(QStringLiteral("(\\d+)_([0-9]{8})_([0-9]{6})\\.(?i:wzvideo)"));
    return pattern;
}

const QRegularExpression &RecordingLayout::preview_name_pattern()
{
    // The same three captures as video_name_pattern, so a preview can be matched to its video by
    // them; both "_preview.jpg" and "_videopreview.jpg" are taken.
    static const QRegularExpression pattern(QStringLiteral("(\\d+)_([0-9]{8})_([0-9]{6})_(?i:(?:video)?preview\\.jpg)"));
    return pattern;
}

const QRegularExpression &RecordingLayout::alarm_name_pattern()
{
    // Here the date and time are one capture: "12_3_20240105_101500" gives "12", "3" and
    // "20240105_101500".
    static const QRegularExpression pattern(QStringLiteral("(\\d+)_(\\d+)_(\\d{8}_\\d{6})"));
    return pattern;
}

bool RecordingLayout::is_preview_picture(const QString &file_name)
{
    // Both endings are needed, as "_videopreview.jpg" has no "_" before "preview". The rest of the
    // name is not checked, unlike in preview_name_pattern.
    return file_name.endsWith(QLatin1String("_preview.jpg"), Qt::CaseInsensitive)
           || file_name.endsWith(QLatin1String("_videopreview.jpg"), Qt::CaseInsensitive);
}
