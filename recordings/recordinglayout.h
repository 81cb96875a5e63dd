#pragma once

#include <QDate>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QString>

// The folder layout of downloaded recordings and the name rules every reader
// and writer of it shares:
//
//   korvane_xxxx-xxxx-xxxx-xxxx/       recordings root (hex digits, any case)
//     .wzindex/<day>/wzvideoindex.json  per-day index
//     yyyy-MM-dd/                      day: hash.json, index.wznfo, .wzindex/
//       HHmmss/                        time folder: the recording files
//         <cam>_<yyyyMMdd>_<HHmmss>.wzvideo / .wzseek / .wzaudio / .wzaudioseek
//         <cam>_<yyyyMMdd>_<HHmmss>_preview.jpg, _videopreview.jpg
//         <cam>_<alarm>_<yyyyMMdd>_<HHmmss>.jpg and its -thumb.jpg
//         *.wztag, <cam>_*.wznfo
class RecordingLayout
{
public:
    enum class StreamType { None, Video, Audio };

    // The data or seek file's kind, from its suffix (case-sensitive).
    static StreamType stream_type(const QString &path);
    // "video", "audio" or empty.
    static QString stream_type_text(StreamType type);
    // The seek file of a data or seek file; empty when the path is neither.
    // Only the suffix changes, never a folder name.
    static QString seek_path(const QString &path);
    // The path with the last suffix of its file name replaced by suffix (given
    // with its dot, e.g. ".wzseek"); a name without suffix gains it.
    static QString with_suffix(const QString &path, const QString &suffix);

    // Whether a record of stream record_stream belongs to the wanted stream:
    // the same id exactly (stream 1 is not 11), or any stream when wanted is empty.
    static bool stream_selected(const QString &record_stream, const QString &wanted);
    // The decoder for a seek line's content type, whatever its letter case:
    // "libx264", "mpeg4", "hevc", "aac" or "mjpeg".
    static QString decoder_name(const QString &content_type);

    // A name reduced to one safe file-name component: \ / : * ? " < > | become
    // "_", trailing blanks and dots go, and an empty result is "fichier".
    static QString safe_file_name(const QString &name);

    // Folder names of the layout.
    static bool is_recordings_root_name(const QString &name);
    // The one rule of a day folder's name: a real calendar date written
    // yyyy-MM-dd with two-digit month and day (2024-02-29 is one, 2024-13-45
    // and 2023-02-29 are not).
    static bool is_day_name(const QString &name);
    // The date a day name stands for; an invalid date for any other name.
    static QDate day_date(const QString &name);
    // A path that holds a recordings root name directly followed by a day name.
    static bool names_a_day(const QString &path);
    // A folder, not a file, whose own name is a day name.
    static bool is_day_folder(const QFileInfo &entry);
    static bool is_time_name(const QString &name);
    // "^korvane_[0-9a-f]{4}(-[0-9a-f]{4}){3}$", case-insensitive.
    static const QRegularExpression &root_name_pattern();
    // Recording file names: video (camera, date, time), preview, alarm picture.
    static const QRegularExpression &video_name_pattern();
    static const QRegularExpression &preview_name_pattern();
    static const QRegularExpression &alarm_name_pattern();
    // Whether a time folder's .jpg is a preview (else an alarm picture).
    static bool is_preview_picture(const QString &file_name);
};
