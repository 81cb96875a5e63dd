#include "recordinglayout.h"


#include <QDate>
#include <QDir>
#include <QFileInfo>

RecordingLayout::StreamType RecordingLayout::stream_type(const QString &path)
{
    if (path.endsWith(QLatin1String(".wzvideo")) || path.endsWith(QLatin1String(".wzseek")))
        return StreamType::Video;
    if (path.endsWith(QLatin1String(".wzaudio")) || path.endsWith(QLatin1String(".wzaudioseek")))
        return StreamType::Audio;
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

QString RecordingLayout::seek_path(const QString &path)
{
    if (path.endsWith(QLatin1String(".wzvideo")))
        return with_suffix(path, QStringLiteral(".wzseek"));
    if (path.endsWith(QLatin1String(".wzseek")) || path.endsWith(QLatin1String(".wzaudioseek")))
        return path;
    if (path.endsWith(QLatin1String(".wzaudio")))
        return with_suffix(path, QStringLiteral(".wzaudioseek"));
    return QString();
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
    return wanted.isEmpty() || record_stream == wanted;
}

QString RecordingLayout::decoder_name(const QString &content_type)
{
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
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]"));
    QString safe = name;
    safe.replace(forbidden, QStringLiteral("_"));
    // Control characters have no place in a file name either.
    for (QChar &c : safe) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    while (!safe.isEmpty() && (safe.endsWith(QLatin1Char(' ')) || safe.endsWith(QLatin1Char('.'))))
        safe.chop(1);
    if (safe.isEmpty())
        return QStringLiteral("fichier");
    return safe;
}

const QRegularExpression &RecordingLayout::root_name_pattern()
{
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
    return QDate::isValid(year, month, day) ? QDate(year, month, day) : QDate();
}

bool RecordingLayout::names_a_day(const QString &path)
{
    static const QRegularExpression root(QStringLiteral("korvane_[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{4}"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = root.globalMatch(path); it.hasNext();) {
        const qsizetype end = it.next().capturedEnd();
        if (end >= path.size() || path.at(end) != QLatin1Char('/'))
            continue;
        const qsizetype next = path.indexOf(QLatin1Char('/'), end + 1);
        if (is_day_name(path.mid(end + 1, next < 0 ? -1 : next - end - 1)))
            return true;
    }
    return false;
}

bool RecordingLayout::is_day_folder(const QFileInfo &entry)
{
    return entry.isDir() && is_day_name(entry.fileName());
}

bool RecordingLayout::is_time_name(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{6}$"));
    return pattern.match(name).hasMatch();
}

const QRegularExpression &RecordingLayout::video_name_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("(\\d+)_([0-9]{8})_([0-9]{6})\\.wzvideo"));
    return pattern;
}

const QRegularExpression &RecordingLayout::preview_name_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("(\\d+)_([0-9]{8})_([0-9]{6})_(?:video)?preview\\.jpg"));
    return pattern;
}

const QRegularExpression &RecordingLayout::alarm_name_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("(\\d+)_(\\d+)_(\\d{8}_\\d{6})"));
    return pattern;
}

bool RecordingLayout::is_preview_picture(const QString &file_name)
{
    return file_name.endsWith(QLatin1String("_preview.jpg"), Qt::CaseInsensitive)
           || file_name.endsWith(QLatin1String("_videopreview.jpg"), Qt::CaseInsensitive);
}
