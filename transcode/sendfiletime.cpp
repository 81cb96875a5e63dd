/*
 * Finds a recording time as text, from the seek index for a video and from the file name for
 * anything else. An empty string means no time was found.
 */
#include "sendfiletime.h"

#include "logger.h"
#include "recordinglayout.h"
#include "wztranscodeseek.h"

#include <QDateTime>
#include <QStringList>

QString SendFileTime::recorded_time(const QFileInfo &file)
{
    if (RecordingLayout::file_kind(file.fileName()) != RecordingLayout::FileKind::Video)
        return time_text_of_name(file.fileName());
    logLine(QStringLiteral("[INFO] WZFile Presentation :: wzvideo filename  ") + file.filePath());
    const WZFrame frame = seek_first_frame(RecordingLayout::seek_path(file.filePath()));
    return frame.get_offset() != -1 ? frame.get_timestamp() : QString();
}

// Failure to open is logged, and the frame is returned as first_frame() gave it; callers test its
// offset for -1.
WZFrame SendFileTime::seek_first_frame(const QString &path)
{
    logLine(QStringLiteral("[INFO] WZFile Presentation :: Open Seek File ") + path);
    bool opened = false;
    const WZFrame frame = WZTranscodeSeek::first_frame(path, &opened);
    if (!opened) {
        logLine(QStringLiteral("[ERROR] WZFile Presentation :: Error Opening Seek File ") + path);
        return frame;
    }
    if (frame.get_offset() != -1)
        logLine(QStringLiteral("[INFO] WZFile Presentation :: return frame timestamp ") + frame.get_timestamp());
    return frame;
}

QString SendFileTime::time_text_of_name(const QString &file_name)
{
    if (!file_name.contains(QLatin1Char('_')))
        return QString();
    QString name = file_name;
    // ".tiff" goes before ".tif", which would otherwise match inside it and leave an "f".
    for (const char *suffix : {".jpg", ".jpeg", ".tiff", ".tif", ".png"}) {
        const QLatin1String text(suffix);
        if (name.contains(text))
            name.remove(text);
    }
    const QStringList parts = name.split(QLatin1Char('_'));
    QString time_text;
    for (const QString &part : parts) {
        logLine(QStringLiteral("[INFO] WZFile Presentation :: check datetime in value ") + part);
        // A 14-digit part gets zero milliseconds; when several parts are valid, the last one wins.
        if (QDateTime::fromString(part, QStringLiteral("yyyyMMddHHmmss")).isValid())
            time_text = part + QStringLiteral("000");
    }
    // Otherwise date and time are taken from neighbouring parts, without checking that they form a
    // date: "cam_20240102_101112.jpg" gives "20240102101112000". With exactly four parts the date
    // is the third, else the second.
    if (time_text.isEmpty() && parts.size() > 2) {
        const int date_index = parts.size() == 4 ? 2 : 1;
        const QString date = parts.at(date_index);
        QString time = parts.at(date_index + 1);
        // A time under seven characters has no milliseconds yet.
        if (time.size() < 7)
            time += QStringLiteral("000");
        time_text = date + time;
        logLine(QStringLiteral("[INFO] WZFile Presentation :: check datetime ") + time_text);
    }
    return time_text;
}
